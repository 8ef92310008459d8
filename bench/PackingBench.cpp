// Times one generation's work, and PackRects against stb_rect_pack on the
// same rectangles: generation 1 into 512 x 512, and a growth series of the
// first 2^j generations in one list, the square scaled with the count (side
// 512 * sqrt(2^j)), so that the fill stays that of one generation; and
// generation 1 one cold call at a time, the caches emptied before each call.
// Run by hand: build/native/bench/packing_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <iomanip>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "GenerationSequence.h"
#include "Packing.h"
#include "RandomSource.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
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
// copy untimed, and counts what the last one placed.
void TimePackRects(benchmark::State& state, const PackRectList& source, std::uint32_t side) {
    PackRectList list;
    for (auto _ : state) {
        state.PauseTiming();
        list = source;
        state.ResumeTiming();
        PackRects(list, side);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["placed"] = CountPlaced(list);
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

void BM_StbRectPack(benchmark::State& state) {
    const auto generations = static_cast<int>(state.range(0));
    const PackRectList& source = Generations(generations);
    const std::uint32_t side = ScaledSide(generations);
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
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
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

// The console table, then per list size the ratio PackRects / stb_rect_pack
// and, per packer, the growth exponent: the least-squares slope of
// log(time) over log(N). With --benchmark_repetitions, from the medians.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The median of the repetitions when there are any, or else the
            // one run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string& packer = run.run_name.function_name;
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred ||
                kPairs.count(packer) == 0) {
                continue;
            }
            const int generations = std::stoi(run.run_name.args);
            auto& series = times[packer];
            if (median || series.count(generations) == 0) {
                series[generations] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << "\n       N  PackRects/stb_rect_pack\n";
        for (const auto& [packer, peerName] : kPairs) {
            if (peerName.empty()) {
                continue;
            }
            const auto& peer = times[peerName];
            for (const auto& [generations, time] : times[packer]) {
                const auto other = peer.find(generations);
                if (other != peer.end()) {
                    out << std::setw(8) << generations * kRectsPerGeneration << "  " << std::fixed
                        << std::setprecision(2) << time / other->second
                        << (packer == "BM_PackRectsCold" ? "  one cold call at a time" : "")
                        << "\n";
                }
            }
        }
        for (const auto& [packer, series] : times) {
            if (series.size() >= 2) {
                out << packer << ": time grows as N^" << std::setprecision(2) << Exponent(series)
                    << "\n";
            }
        }
    }

private:
    static double Exponent(const std::map<int, double>& series) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& [generations, time] : series) {
            const double x = std::log(generations * kRectsPerGeneration);
            const double y = std::log(time);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double n = static_cast<double>(series.size());
        return (n * sxy - sx * sy) / (n * sxx - sx * sx);
    }

    // Each of PackRects's cases with the peer's same case, and the peer's
    // cases themselves, with nothing to compare to.
    inline static const std::map<std::string, std::string> kPairs{
        {"BM_PackRects", "BM_StbRectPack"},
        {"BM_PackRectsCold", "BM_StbRectPackCold"},
        {"BM_StbRectPack", ""},
        {"BM_StbRectPackCold", ""},
    };
    std::map<std::string, std::map<int, double>> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
