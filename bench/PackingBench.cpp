// Times one generation's work, and stb_rect_pack on the same rectangles as a
// peer. Run by hand: build/native/bench/packing_bench
#include <benchmark/benchmark.h>

#include <vector>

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

// The first generation's rectangles, as generated and not yet packed.
const PackRectList& FirstGeneration() {
    static const PackRectList rects = [] {
        RandomSource::Seed(0);
        PackRectList list;
        FillRandomRects(list);
        return list;
    }();
    return rects;
}

int CountPlaced(const PackRectList& list) {
    int placed = 0;
    for (const PackRect& rect : list)
        placed += IsUnplaced(rect) ? 0 : 1;
    return placed;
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

void BM_PackRects(benchmark::State& state) {
    PackRectList list;
    for (auto _ : state) {
        state.PauseTiming();
        list = FirstGeneration();
        state.ResumeTiming();
        PackRects(list, kSquareSide);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["placed"] = CountPlaced(list);
    state.SetItemsProcessed(state.iterations() * kRectsPerGeneration);
}
BENCHMARK(BM_PackRects);

void BM_StbRectPack(benchmark::State& state) {
    const PackRectList& source = FirstGeneration();
    std::vector<stbrp_rect> rects(source.size());
    std::vector<stbrp_node> nodes(kSquareSide);
    int placed = 0;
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
        stbrp_init_target(&context, kSquareSide, kSquareSide, nodes.data(),
                          static_cast<int>(nodes.size()));
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
        benchmark::DoNotOptimize(rects.data());
    }
    for (const stbrp_rect& rect : rects)
        placed += rect.was_packed ? 1 : 0;
    state.counters["placed"] = placed;
    state.SetItemsProcessed(state.iterations() * kRectsPerGeneration);
}
BENCHMARK(BM_StbRectPack);

}  // namespace

BENCHMARK_MAIN();
