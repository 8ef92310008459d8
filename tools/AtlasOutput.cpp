/*
 * Takes a run of morvane-layout from its images to the files it leaves. ReadImageList finds the
 * images, reads what the options need of them and makes the rectangle list; WriteImageAtlas takes
 * the finished layout with the same images and writes sheets, data files and, if asked, JSON to
 * `out`. The images must keep their order between the two, because the layout leads back to them
 * by index. Misfits end the run before anything is written, and CommitSheets comes after all files
 * have been written.
 */
#include "AtlasOutput.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "AtlasData.h"
#include "AtlasImages.h"
#include "AtlasWriter.h"
#include "FileIdentity.h"
#include "JsonWriter.h"
#include "LayoutExit.h"
#include "MisfitHints.h"
#include "OutputFile.h"
#include "OutputSet.h"
#include "PictureOutput.h"
#include "ShownText.h"
#include "ToolReport.h"
#ifdef _WIN32
#include "WideText.h"
#endif

namespace morvane {

namespace {

// The current folder in UTF-8, which the data's paths to their images
// start from where they must; empty when it cannot be told.
std::string CurrentFolder() {
    std::error_code error;
    // The form with an error code does not throw, for instance when the folder has been deleted.
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) {
        return {};
    }
#ifdef _WIN32
    std::string utf8;
    return Utf8FromWide(folder.wstring(), utf8) ? utf8 : std::string();
#else
    return folder.string();
#endif
}

}  // namespace

bool ReadImageList(const LayoutJob& options, std::vector<ImageFile>& images, RectList& list,
                   std::ostream& err) {
    // What this run writes: a folder searched for images must not give back
    // an earlier run's pictures or sheets. Every sheet's name that stands.
    std::vector<std::string> outputs;
    for (const std::optional<std::string>& file :
         {options.atlas, options.data, options.png, options.svg, options.gif}) {
        // Sheet 1 is listed whether or not it exists; after that the first missing name ends the
        // search, also when `maxSheets` is 0 and sets no limit. With sheets 1 to 3 on disk and no
        // limit, names 1 to 4 are listed.
        for (std::size_t sheet = 1; file && (options.maxSheets == 0 || sheet <= options.maxSheets);
             ++sheet) {
            outputs.push_back(SheetFileName(*file, sheet));
            if (sheet > 1 && !IdentityOf(outputs.back())) {
                break;
            }
        }
    }
    std::string problem;
    std::vector<SkippedImage> skipped;
    // Each step needs what the one before it filled in, and the first to fail leaves its reason in
    // `problem`. Pixels are read only for trimming or finding copies, as sizes are enough
    // otherwise.
    if (!ListImages(options.images, images, problem, outputs, &skipped, options.naming) ||
        !ImageKeysDiffer(images, problem) || !ReadImageSizes(images, problem) ||
        ((options.trim || options.alias) &&
         !ReadImagePixels(images, options.trim, options.alias, problem))) {
        err << "morvane-layout: " << ShownText{problem} << '\n';
        return false;
    }
    // A skipped image is reported but does not end the run.
    for (const SkippedImage& image : skipped) {
        err << "morvane-layout: skipped '" << ShownText{image.path} << "': it is the output '"
            << ShownText{image.output} << "'\n";
    }
    // The messages name the option that the user really gave.
    const char* const option = options.imagesFrom ? "--images-from" : "--images";
    if (images.empty()) {
        err << "morvane-layout: " << option << " found no image in what it was given\n";
        return false;
    }
    if (images.size() > kMaxListRects) {
        err << "morvane-layout: " << option << " found " << images.size()
            << " images, more than the "
            << kMaxListRects << " a list may hold\n";
        return false;
    }
    list = ListOfImages(images);
    return true;
}

int WriteImageAtlas(const LayoutJob& options, const std::vector<ImageFile>& images,
                    const ListLayout& layout, std::ostream& out, std::ostream& err) {
    const AtlasImages placed(images);
    const std::vector<std::size_t> misfits = layout.Misfits();
    if (!misfits.empty()) {
        // The misfits' numbers index the arrays of the last sheet, so their sizes and sources are
        // looked up there.
        const LayoutView& last = layout.sheets.back();
        // Images are counted by their names: a misfit's copies found no
        // place either.
        std::vector<std::pair<std::size_t, std::size_t>> names;
        for (const std::size_t j : misfits) {
            // Each entry pairs an image with its misfit, so a copy is listed under its own name
            // with its original's size. One misfit with two copies counts as three images.
            names.emplace_back(placed.ImageOf(last.source[j]), j);
            for (const std::size_t copy : placed.CopiesOf(last.source[j])) {
                names.emplace_back(copy, j);
            }
        }
        err << "morvane-layout: " << names.size() << " of " << images.size()
            << " images do not fit into " << last.shape.width << " x " << last.shape.height
            << "; nothing written (" << WaysClause(WaysToPlaceAll(*layout.list, options))
            << "):";
        const std::string grown = NeedWords(options);
        // Only the first kShownBadLines are listed, while the count in the heading covers them
        // all.
        for (std::size_t i = 0; i < names.size() && i < kShownBadLines; ++i) {
            const auto [image, j] = names[i];
            err << "\n  " << ShownText{images[image].name} << " (" << last.sizes[j].width << "x"
                << last.sizes[j].height;
            if (!grown.empty()) {
                const SheetNeed need = NeedAlone(last.sizes[j], options);
                err << ", needs " << need.width << " x " << need.height << " with " << grown;
            }
            err << ")";
        }
        err << (names.size() > kShownBadLines ? "\n  ..." : "") << '\n';
        return kLayoutBadInput;
    }
    // The descriptions are made whole before any sheet is written, so that
    // memory that runs out leaves no file behind.
    const std::vector<AtlasDataSheet> described =
        placed.Describe(layout, *options.atlas, options.data);
    JsonWriter descriptions(2);
    if (options.json) {
        // One sheet gives a plain object, several give an array of such objects.
        const bool several = described.size() > 1;
        if (several) {
            descriptions.OpenArray();
        }
        for (const AtlasDataSheet& data : described) {
            const AtlasSheet& sheet = data.sheet;
            // Stdout has no folder: the image is named as found beside it.
            AddAtlasJson(descriptions, sheet.frames, AtlasFileName(sheet.image), sheet.width,
                         sheet.height, MORVANE_VERSION);
        }
        if (several) {
            descriptions.Close();
        }
        descriptions.Text() += '\n';
    }
    // Stays empty without a data file, and the loop that writes these texts then does nothing.
    std::vector<std::string> dataTexts;
    if (options.data) {
        dataTexts = AtlasDataTexts(options.format, described, MORVANE_VERSION, CurrentFolder());
    }
    // The set is handed to neither WriteAtlas nor OutputFile, so it has to be declared before
    // both. The returns on failure below leave without reaching CommitSheets.
    OutputSet set;
    for (const LayoutView& sheet : layout.sheets) {
        std::vector<AtlasPiece> pieces;
        // `i` is the image's index in `images`, `j` its place in this sheet's arrays; mixing them
        // up would copy the wrong picture.
        for (const auto& [i, j] : placed.InImageOrder(sheet, false)) {
            const ImageFile& image = images[i];
            const PieceCopy how{sheet.turned[j], sheet.shape.extrude, options.premultiply};
            pieces.push_back({image.path, AtlasImages::PlaceOf(sheet, j), image.kept, image.width,
                              image.height, how});
        }
        const std::string file = SheetFileName(*options.atlas, sheet.sheet);
        std::string problem;
        // An image that cannot be used ends the run as bad input, while an output that fails goes
        // through Failed.
        switch (WriteAtlas(file, sheet.shape.width, sheet.shape.height, pieces, problem)) {
            case AtlasResult::Written:
                break;
            case AtlasResult::BadImage:
                err << "morvane-layout: " << ShownText{problem} << '\n';
                return kLayoutBadInput;
            case AtlasResult::OutputFailed:
                return Failed(err, problem);
        }
    }
    // The data files join the set: they take their names with the sheets.
    for (std::size_t i = 0; i < dataTexts.size(); ++i) {
        // With one file a sheet, text `i` belongs to sheet `i`, so `dataTexts` and `described`
        // must keep the same order. Other formats write to the name given in the options.
        OutputFile file(OneFileASheet(options.format) ? described[i].data : *options.data);
        if (!file.Write(dataTexts[i].data(), dataTexts[i].size()) || !file.Commit()) {
            return Failed(err, file.Error());
        }
    }
    std::vector<std::string> stale = StaleSheets(*options.atlas, layout.sheets.size());
    // Data files are looked up as well only if the format numbers them by sheet; a single data
    // file has just been written anew.
    if (options.data && OneFileASheet(options.format)) {
        for (std::string& name : StaleSheets(*options.data, layout.sheets.size())) {
            stale.push_back(std::move(name));
        }
    }
    // Anything but 0 is the exit code to return.
    if (const int failed = CommitSheets(set, stale, err)) {
        return failed;
    }
    // The JSON goes out last, so a run that failed over its files prints no description of them.
    return options.json ? WriteText(out, err, descriptions.Text()) : kLayoutOk;
}

}  // namespace morvane
