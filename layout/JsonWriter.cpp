#include "JsonWriter.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace morvane {

namespace {

// Printable ASCII other than the quote and the backslash is written as it
// is; anything else as nlohmann escapes or replaces it. A string never
// allocates as it is destroyed, unlike an object or array.
std::string Quoted(std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
        std::string quoted;
        quoted.reserve(text.size() + 2);
        quoted += '"';
        quoted += text;
        quoted += '"';
        return quoted;
    }
    const nlohmann::json string(text);
    return string.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

JsonWriter& JsonWriter::Key(std::string_view key) {
    NewItem();
    text_ += Quoted(key);
    text_ += indent_ >= 0 ? ": " : ":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::Value(std::string_view text) {
    return Raw(Quoted(text));
}

JsonWriter& JsonWriter::Raw(std::string_view json) {
    BeforeValue();
    text_ += json;
    return *this;
}

JsonWriter& JsonWriter::Open(char bracket) {
    BeforeValue();
    levels_.push_back({bracket == '{'});
    text_ += bracket;
    return *this;
}

JsonWriter& JsonWriter::Close() {
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.empty) {
        Break(levels_.size());
    }
    text_ += level.object ? '}' : ']';
    return *this;
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    NewItem();
}

void JsonWriter::NewItem() {
    if (levels_.empty()) {
        return;
    }
    Level& level = levels_.back();
    if (!level.empty) {
        text_ += ',';
    }
    level.empty = false;
    Break(levels_.size());
}

void JsonWriter::Break(std::size_t depth) {
    if (indent_ >= 0) {
        text_ += '\n';
        text_.append(depth * static_cast<std::size_t>(indent_), ' ');
    }
}

}  // namespace morvane
