#include "GifOutput.h"

#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "GenerationSequence.h"
#include "GifWriter.h"
#include "PictureOutput.h"
#include "Render.h"
#include "ToolReport.h"
#include "Unfolding.h"

namespace morvane {

namespace {

constexpr int kFrameDelay = 100;  // hundredths of a second: the program's timer
// A GIF frame is painted whole and compared with the last; an unfolding of
// a larger sheet is scaled down to this.
constexpr std::uint32_t kMaxGifSide = 1024;

}  // namespace

int WriteUnfolding(const LayoutJob& options, const LayoutView& view, std::ostream& err,
                   ProgressLine* progress) {
    // The tries up to the step are those of the whole packing.
    const std::vector<std::size_t> steps = UnfoldSteps(view.rects, view.step);
    const int delay = UnfoldFrameDelay(steps.size());
    const RenderView fitted = FitPicture(PictureOf(view, options), kMaxGifSide);
    GifWriter gif(*options.gif, static_cast<int>(fitted.PictureWidth()),
                  static_cast<int>(fitted.PictureHeight()), delay, options.borders);
    LayoutView frame = view;
    std::vector<std::uint32_t> everything(view.sizes.size());
    std::iota(everything.begin(), everything.end(), 0u);
    for (std::size_t n = 0; n < steps.size() && gif.Error().empty(); ++n) {
        const std::size_t k = steps[n];
        if (view.hasLeaves) {
            // The leaves of every step need that step's tree; the sizes
            // stand in packed order already, which the packing keeps.
            PackedSheet stepped = PackOneSheet(view.sizes, everything, view.shape, k, true);
            frame.rects = std::move(stepped.rects);
            frame.leaves = std::move(stepped.leaves);
        }
        if (progress != nullptr) {
            progress->Show("frame " + std::to_string(k) + " of " + std::to_string(view.step));
        }
        frame.step = k;
        RenderView picture = PictureOf(frame, options);
        picture.pictureWidth = fitted.pictureWidth;
        picture.pictureHeight = fitted.pictureHeight;
        gif.AddChangedFrame(RenderGenerationIndices(frame.rects, frame.colourOffset, picture),
                            n + 1 == steps.size() ? kLastUnfoldDelay : delay);
    }
    if (progress != nullptr) {
        progress->Clear();
    }
    if (!gif.Finish()) {
        return Failed(err, gif.Error());
    }
    return kLayoutOk;
}

int WriteAnimation(const LayoutJob& options, std::ostream& err, const LayoutTerminal& terminal) {
    const std::uint32_t frames = options.generations.value_or(kDefaultGifFrames);
    ProgressLine progress(err, terminal.errIsTerminal, frames, terminal.now);
    GifWriter gif(*options.gif, kRenderSide, kRenderSide, kFrameDelay, options.borders);
    GenerationSequence sequence;
    for (std::uint32_t g = 1; g <= frames && gif.Error().empty(); ++g) {
        if (!MakeGeneration(sequence, g, options.seed)) {
            return Failed(err, progress, OutOfMemory(g));
        }
        const LayoutView view = GenerationView(sequence, options, false);
        gif.AddFrame(
            RenderGenerationIndices(view.rects, view.colourOffset, PictureOf(view, options)));
        progress.Update(g);
    }
    if (!gif.Finish()) {
        return Failed(err, progress, gif.Error());
    }
    return kLayoutOk;
}

}  // namespace morvane
