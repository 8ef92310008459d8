#include "RectListText.h"

#include <optional>

namespace {

// Longer items are quoted shortened: a problem stays one readable line.
constexpr std::size_t kLongestQuote = 40;

std::string Quoted(std::string_view text) {
    if (text.size() <= kLongestQuote) {
        return "'" + std::string(text) + "'";
    }
    return "'" + std::string(text.substr(0, kLongestQuote)) + "...'";
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

void SkipBlanks(std::string_view& text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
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
    std::string_view width, height, count;
};

// Splits "W x H [x N]", without blanks around it, into its numbers; nullopt
// when it is not that shape.
std::optional<Item> SplitItem(std::string_view text) {
    Item item;
    std::optional<std::string_view> number[3];
    int numbers = 0;
    while (numbers < 3) {
        number[numbers] = TakeDigits(text);
        if (!number[numbers]) {
            return std::nullopt;
        }
        ++numbers;
        SkipBlanks(text);
        if (text.empty()) {
            break;
        }
        if (text.front() != 'x') {
            return std::nullopt;
        }
        text.remove_prefix(1);
        SkipBlanks(text);
    }
    if (numbers < 2 || !text.empty()) {
        return std::nullopt;
    }
    item.width = *number[0];
    item.height = *number[1];
    item.count = numbers == 3 ? *number[2] : std::string_view("1");
    return item;
}

// Why the side `which` ("width" or "height"), written `digits`, is refused.
std::string OutOfRange(const char* which, std::string_view digits) {
    return std::string(which) + " " + Quoted(digits) + " is out of range (sides are 1 to " +
           std::to_string(kMaxListSide) + ")";
}

bool Refuse(PackRectList& list, RectListProblem& problem, std::size_t line, std::string what) {
    list.clear();
    problem.line = line;
    problem.problem = std::move(what);
    return false;
}

}  // namespace

bool ParseRectList(std::string_view text, PackRectList& list, RectListProblem& problem,
                   char separator) {
    list.clear();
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
        if (!parts) {
            return Refuse(list, problem, line,
                          "expected WxH or WxHxN (whole numbers), not " + Quoted(item));
        }
        const std::uint64_t width = ValueUpTo(parts->width, kMaxListSide);
        const std::uint64_t height = ValueUpTo(parts->height, kMaxListSide);
        if (width == 0 || width > kMaxListSide) {
            return Refuse(list, problem, line, OutOfRange("width", parts->width));
        }
        if (height == 0 || height > kMaxListSide) {
            return Refuse(list, problem, line, OutOfRange("height", parts->height));
        }
        const std::uint64_t count = ValueUpTo(parts->count, kMaxListRects);
        if (count == 0) {
            return Refuse(list, problem, line, "a count of 0 makes no rectangle");
        }
        if (count > kMaxListRects - list.size()) {
            return Refuse(list, problem, line,
                          "the list would hold more than " + std::to_string(kMaxListRects) +
                              " rectangles");
        }
        list.insert(list.end(), static_cast<std::size_t>(count),
                    PackRect{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                             0, 0});
    }
    return true;
}
