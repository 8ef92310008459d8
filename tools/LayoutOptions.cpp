/*
 * Turns the command line into a job and writes the tool's own documentation, both from constant
 * tables. A command line first becomes a set of option names and values, checked only word by
 * word, and MakeLayoutJob then judges the combination. The rows of kRows decide which options are
 * accepted, and they also supply the option lists of the help and the man page. The usage lines
 * come from kForms instead, which is kept by hand, so a new option has to be entered there as
 * well. No state is kept between calls, and problems leave as exceptions: BadInput for a refused
 * word, std::bad_alloc for a text that could not be built.
 */
#include "LayoutOptions.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>
#include <ostream>
#include <sstream>
#include <utility>

namespace morvane {

namespace {

// Every option the tool knows, with the help's own lines; what each one
// means is decided after parsing, so that the combinations can be checked
// as a whole.
constexpr OptionRow kRows[] = {
    {"--generations", Takes::Value, "N",
     "the first N generations as text, or with --csv as CSV rows\n"
     "(1 to 100000, default 1); with --gif, frames 1 to N (1 to 1000,\n"
     "default 10)",
     "Generations"},
    // Explained by the help of the outputs that show one generation.
    {"--generation", Takes::Value, "N", "", "Generations"},
    {"--csv", Takes::Nothing, "", "rows generation,index,width,height,x,y,colour instead of text",
     "Generations"},
    {"--json", Takes::Nothing, "", "one generation (--generation N) or the list as JSON on stdout",
     "Generations"},
    {"--seed", Takes::Value, "S", "start from seed S (0 to 4294967295) instead of the program's 0",
     "Generations"},
    {"--png", Takes::File, "FILE", "paint generation N (--generation N, 1 to 100000, default 1)",
     "Generations"},
    {"--svg", Takes::File, "FILE", "the same picture as SVG", "Generations"},
    {"--gif", Takes::File, "FILE", "write generations 1 to N as an animated GIF, one a second",
     "Generations"},
    {"--unfold", Takes::Nothing, "",
     "with --gif: the packing placement by placement (misfits add no\n"
     "frame), in at most about 10 seconds",
     "Generations"},
    {"--input", Takes::Value, "FILE",
     "pack the list in FILE (- for stdin): one WxH or WxHxN a line,\n"
     "each with an optional NAME after it, # comments; at most\n"
     "100000 rectangles, sides 1 to 2147483647",
     "Lists of one's own"},
    {"--images", Takes::Values, "PATH...",
     "pack images instead of a list: each file (any name) and every\n"
     "image in each folder, searched deep (.png .jpg .jpeg .jpe .bmp\n"
     ".tga .gif; PNG, JPEG, BMP, TGA and GIF only, at most 67108864\n"
     "pixels each), one rectangle of its pixel size each, named by\n"
     "its path in the folder, or as given",
     "Lists of one's own"},
    {"--atlas", Takes::File, "FILE.png",
     "with --images: the packed sheet of the images' own pixels, RGBA,\n"
     "transparent where no image is; with --json, the atlas's JSON\n"
     "description (frames keyed by name) on stdout",
     "Lists of one's own"},
    {"--images-from", Takes::Value, "FILE",
     "pack the images whose paths FILE (- for stdin) holds, one a\n"
     "line, as --images packs those it is given; a line of any length",
     "Lists of one's own"},
    {"--trim", Takes::Nothing, "",
     "with --images: cut each image's fully transparent rows and\n"
     "columns, and pack what is left (one transparent pixel of an\n"
     "image with none visible); the atlas's JSON says where each\n"
     "frame lay in its source",
     "Lists of one's own"},
    {"--names", Takes::Value, "RULE",
     "with --images: name each image by its path in the folder it\n"
     "was found in, or a file as given (relative, the default); by\n"
     "its file name (base); or by its path as given, the folder's\n"
     "then the path inside it (full)",
     "Lists of one's own"},
    {"--strip-extension", Takes::Nothing, "",
     "with --images: drop the extension of each image's name",
     "Lists of one's own"},
    {"--alias", Takes::Nothing, "",
     "with --images: pack one copy of images whose (trimmed) pixels\n"
     "are identical; each name keeps a frame, at the shared place",
     "Lists of one's own"},
    {"--data", Takes::File, "FILE",
     "with --atlas: the atlas's description in FILE, put in place with\n"
     "the sheets; one file a sheet (FILE, FILE-2...) but for multiatlas",
     "Lists of one's own"},
    {"--premultiply", Takes::Nothing, "",
     "with --atlas: write each pixel's colour multiplied by its alpha\n"
     "(rounded to the nearest), for engines told the atlas is so",
     "Lists of one's own"},
    {"--format", Takes::Value, "F",
     "the form of --data: hash (the default, --json's), array,\n"
     "multiatlas (one file of every sheet), multipack (a hash a sheet\n"
     "naming the others' files) or starling (XML)",
     "Lists of one's own"},
    {"--side", Takes::Value, "S",
     "the square's side for --input or --images (1 to 2147483647,\n"
     "default 512; at most 16384 with --png and --atlas; a --gif\n"
     "unfolding of more than 1024 is scaled down to 1024, nearest\n"
     "pixel); auto: the smallest square that places the whole list",
     "Lists of one's own"},
    {"--sheet", Takes::Value, "WxH", "pack into a W x H sheet instead of a square",
     "Lists of one's own"},
    {"--padding", Takes::Value, "P", "keep P pixels between rectangles and from the sheet's edge",
     "Lists of one's own"},
    {"--edge", Takes::Value, "E", "keep E pixels from the sheet's edge instead (default P)",
     "Lists of one's own"},
    {"--extrude", Takes::Value, "X",
     "each rectangle takes X pixels more on every side, itself inset\n"
     "by X (the padding lies between those areas)",
     "Lists of one's own"},
    {"--size", Takes::Value, "auto",
     "the W x H sheet of the smallest area that places the whole\n"
     "list (ties: the shorter longer side, then the narrower)",
     "Lists of one's own"},
    {"--pot", Takes::Nothing, "", "with --size auto: both sides powers of two",
     "Lists of one's own"},
    {"--max-size", Takes::Value, "WxH",
     "with --size auto: at most W x H; with --side auto: a square no\n"
     "larger than W x H; with --sheets, all but the last sheet take it",
     "Lists of one's own"},
    {"--rotate", Takes::Nothing, "",
     "turn a rectangle by 90 degrees where it finds no place\n"
     "upright (never a square); text, CSV and JSON say which",
     "Lists of one's own"},
    {"--sheets", Takes::Value, "N|all",
     "carry the misfits of each sheet to a next one, up to N sheets\n"
     "or as many as place anything; pictures: FILE, then FILE-2...;\n"
     "with --side auto or --size auto, the last at its own smallest",
     "Lists of one's own"},
    {"--step", Takes::Value, "K",
     "show the packing after its first K rectangles were tried\n"
     "(0 to the list's length, or with --sheets the sheet's)",
     "What a packing shows"},
    {"--show", Takes::Value, "K",
     "with --step, --leaves or --unfold of a list on several sheets:\n"
     "show sheet K alone (default 1), tried again from its first",
     "What a packing shows"},
    {"--leaves", Takes::Nothing, "",
     "also the free leaves of the tree: outlined in pictures, listed\n"
     "in text and JSON",
     "What a packing shows"},
    {"--borders", Takes::Nothing, "",
     "outline each rectangle of a picture in a darker shade of its\n"
     "colour, so that neighbours of one colour stay apart",
     "What a packing shows"},
    {"--help", Takes::Nothing, "", "show this and exit", "Information"},
    {"--version", Takes::Nothing, "", "show the version and exit", "Information"},
};

// The ways to run the tool, each as its usage lines after "morvane-layout ",
// wrapped by hand where a group of options reads best.
constexpr std::string_view kForms[][6] = {
    {"[--generations N] [--seed S] [--csv] [--step K] [--leaves]"},
    {"--png FILE|--svg FILE|--json [--generation N] [--seed S] [--step K]", "[--leaves]"},
    {"--gif FILE [--generations N] [--seed S] [--step K] [--leaves]"},
    {"--gif FILE --unfold [--generation N] [--seed S] [--step K] [--leaves]"},
    {"--input FILE [--side S|auto|--sheet WxH] [--padding P] [--edge E]",
     "[--extrude X] [--rotate] [--size auto [--pot] [--max-size WxH]]",
     "[--sheets N|all [--show K]] [--csv|--json|--png FILE|",
     "--svg FILE|--gif FILE --unfold] [--step K] [--leaves] [--borders]"},
    {"--images PATH... [--side S|auto|--sheet WxH] [--padding P]",
     "[--edge E] [--extrude X] [--rotate]",
     "[--size auto [--pot] [--max-size WxH]] [--sheets N|all [--show K]]",
     "[--trim] [--alias] [--premultiply] [--names RULE] [--strip-extension]",
     "[--atlas FILE.png [--json] [--data FILE [--format F]]|--csv|--json|",
     "--png FILE|--svg FILE|--gif FILE --unfold] [--step K] [--leaves] [--borders]"},
    {"--images-from FILE [the options that go with --images]"},
    {"--help | --version"},
};

// Shared by both documents: the help prints these line breaks as they stand, while the man page
// joins the lines and lets roff fill them.
constexpr std::string_view kAbout =
    "Prints or paints the generations that Morvane shows, in its own order of draws,\n"
    "or the packing of a list of rectangles of one's own.\n";

// What the help says after the options, paragraph by paragraph, with the
// man page's section for each.
struct Note {
    // Compared by exact text in PutManNotes, which is called for "OPTIONS" and "EXIT STATUS"; a
    // note under another section would appear in the help and be left out of the man page.
    std::string_view section;
    // Whole lines, each ending in a line break, because the help streams the notes one after
    // another with nothing added between them.
    std::string_view text;
};

// The order here is the order of the help's closing paragraphs, and within one section also that
// of the man page.
constexpr Note kNotes[] = {
    {"OPTIONS",
     "Options take their value as --option VALUE or --option=VALUE, each at most once;\n"
     "--images takes every word after it up to the next that starts with --.\n"},
#ifndef _WIN32
    {"OPTIONS", "FILE may be /dev/stdout or /dev/fd/N to write to an open descriptor.\n"},
#endif
    {"EXIT STATUS",
     "Exit codes: 0 written; 1 the output could not be written or memory ran out;\n"
     "2 bad input (a bad line of a list: FILE:LINE: and the problem); 3 --gif in a\n"
     "build without giflib. A closed pipe ends the run silently by SIGPIPE (141 in a\n"
     "shell).\n"},
};

#ifdef _WIN32
constexpr std::string_view kStandardOutputHint = "";
#else
// Begins with a space because it is appended directly to the message that refuses "-".
constexpr std::string_view kStandardOutputHint = " (for standard output, give /dev/stdout)";
#endif

// Walks the words after the program's name, matching each against kRows and collecting its value,
// if it takes one. It stops at the first problem by throwing BadInput. Whether values are numbers,
// or options go together, is not looked at here.
GivenOptions ParseCommandLine(int argc, const char* const* argv) {
    GivenOptions given;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // The first '=' divides the word, so --input=a=b means the option --input with the value
        // a=b. Without one, find gives npos and substr below takes the whole word as the name.
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const OptionRow* known = nullptr;
        for (const OptionRow& candidate : kRows) {
            // The whole name must match: --generation and --generations are separate rows, and a
            // shortened name is unknown.
            if (candidate.name == name) {
                known = &candidate;
            }
        }
        if (known == nullptr) {
            throw BadInput{"unknown option '" + std::string(word) + "'"};
        }
        std::string value;
        if (known->takes == Takes::Nothing) {
            // The test is for the '=' itself, so --csv= is refused even though nothing follows the
            // sign.
            if (equals != std::string_view::npos) {
                throw BadInput{std::string(name) + " takes no value"};
            }
        } else if (equals != std::string_view::npos) {
            value = std::string(word.substr(equals + 1));
        } else if (i + 1 < argc && (known->takes != Takes::Values ||
                                    std::string_view(argv[i + 1]).rfind("--", 0) != 0)) {
            value = argv[++i];
        } else {
            throw BadInput{std::string(name) + " needs a value"};
        }
        // The first word is already in `value`, whether it came after '=' or as the next word, so
        // --images=a b and --images a b give the same result.
        if (known->takes == Takes::Values) {
            // The words are kept apart by NUL, which no path holds.
            while (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) {
                // Appended as a single char, since a NUL inside a C string would end it and add
                // nothing. For --images a b --csv the value grows from "a" to a, NUL, b; `i` then
                // stands on b, and the outer loop goes on with --csv.
                value += '\0';
                value += argv[++i];
            }
        }
        // "-" would mean standard output to many; a file of that name is
        // what nobody wants.
        if (known->takes == Takes::File && value == "-") {
            // Reached by --png - and --png=- alike, since the value has been settled by now.
            throw BadInput{std::string(name) + " needs a file name, not '-'" +
                           std::string(kStandardOutputHint)};
        }
        // The row's name is passed rather than the one cut from argv: it views a string literal,
        // so it stays valid for the whole run.
        given.Add(known->name, std::move(value));
    }
    return given;
}

// "  --name VALUE" in a column of its own, then the help's lines beside it.
void PutOptionHelp(std::ostream& out, const OptionRow& row) {
    // Width of the name column, the two leading spaces included. The longest head that still
    // shares its line has 18 characters, which leaves one space before the help: "  --atlas
    // FILE.png" just fits, "  --strip-extension" with 19 does not.
    constexpr std::size_t kHelpColumn = 19;
    std::string head = "  " + std::string(row.name);
    if (!row.value.empty()) {
        head += ' ';
        head += row.value;
    }
    // A name too long for the column has its help below it.
    if (head.size() >= kHelpColumn) {
        head += '\n';
    }
    // Pads with spaces in both cases. A short head is filled up to 19 characters; one that ends in
    // a line break gets 19 more after it, so that the help starts in the same column on the next
    // line.
    head.resize(head.back() == '\n' ? head.size() + kHelpColumn : kHelpColumn, ' ');
    out << head;
    for (std::size_t start = 0; start < row.help.size();) {
        // The last line has no line break after it, so find gives npos and min turns that into the
        // end of the text. `start` then becomes one past the size, which ends the loop.
        const std::size_t end = std::min(row.help.find('\n', start), row.help.size());
        // The first line follows the head, which is already padded; only later lines need the
        // indent.
        if (start != 0) {
            out << std::string(kHelpColumn, ' ');
        }
        out << row.help.substr(start, end - start) << '\n';
        start = end + 1;
    }
}

// Text for roff: a hyphen is a minus and a backslash is itself.
std::string Roff(std::string_view text) {
    // Built character by character rather than by successive replacements, so that a backslash
    // added for a hyphen is not itself escaped again.
    std::string roff;
    for (const char c : text) {
        if (c == '\\') {
            roff += "\\e";
        } else if (c == '-') {
            roff += "\\-";
        } else {
            roff += c;
        }
    }
    return roff;
}

// Lines of the help as one paragraph for roff to fill; one that would start
// with a control character starts with a zero-width space.
std::string Paragraph(std::string_view lines) {
    // The text must hold something besides line breaks, because front() below needs a first
    // character. The callers pass nonempty help texts, kAbout and the notes.
    std::string joined(lines);
    while (!joined.empty() && joined.back() == '\n') {
        joined.pop_back();
    }
    // With the trailing breaks gone, the inner ones become spaces: "a\nb\n" ends up as "a b" and
    // one line break. Only one line start is left, so a control character has to be looked for in
    // just one place.
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    const std::string roff = Roff(joined);
    // The "\\&" is put in front after Roff has run, which would otherwise escape its backslash and
    // print it as text. Roff leaves a leading '.' or '\'' as it is, so testing the escaped text
    // finds them.
    return (roff.front() == '.' || roff.front() == '\'' ? "\\&" : "") + roff + '\n';
}

// Each note gets its own .PP, which also ends the hanging indent that the last option's .TP began.
void PutManNotes(std::ostream& out, std::string_view section) {
    for (const Note& note : kNotes) {
        if (note.section == section) {
            out << ".PP\n" << Paragraph(note.text);
        }
    }
}

}  // namespace

// The span views a constant array of static duration, so callers may keep it.
std::span<const OptionRow> LayoutOptionRows() {
    return kRows;
}

// Both steps can throw BadInput: the first for a single word, the second for what the options mean
// together.
LayoutJob ParseLayoutOptions(int argc, const char* const* argv) {
    return MakeLayoutJob(ParseCommandLine(argc, argv));
}

// One entry for each form, its further lines aligned under its first option. Being a plain string,
// it throws std::bad_alloc by itself and needs no check at the end.
std::string LayoutUsage() {
    std::string usage;
    for (const auto& form : kForms) {
        // Only the first form finds the string empty; the others get seven spaces, the width of
        // "usage: ".
        usage += usage.empty() ? "usage: " : "       ";
        usage += "morvane-layout ";
        // A form with fewer than six lines is filled up with empty views, which end the loop. The
        // --images form uses all six, so the bound on the size is needed too.
        for (std::size_t line = 0; line < std::size(form) && !form[line].empty(); ++line) {
            if (line != 0) {
                // 22 is the width of "usage: " (7) and "morvane-layout " (15) together.
                usage += std::string(22, ' ');
            }
            usage += form[line];
            usage += '\n';
        }
    }
    return usage;
}

std::string LayoutHelp() {
    std::ostringstream help;
    help << LayoutUsage() << '\n' << kAbout << '\n';
    for (const OptionRow& row : kRows) {
        // --generation has an empty help and is left out here, though the parser accepts it.
        if (!row.help.empty()) {
            PutOptionHelp(help, row);
        }
    }
    help << '\n';
    for (const Note& note : kNotes) {
        help << note.text;
    }
    // A string stream catches an allocation failure while it is being written to and only marks
    // itself bad. Without this check a help text cut short would be returned as if whole.
    if (!help) {
        throw std::bad_alloc();
    }
    return help.str();
}

// Written in the man macros from the same tables as the help. Text from the tables passes through
// Roff or Paragraph, while the literals here carry their escapes already.
std::string LayoutManPage(std::string_view version) {
    std::ostringstream man;
    man << ".TH MORVANE\\-LAYOUT 1 \"\" \"morvane\\-layout " << Roff(version)
        << "\" \"User Commands\"\n"
        << ".SH NAME\n"
        << "morvane\\-layout \\- print or paint Morvane's packings\n"
        << ".SH SYNOPSIS\n"
        << ".nf\n";
    // Between .nf and .fi roff keeps the line breaks as written. Further lines start with eight
    // spaces, so none can begin with a control character.
    for (const auto& form : kForms) {
        man << "\\fBmorvane\\-layout\\fR";
        for (std::size_t line = 0; line < std::size(form) && !form[line].empty(); ++line) {
            man << (line == 0 ? " " : "\n        ") << Roff(form[line]);
        }
        man << '\n';
    }
    man << ".fi\n.SH DESCRIPTION\n" << Paragraph(kAbout) << ".SH OPTIONS\n";
    std::string_view group;
    for (const OptionRow& row : kRows) {
        if (row.help.empty()) {
            continue;
        }
        // A heading is written wherever the group differs from that of the row before, so the rows
        // of one group must stand together in kRows; a group split in two would get its heading
        // twice.
        if (row.group != group) {
            group = row.group;
            man << ".SS " << Roff(group) << '\n';
        }
        man << ".TP\n\\fB" << Roff(row.name) << "\\fR";
        if (!row.value.empty()) {
            man << " \\fI" << Roff(row.value) << "\\fR";
        }
        // The hand-made line breaks of the help column are joined here, since the page has a width
        // of its own.
        man << '\n' << Paragraph(row.help);
    }
    PutManNotes(man, "OPTIONS");
    man << ".SH \"EXIT STATUS\"\n";
    PutManNotes(man, "EXIT STATUS");
    // As in LayoutHelp, a failed stream means that memory ran out and the page is incomplete.
    if (!man) {
        throw std::bad_alloc();
    }
    return man.str();
}

}  // namespace morvane
