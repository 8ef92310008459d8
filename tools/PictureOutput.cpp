/*
 * Turns a packed view into a PNG or SVG file and reports on a list's sheets. WritePicture gets
 * what to paint from PictureOf, adds titles for a list's SVG and hands both to the writer of the
 * chosen format. The names StaleSheets collects go to CommitSheets, which prints them only after
 * the set is committed.
 */
#include "PictureOutput.h"

#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>

#include "OutputFile.h"
#include "PngWriter.h"
#include "ShownText.h"
#include "SvgWriter.h"
#include "ToolReport.h"

namespace morvane {

namespace {

// Per rectangle of a list's sheet, what its SVG <title> says: its name and
// line, or its line alone.
std::vector<std::string> TitlesOf(const LayoutView& view, const RectList& list) {
    std::vector<std::string> titles;
    titles.reserve(view.rects.size());
    for (const std::uint32_t source : view.source) {
        const std::string line = "line " + std::to_string(list.Line(source));
        const std::string& name = list.Name(source);
        titles.push_back(name.empty() ? line : name + " (" + line + ")");
    }
    return titles;
}

}  // namespace

RenderView PictureOf(const LayoutView& view, const LayoutJob& options) {
    RenderView picture;
    picture.side = view.shape.width;
    picture.height = view.shape.height;
    picture.drawn = view.step;
    // Points into `view` without copying, so the view must outlive the picture.
    picture.outlines = view.hasLeaves ? &view.leaves : nullptr;
    picture.borders = options.borders;
    return picture;
}

std::vector<std::string> StaleSheets(const std::string& file, std::size_t sheets) {
    std::vector<std::string> stale;
    if (OutputFile::WrittenStraight(file)) {
        return stale;
    }
    // Stops at the first gap: after a run of 3 sheets, with 4, 5 and 7 on disk, it returns 4 and
    // 5.
    for (std::size_t sheet = sheets + 1;; ++sheet) {
        std::string name = SheetFileName(file, sheet);
        std::error_code error;
        // Doesn't follow links, so a dangling link still counts as a file. The name's bytes are
        // taken as UTF-8 on every platform.
        const std::filesystem::file_status status =
            std::filesystem::symlink_status(std::u8string(name.begin(), name.end()), error);
        if (!std::filesystem::exists(status)) {
            return stale;
        }
        stale.push_back(std::move(name));
    }
}

int CommitSheets(OutputSet& set, const std::vector<std::string>& stale, std::ostream& err) {
    if (!set.Commit()) {
        return Failed(err, set.Error());
    }
    // Stale sheets are only a notice: the exit code stays kLayoutOk.
    for (const std::string& name : stale) {
        err << "morvane-layout: '" << ShownText{name}
            << "' is stale: a sheet of an earlier run with more sheets, left as it is\n";
    }
    return kLayoutOk;
}

int WritePicture(const LayoutJob& options, const LayoutView& view, std::ostream& err,
                 std::size_t sheet, ProgressLine* progress, const RectList* list) {
    std::string error;
    const RenderView picture = PictureOf(view, options);
    std::vector<std::string> titles;
    if (options.svg && list != nullptr) {
        titles = TitlesOf(view, *list);
    }
    // PNG wins if both are set; without it `svg` is dereferenced unchecked, so the job must hold
    // one of them.
    const bool written =
        options.png ? WritePicturePng(SheetFileName(*options.png, sheet), view.rects,
                                      view.colourOffset, picture, &error)
                    : WriteSvg(SheetFileName(*options.svg, sheet), view.rects, view.colourOffset,
                               picture, &error, list != nullptr ? &titles : nullptr);
    if (!written && progress != nullptr) {
        progress->Clear();
    }
    return written ? kLayoutOk : Failed(err, error);
}

}  // namespace morvane
