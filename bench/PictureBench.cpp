// Pictures of real size, written as morvane-layout writes them: a 16,384
// picture painted and compressed a band of rows at a time, and an atlas
// of real images.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LayoutTool.h"
#include "Packing.h"
#include "PngWriter.h"
#include "BenchLists.h"

using namespace morvane;

namespace {

namespace fs = std::filesystem;

// The real-image family's sizes, packed into side x side.
PackRectList PackedImageSizes(std::uint32_t side) {
    PackRectList rects = BenchImageSizes("picture_bench");
    PackRects(rects, side);
    return rects;
}

std::string Scratch(const std::string& name) {
    return (fs::temp_directory_path() / ("morvane-picture-bench-" + name)).string();
}

// --png of the 4,996 sizes at 4,096 (where they do not all fit) and at
// 16,384, with and without borders.
void BM_WritePicturePng(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const PackRectList rects = PackedImageSizes(side);
    RenderView view;
    view.side = side;
    view.borders = state.range(1) != 0;
    const std::string path = Scratch("picture.png");
    for (auto _ : state) {
        std::string error;
        if (!WritePicturePng(path, rects, 0, view, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    fs::remove(path);
    state.SetItemsProcessed(state.iterations() * std::int64_t{side} * side);
}
BENCHMARK(BM_WritePicturePng)
    ->ArgsProduct({{4096, 16384}, {0, 1}})
    ->ArgNames({"side", "borders"})
    ->Unit(benchmark::kMillisecond);

// The tool's own --images /usr/share/icons --atlas: every image read twice,
// once for its size and once for its rows, the list packed, the sheet
// written; --side 16384 and --side auto.
void BM_AtlasOfIcons(benchmark::State& state) {
    if (!fs::is_directory("/usr/share/icons")) {
        state.SkipWithError("no /usr/share/icons to read");
        return;
    }
    const std::string path = Scratch("atlas.png");
    const std::string side = state.range(0) == 0 ? "auto" : std::to_string(state.range(0));
    const char* argv[] = {"morvane-layout", "--images", "/usr/share/icons", "--side",
                          side.c_str(),    "--atlas",  path.c_str()};
    for (auto _ : state) {
        std::ostringstream out, err;
        if (RunLayoutTool(static_cast<int>(std::size(argv)), argv, out, err) != kLayoutOk) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    fs::remove(path);
}
BENCHMARK(BM_AtlasOfIcons)->Arg(16384)->Arg(0)->ArgName("side")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
