#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace morvane {

// JSON text made as it goes, laid out as nlohmann/json's dump lays it out,
// without building nlohmann's containers: their destructor allocates, which
// an exhausted heap turns into std::terminate. Strings and keys are
// nlohmann's own text of them, valid whatever they hold: every byte that is
// not part of valid UTF-8 is shown as U+FFFD. Every call may throw
// std::bad_alloc; the text made so far is then only freed.
class JsonWriter {
public:
    // With `indent` >= 0, each member and element on a line of its own,
    // `indent` spaces a level deeper than its container; with -1, compact.
    explicit JsonWriter(int indent = -1) : indent_(indent) {}

    // A member's key; its value comes next.
    JsonWriter& Key(std::string_view key);
    JsonWriter& Value(std::string_view text);
    JsonWriter& Value(const char* text) { return Value(std::string_view(text)); }
    JsonWriter& Value(bool value) { return Raw(value ? "true" : "false"); }
    template <class Number>
    requires(std::is_integral_v<Number> &&
             !std::is_same_v<Number, bool>) JsonWriter& Value(Number number) {
        return Raw(std::to_string(number));
    }
    template <class Scalar>
    JsonWriter& Member(std::string_view key, const Scalar& value) {
        return Key(key).Value(value);
    }
    // A value already written as JSON, such as another writer's text.
    JsonWriter& Raw(std::string_view json);
    JsonWriter& OpenObject() { return Open('{'); }
    JsonWriter& OpenArray() { return Open('['); }
    // Ends the object or array opened last.
    JsonWriter& Close();

    // The text; whole once every object and array opened is closed.
    const std::string& Text() const { return text_; }
    std::string& Text() { return text_; }

private:
    struct Level {
        bool object;
        bool empty = true;
    };
    JsonWriter& Open(char bracket);
    // Before a value: the separator and line break it needs, unless it is
    // a member's value, which follows its key.
    void BeforeValue();
    void NewItem();
    void Break(std::size_t depth);

    int indent_;
    bool afterKey_ = false;
    std::vector<Level> levels_;
    std::string text_;
};

}  // namespace morvane
