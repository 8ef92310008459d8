#include "LayoutTool.h"

#include <cerrno>
#include <cstdint>
#include <istream>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AtlasOutput.h"
#include "GenerationSequence.h"
#include "GifOutput.h"
#include "ImageFiles.h"
#include "LayoutJob.h"
#include "LayoutJson.h"
#include "LayoutOptions.h"
#include "LayoutText.h"
#include "LayoutView.h"
#include "MisfitHints.h"
#include "OutputFile.h"
#include "OutputSet.h"
#include "PictureOutput.h"
#include "ProgressLine.h"
#include "ReadWhole.h"
#include "RectListText.h"
#include "ShownText.h"
#include "ToolReport.h"

namespace morvane {

namespace {

int WriteOneView(const LayoutJob& options, const LayoutView& view, std::ostream& out,
                 std::ostream& err) {
    if (options.json) {
        return WriteText(out, err, LayoutJson(view));
    }
    if (options.png || options.svg) {
        return WritePicture(options, view, err);
    }
    std::ostringstream text;
    if (options.csv) {
        text << kCsvHeader;
        PrintCsv(text, view);
    } else {
        PrintText(text, view, options.step.has_value());
    }
    return WriteMadeText(out, err, text);
}

int PrintGenerations(const LayoutJob& options, std::ostream& out, std::ostream& err,
                     const LayoutTerminal& terminal) {
    const std::uint32_t generations = options.generations.value_or(1);
    // On the screen the rows themselves show the progress.
    ProgressLine progress(err, terminal.errIsTerminal && !terminal.outIsTerminal, generations,
                          terminal.now);
    errno = 0;
    if (options.csv) {
        out << kCsvHeader;
    }
    GenerationSequence sequence;
    for (std::uint32_t g = 1; g <= generations; ++g) {
        if (!MakeGeneration(sequence, g, options.seed)) {
            return Failed(err, progress, OutOfMemory(g));
        }
        const LayoutView view = GenerationView(sequence, options, false);
        errno = 0;
        if (options.csv) {
            PrintCsv(out, view);
        } else {
            if (g > 1)
                out << '\n';
            PrintText(out, view, options.step.has_value());
        }
        if (!out) {
            return Failed(err, progress, OutputFailure());
        }
        progress.Update(g);
    }
    errno = 0;
    if (!out.flush()) {
        return Failed(err, progress, OutputFailure());
    }
    return kLayoutOk;
}

// The whole of `name` (standard input for "-") in `text`; false with the
// reason in `problem` when it cannot be read to its end. Out of memory
// raises, however deep in the read it happens: a list cut short would be
// packed as if it were whole.
bool ReadInput(const std::string& name, std::istream* standardInput, std::string& text,
               std::string& problem) {
    if (name != "-") {
        return ReadWholeFile(name, text, problem);
    }
    if (standardInput == nullptr) {
        problem = "there is no standard input";
        return false;
    }
    return ReadWholeStream(*standardInput, text, problem);
}


// A list of one's own, read from a file (2 with FILE:LINE: for a bad
// line) or made of images, packed and shown.
// The paths of --images-from, one a line (a CR before the line break is
// no part of it; empty lines are skipped), however long. False, saying why
// on `err`, when the file cannot be read.
bool ReadImagePaths(const std::string& name, std::istream* standardInput,
                    std::vector<std::string>& paths, std::ostream& err) {
    std::string text, problem;
    if (!ReadInput(name, standardInput, text, problem)) {
        err << "morvane-layout: cannot read "
            << (name == "-" ? "standard input" : "'" + name + "'") << " for --images-from: "
            << ShownText{problem} << '\n';
        return false;
    }
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string path = text.substr(start, end - start);
        if (!path.empty() && path.back() == '\r') {
            path.pop_back();
        }
        if (!path.empty()) {
            paths.push_back(std::move(path));
        }
        start = end + 1;
    }
    return true;
}

int ShowList(const LayoutJob& options, std::ostream& out, std::ostream& err,
             const LayoutTerminal& terminal) {
    RectList read;
    std::vector<ImageFile> images;
    std::string shownName = "images";
    if (options.input) {
        const std::string& name = *options.input;
        shownName = name == "-" ? "standard input" : name;
        std::string text, problem;
        if (!ReadInput(name, terminal.in, text, problem)) {
            err << "morvane-layout: cannot read "
                << (name == "-" ? "" : "'") << ShownText{name == "-" ? shownName : name}
                << (name == "-" ? "" : "'") << ": " << problem << '\n';
            return kLayoutBadInput;
        }
        RectListProblems bad;
        if (!ParseRectList(text, read, bad)) {
            ReportBadLines(err, shownName, bad);
            return kLayoutBadInput;
        }
    } else {
        LayoutJob withPaths = options;
        if (options.imagesFrom &&
            !ReadImagePaths(*options.imagesFrom, terminal.in, withPaths.images, err)) {
            return kLayoutBadInput;
        }
        if (!ReadImageList(withPaths, images, read, err)) {
            return kLayoutBadInput;
        }
    }
    const PackRectList& list = read.rects;
    LayoutJob listOptions = options;
    // On several sheets the step is the shown sheet's, known once packed.
    const bool oneSheet = options.maxSheets == 1;
    if (options.listStep && oneSheet) {
        listOptions.step = NumberIn("--step", *options.listStep, 0,
                                    static_cast<std::uint32_t>(list.size()), " (the list's length)");
    }
    const std::size_t step = listOptions.step.value_or(static_cast<std::uint32_t>(list.size()));
    const ListJob job = ListJobOf(options, step);
    // The search and the sheets come before any output: the line is
    // cleared before it, wherever that goes.
    ProgressLine progress(err, terminal.errIsTerminal, 0, terminal.now);
    ListLayout layout = MakeListLayout(
        read, shownName, job, [&progress](const std::string& what) { progress.Show(what); });
    progress.Clear();
    if (const std::string failed = SearchFailure(layout); !failed.empty()) {
        err << "morvane-layout: " << failed << "; " << WaysClause(WaysToPlaceAll(read, options))
            << '\n';
        return kLayoutBadInput;
    }
    // --max-size bounds the square as a picture's limit does, each within
    // the other.
    const PictureLimit limit = PictureLimitOf(options);
    const std::uint32_t most = LargestSquare(job.limits);
    if (layout.search && layout.search->side > most) {
        err << "morvane-layout: the smallest side, " << layout.search->side
            << ", is more than the " << most;
        if (most < limit.most) {
            err << " that --max-size " << options.maxWidth << "x" << options.maxHeight
                << " allows";
        } else {
            err << " a picture takes" << limit.why;
        }
        err << "; " << WaysClause(WaysToPlaceAll(read, options)) << '\n';
        return kLayoutBadInput;
    }
    CheckShownSheet(options.show, layout.sheets.size());
    if (!oneSheet && options.StepView()) {
        const LayoutView& shown = layout.sheets[options.show - 1];
        if (options.listStep) {
            listOptions.step =
                NumberIn("--step", *options.listStep, 0,
                         static_cast<std::uint32_t>(shown.rects.size()),
                         " (the rectangles of sheet " + std::to_string(shown.sheet) + ")");
        }
        ListLayout one = ShownSheet(layout, options.show, listOptions.step.value_or(SIZE_MAX),
                                    options.leaves);
        layout = std::move(one);
    }
    // Found before any sheet is written: a second sheet's name made from a
    // device's (/dev/stdout-2) would be a new file beside it.
    for (const std::optional<std::string>* file : {&options.atlas, &options.png, &options.svg}) {
        if (*file && layout.sheets.size() > 1 && OutputFile::WrittenStraight(**file)) {
            throw BadInput{"'" + **file + "' takes one output, and the list takes " +
                           std::to_string(layout.sheets.size()) +
                           " sheets: give a file's name, which names the sheets"};
        }
    }
    if (options.atlas) {
        const int written = WriteImageAtlas(options, images, layout, out, err);
        if (written == kLayoutOk) {
            ReportColourProfiles(err, images);
        }
        return written;
    }
    if (options.unfold) {
        return WriteUnfolding(listOptions, layout.sheets.front(), err, &progress);
    }
    if (options.png || options.svg) {
        OutputSet set;
        for (const LayoutView& sheet : layout.sheets) {
            if (layout.sheets.size() > 1) {
                progress.Show("picture " + std::to_string(sheet.sheet) + " of " +
                              std::to_string(layout.sheets.size()));
            }
            // The one sheet a step view shows is FILE itself.
            if (const int failed = WritePicture(listOptions, sheet, err,
                                                layout.shownOf != 0 ? 1 : sheet.sheet,
                                                &progress, &read)) {
                return failed;
            }
        }
        progress.Clear();
        return CommitSheets(set,
                            layout.shownOf != 0
                                ? std::vector<std::string>{}
                                : StaleSheets(options.png ? *options.png : *options.svg,
                                              layout.sheets.size()),
                            err);
    }
    std::ostringstream shown;
    if (options.json) {
        shown << LayoutJson(layout);
    } else if (options.csv) {
        shown << (options.rotate ? kListCsvTurnedHeader : kListCsvHeader);
        PrintListCsv(shown, layout);
    } else {
        PrintListText(shown, layout, listOptions.step.has_value());
    }
    return WriteMadeText(out, err, shown);
}

// At once, whatever the generation: the ones before it are skipped by their
// draws, not packed.
int ShowGeneration(const LayoutJob& options, std::ostream& out, std::ostream& err) {
    const std::uint32_t wanted = options.generation.value_or(1);
    GenerationSequence sequence;
    if (!sequence.Start(wanted, options.seed)) {
        return Failed(err, OutOfMemory(wanted));
    }
    const LayoutView view = GenerationView(sequence, options, options.json);
    if (options.unfold) {
        return WriteUnfolding(options, view, err);
    }
    return WriteOneView(options, view, out, err);
}

int Run(const LayoutJob& options, std::ostream& out, std::ostream& err,
        const LayoutTerminal& terminal) {
#ifndef MORVANE_HAVE_GIF
    if (options.gif) {
        err << "morvane-layout: --gif is not available in this build: it was built without "
               "giflib, which exists for native builds only; use a native build of the tool\n";
        return kLayoutNoGif;
    }
#endif
    if (options.OwnList()) {
        return ShowList(options, out, err, terminal);
    }
    if (options.OneView()) {
        return ShowGeneration(options, out, err);
    }
    if (options.gif) {
        return WriteAnimation(options, err, terminal);
    }
    return PrintGenerations(options, out, err, terminal);
}

int RunOrThrow(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               const LayoutTerminal& terminal) {
    try {
        const LayoutJob options = ParseLayoutOptions(argc, argv);
        if (options.help) {
            return WriteText(out, err, LayoutHelp());
        }
        if (options.version) {
            return WriteText(out, err, std::string("morvane-layout ") + MORVANE_VERSION + '\n');
        }
        return Run(options, out, err, terminal);
    } catch (const BadInput& bad) {
        err << "morvane-layout: " << ShownText{bad.problem} << '\n' << LayoutUsage();
        return kLayoutBadInput;
    }
}

}  // namespace

int RunLayoutTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                  const LayoutTerminal& terminal) {
    try {
        return RunOrThrow(argc, argv, out, err, terminal);
    } catch (const std::bad_alloc&) {
        // Every output file is removed as its writer goes; text on stdout
        // is made whole before it is written, except the rows of
        // generation after generation, which stop where they are.
        return Failed(err, "out of memory");
    }
}

}  // namespace morvane
