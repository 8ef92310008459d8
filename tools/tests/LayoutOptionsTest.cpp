// The option rows and what is made of them: the usage, the help and the
// man page say the same options, each once where it is explained.
#include "LayoutOptions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

using namespace morvane;

namespace {

// Every "--name" that `text` mentions, spelt as roff spells it or not.
std::set<std::string> OptionsNamedIn(std::string text, bool roff = false) {
    if (roff) {
        for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) {
            text.replace(at, 2, "-");
        }
    }
    std::set<std::string> named;
    for (std::size_t at = 0; (at = text.find("--", at)) != std::string::npos;) {
        std::size_t end = at + 2;
        while (end < text.size() &&
               (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) {
            ++end;
        }
        // "--." and "--option" in the notes are no options.
        const std::string name = text.substr(at, end - at);
        if (name.size() > 2 && name != "--option") {
            named.insert(name);
        }
        at = end;
    }
    return named;
}

std::set<std::string> RowNames() {
    std::set<std::string> names;
    for (const OptionRow& row : LayoutOptionRows()) {
        EXPECT_TRUE(names.insert(std::string(row.name)).second) << row.name << " twice";
    }
    return names;
}

TEST(LayoutOptionsTest, UsageHelpAndManPageNameEveryRowAndNoOther) {
    const std::set<std::string> rows = RowNames();
    EXPECT_EQ(OptionsNamedIn(LayoutUsage()), rows);
    EXPECT_EQ(OptionsNamedIn(LayoutHelp()), rows);
    EXPECT_EQ(OptionsNamedIn(LayoutManPage("1.0"), true), rows);
}

// The usage's form that begins with `option`, all its lines.
std::string FormOf(std::string_view option) {
    const std::string usage = LayoutUsage();
    const std::string start = "morvane-layout " + std::string(option) + ' ';
    const std::size_t at = usage.find(start);
    EXPECT_NE(at, std::string::npos) << option;
    const std::size_t end = usage.find("morvane-layout ", at + start.size());
    return usage.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Whether the combination rules take `options` together.
bool Taken(std::initializer_list<std::string_view> options) {
    GivenOptions given;
    for (const std::string_view option : options) {
        given.Add(option, "");
    }
    try {
        CheckCombinations(given);
    } catch (const BadInput&) {
        return false;
    }
    return true;
}

// A list's form names every option that goes with that list only, and the
// images' form every option of the list's that the rules take with images
// as they take it with a list.
TEST(LayoutOptionsTest, EachListsFormNamesTheOptionsThatGoWithIt) {
    const std::set<std::string> input = OptionsNamedIn(FormOf("--input"));
    const std::set<std::string> images = OptionsNamedIn(FormOf("--images"));
    for (const OptionRow& row : LayoutOptionRows()) {
        SCOPED_TRACE(std::string(row.name));
        const std::string name(row.name);
        if (Taken({row.name})) {
            continue;
        }
        if (Taken({"--input", row.name})) {
            EXPECT_EQ(input.count(name), 1u) << FormOf("--input");
        }
        if (Taken({"--images", row.name})) {
            EXPECT_EQ(images.count(name), 1u) << FormOf("--images");
        }
    }
    for (const std::string& option : input) {
        SCOPED_TRACE(option);
        if (option != "--input" &&
            Taken({"--input", option}) == Taken({"--images", option})) {
            EXPECT_EQ(images.count(option), 1u);
        }
    }
}

TEST(LayoutOptionsTest, EachExplainedRowHasItsEntryInTheHelpAndTheManPage) {
    const std::string help = LayoutHelp();
    const std::string man = LayoutManPage("1.0");
    std::string group;
    for (const OptionRow& row : LayoutOptionRows()) {
        SCOPED_TRACE(std::string(row.name));
        if (row.help.empty()) {
            continue;
        }
        const std::string_view firstLine = row.help.substr(0, row.help.find('\n'));
        std::string entry = "\n  " + std::string(row.name);
        if (!row.value.empty()) {
            entry += " " + std::string(row.value);
        }
        // The first line of its help beside it, in the help's column, or
        // in that column below a name too long for it.
        std::size_t at = help.find(entry + ' ');
        std::size_t column = at + 1;
        if (at == std::string::npos) {
            at = help.find(entry + '\n');
            column = at + entry.size() + 1;
        }
        ASSERT_NE(at, std::string::npos) << help;
        EXPECT_EQ(help.substr(column + 19, firstLine.size()), firstLine);
        // Every hyphen of the name escaped, as roff needs it.
        std::string manName;
        for (const char c : row.name) {
            manName += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        EXPECT_NE(man.find(".TP\n\\fB" + manName), std::string::npos);
        if (row.group != group) {
            group = row.group;
            EXPECT_NE(man.find(".SS " + group + '\n'), std::string::npos) << group;
        }
    }
    EXPECT_NE(man.find(".TH MORVANE\\-LAYOUT 1 \"\" \"morvane\\-layout 1.0\""), std::string::npos);
}

// What a reader of the man page sees: its text without roff's requests and
// fonts, its spaces collapsed.
std::string ManText(const std::string& page) {
    std::string text;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '.') {
            continue;
        }
        for (const char* roff : {"\\fB", "\\fI", "\\fR", "\\&"}) {
            for (std::size_t at; (at = line.find(roff)) != std::string::npos;) {
                line.erase(at, std::string_view(roff).size());
            }
        }
        for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) {
            line.erase(at, 1);
        }
        text += line + ' ';
    }
    std::string collapsed;
    for (const char c : text) {
        if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) {
            collapsed += c;
        }
    }
    return collapsed;
}

// Every line the help says after its usage, the notes too, is in the man
// page's text.
TEST(LayoutOptionsTest, TheManPageSaysAllThatTheHelpSays) {
    const std::string help = LayoutHelp();
    const std::string man = ManText(LayoutManPage("1.0"));
    std::istringstream lines(help.substr(LayoutUsage().size()));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) == 0) {
            line = line.size() > 19 ? line.substr(19) : "";
        }
        if (!line.empty()) {
            EXPECT_NE(man.find(line), std::string::npos) << line;
        }
    }
}

#ifndef _WIN32
// The reference names every option the tool knows, and no option that the
// tool has not. Read natively, where the sources are.
TEST(LayoutOptionsTest, TheReferenceNamesEveryRow) {
    std::ifstream file(MORVANE_SOURCE_DIR "/docs/morvane-layout.md", std::ios::binary);
    ASSERT_TRUE(file);
    const std::string reference{std::istreambuf_iterator<char>(file), {}};
    std::set<std::string> named;
    for (std::size_t at = 0; (at = reference.find("`--", at)) != std::string::npos; ++at) {
        std::size_t end = at + 3;
        while (
            end < reference.size() &&
            (std::islower(static_cast<unsigned char>(reference[end])) || reference[end] == '-')) {
            ++end;
        }
        named.insert(reference.substr(at + 1, end - at - 1));
    }
    EXPECT_EQ(named, RowNames());
}
#endif

}  // namespace
