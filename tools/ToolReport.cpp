#include "ToolReport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <ostream>
#include <sstream>

#include "ShownText.h"

namespace morvane {

// Every message shows the values in it (names, lines, options) escaped:
// see ShownText.
int Failed(std::ostream& err, const std::string& what) {
    err << "morvane-layout: " << ShownText{what} << '\n';
    return kLayoutOutputFailed;
}

int Failed(std::ostream& err, ProgressLine& progress, const std::string& what) {
    progress.Clear();
    return Failed(err, what);
}

std::string OutOfMemory(std::uint32_t generation) {
    return "out of memory making generation " + std::to_string(generation);
}

// The stream's own state says only that a write failed; the system's reason
// is in errno when the failure came from a write to a file.
std::string OutputFailure() {
    const int reason = errno;
    return std::string("cannot write the output: ") +
           (reason != 0 ? std::strerror(reason) : "the stream failed");
}

// Text on `out` in one piece, so that a failure part-way leaves the
// least behind, and checked to the flush.
int WriteText(std::ostream& out, std::ostream& err, const std::string& text) {
    errno = 0;
    out << text;
    if (!out.flush()) {
        return Failed(err, OutputFailure());
    }
    return kLayoutOk;
}

// Text made whole in `made`, written as WriteText writes it.
int WriteMadeText(std::ostream& out, std::ostream& err, const std::ostringstream& made) {
    // A string stream takes a failed allocation as a failed write and goes
    // on, quietly short of the rest.
    if (!made) {
        throw std::bad_alloc();
    }
    return WriteText(out, err, made.str());
}

void ReportColourProfiles(std::ostream& err, const std::vector<ImageFile>& images) {
    const std::string line = ColourProfilesOf(images);
    if (!line.empty()) {
        err << "morvane-layout: " << ShownText{line} << '\n';
    }
}

void ReportBadLines(std::ostream& err, const std::string& shownName, const RectListProblems& bad) {
    const std::size_t shown = std::min(bad.first.size(), kShownBadLines);
    for (std::size_t i = 0; i < shown; ++i) {
        err << "morvane-layout: " << ShownText{shownName} << ':' << bad.first[i].line << ": "
            << ShownText{bad.first[i].problem} << '\n';
    }
    if (bad.badLines > shown) {
        err << "morvane-layout: " << ShownText{shownName} << ": " << bad.badLines - shown
            << " more bad line" << (bad.badLines - shown == 1 ? "" : "s") << " (" << bad.badLines
            << " in all)\n";
    }
}

}  // namespace morvane
