#pragma once

// The GIFs of the layout tool: generation after generation, or a packing
// placement by placement. Built only where giflib is; elsewhere --gif is
// refused before these are reached.
#include <iosfwd>

#include "LayoutExit.h"
#include "LayoutJob.h"
#include "LayoutView.h"
#include "ProgressLine.h"

namespace morvane {

#ifdef MORVANE_HAVE_GIF
// The frames of UnfoldSteps, up to the view's step, in at most about ten
// seconds; a sheet larger than a GIF frame may be is scaled down to fit,
// nearest pixel. 0, or 1 with the reason on `err` and no file left behind.
int WriteUnfolding(const LayoutJob& job, const LayoutView& view, std::ostream& err,
                   ProgressLine* progress = nullptr);

// Generations 1 to the job's, one a second, as the program shows them.
int WriteAnimation(const LayoutJob& job, std::ostream& err, const LayoutTerminal& terminal);
#else
inline int WriteUnfolding(const LayoutJob&, const LayoutView&, std::ostream&,
                          ProgressLine* = nullptr) {
    return kLayoutNoGif;
}
inline int WriteAnimation(const LayoutJob&, std::ostream&, const LayoutTerminal&) {
    return kLayoutNoGif;
}
#endif

}  // namespace morvane
