#pragma once

// What every output of the layout tool reports the same way: its failures
// on `err`, and text written whole to `out`.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "ImageFile.h"
#include "LayoutExit.h"
#include "ProgressLine.h"
#include "RectListText.h"

namespace morvane {

// The bad lines of a list, and the misfits of an atlas, that a message
// names at most.
inline constexpr std::size_t kShownBadLines = 20;

// "morvane-layout: WHAT" on `err`, escaped as every message is (see
// ShownText), after clearing the progress line when given: exit code 1.
int Failed(std::ostream& err, const std::string& what);
int Failed(std::ostream& err, ProgressLine& progress, const std::string& what);

std::string OutOfMemory(std::uint32_t generation);

// What failed when a write to `out` did: the system's reason, from errno,
// when it came from a write to a file. Set errno to 0 before the write.
std::string OutputFailure();

// Text on `out` in one piece, so that a failure part-way leaves the least
// behind, and checked to the flush: 0, or 1 with the reason on `err`.
int WriteText(std::ostream& out, std::ostream& err, const std::string& text);

// Text made whole in `made`, written as WriteText writes it. Throws
// std::bad_alloc when `made` failed, as a string stream does when memory
// runs out.
int WriteMadeText(std::ostream& out, std::ostream& err, const std::ostringstream& made);

// One line on `err` naming the images of an atlas written whose colour
// profile it does not apply (ColourProfilesOf); none when none has one.
void ReportColourProfiles(std::ostream& err, const std::vector<ImageFile>& images);

// The first kShownBadLines of a list's bad lines as FILE:LINE: problem,
// and how many more there are: enough to mend a file a screenful at a time.
void ReportBadLines(std::ostream& err, const std::string& shownName, const RectListProblems& bad);

}  // namespace morvane
