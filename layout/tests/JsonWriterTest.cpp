/*
 * Compares JsonWriter's text byte for byte with what nlohmann's library dumps. ExpectSameText
 * builds one document twice, side by side, in a container and through the writer's chained calls,
 * so a change to one half needs the same change in the other. It runs at several indents. A last
 * test holds small texts, with no object around them or with ready-made JSON put in, against
 * literals.
 */
#include "JsonWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

using namespace morvane;

namespace {

using Ordered = nlohmann::ordered_json;

// Strings that nlohmann escapes, replaces or keeps as they are.
const std::vector<std::string> kStrings = {
    "",
    "plain name.png",
    "quote \" backslash \\ slash /",
    "backslash \\ with no quote",
    "\t\n\r\b\f",
    std::string("nul \0 within", 12),
    "\x01\x02\x1B[31m\x1F",
    "delete \x7F",
    "caf\xC3\xA9 \xC3\x97 \xF0\x9F\x98\x80",  // valid UTF-8 stays as it is
    "lone \xFF and \xFE",
    "cut short \xC3",
    "\xE2\x82",
    "overlong \xC0\xAF",
    "surrogate \xED\xA0\x80",
    "past U+10FFFF \xF4\x90\x80\x80",
    "continuation alone \x80 end",
};

// The same document built as nlohmann containers and by the writer: every
// string as a key and as a value, beside numbers, booleans, and empty and
// nested objects and arrays.
void ExpectSameText(int indent) {
    Ordered expected;
    JsonWriter json(indent);
    json.OpenObject();
    Ordered& byKey = expected["byKey"] = Ordered::object();
    json.Key("byKey").OpenObject();
    for (std::size_t i = 0; i < kStrings.size(); ++i) {
        byKey[kStrings[i]] = i;
        json.Member(kStrings[i], i);
    }
    json.Close();
    // The reference into `expected` is used up before the next member is added, as adding one may
    // move those already there.
    Ordered& values = expected["values"] = Ordered::array();
    json.Key("values").OpenArray();
    for (const std::string& text : kStrings) {
        values.push_back(text);
        json.Value(text);
    }
    json.Close();
    // The largest unsigned 32-bit number, and 2^40, which needs 64 bits.
    expected["numbers"] = {0, -7, std::uint32_t{4294967295u}, std::uint64_t{1} << 40};
    json.Key("numbers").OpenArray().Value(0).Value(-7).Value(std::uint32_t{4294967295u});
    json.Value(std::uint64_t{1} << 40).Close();
    expected["flags"] = {{"on", true}, {"off", false}};
    json.Key("flags").OpenObject().Member("on", true).Member("off", false).Close();
    expected["emptyObject"] = Ordered::object();
    expected["emptyArray"] = Ordered::array();
    json.Key("emptyObject").OpenObject().Close().Key("emptyArray").OpenArray().Close();
    expected["nested"] = Ordered::array(
        {Ordered::object(), Ordered::array({Ordered::array()}), {{"deep", {{"deeper", {1, 2}}}}}});
    json.Key("nested").OpenArray().OpenObject().Close().OpenArray().OpenArray().Close().Close();
    json.OpenObject().Key("deep").OpenObject().Key("deeper").OpenArray().Value(1).Value(2);
    // Closes from the inside out: the array of `deeper`, the object of `deep`, the object that
    // holds `deep`, and the array of `nested`.
    json.Close().Close().Close().Close();
    json.Close();
    EXPECT_EQ(json.Text(), expected.dump(indent, ' ', false, Ordered::error_handler_t::replace));
}

TEST(JsonWriterTest, WritesNlohmannsTextByteForByte) {
    // -1 puts everything on one line; 0 breaks lines without indenting them.
    for (const int indent : {-1, 0, 2, 4}) {
        SCOPED_TRACE(indent);
        ExpectSameText(indent);
    }
}

TEST(JsonWriterTest, ATopLevelScalarOrArrayIsWrittenAlone) {
    EXPECT_EQ(JsonWriter(2).Value("a\xFF").Text(), "\"a\xEF\xBF\xBD\"");
    EXPECT_EQ(JsonWriter(2).OpenArray().Value(1).OpenObject().Close().Close().Text(),
              "[\n  1,\n  {}\n]");
    // With no indent given the text is compact. Raw takes finished JSON as an element, and the
    // writer still sets the comma between two.
    EXPECT_EQ(JsonWriter().OpenArray().Raw("{\"made\":1}").Raw("[]").Close().Text(),
              "[{\"made\":1},[]]");
}

}  // namespace
