// The exports of the view: how far the packing shown goes and how it is
// outlined, its picture as canvas pixels, the frames of its unfolding and
// the figures of the last paint.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "CanvasPixels.h"
#include "PageState.h"
#include "Packing.h"
#include "PackingFigures.h"
#include "Render.h"
#include "Unfolding.h"

using namespace morvane;
using namespace morvane::web;

namespace {

// The largest backing store the page gives the canvas per side, in device
// pixels: 64 MB of pixels at most.
constexpr std::uint32_t kMaxBackingSide = 4096;

std::uint32_t step = kAllSteps;
bool outlines = false;
bool borders = false;

// What the last paint showed.
PackRectList stepped;  // a packing stopped at the step, or with its leaves
std::vector<PackRect> leaves;
std::vector<std::uint32_t> pixels;  // RGBA bytes as the canvas takes them
PackingFigures figures;

std::uint32_t Width() {
    return showingList ? Sheet().shape.width : kRenderSide;
}

std::uint32_t Height() {
    return showingList ? Sheet().shape.height : kRenderSide;
}

std::size_t Length() {
    return showingList ? Sheet().rects.size() : sequence.Rects().size();
}

std::uint32_t ColourOffset() {
    // A list of one's own is painted from the palette's first colour.
    return showingList ? 0 : sequence.ColourOffset();
}

// The whole packing shown. Its first K rectangles are the packing stopped
// after K tries: the packer places them in order and never moves one.
const PackRectList& WholePacking() {
    return showingList ? Sheet().rects : sequence.Rects();
}

// The list as painted: the whole packing, drawn up to the step, or a
// packing of its own when the leaves of its tree are outlined.
const PackRectList& PackedView() {
    if (!outlines) {
        return WholePacking();
    }
    if (showingList) {
        LayoutView again = SheetAtStep(layout, sheetShown + 1, step, true);
        stepped = std::move(again.rects);
        leaves = std::move(again.leaves);
    } else {
        stepped = sequence.Unpacked();
        PackRectsSteps(stepped, kRenderSide, step, &leaves);
    }
    return stepped;
}

}  // namespace

extern "C" {

// How far the packing goes (kAllSteps, or anything beyond the view's length,
// for all of it) and whether the free leaves are outlined, for every paint
// from now on.
EMSCRIPTEN_KEEPALIVE void MorvaneSetView(std::uint32_t steps, int withOutlines) {
    step = steps;
    outlines = withOutlines != 0;
}

// Whether every rectangle is outlined in its border shade, from the next
// paint on.
EMSCRIPTEN_KEEPALIVE void MorvaneSetBorders(int withBorders) {
    borders = withBorders != 0;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneWidth() {
    return Width();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneHeight() {
    return Height();
}

// The rectangles of the view: 865 for a generation, or the list's.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneLength() {
    return static_cast<std::uint32_t>(Length());
}

// The largest number of canvas pixels per square pixel for the view's side.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMaxScale() {
    return std::max<std::uint32_t>(1, kMaxBackingSide / std::max(Width(), Height()));
}

// Paints the view, each square pixel as `scale` x `scale` canvas pixels:
// the native renderer's picture, as RGBA rows of side x scale pixels from
// the top. Returns where they stand; null when memory ran out.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* MorvanePaint(std::uint32_t scale) {
    try {
        const PackRectList& rects = PackedView();
        const std::size_t drawn = std::min<std::size_t>(step, rects.size());
        RenderView view;
        view.side = Width();
        view.height = Height();
        view.drawn = drawn;
        view.outlines = outlines ? &leaves : nullptr;
        view.borders = borders;
        ExpandToCanvas(RenderGenerationIndices(rects, ColourOffset(), view), Width(), Height(),
                       std::clamp<std::uint32_t>(scale, 1, MorvaneMaxScale()), borders, pixels);
        figures = FiguresOf(rects, drawn);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return pixels.data();
}

// The rectangles placed in the whole packing shown: the frames of its
// unfolding, which gives none to a rectangle that was not placed. 0 when
// memory ran out, as for a packing that places nothing.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvanePlacements() {
    if (placementSteps.empty()) {
        const PackRectList& rects = WholePacking();
        try {
            for (std::size_t i = 0; i < rects.size(); ++i) {
                if (!IsUnplaced(rects[i])) {
                    placementSteps.push_back(static_cast<std::uint32_t>(i + 1));
                }
            }
        } catch (const std::bad_alloc&) {
            placementSteps.clear();
        }
    }
    return static_cast<std::uint32_t>(placementSteps.size());
}

// The step that frame `frame` (from 1) of the unfolding shows: every
// rectangle tried up to its placement; the whole packing for its last.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvanePlacementStep(std::uint32_t frame) {
    const std::uint32_t frames = MorvanePlacements();
    if (frame == 0 || frames == 0) {
        return 0;
    }
    return frame >= frames ? static_cast<std::uint32_t>(Length()) : placementSteps[frame - 1];
}

// How many rectangles a second the tool's GIF of the same packing unfolds:
// its placements over the time its frames take (several placements a
// frame past kMaxUnfoldFrames). 0 when memory ran out.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneUnfoldSpeed() {
    try {
        const std::size_t frames = UnfoldSteps(WholePacking(), Length()).size();
        const std::size_t hundredths = frames * UnfoldFrameDelay(frames);
        return static_cast<std::uint32_t>(
            std::max<std::size_t>(1, (MorvanePlacements() * 100 + hundredths / 2) /
                                         std::max<std::size_t>(hundredths, 1)));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Figures of the last paint: rectangles placed and not placed among those
// tried, and the pixels they cover.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvanePlaced() {
    return static_cast<std::uint32_t>(figures.placed);
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneUnplaced() {
    return static_cast<std::uint32_t>(figures.unplaced);
}

EMSCRIPTEN_KEEPALIVE double MorvaneCovered() {
    return static_cast<double>(figures.covered);
}

}  // extern "C"
