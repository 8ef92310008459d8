// Times the jobs beyond one square: SmallestSide (--side auto) on the lists
// where the packer's side is far above the bound, on real image sizes and on
// two rectangles of any size; SmallestSheet, the sheet of any shape; and
// PackSheets (--sheets all) on a sheet per rectangle, with the memory the
// sheets hold.
// Run by hand: build/native/bench/sheet_packing_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchLists.h"
#include "GenerationSequence.h"
#include "SheetPacking.h"
#include "SizeSearch.h"

using namespace morvane;

namespace {

// The sizes of bench/image-sizes.txt, one per image, repeated up to `count`
// (0: as they are).
PackRectList ImageSizes(std::size_t count) {
    // Read afresh on each call. The benchmarks call this before their timed loops, so the reading
    // is in no measured time.
    const PackRectList rects = BenchImageSizes("sheet_packing_bench");
    PackRectList sizes;
    // The index wraps, so a count above the list's length repeats the list from its start in the
    // same order, and a smaller count takes only its first entries.
    for (std::size_t i = 0; i < (count == 0 ? rects.size() : count); ++i) {
        sizes.push_back(rects[i % rects.size()]);
    }
    return sizes;
}

// A list and the end of its benchmark's name. The list is kept as a function, so registering
// builds nothing: a list is made only when its benchmark runs.
struct SideList {
    const char* name;
    std::function<PackRectList()> make;
};

constexpr std::size_t kCount = 10000;

// The static vector lives until the program ends. The registered benchmarks keep references to its
// elements and run long after the registering loop is over, so a local copy would leave them
// dangling.
const std::vector<SideList>& SideLists() {
    static const std::vector<SideList> lists{
        // One area, 720,720, in each of its 136 shapes with both sides at
        // most 6,552.
        {"equal-areas",
         [] {
             std::vector<PackRect> shapes;
             // Widths that divide the area and leave a height in range: 105 would need 6,864 and
             // is dropped, while 110 gives 6,552 and is the narrowest shape kept.
             for (std::uint32_t width = 1; width <= 6552; ++width) {
                 if (720720 % width == 0 && 720720 / width <= 6552) {
                     shapes.push_back(PackRect{width, 720720 / width, 0, 0});
                 }
             }
             // With a fixed seed every run times the same list. The generator's numbers are set by
             // the standard, and taking a remainder, unlike a library distribution, gives the same
             // picks with any standard library.
             std::mt19937 random(20261226);
             PackRectList list;
             for (std::size_t i = 0; i < kCount; ++i) {
                 list.push_back(shapes[random() % shapes.size()]);
             }
             return list;
         }},
        {"half-tiny-half-large",
         [] {
             std::mt19937 random(20261226);
             PackRectList list;
             for (std::size_t i = 0; i < kCount; ++i) {
                 // Even positions are tiny and odd ones large, so the list is half of each
                 // exactly, not just on average.
                 const bool tiny = i % 2 == 0;
                 const std::uint32_t width = tiny ? Uniform(1, 4, random) : Uniform(500, 2000, random);
                 list.push_back(PackRect{
                     width, tiny ? Uniform(1, 4, random) : Uniform(500, 2000, random), 0, 0});
             }
             return list;
         }},
        {"log-uniform-1-4096",
         [] {
             std::mt19937 random(20261226);
             // Even in the logarithm, so each doubling is equally likely: a side from 1 to 2 comes
             // up as often as one from 2,048 to 4,096. An exponent of 4.5 gives 90.02, cut to 90;
             // the lowest, 0, gives 1, so no side is zero.
             std::uniform_real_distribution<double> exponent(0, std::log(4096.0));
             const auto side = [&] {
                 return std::min<std::uint32_t>(
                     4096, static_cast<std::uint32_t>(std::exp(exponent(random))));
             };
             PackRectList list;
             for (std::size_t i = 0; i < kCount; ++i) {
                 // The width is drawn before the height from the same generator; changing the
                 // order of the draws would change the list.
                 const std::uint32_t width = side();
                 list.push_back(PackRect{width, side(), 0, 0});
             }
             return list;
         }},
        {"wide-1-65535",
         [] {
             std::mt19937 random(20261226);
             PackRectList list;
             for (std::size_t i = 0; i < kCount; ++i) {
                 // Strips up to thousands of times wider than high: the widest one sets the least
                 // side of the square, however little area the list has.
                 const std::uint32_t width = Uniform(1, 65535, random);
                 list.push_back(PackRect{width, Uniform(1, 3, random), 0, 0});
             }
             return list;
         }},
        {"image-sizes", [] { return ImageSizes(0); }},
        {"image-sizes-100000", [] { return ImageSizes(100000); }},
        {"two-of-100000000", [] { return PackRectList(2, PackRect{100000000, 100000000, 0, 0}); }},
        {"two-of-1073741823",
         [] { return PackRectList(2, PackRect{1073741823, 1073741823, 0, 0}); }},
    };
    return lists;
}

void RegisterSideSearches() {
    for (const SideList& list : SideLists()) {
        const std::string name = std::string("SmallestSide/") + list.name;
        benchmark::RegisterBenchmark(name.c_str(), [&list](benchmark::State& state) {
            // Made before the loop and so not timed. The library may call this function several
            // times to settle the iteration count, and each call makes the list again.
            const PackRectList rects = list.make();
            std::size_t tried = 0;
            SideSearch search;
            for (auto _ : state) {
                // Reset in every iteration, so the counter reports the calls of one search and not
                // a sum that grows with the iteration count.
                tried = 0;
                search = SmallestSide(rects, 0, [&tried](std::uint32_t) { ++tried; });
                benchmark::DoNotOptimize(search);
            }
            state.counters["side"] = search.side;
            state.counters["bound"] = static_cast<double>(search.lowerBound);
            state.counters["tried"] = static_cast<double>(tried);
        })->Unit(benchmark::kMillisecond);
    }
}

// SmallestSheet on the program's first generation and the
// real image sizes, upright and rotated, over every size and over powers
// of two, with the size found, its fill and the sizes tried.
void RegisterSheetSearches() {
    struct SheetList {
        const char* name;
        std::function<PackRectList()> make;
    };
    // Static because the lambdas below hold references to these elements and run only after this
    // function has returned.
    static const SheetList lists[] = {
        {"generation-1",
         [] {
             GenerationSequence sequence;
             sequence.Start(1);
             return sequence.Unpacked();
         }},
        {"image-sizes", [] { return ImageSizes(0); }},
    };
    for (const SheetList& list : lists) {
        for (const bool rotate : {false, true}) {
            for (const bool powersOfTwo : {false, true}) {
                const std::string name = std::string("SmallestSheet/") + list.name +
                                         (rotate ? "/rotate" : "/upright") +
                                         (powersOfTwo ? "/pot" : "/any");
                // The list is captured by reference, as it outlives the loop, but the two flags by
                // value: they are loop variables, gone before the benchmark runs.
                benchmark::RegisterBenchmark(
                    name.c_str(), [&list, rotate, powersOfTwo](benchmark::State& state) {
                        const PackRectList rects = list.make();
                        SheetShape shape;
                        shape.rotate = rotate;
                        SizeLimits limits;
                        limits.powersOfTwo = powersOfTwo;
                        SizeFound found;
                        for (auto _ : state) {
                            found = SmallestSheet(rects, shape, limits);
                            benchmark::DoNotOptimize(found);
                        }
                        double area = 0;
                        for (const PackRect& rect : rects) {
                            // Converted before multiplying, so that a product beyond 32 bits, such
                            // as 65,536 x 65,536, is not cut.
                            area += double(rect.width) * rect.height;
                        }
                        state.counters["width"] = found.width;
                        state.counters["height"] = found.height;
                        // The area of the whole list over that of the sheet: rectangles covering
                        // 900 on a 40 x 25 sheet give 0.9.
                        state.counters["fill"] = area / (double(found.width) * found.height);
                        state.counters["tried"] = static_cast<double>(found.tries);
                    })
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// What rotation gains: the list into one square of 0.9 times its area
// (generation 1: the program's own 512 x 512), upright and rotated, with
// the share of the square covered and the rectangles placed.
void RegisterRotationFill() {
    struct FillList {
        const char* name;
        std::function<PackRectList()> make;
    };
    static const FillList lists[] = {
        {"generation-1",
         [] {
             GenerationSequence sequence;
             sequence.Start(1);
             return sequence.Unpacked();
         }},
        {"image-sizes", [] { return ImageSizes(0); }},
    };
    for (const FillList& list : lists) {
        for (const bool rotate : {false, true}) {
            const std::string name =
                std::string("RotationFill/") + list.name + (rotate ? "/rotate" : "/upright");
            benchmark::RegisterBenchmark(name.c_str(), [&list, rotate](benchmark::State& state) {
                const PackRectList rects = list.make();
                double area = 0;
                for (const PackRect& rect : rects) {
                    area += double(rect.width) * rect.height;
                }
                // The generation is known by its length alone, so another list of exactly this
                // many rectangles would also get the program's square.
                const bool generation = rects.size() == kRectsPerGeneration;
                const auto side = generation ? kSquareSide
                                             : static_cast<std::uint32_t>(std::sqrt(area * 0.9));
                PackRectList packed;
                // Stays empty in the upright runs, which makes their turned counter 0.
                TurnedFlags turned;
                for (auto _ : state) {
                    // Packing works in the list itself, so each iteration starts from a fresh
                    // copy. The copy is timed, in the upright and the rotated runs alike.
                    packed = rects;
                    if (rotate) {
                        PackRectsRotating(packed, side, side, turned);
                    } else {
                        PackRects(packed, side, side);
                    }
                    benchmark::DoNotOptimize(packed);
                }
                double covered = 0;
                std::size_t placed = 0;
                for (const PackRect& rect : packed) {
                    // Rectangles left out must not count as covered, or the fill would be the
                    // list's area over the square's, the same however well it was packed.
                    if (!IsUnplaced(rect)) {
                        covered += double(rect.width) * rect.height;
                        ++placed;
                    }
                }
                state.counters["side"] = side;
                state.counters["fill"] = covered / (double(side) * side);
                state.counters["placed"] = static_cast<double>(placed);
                state.counters["turned"] =
                    static_cast<double>(std::count(turned.begin(), turned.end(), true));
            })->Unit(benchmark::kMillisecond);
        }
    }
}

// A sheet per rectangle, and a list of copies four to a sheet.
void BM_PackSheets(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    // The second argument is the number of rectangles meant for a sheet: 1 puts a 1 x 1 rectangle
    // on a 1 x 1 sheet, and 4 puts 32 x 32 ones on a 64 x 64 sheet, which four fill exactly.
    const bool ones = state.range(1) == 1;
    const PackRectList list(count, ones ? PackRect{1, 1, 0, 0} : PackRect{32, 32, 0, 0});
    const SheetShape shape = ones ? SheetShape{1, 1, 0} : SheetShape{64, 64, 0};
    std::size_t held = 0;
    std::size_t sheetCount = 0;
    for (auto _ : state) {
        const std::vector<PackedSheet> sheets = PackSheets(list, shape, 0);
        // The sheets live for one iteration only, so their memory is added up inside the loop;
        // that walk and the freeing of the sheets are part of the time.
        held = 0;
        for (const PackedSheet& sheet : sheets) {
            // Capacities rather than sizes, so room reserved but not filled counts too. The heap's
            // own overhead per block is not included.
            held += sizeof(sheet) + sheet.rects.capacity() * sizeof(PackRect) +
                    sheet.sizes.capacity() * sizeof(PackRect) +
                    sheet.source.capacity() * sizeof(std::uint32_t);
        }
        sheetCount = sheets.size();
    }
    state.counters["sheets"] = static_cast<double>(sheetCount);
    state.counters["held_bytes"] = static_cast<double>(held);
}
BENCHMARK(BM_PackSheets)
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({40000, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// These benchmarks are named at run time, so they are registered by hand before the run, which
// sees only what is registered by then. Initialize takes the library's flags out of argv, and
// anything left over ends the program with 1 before a benchmark starts.
int main(int argc, char** argv) {
    RegisterSideSearches();
    RegisterSheetSearches();
    RegisterRotationFill();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
