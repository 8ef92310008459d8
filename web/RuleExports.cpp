// The exports of the rules the page follows as the tool does: its limits,
// what stands for every step, the return codes of the item calls, the
// syntax of whole numbers and sizes, and the combination rules of the
// packing options.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "GenerationSequence.h"
#include "LayoutJob.h"
#include "OptionNumbers.h"
#include "PageState.h"
#include "RandomSource.h"
#include "Render.h"

using namespace morvane;
using namespace morvane::web;

namespace {

PackRect sizeRead{};  // the last size MorvaneReadSize read

}  // namespace

extern "C" {

// The rules the page follows as the tool does, for its messages and its
// controls: the largest side it shows and the side by default, the highest
// generation and seed, the most sheets (one per rectangle of the longest
// list), how many bad lines a refusal names, the step that stands for every
// rectangle, and what MorvaneListItems and the other item calls give
// instead of a length.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMaxPageSide() {
    return kMaxPageSide;
}

// The square a list is packed into when no side is given, as the tool's.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneDefaultSide() {
    return kSquareSide;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMaxGeneration() {
    return kMaxGeneration;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneLargestSeed() {
    return RandomSource::kLargestSeed;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneMaxSheets() {
    return static_cast<std::uint32_t>(kMaxListRects);
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneShownProblems() {
    return static_cast<std::uint32_t>(kShownProblems);
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneAllSteps() {
    return kAllSteps;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneItemsOutOfMemory() {
    return kItemsOutOfMemory;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneItemsNameNotWritable() {
    return kItemsNameNotWritable;
}

// The text buffer as a whole number from `least` to `most`, as the tool
// reads its options' numbers: the number; -1 when it is no number, -2 when
// it is one out of range.
EMSCRIPTEN_KEEPALIVE double MorvaneWholeNumber(std::uint32_t least, std::uint32_t most) {
    std::uint32_t value = 0;
    switch (ReadWholeNumber(text, least, most, value)) {
    case NumberRead::Ok:
        return value;
    case NumberRead::NotANumber:
        return -1;
    case NumberRead::OutOfRange:
        break;
    }
    return -2;
}

// The text buffer as a size, WxH, each side from 1 to `most`, as the
// tool's --sheet reads it. 1 with the sides in MorvaneSizeWidth and
// MorvaneSizeHeight; 0 when it is none.
EMSCRIPTEN_KEEPALIVE int MorvaneReadSize(std::uint32_t most) {
    std::string_view width, height;
    return SplitSize(text, width, height) &&
                   ReadWholeNumber(width, 1, most, sizeRead.width) == NumberRead::Ok &&
                   ReadWholeNumber(height, 1, most, sizeRead.height) == NumberRead::Ok
               ? 1
               : 0;
}

// Why the tool would refuse the list options in the text buffer (as
// MorvaneSetJob takes them, for images with `images`), told as
// ReadPageJob tells it, in the text buffer; its length, 0 when nothing
// refuses them, or kItemsOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneJobProblem(int images) {
    try {
        LayoutJob made;
        std::string told;
        ReadPageJob(text, images != 0, made, told);
        text = std::move(told);
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

// Why `show` names no sheet of the `sheets` packed, as the tool's --show
// says it without its dashes, in the text buffer: its length, 0 when it
// names one, or kItemsOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneShowProblem(std::uint32_t show, std::uint32_t sheets) {
    try {
        text.clear();
        try {
            CheckShownSheet(show, sheets);
        } catch (const BadInput& refused) {
            text = WithoutDashes(refused.problem);
        }
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

// The list options the page takes (kPageOptions), one a line: the
// address's name, a tab and "switch" or "value", in the text buffer; its
// length, or kItemsOutOfMemory.
EMSCRIPTEN_KEEPALIVE std::uint32_t MorvanePageOptions() {
    try {
        std::string lines;
        for (const PageOption& option : kPageOptions) {
            lines += std::string(option.name.substr(2)) + '\t' +
                     (option.isSwitch ? "switch" : "value") + '\n';
        }
        text = std::move(lines);
    } catch (const std::bad_alloc&) {
        return kItemsOutOfMemory;
    }
    return static_cast<std::uint32_t>(text.size());
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneSizeWidth() {
    return sizeRead.width;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t MorvaneSizeHeight() {
    return sizeRead.height;
}

}  // extern "C"
