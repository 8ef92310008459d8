#include "RectListText.h"

#include <algorithm>
#include <new>
#include <optional>
#include <sstream>

#include "ShownText.h"

namespace morvane {

namespace {

// Longer items are quoted shortened: a problem stays one readable line.
constexpr std::size_t kLongestQuote = 40;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kTimesSign = "\xC3\x97";  // U+00D7 in UTF-8

// What a terminal would not show, or would act on, written as \xNN as
// ShownText writes it, and so is a byte order mark, which shows as nothing:
// a stray mark or control character is what makes a line that looks right
// wrong. A long item is cut at a character's start.
std::string Quoted(std::string_view text) {
    const bool shortened = text.size() > kLongestQuote;
    std::size_t cut = std::min(text.size(), kLongestQuote);
    while (shortened && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text = text.substr(0, cut);
    std::ostringstream quoted;
    quoted << '\'';
    for (std::size_t mark; (mark = text.find(kByteOrderMark)) != std::string_view::npos;) {
        quoted << ShownText{text.substr(0, mark)} << "\\xEF\\xBB\\xBF";
        text.remove_prefix(mark + kByteOrderMark.size());
    }
    quoted << ShownText{text} << (shortened ? "...'" : "'");
    // A string stream takes a failed allocation as a failed write.
    if (!quoted) {
        throw std::bad_alloc();
    }
    return quoted.str();
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Skips blanks; true when there were any.
bool SkipBlanks(std::string_view& text) {
    const std::size_t before = text.size();
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text.size() != before;
}

// The sign between two numbers, consumed: `x`, `X` or `×`.
bool TakeTimes(std::string_view& text) {
    if (!text.empty() && (text.front() == 'x' || text.front() == 'X')) {
        text.remove_prefix(1);
        return true;
    }
    if (text.substr(0, kTimesSign.size()) == kTimesSign) {
        text.remove_prefix(kTimesSign.size());
        return true;
    }
    return false;
}

// The leading digits of `text`, consumed; nullopt when there are none.
std::optional<std::string_view> TakeDigits(std::string_view& text) {
    std::size_t length = 0;
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        ++length;
    }
    if (length == 0) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(0, length);
    text.remove_prefix(length);
    return digits;
}

// The value of `digits`, or `most` + 1 for anything larger.
std::uint64_t ValueUpTo(std::string_view digits, std::uint64_t most) {
    std::uint64_t value = 0;
    for (const char digit : digits) {
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
        if (value > most) {
            return most + 1;
        }
    }
    return value;
}

struct Item {
    std::string_view width, height, count, name;
};

// Splits "W x H [x N] [NAME]", without blanks around it, into its parts;
// nullopt when it is not that shape.
std::optional<Item> SplitItem(std::string_view text) {
    Item item;
    const auto width = TakeDigits(text);
    SkipBlanks(text);
    if (!width || !TakeTimes(text)) {
        return std::nullopt;
    }
    SkipBlanks(text);
    const auto height = TakeDigits(text);
    if (!height) {
        return std::nullopt;
    }
    item.width = *width;
    item.height = *height;
    item.count = "1";
    bool parted = SkipBlanks(text);
    // A number standing alone after the sign is a count; anything else
    // after blanks is the name.
    std::string_view probe = text;
    if (TakeTimes(probe)) {
        SkipBlanks(probe);
        const auto count = TakeDigits(probe);
        if (count && (probe.empty() || IsBlank(probe.front()))) {
            item.count = *count;
            text = probe;
            parted = SkipBlanks(text);
        }
    }
    if (!text.empty() && !parted) {
        return std::nullopt;
    }
    item.name = text;
    return item;
}

// Why the side `which` ("width" or "height"), written `digits`, is refused.
std::string OutOfRange(const char* which, std::string_view digits) {
    return std::string(which) + " " + Quoted(digits) + " is out of range (sides are 1 to " +
           std::to_string(kMaxListSide) + ")";
}

// What is wrong with `item` (split into `parts`), or nothing, with its
// count of rectangles in `count`.
std::optional<std::string> CheckItem(const std::optional<Item>& parts, std::string_view item,
                                     std::uint64_t& count) {
    if (!parts) {
        return "expected WxH or WxHxN (whole numbers) and an optional name after a blank, not " +
               Quoted(item);
    }
    const std::uint64_t width = ValueUpTo(parts->width, kMaxListSide);
    const std::uint64_t height = ValueUpTo(parts->height, kMaxListSide);
    if (width == 0 || width > kMaxListSide) {
        return OutOfRange("width", parts->width);
    }
    if (height == 0 || height > kMaxListSide) {
        return OutOfRange("height", parts->height);
    }
    count = ValueUpTo(parts->count, kMaxListRects);
    if (count == 0) {
        return "a count of 0 makes no rectangle";
    }
    return std::nullopt;
}

}  // namespace

bool ParseRectList(std::string_view text, RectList& list, RectListProblems& problems,
                   char separator) {
    list = RectList{};
    problems = RectListProblems{};
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    const auto refuse = [&problems](std::size_t line, std::string what) {
        ++problems.badLines;
        if (problems.first.size() < kKeptListProblems) {
            problems.first.push_back(RectListProblem{line, std::move(what)});
        }
    };
    std::uint64_t total = 0;
    bool overfull = false;
    std::size_t line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find(separator);
        std::string_view item = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        item = item.substr(0, item.find('#'));
        SkipBlanks(item);
        while (!item.empty() && IsBlank(item.back())) {
            item.remove_suffix(1);
        }
        if (item.empty()) {
            continue;
        }
        const std::optional<Item> parts = SplitItem(item);
        std::uint64_t count = 0;
        if (auto problem = CheckItem(parts, item, count)) {
            refuse(line, std::move(*problem));
            continue;
        }
        total += count;
        if (total > kMaxListRects) {
            // Once: every later line would say the same.
            if (!overfull) {
                refuse(line, "the list would hold more than " + std::to_string(kMaxListRects) +
                                 " rectangles");
            }
            overfull = true;
        }
        // A refused list is not built, only checked to its end.
        if (problems.badLines != 0) {
            continue;
        }
        const PackRect rect{static_cast<std::uint32_t>(ValueUpTo(parts->width, kMaxListSide)),
                            static_cast<std::uint32_t>(ValueUpTo(parts->height, kMaxListSide)),
                            0, 0};
        list.rects.insert(list.rects.end(), static_cast<std::size_t>(count), rect);
        list.entryOf.insert(list.entryOf.end(), static_cast<std::size_t>(count),
                            static_cast<std::uint32_t>(list.entries.size()));
        list.entries.push_back(RectListEntry{line, std::string(parts->name)});
    }
    if (problems.badLines != 0) {
        list = RectList{};
        return false;
    }
    return true;
}

namespace {

// Whether `name`, written after a size in a list whose items are parted
// by `separator`, is read as that same name.
bool NameReadsBack(const std::string& name, char separator) {
    if (name.find_first_of(std::string{separator, '\n', '#'}) != std::string::npos) {
        return false;
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    return name.empty() || (!blank(name.front()) && !blank(name.back()));
}

}  // namespace

bool WriteRectList(const RectList& list, std::string& text, char separator) {
    const PackRectList& rects = list.rects;
    std::string items;
    for (std::size_t i = 0; i < rects.size();) {
        const std::string& name = list.Name(i);
        if (!NameReadsBack(name, separator)) {
            return false;
        }
        std::size_t run = 1;
        while (i + run < rects.size() && rects[i + run].width == rects[i].width &&
               rects[i + run].height == rects[i].height && list.Name(i + run) == name) {
            ++run;
        }
        if (!items.empty()) {
            items += separator;
        }
        items += std::to_string(rects[i].width) + 'x' + std::to_string(rects[i].height);
        // A name that starts as a count would read as one without it.
        const bool countLike = !name.empty() && (name[0] == 'x' || name[0] == 'X' ||
                                                 name.compare(0, 2, "\xC3\x97") == 0);
        if (run > 1 || countLike) {
            items += 'x' + std::to_string(run);
        }
        if (!name.empty()) {
            items += ' ' + name;
        }
        i += run;
    }
    text = std::move(items);
    return true;
}

}  // namespace morvane
