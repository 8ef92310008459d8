#pragma once

#include <span>
#include <string>
#include <string_view>

#include "LayoutJob.h"

namespace morvane {

// What an option takes after it. A file is one to write, which may not be
// "-"; a value is a number or the list to read, where "-" is standard input;
// values are one or more words up to the next option.
enum class Takes { Nothing, Value, File, Values };

// One option of the tool: its name, what it takes and the value's name in
// the help, its help as the help's lines (none for an option that another
// one's help explains), and the group the man page lists it under.
struct OptionRow {
    std::string_view name;
    Takes takes;
    std::string_view value;
    std::string_view help;
    std::string_view group;
};

// Every option the tool knows, in the order the help lists them.
std::span<const OptionRow> LayoutOptionRows();

// The job of a command line: each option known and given at most once, with
// the values it needs, then checked by MakeLayoutJob. Throws BadInput naming the first problem, and
// std::bad_alloc.
LayoutJob ParseLayoutOptions(int argc, const char* const* argv);

// The usage lines, shown after every refused command line; the whole
// --help; and the man page morvane-layout(1) of `version`: all three made
// from the rows.
std::string LayoutUsage();
std::string LayoutHelp();
std::string LayoutManPage(std::string_view version);

}  // namespace morvane
