#include "AtlasOutput.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>

#include "AtlasData.h"
#include "AtlasWriter.h"
#include "FileIdentity.h"
#include "JsonWriter.h"
#include "LayoutExit.h"
#include "OutputFile.h"
#include "OutputSet.h"
#include "PictureOutput.h"
#include "ShownText.h"
#include "ToolReport.h"
#include "XmlText.h"

namespace morvane {

namespace {

// An image's name as the atlas's JSON writes it, between its quotes.
std::string JsonKey(const std::string& name) {
    JsonWriter json;
    const std::string& quoted = json.Value(name).Text();
    return quoted.substr(1, quoted.size() - 2);
}

// False, with both paths in `problem`, when two images' names differ but
// would be one once written: as JSON, where bytes that are not UTF-8 become
// U+FFFD, or as XML, where control characters do too. A reader would keep
// one frame of the two.
bool KeysDiffer(const std::vector<ImageFile>& images, std::string& problem) {
    for (const auto escaped : {JsonKey, +[](const std::string& name) { return XmlText(name); }}) {
        std::map<std::string, const ImageFile*> byKey;
        for (const ImageFile& image : images) {
            const std::string key = escaped(image.name);
            const auto [first, fresh] = byKey.emplace(key, &image);
            if (!fresh) {
                problem = "\"" + first->second->name + "\" and \"" + image.name +
                          "\" are one name, \"" + key + "\", once written as JSON or XML: '" +
                          first->second->path + "' and '" + image.path + "'";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool ReadImageList(const LayoutJob& options, std::vector<ImageFile>& images, RectList& list,
                   std::ostream& err) {
    // What this run writes: a folder searched for images must not give back
    // an earlier run's pictures or sheets. Every sheet's name that stands.
    std::vector<std::string> outputs;
    for (const std::optional<std::string>& file :
         {options.atlas, options.data, options.png, options.svg, options.gif}) {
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
    if (!ListImages(options.images, images, problem, outputs, &skipped, options.naming) ||
        !KeysDiffer(images, problem) || !ReadImageSizes(images, problem) ||
        ((options.trim || options.alias) &&
         !ReadImagePixels(images, options.trim, options.alias, problem))) {
        err << "morvane-layout: " << ShownText{problem} << '\n';
        return false;
    }
    for (const SkippedImage& image : skipped) {
        err << "morvane-layout: skipped '" << ShownText{image.path} << "': it is the output '"
            << ShownText{image.output} << "'\n";
    }
    if (images.empty()) {
        err << "morvane-layout: --images found no image in what it was given\n";
        return false;
    }
    if (images.size() > kMaxListRects) {
        err << "morvane-layout: --images found " << images.size() << " images, more than the "
            << kMaxListRects << " a list may hold\n";
        return false;
    }
    // A copy is no rectangle of its own: it is shown in the atlas only.
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i].copyOf) {
            continue;
        }
        list.entryOf.push_back(static_cast<std::uint32_t>(list.entries.size()));
        list.rects.push_back({images[i].kept.width, images[i].kept.height, 0, 0});
        list.entries.push_back({i + 1, images[i].name});
    }
    return true;
}

int WriteImageAtlas(const LayoutJob& options, const std::vector<ImageFile>& images,
                    const ListLayout& layout, std::ostream& out, std::ostream& err) {
    // The images packed, one a rectangle of the list, and the copies of each.
    std::vector<std::size_t> packed;
    std::vector<std::vector<std::size_t>> copies;
    std::vector<std::size_t> rectOf(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i].copyOf) {
            copies[rectOf[*images[i].copyOf]].push_back(i);
        } else {
            rectOf[i] = packed.size();
            packed.push_back(i);
            copies.emplace_back();
        }
    }
    const std::vector<std::size_t> misfits = layout.Misfits();
    if (!misfits.empty()) {
        const LayoutView& last = layout.sheets.back();
        err << "morvane-layout: " << misfits.size() << " of " << images.size()
            << " images do not fit into " << last.shape.width << " x " << last.shape.height
            << "; nothing written (a larger --side, --side auto or --sheets places more):";
        for (std::size_t i = 0; i < misfits.size() && i < kShownBadLines; ++i) {
            const std::size_t j = misfits[i];
            err << "\n  " << ShownText{images[packed[last.source[j]]].name} << " (" << last.sizes[j].width
                << "x" << last.sizes[j].height << ")";
        }
        err << (misfits.size() > kShownBadLines ? "\n  ..." : "") << '\n';
        return kLayoutBadInput;
    }
    // Each sheet's images in their own order, not the packer's: for each,
    // the image and the sheet's rectangle that holds its pixels.
    const std::vector<std::size_t> noCopies;
    const auto inImageOrder = [&](const LayoutView& sheet, bool withCopies) {
        std::vector<std::pair<std::size_t, std::size_t>> order;
        for (std::size_t j = 0; j < sheet.rects.size(); ++j) {
            order.emplace_back(packed[sheet.source[j]], j);
            for (const std::size_t copy : withCopies ? copies[sheet.source[j]] : noCopies) {
                order.emplace_back(copy, j);
            }
        }
        std::sort(order.begin(), order.end());
        return order;
    };
    const auto placeOf = [](const LayoutView& sheet, std::size_t j) {
        return PackRect{sheet.sizes[j].width, sheet.sizes[j].height, sheet.rects[j].x,
                        sheet.rects[j].y};
    };
    // The descriptions are made whole before any sheet is written, so that
    // memory that runs out leaves no file behind. Names are bytes as found
    // on disk: one that is no UTF-8 is shown with U+FFFD, as the list JSON
    // shows names, rather than refused.
    std::vector<AtlasDataSheet> described;
    for (const LayoutView& sheet : layout.sheets) {
        AtlasDataSheet data;
        for (const auto& [i, j] : inImageOrder(sheet, true)) {
            const ImageFile& image = images[i];
            data.sheet.frames.push_back(
                {image.name, placeOf(sheet, j), image.kept, image.width, image.height});
        }
        data.sheet.image = SheetFileName(*options.atlas, sheet.sheet);
        data.sheet.width = sheet.shape.width;
        data.sheet.height = sheet.shape.height;
        if (options.data) {
            data.data = SheetFileName(*options.data, sheet.sheet);
        }
        described.push_back(std::move(data));
    }
    JsonWriter descriptions(2);
    if (options.json) {
        const bool several = described.size() > 1;
        if (several) {
            descriptions.OpenArray();
        }
        for (const AtlasDataSheet& data : described) {
            const AtlasSheet& sheet = data.sheet;
            AddAtlasJson(descriptions, sheet.frames, sheet.image, sheet.width, sheet.height,
                         MORVANE_VERSION);
        }
        if (several) {
            descriptions.Close();
        }
        descriptions.Text() += '\n';
    }
    std::vector<std::string> dataTexts;
    if (options.data) {
        dataTexts = AtlasDataTexts(options.format, described, MORVANE_VERSION);
    }
    OutputSet set;
    for (const LayoutView& sheet : layout.sheets) {
        std::vector<AtlasPiece> pieces;
        for (const auto& [i, j] : inImageOrder(sheet, false)) {
            const ImageFile& image = images[i];
            pieces.push_back({image.path, placeOf(sheet, j), image.kept, image.width, image.height});
        }
        const std::string file = SheetFileName(*options.atlas, sheet.sheet);
        std::string problem;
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
        OutputFile file(OneFileASheet(options.format) ? described[i].data : *options.data);
        if (!file.Write(dataTexts[i].data(), dataTexts[i].size()) || !file.Commit()) {
            return Failed(err, file.Error());
        }
    }
    std::vector<std::string> stale = StaleSheets(*options.atlas, layout.sheets.size());
    if (options.data && OneFileASheet(options.format)) {
        for (std::string& name : StaleSheets(*options.data, layout.sheets.size())) {
            stale.push_back(std::move(name));
        }
    }
    if (const int failed = CommitSheets(set, stale, err)) {
        return failed;
    }
    return options.json ? WriteText(out, err, descriptions.Text()) : kLayoutOk;
}

}  // namespace morvane
