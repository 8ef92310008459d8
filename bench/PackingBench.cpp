// Times one generation's work, and PackRects against stb_rect_pack on the
// same rectangles: generation 1 into 512 x 512, and a growth series of the
// first 2^j generations in one list, the square scaled with the count (side
// 512 * sqrt(2^j)), so that the fill stays that of one generation; and
// generation 1 one cold call at a time, the caches emptied before each call.
// Then families of lists of other shapes, at 10,000 to 100,000 rectangles
// (Family/...), each against stb_rect_pack where it can pack the same list,
// upright and with rotation.
// Run by hand: build/native/bench/packing_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <iomanip>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchLists.h"
#include "GenerationSequence.h"
#include "Packing.h"
#include "RandomSource.h"
#include "RectListText.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

using namespace morvane;
#pragma GCC diagnostic pop

namespace {

// The rectangles of the first `generations` generations after Seed(0), as
// generated and not yet packed, in one list.
const PackRectList& Generations(int generations) {
    static std::map<int, PackRectList> cache;
    PackRectList& rects = cache[generations];
    if (rects.empty()) {
        GenerationSequence sequence;
        for (int g = 1; g <= generations; ++g) {
            if (!(g == 1 ? sequence.Start(1) : sequence.Next())) {
                std::fprintf(stderr, "packing_bench: out of memory at generation %d\n", g);
                std::exit(1);
            }
            rects.insert(rects.end(), sequence.Unpacked().begin(), sequence.Unpacked().end());
        }
    }
    return rects;
}

std::uint32_t ScaledSide(int generations) {
    return static_cast<std::uint32_t>(std::lround(kSquareSide * std::sqrt(generations)));
}

int CountPlaced(const PackRectList& list) {
    int placed = 0;
    for (const PackRect& rect : list)
        placed += IsUnplaced(rect) ? 0 : 1;
    return placed;
}

// Packs a fresh copy of `source` into a square of `side` per iteration, the
// copy untimed, and counts what the last one placed; with rotation where
// `rotating`.
void TimePackRects(benchmark::State& state, const PackRectList& source, std::uint32_t side,
                   bool rotating = false) {
    PackRectList list;
    TurnedFlags turned;
    for (auto _ : state) {
        state.PauseTiming();
        list = source;
        state.ResumeTiming();
        if (rotating) {
            PackRectsRotating(list, side, side, turned);
        } else {
            PackRects(list, side);
        }
        benchmark::DoNotOptimize(list.data());
    }
    if (rotating) {
        state.counters["turned"] =
            static_cast<double>(std::count(turned.begin(), turned.end(), true));
    }
    state.counters["placed"] = CountPlaced(list);
    state.counters["rects"] = static_cast<double>(source.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void BM_GenerateRects(benchmark::State& state) {
    RandomSource::Seed(0);
    PackRectList list;
    for (auto _ : state) {
        GenerateRects(list);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["placed"] = CountPlaced(list);
    state.SetItemsProcessed(state.iterations() * kRectsPerGeneration);
}
BENCHMARK(BM_GenerateRects);

void BM_FillRandomRects(benchmark::State& state) {
    RandomSource::Seed(0);
    PackRectList list;
    for (auto _ : state) {
        FillRandomRects(list);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kRectsPerGeneration);
}
BENCHMARK(BM_FillRandomRects);

// The argument is the number of generations in the list.
void BM_PackRects(benchmark::State& state) {
    const auto generations = static_cast<int>(state.range(0));
    const PackRectList& source = Generations(generations);
    const std::uint32_t side = ScaledSide(generations);
    state.counters["side"] = side;
    TimePackRects(state, source, side);
}

// Packs `source` with stb_rect_pack into a square of `side` per iteration,
// one skyline node per column of the square, as it packs best; the copy into
// its records untimed.
void TimeStbRectPack(benchmark::State& state, const PackRectList& source, std::uint32_t side) {
    std::vector<stbrp_rect> rects(source.size());
    std::vector<stbrp_node> nodes(side);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < source.size(); ++i) {
            rects[i] = stbrp_rect{};
            rects[i].id = static_cast<int>(i);
            rects[i].w = static_cast<stbrp_coord>(source[i].width);
            rects[i].h = static_cast<stbrp_coord>(source[i].height);
        }
        state.ResumeTiming();
        stbrp_context context;
        stbrp_init_target(&context, static_cast<int>(side), static_cast<int>(side), nodes.data(),
                          static_cast<int>(nodes.size()));
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
        benchmark::DoNotOptimize(rects.data());
    }
    int placed = 0;
    for (const stbrp_rect& rect : rects)
        placed += rect.was_packed ? 1 : 0;
    state.counters["side"] = side;
    state.counters["placed"] = placed;
    state.counters["rects"] = static_cast<double>(source.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}

void BM_StbRectPack(benchmark::State& state) {
    const auto generations = static_cast<int>(state.range(0));
    TimeStbRectPack(state, Generations(generations), ScaledSide(generations));
}

// One call at a time, as the program makes one a second: before every call,
// untimed, a walk over more memory than the caches hold leaves them as other
// work would. Each call is timed by itself.
class CacheEvictor {
public:
    // Writes one byte of every cache line of a buffer of kBytes.
    void Evict() {
        for (std::size_t i = 0; i < buffer.size(); i += kLine)
            ++buffer[i];
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }

private:
    static constexpr std::size_t kBytes = std::size_t{64} << 20;
    static constexpr std::size_t kLine = 64;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kBytes);
};

CacheEvictor& Evictor() {
    static CacheEvictor evictor;
    return evictor;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Generation 1, packed one cold call at a time.
void BM_PackRectsCold(benchmark::State& state) {
    const PackRectList& source = Generations(1);
    PackRectList list;
    for (auto _ : state) {
        list = source;
        Evictor().Evict();
        const auto start = std::chrono::steady_clock::now();
        PackRects(list, kSquareSide);
        benchmark::DoNotOptimize(list.data());
        state.SetIterationTime(SecondsSince(start));
    }
    state.counters["placed"] = CountPlaced(list);
    state.counters["rects"] = static_cast<double>(source.size());
}

void BM_StbRectPackCold(benchmark::State& state) {
    const PackRectList& source = Generations(1);
    std::vector<stbrp_rect> rects(source.size());
    std::vector<stbrp_node> nodes(kSquareSide);
    for (auto _ : state) {
        for (std::size_t i = 0; i < source.size(); ++i) {
            rects[i] = stbrp_rect{};
            rects[i].id = static_cast<int>(i);
            rects[i].w = static_cast<stbrp_coord>(source[i].width);
            rects[i].h = static_cast<stbrp_coord>(source[i].height);
        }
        Evictor().Evict();
        const auto start = std::chrono::steady_clock::now();
        stbrp_context context;
        stbrp_init_target(&context, static_cast<int>(kSquareSide), static_cast<int>(kSquareSide),
                          nodes.data(), static_cast<int>(nodes.size()));
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
        benchmark::DoNotOptimize(rects.data());
        state.SetIterationTime(SecondsSince(start));
    }
    int placed = 0;
    for (const stbrp_rect& rect : rects)
        placed += rect.was_packed ? 1 : 0;
    state.counters["placed"] = placed;
    state.counters["rects"] = static_cast<double>(source.size());
}

// A fixed number of calls: the walks between them take far longer than the
// calls, which are all that the time counts.
BENCHMARK(BM_PackRectsCold)->Arg(1)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbRectPackCold)->Arg(1)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// Lists the program never makes: 200,000 of 0 x 0 and 20,000 of 1 x 1 into
// 512 x 512, and 30,000 of 1 x 1 into the widest square, where they form a
// chain 60,000 nodes deep.
void BM_PackDegenerate(benchmark::State& state) {
    const auto size = static_cast<std::uint32_t>(state.range(0));
    const auto count = static_cast<std::size_t>(state.range(1));
    const auto side = static_cast<std::uint32_t>(state.range(2));
    const PackRectList source(count, PackRect{size, size, 0, 0});
    TimePackRects(state, source, side);
}
BENCHMARK(BM_PackDegenerate)
    ->ArgNames({"size", "count", "side"})
    ->Args({0, 200000, kSquareSide})
    ->Args({1, 20000, kSquareSide})
    ->Args({1, 30000, kLargestSide})
    ->Unit(benchmark::kMillisecond);

// 865 * 2^j rectangles, j = 0 to 7: 865 to 110,720; the even j are the
// targets 865, 3460, 13,840 and 55,360.
void GrowthSeries(benchmark::internal::Benchmark* bench) {
    for (int generations = 1; generations <= 128; generations *= 2)
        bench->Arg(generations);
    bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PackRects)->Apply(GrowthSeries);
BENCHMARK(BM_StbRectPack)->Apply(GrowthSeries);

// The families of lists: each makes N rectangles and the side of the square
// they go into. stb_rect_pack keeps one skyline node per column of the
// square, so it cannot take the widest one, 2^31 - 1 (16 bytes a column).
struct Family {
    const char* name;
    bool stbPacks;
    std::function<std::uint32_t(std::size_t count, std::mt19937& random, PackRectList& list)> make;
};

// The sizes of bench/image-sizes.txt, one per image.
const PackRectList& ImageSizes() {
    static const PackRectList sizes = BenchImageSizes("packing_bench");
    return sizes;
}

// The side of a square of `share` times the list's area.
std::uint32_t SideOfArea(const PackRectList& list, double share) {
    double area = 0;
    for (const PackRect& rect : list) {
        area += static_cast<double>(rect.width) * rect.height;
    }
    return static_cast<std::uint32_t>(std::lround(std::sqrt(area * share)));
}

std::uint32_t EqualAreas(std::size_t count, std::mt19937& random, PackRectList& list,
                         double share) {
    constexpr std::uint32_t kArea = 720720;
    std::vector<std::uint32_t> widths;
    for (std::uint32_t width = 106; kArea / width >= 106; ++width) {
        if (kArea % width == 0) {
            widths.push_back(width);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t width = widths[random() % widths.size()];
        list.push_back(PackRect{width, kArea / width, 0, 0});
    }
    return SideOfArea(list, share);
}

const std::vector<Family>& Families() {
    static const std::vector<Family> families{
        // Today's sets: the first generations after Seed(0) in one list,
        // the square scaled so that the fill stays that of one generation.
        {"uniform", true,
         [](std::size_t count, std::mt19937&, PackRectList& list) {
             const auto generations = static_cast<int>((count + kRectsPerGeneration - 1) /
                                                       kRectsPerGeneration);
             list = Generations(generations);
             list.resize(count);
             return static_cast<std::uint32_t>(std::lround(
                 kSquareSide * std::sqrt(static_cast<double>(count) / kRectsPerGeneration)));
         }},
        {"sides-1-2000", true,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             for (std::size_t i = 0; i < count; ++i) {
                 const std::uint32_t width = Uniform(1, 2000, random);
                 list.push_back(PackRect{width, Uniform(1, 2000, random), 0, 0});
             }
             return std::uint32_t{2000000};
         }},
        {"wide-thin", false,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             for (std::size_t i = 0; i < count; ++i) {
                 const std::uint32_t width = Uniform(1, kLargestSide, random);
                 list.push_back(PackRect{width, Uniform(1, 3, random), 0, 0});
             }
             return kLargestSide;
         }},
        {"tall-narrow", false,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             for (std::size_t i = 0; i < count; ++i) {
                 const std::uint32_t height = Uniform(1, kLargestSide, random);
                 list.push_back(PackRect{Uniform(1, 3, random), height, 0, 0});
             }
             return kLargestSide;
         }},
        // One square of 7/8 of the side, and a generation's sizes, 4 to 34,
        // about filling the rest.
        {"huge-and-small", true,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             const auto side = static_cast<std::uint32_t>(std::lround(
                 kSquareSide * std::sqrt(static_cast<double>(count) / kRectsPerGeneration * 64 / 15)));
             list.push_back(PackRect{side / 8 * 7, side / 8 * 7, 0, 0});
             for (std::size_t i = 1; i < count; ++i) {
                 const std::uint32_t width = Uniform(4, 34, random);
                 list.push_back(PackRect{width, Uniform(4, 34, random), 0, 0});
             }
             return side;
         }},
        // 16 x 16 each, as many as a square of whole rows holds.
        {"all-equal", true,
         [](std::size_t count, std::mt19937&, PackRectList& list) {
             list.assign(count, PackRect{16, 16, 0, 0});
             return static_cast<std::uint32_t>(16 * std::ceil(std::sqrt(static_cast<double>(count))));
         }},
        // Half random sides 1 to 2000, into a square of 0.9 times their
        // area, and half copies of 150 x 150: most copies find no place.
        {"copies-that-miss", true,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             double area = 0;
             for (std::size_t i = 0; i < count / 2; ++i) {
                 const std::uint32_t width = Uniform(1, 2000, random);
                 const std::uint32_t height = Uniform(1, 2000, random);
                 list.push_back(PackRect{width, height, 0, 0});
                 area += static_cast<double>(width) * height;
             }
             list.resize(count, PackRect{150, 150, 0, 0});
             return static_cast<std::uint32_t>(std::lround(std::sqrt(area * 0.9)));
         }},
        // Drawn from the sizes of real images, into a square of 1.1 times
        // their area.
        {"image-sizes", true,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             const PackRectList& sizes = ImageSizes();
             double area = 0;
             for (std::size_t i = 0; i < count; ++i) {
                 const PackRect& size = sizes[random() % sizes.size()];
                 list.push_back(PackRect{size.width, size.height, 0, 0});
                 area += static_cast<double>(size.width) * size.height;
             }
             return static_cast<std::uint32_t>(std::lround(std::sqrt(area * 1.1)));
         }},
        // Equal areas of distinct shapes: each one of the 136 of w x h =
        // 720,720 with both sides at least 106, into 1.1 and 1.5 times
        // their area (all fit in the second).
        {"equal-areas-1.1", true,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             return EqualAreas(count, random, list, 1.1);
         }},
        {"equal-areas-1.5", true,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             return EqualAreas(count, random, list, 1.5);
         }},
        // Sides spread evenly over their logarithm, 1 to 4096.
        {"log-uniform-1-4096", true,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             std::uniform_real_distribution<double> exponent(0, 12);
             const auto side = [&] {
                 return static_cast<std::uint32_t>(std::lround(std::exp2(exponent(random))));
             };
             for (std::size_t i = 0; i < count; ++i) {
                 const std::uint32_t width = side();
                 list.push_back(PackRect{width, side(), 0, 0});
             }
             return SideOfArea(list, 1.1);
         }},
        // Half of sides 1 to 4, half of sides 500 to 2000.
        {"half-tiny-half-large", true,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             for (std::size_t i = 0; i < count; ++i) {
                 const std::uint32_t low = i % 2 == 0 ? 1 : 500;
                 const std::uint32_t high = i % 2 == 0 ? 4 : 2000;
                 const std::uint32_t width = Uniform(low, high, random);
                 list.push_back(PackRect{width, Uniform(low, high, random), 0, 0});
             }
             return SideOfArea(list, 1.1);
         }},
        {"widths-1-65535", true,
         [](std::size_t count, std::mt19937& random, PackRectList& list) {
             for (std::size_t i = 0; i < count; ++i) {
                 const std::uint32_t width = Uniform(1, 65535, random);
                 list.push_back(PackRect{width, Uniform(1, 3, random), 0, 0});
             }
             return SideOfArea(list, 1.1);
         }},
    };
    return families;
}

struct FamilyList {
    PackRectList rects;
    std::uint32_t side;
};

const FamilyList& MadeList(const Family& family, std::size_t count) {
    static std::map<std::pair<std::string, std::size_t>, FamilyList> cache;
    FamilyList& made = cache[{family.name, count}];
    if (made.rects.empty()) {
        std::mt19937 random(20261226);
        made.side = family.make(count, random, made.rects);
    }
    return made;
}

// Each family packed by PackRects, by PackRectsRotating (which tries each
// rectangle upright and then turned) and by stb_rect_pack where it can.
void RegisterFamilies() {
    enum Packer { kPackRects, kRotating, kStb };
    for (const Family& family : Families()) {
        for (const Packer packer : {kPackRects, kRotating, kStb}) {
            if (packer == kStb && !family.stbPacks) {
                continue;
            }
            const char* const packerName = packer == kStb        ? "StbRectPack/"
                                           : packer == kRotating ? "PackRectsRotating/"
                                                                 : "PackRects/";
            const std::string name = std::string("Family/") + packerName + family.name;
            auto* bench = benchmark::RegisterBenchmark(
                name.c_str(), [&family, packer](benchmark::State& state) {
                    const FamilyList& made =
                        MadeList(family, static_cast<std::size_t>(state.range(0)));
                    if (packer == kStb) {
                        TimeStbRectPack(state, made.rects, made.side);
                    } else {
                        state.counters["side"] = made.side;
                        TimePackRects(state, made.rects, made.side, packer == kRotating);
                    }
                });
            for (const int count : {10000, 40000, 100000}) {
                bench->Arg(count);
            }
            bench->Unit(benchmark::kMillisecond);
        }
    }
}

// The console table, then per list size the ratio PackRects / stb_rect_pack
// and, per packer and family, the growth exponent: the least-squares slope
// of log(time) over log(N), from the thread's processor time (the cold calls'
// own clock). With --benchmark_repetitions, from the medians.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The median of the repetitions when there are any, or else the
            // one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string& packer = run.run_name.function_name;
            const auto rects = run.counters.find("rects");
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred ||
                rects == run.counters.end() ||
                (packer.find(kOurs) == std::string::npos && packer.find(kPeer) == std::string::npos)) {
                continue;
            }
            const auto count = static_cast<long>(rects->second.value);
            auto& series = times[packer];
            if (median || series.count(count) == 0) {
                // The processor time of the packing thread, as the machine is
                // shared; the cold calls time themselves by the clock.
                series[count] = packer.find("Cold") != std::string::npos ? run.GetAdjustedRealTime()
                                                                         : run.GetAdjustedCPUTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << "\n       N  PackRects/stb_rect_pack\n";
        for (const auto& [packer, series] : times) {
            const std::size_t at = packer.find(kOurs);
            if (at == std::string::npos) {
                continue;
            }
            // The rotating packer against the peer's upright one, which is
            // all it has.
            const std::size_t ours =
                packer.compare(at, kRotating.size(), kRotating) == 0 ? kRotating.size() : kOurs.size();
            const auto peer = times.find(std::string(packer).replace(at, ours, kPeer));
            if (peer == times.end()) {
                continue;
            }
            for (const auto& [count, time] : series) {
                const auto other = peer->second.find(count);
                if (other != peer->second.end()) {
                    out << std::setw(8) << count << "  " << std::fixed << std::setprecision(2)
                        << time / other->second << "  " << Label(packer) << "\n";
                }
            }
        }
        for (const auto& [packer, series] : times) {
            if (series.size() >= 2) {
                out << packer << ": time grows as N^" << std::fixed << std::setprecision(2) << Exponent(series)
                    << "\n";
            }
        }
    }

private:
    static std::string Label(const std::string& packer) {
        if (packer == "BM_PackRectsCold") {
            return "one cold call at a time";
        }
        const std::size_t family = packer.rfind('/');
        const std::string rotating = packer.find(kRotating) != std::string::npos ? ", rotating" : "";
        return family == std::string::npos ? "" : packer.substr(family + 1) + rotating;
    }

    static double Exponent(const std::map<long, double>& series) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& [count, time] : series) {
            const double x = std::log(static_cast<double>(count));
            const double y = std::log(time);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double n = static_cast<double>(series.size());
        return (n * sxy - sx * sy) / (n * sxx - sx * sx);
    }

    // A case of PackRects and the peer's same case share a name but for
    // these.
    inline static const std::string kOurs = "PackRects";
    inline static const std::string kPeer = "StbRectPack";
    inline static const std::string kRotating = "PackRectsRotating";
    std::map<std::string, std::map<long, double>> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RegisterFamilies();
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
