#pragma once

// The PNG or SVG of one packing, a generation or a list's sheet, and the
// files of a list's several sheets.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "AtlasImages.h"
#include "LayoutJob.h"
#include "LayoutView.h"
#include "OutputSet.h"
#include "ProgressLine.h"
#include "Render.h"

namespace morvane {

// What the renderer paints of `view`: its sheet, its tries up to the step,
// its leaves when it has them, and the job's borders.
RenderView PictureOf(const LayoutView& view, const LayoutJob& job);

// The sheets past the last of `sheets` that an earlier run with more
// sheets left: stale, named as such once the run's own are in place, and
// left alone, as they may be someone's own files. Found before, so that
// nothing is allocated once the files are written.
std::vector<std::string> StaleSheets(const std::string& file, std::size_t sheets);

// The set put in place, then the stale sheets named: 0, or 1 with the
// reason on `err`.
int CommitSheets(OutputSet& set, const std::vector<std::string>& stale, std::ostream& err);

// The job's --png or --svg of `view` as sheet `sheet`; a list's SVG gives
// each rectangle its name and line as a title. 0, or 1 with the reason on
// `err` (the progress line cleared first) and no file left behind.
int WritePicture(const LayoutJob& job, const LayoutView& view, std::ostream& err,
                 std::size_t sheet = 1, ProgressLine* progress = nullptr,
                 const RectList* list = nullptr);

}  // namespace morvane
