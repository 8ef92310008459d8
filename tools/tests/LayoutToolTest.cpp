/*
 * Runs the layout tool, mostly inside the test's own process, and compares its exit code, text and
 * pictures with values worked out here. The tool and the tests share one RandomSource, so a test
 * lets a run finish, then seeds the source again and replays the draws: a generation's rectangles
 * first, its colour offset next. Image files are checked against pictures rendered from such a
 * replay, text against lines built from it. Tests that write files work in a folder supplied by
 * their fixture, and failing output comes from a stream buffer that refuses bytes or from paths
 * that cannot be written.
 */
#include "LayoutTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "FolderPerTest.h"
#include "GenerationSequence.h"
#include "Packing.h"
#include "PackingOracle.h"
#include "Palette.h"
#include "RandomSource.h"
#include "ReadPng.h"
#include "Render.h"
#include "RunLayout.h"

#ifdef MORVANE_HAVE_GIF
#include <gif_lib.h>

#include "ReadGifMovie.h"
#endif
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace morvane;

namespace fs = std::filesystem;

namespace {

// The pictures of generations 1 to `count` from seed 0, as the program
// shows them.
std::vector<std::vector<std::uint8_t>> Pictures(int count) {
    std::vector<std::vector<std::uint8_t>> pictures;
    // This restarts the one source the tool draws from as well, so call Pictures before or after a
    // run of the tool, not in the middle of a sequence that still has to go on.
    RandomSource::Seed(0);
    PackRectList rects;
    for (int g = 1; g <= count; ++g) {
        GenerateRects(rects);
        // The offset is drawn after the rectangles and before the next generation. Left out or
        // moved, it would shift the draws of all later generations. Generation g ends up at index
        // g - 1.
        const auto colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
        pictures.push_back(RenderGeneration(rects, colourOffset));
    }
    return pictures;
}

// Reads as if every second of work took 400 ms more.
LayoutTerminal SlowTerminal(bool errIsTerminal, bool outIsTerminal) {
    // Held by a shared pointer because the lambda outlives this function, and copies of it must go
    // on counting on one clock. Successive readings give 400, 800, 1200 ms, so a test sees time
    // pass without waiting for it.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    LayoutTerminal terminal;
    terminal.errIsTerminal = errIsTerminal;
    terminal.outIsTerminal = outIsTerminal;
    terminal.now = [now] { return *now += std::chrono::milliseconds(400); };
    return terminal;
}

// The number cases sit on the edges: 4294967296 is 2 to the 32nd and would turn into 0 in a 32-bit
// type, and the 23-digit one does not fit 64 bits either. Both must get the range message with
// their digits as typed. The --gif cases stand outside any #ifdef, so a build without giflib also
// has to check the arguments before it says that GIF is not available.
TEST(LayoutToolTest, BadInputIsRefusedWithUsage) {
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--generations"}, "--generations needs a value"},
        {{"--generations", "x3"}, "--generations needs a whole number"},
        {{"--generations", "-1"}, "--generations must be between 1 and 100000, not -1"},
        {{"--generations", "+1"}, "--generations needs a whole number, not '+1'"},
        {{"--generations", ""}, "--generations needs a whole number, not ''"},
        {{"--generations", "3.5"}, "--generations needs a whole number"},
        // Out of range is one message, whatever the size of the number.
        {{"--generations", "0"}, "--generations must be between 1 and 100000, not 0"},
        {{"--generations", "100001"}, "--generations must be between 1 and 100000, not 100001"},
        {{"--generations", "4294967296"},
         "--generations must be between 1 and 100000, not 4294967296"},
        {{"--generations", "99999999999999999999999"},
         "--generations must be between 1 and 100000, not 99999999999999999999999"},
        {{"--seed", "abc"}, "--seed needs a whole number"},
        {{"--seed", "4294967296"}, "--seed must be between 0 and 4294967295, not 4294967296"},
        {{"--seed", "-1"}, "--seed must be between 0 and 4294967295, not -1"},
        {{"--png", "a.png", "--generation", "99999999999"},
         "--generation must be between 1 and 100000, not 99999999999"},
        // Every option at most once, whichever form it is given in.
        {{"--csv", "--csv"}, "--csv is given more than once"},
        {{"--seed", "1", "--seed", "1"}, "--seed is given more than once"},
        {{"--generations=2", "--generations", "3"}, "--generations is given more than once"},
        {{"--png", "a.png", "--png=b.png"}, "--png is given more than once"},
        {{"--csv=yes"}, "--csv takes no value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--generations=x"}, "--generations needs a whole number, not 'x'"},
        {{"--frobnicate=1"}, "unknown option '--frobnicate=1'"},
        {{"generations"}, "unknown option 'generations'"},
        {{"-"}, "unknown option '-'"},
        // A file called "-" is what nobody means.
        {{"--png", "-"}, "--png needs a file name, not '-'"},
        {{"--gif=-"}, "--gif needs a file name, not '-'"},
        {{"--csv", "--seed"}, "--seed needs a value"},
        {{"--generation", "2"}, "--generation goes with --png"},
        {{"--png", "a.png", "--generation", "0"}, "between 1 and 100000"},
        {{"--png", "a.png", "--csv"}, "--csv does not go with --png"},
        {{"--png", "a.png", "--generations", "2"}, "--generations does not go with --png"},
        {{"--generations", "2", "--png", "a.png"}, "--generations does not go with --png"},
        {{"--gif"}, "--gif needs a value"},
        {{"--gif", "a.gif", "--png", "a.png"}, "--gif does not go with --png"},
        {{"--csv", "--gif", "a.gif"}, "--csv does not go with --gif"},
        {{"--gif", "a.gif", "--generation", "2"}, "--generation goes with --png"},
        {{"--gif", "a.gif", "--generations", "0"}, "between 1 and 1000 with --gif, not 0"},
        {{"--generations", "1001", "--gif", "a.gif"}, "between 1 and 1000 with --gif, not 1001"},
        {{"--gif", "a.gif", "--generations", "99999999999"},
         "--generations must be between 1 and 1000 with --gif, not 99999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        ExpectRefusedWithUsage(RunLayout(c.args), c.problem);
    }
}

TEST(LayoutToolTest, HelpAndVersionGoToStdoutAndSucceed) {
    const Result help = RunLayout({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    // Searching backwards from position 0 can match only at the start, so this asks for a prefix.
    // The tests below use the same idiom.
    EXPECT_EQ(help.out.rfind("usage: morvane-layout", 0), 0u) << help.out;
    // The two spaces before and the one after tie the match to an option's own entry in the help,
    // since a mention inside a sentence has a single space before it.
    for (const char* option : {"--generations", "--csv", "--seed", "--png", "--gif", "--version"}) {
        EXPECT_NE(help.out.find(std::string("  ") + option + ' '), std::string::npos) << option;
    }

    const Result version = RunLayout({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, "morvane-layout " MORVANE_PROJECT_VERSION "\n");

    // Asked for, they win over what else is on the line, and write nothing else.
    EXPECT_EQ(RunLayout({"--png", "never-written.png", "--help"}).out, help.out);
    // The name is relative, so a picture written in spite of --help would turn up in the folder
    // the test runs in.
    EXPECT_FALSE(fs::exists("never-written.png"));
    EXPECT_EQ(RunLayout({"--generations", "3", "--version"}).out, version.out);
}

TEST(LayoutToolTest, ValuesMayFollowAnEqualsSign) {
    const struct {
        std::vector<std::string> joined, apart;
    } cases[] = {
        {{"--generations=2", "--csv"}, {"--generations", "2", "--csv"}},
        {{"--seed=7", "--generations=2"}, {"--seed", "7", "--generations", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joined[0]);
        const Result joined = RunLayout(c.joined);
        const Result apart = RunLayout(c.apart);
        ASSERT_EQ(joined.exitCode, 0) << joined.err;
        EXPECT_EQ(joined.out, apart.out);
        // Two runs that both print nothing would also compare equal, so the output has to hold
        // something.
        EXPECT_FALSE(joined.out.empty());
    }
}

// Expected rows are built only after the run has ended, because both sides draw from the same
// RandomSource. Replaying while the tool still ran would disturb its sequence.
TEST(LayoutToolTest, CsvRowsAreTheProgramsGenerations) {
    const Result result = RunLayout({"--generations", "3", "--csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u + 3u * kRectsPerGeneration);
    EXPECT_EQ(lines[0], "generation,index,width,height,x,y,colour");

    // The program's order of draws: seed 0, a generation, a colour offset...
    RandomSource::Seed(0);
    for (int generation = 1; generation <= 3; ++generation) {
        PackRectList rects;
        GenerateRects(rects);
        const auto colourOffset = static_cast<std::uint32_t>(RandomSource::Next());
        if (generation == 1) {
            // A fixed number, because the rest of the loop compares the tool with the same
            // generator it uses itself. If the generator changed, both sides would change together
            // and only this line would notice.
            EXPECT_EQ(colourOffset, 1202u);
        }
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const PackRect& r = rects[i];
            const std::string expected =
                std::to_string(generation) + ',' + std::to_string(i) + ',' +
                std::to_string(r.width) + ',' + std::to_string(r.height) + ',' +
                std::to_string(r.x) + ',' + std::to_string(r.y) + ',' +
                std::to_string(PaletteIndex(colourOffset, static_cast<std::uint32_t>(i)));
            ASSERT_EQ(lines[1 + (generation - 1) * kRectsPerGeneration + i], expected);
        }
    }
    // 1202 mod 14: the largest rectangle of generation 1 is olive.
    EXPECT_EQ(lines[1].substr(lines[1].rfind(',')), ",12");
}

// The default run comes second, when the first has already moved the shared source on. Equal
// output therefore shows that a run without --seed starts again from seed 0 and does not continue
// where the last one stopped.
TEST(LayoutToolTest, SeedOptionChangesTheSequence) {
    const Result zero = RunLayout({"--csv", "--seed", "0"});
    const Result byDefault = RunLayout({"--csv"});
    const Result other = RunLayout({"--csv", "--seed", "1"});
    EXPECT_EQ(zero.out, byDefault.out);
    EXPECT_NE(zero.out, other.out);
}

TEST(LayoutToolTest, TextSummarisesEachGeneration) {
    const Result result = RunLayout({"--generations", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);

    RandomSource::Seed(0);
    PackRectList rects;
    GenerateRects(rects);
    // Counted from the replayed rectangles: one that found no place adds neither to the count nor
    // to the area, and is reported as kRectsPerGeneration - placed.
    std::size_t placed = 0;
    std::uint64_t area = 0;
    for (const PackRect& r : rects) {
        if (!IsUnplaced(r)) {
            ++placed;
            area += Area(r);
        }
    }
    ASSERT_FALSE(lines.empty());
    const std::string summary = lines[0];
    // The prefix ends at the bracket, so the digits of the percentage are not compared, only the
    // words after them. 262144 is the area of the square, 512 times 512.
    EXPECT_EQ(summary.rfind("generation 1: " + std::to_string(placed) + " placed, " +
                                std::to_string(kRectsPerGeneration - placed) + " unplaced, area " +
                                std::to_string(area) + " of 262144 (",
                            0),
              0u)
        << summary;
    EXPECT_NE(summary.find("% filled), colour offset 1202"), std::string::npos) << summary;

    // Every row of generation 1, read back field by field.
    EXPECT_EQ(lines[1], "index width height    x    y colour");
    for (std::size_t i = 0; i < rects.size(); ++i) {
        std::istringstream row(lines.at(2 + i));
        std::size_t index = 0;
        std::uint32_t width = 0, height = 0, colour = 0;
        std::int32_t x = 0, y = 0;
        std::string rest;
        ASSERT_TRUE(row >> index >> width >> height >> x >> y >> colour) << lines[2 + i];
        // A further field after the colour would be read here, so the row has to end with its
        // seventh value.
        EXPECT_FALSE(row >> rest) << lines[2 + i];
        EXPECT_EQ(index, i);
        EXPECT_EQ(width, rects[i].width) << i;
        EXPECT_EQ(height, rects[i].height) << i;
        EXPECT_EQ(x, rects[i].x) << i;
        EXPECT_EQ(y, rects[i].y) << i;
        ASSERT_EQ(colour, PaletteIndex(1202, static_cast<std::uint32_t>(i))) << lines[2 + i];
    }
    // Olive, grey, blue: 1202 mod 14 counted on.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 3), " 12");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 3), " 13");
    // 1204 is 86 times 14, so the colour wraps round to 0. The space is part of the match, as a
    // colour of 10 would end in 0 too.
    EXPECT_EQ(lines[4].substr(lines[4].size() - 2), " 0");
    // Two blocks of a summary, a heading and the rows, one blank line apart.
    ASSERT_EQ(lines.size(), 2u * (2 + kRectsPerGeneration) + 1);
    EXPECT_EQ(lines[2 + kRectsPerGeneration], "");
    EXPECT_EQ(lines[3 + kRectsPerGeneration].rfind("generation 2: ", 0), 0u);
}

// --leaves in a generation's text, as in a list's: after the rows, the free
// leaves of the packing as far as it went, or of the whole packing.
TEST(LayoutToolTest, TextOfAGenerationListsItsFreeLeaves) {
    for (const int step : {100, kRectsPerGeneration}) {
        SCOPED_TRACE(step);
        std::vector<std::string> args = {"--generations", "2", "--leaves"};
        // The full count is tested by leaving --step out, so the second round checks what the tool
        // does by default. The reference below still gets the number, and with it packs all the
        // rectangles.
        if (step != kRectsPerGeneration) {
            args.insert(args.end(), {"--step", std::to_string(step)});
        }
        const Result result = RunLayout(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        GenerationSequence sequence;
        for (std::uint32_t g = 1; g <= 2; ++g) {
            SCOPED_TRACE(g);
            // Start goes to generation 1 and Next moves on from there, so the two must run in this
            // order. Unpacked then gives the rectangles of the generation reached, for the
            // reference to pack afresh.
            ASSERT_TRUE(g == 1 ? sequence.Start(1) : sequence.Next());
            PackRectList rects = sequence.Unpacked();
            std::vector<PackRect> leaves;
            ReferencePackRectsSteps(rects, kSquareSide, static_cast<std::size_t>(step), &leaves);
            ASSERT_FALSE(leaves.empty());
            std::string block = "free leaves: " + std::to_string(leaves.size()) +
                                "\nwidth height    x    y\n";
            for (const PackRect& leaf : leaves) {
                // The widths 5, 7, 5 and 5 line the numbers up under the heading, whose words end
                // in columns 5, 12, 17 and 22. Four 32-bit numbers need at most 44 characters, so
                // the row fits the buffer with its newline and terminator.
                char row[64];
                std::snprintf(row, sizeof row, "%5d%7d%5d%5d\n", leaf.width, leaf.height, leaf.x,
                              leaf.y);
                block += row;
            }
            // The block is searched for as one piece, so the count, the heading and the leaves in
            // the reference's order must follow each other with nothing in between.
            EXPECT_NE(result.out.find(block), std::string::npos) << result.out.substr(0, 2000);
        }
    }
}

class LayoutToolFiles : public FolderPerTest {
protected:
    LayoutToolFiles() : FolderPerTest("layout-") {}
    bool Empty(const fs::path& folder) const {
        // An iterator on a folder without entries already equals the end iterator. The folder must
        // exist, or making the iterator throws.
        return fs::directory_iterator(folder) == fs::directory_iterator();
    }
};

TEST_F(LayoutToolFiles, PngShowsTheChosenGeneration) {
    const std::string path = PathOf("generation-2.png");
    const Result result = RunLayout({"--png", path, "--generation", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");

    int width = 0, height = 0;
    const std::vector<std::uint8_t> written = ReadPng(path, width, height);
    std::remove(path.c_str());
    ASSERT_FALSE(written.empty());

    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 512);
    // Index 1 is generation 2. The comparison is wrapped in EXPECT_TRUE so that a failure does not
    // print two vectors of 786432 bytes (512 x 512 x 3).
    EXPECT_TRUE(written == Pictures(2)[1]);
}

// Each path fails at another point: a parent folder that does not exist, a device that opens but
// has no room for the bytes, and a folder that takes no new file. The message has to name the path
// as given and the system's own reason.
TEST_F(LayoutToolFiles, ImageThatCannotBeWrittenFailsWithTheReasonAndLeavesNoFile) {
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases = {{PathOf("missing/x"), "No such file or directory"}};
#ifndef _WIN32
    cases.push_back({"/dev/full", "No space left on device"});
    fs::create_directory(PathOf("locked"));
    // Write permission is what is taken away. Reading and entering stay allowed because the last
    // check of this test lists the folder.
    fs::permissions(PathOf("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    // Permissions do not stop root; /sys refuses new files to everyone.
    cases.push_back({access(PathOf("locked").c_str(), W_OK) == 0 ? "/sys/x" : PathOf("locked/x"),
                     "Permission denied"});
#endif
    std::vector<const char*> formats = {"--png"};
#ifdef MORVANE_HAVE_GIF
    formats.push_back("--gif");
#endif
    for (const char* format : formats) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format) + " " + c.path);
            const Result result = RunLayout({format, c.path});
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err,
                      "morvane-layout: cannot write '" + c.path + "': " + c.reason + "\n");
        }
    }
    EXPECT_FALSE(fs::exists(PathOf("missing")));
    // On Windows the folder is not created, and Empty would throw for it, so its existence is
    // asked first.
    EXPECT_TRUE(!fs::exists(PathOf("locked")) || Empty(PathOf("locked")));
}

// A stream that takes nothing, as stdout on a full disk or a closed pipe.
class RefusingBuffer : public std::streambuf {
protected:
    // Both overrides are needed, as a stream may send single characters through overflow and whole
    // strings through xsputn. No put area is set, so nothing is buffered and the very first
    // character already fails.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(LayoutToolTest, OutputThatCannotBeWrittenStopsAtTheFirstGeneration) {
    for (const char* format : {"--csv", "--generations"}) {
        SCOPED_TRACE(format);
        std::vector<const char*> args = {"morvane-layout", "--generations", "1000"};
        // In this loop "--generations" only stands for the text form, whose arguments are complete
        // already. The CSV form needs one more.
        if (std::string(format) == "--csv") {
            args.push_back("--csv");
        }
        RefusingBuffer refusing;
        std::ostream out(&refusing);
        std::ostringstream err;
        const int exitCode = RunLayoutTool(static_cast<int>(args.size()), args.data(), out, err);
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(err.str().rfind("morvane-layout: cannot write the output: ", 0), 0u) << err.str();
        // The random source has gone through one generation, no more.
        const auto next = RandomSource::Next();
        // The value in next was drawn before this seeding, straight after the tool stopped. If the
        // tool made exactly one generation, it is the first draw of generation 2, which the replay
        // below reaches by drawing the rectangles and the offset and dropping both.
        RandomSource::Seed(0);
        PackRectList rects;
        GenerateRects(rects);
        RandomSource::Next();
        EXPECT_EQ(next, RandomSource::Next());
    }
}

// The largest values that the usage and the README promise. A text run is
// shown to start by stopping it at its first write; a GIF, where giflib is,
// by a device that refuses every byte.
TEST_F(LayoutToolFiles, DocumentedMaximaAreAccepted) {
    // One path serves the whole test: the first case writes the picture, the checks after the loop
    // read it, and a later run writes over it.
    const std::string image = PathOf("limit.png");
    const struct {
        std::vector<const char*> args;
        bool refusingOutput;
        int exitCode;
    } cases[] = {
        {{"--png", image.c_str(), "--generation", "100000", "--seed", "4294967295"}, false, 0},
        {{"--generations", "100000", "--csv"}, true, 1},
        {{"--generations", "100000"}, true, 1},
        {{"--generations", "100000", "--seed", "4294967295"}, true, 1},
#if defined(MORVANE_HAVE_GIF) && !defined(_WIN32)
        {{"--gif", "/dev/full", "--generations", "1000"}, false, 1},
#endif
    };
    for (const auto& c : cases) {
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "morvane-layout");
        SCOPED_TRACE(std::string(args[1]) + " " + args[2] + " " + args.back());
        RefusingBuffer refusing;
        std::ostringstream text;
        // The cast gives both branches the type std::streambuf*, without which the conditional
        // does not compile.
        std::ostream out(c.refusingOutput ? static_cast<std::streambuf*>(&refusing) : text.rdbuf());
        std::ostringstream err;
        EXPECT_EQ(RunLayoutTool(static_cast<int>(args.size()), args.data(), out, err), c.exitCode);
        // Exit code 1 alone could also come from a failure before any work began. That no usage
        // text is printed shows that the arguments were accepted and only the writing failed.
        EXPECT_EQ(err.str().find("usage:"), std::string::npos) << err.str();
    }
    // Generation 100000 itself, not just any picture.
    int width = 0, height = 0;
    const std::vector<std::uint8_t> written = ReadPng(image, width, height);
    GenerationSequence sequence;
    // 4294967295 is the largest seed and the one the first case used, so this sequence must give
    // the picture now on disk. Seed 0 below belongs to the run without --seed.
    ASSERT_TRUE(sequence.Start(100000, 4294967295u));
    EXPECT_TRUE(written == RenderGeneration(sequence.Rects(), sequence.ColourOffset()));
    ASSERT_TRUE(sequence.Start(100000, 0));
    ASSERT_EQ(RunLayout({"--png", image, "--generation=100000"}).exitCode, 0);
    EXPECT_TRUE(ReadPng(image, width, height) ==
                RenderGeneration(sequence.Rects(), sequence.ColourOffset()));
}

// The slow clock makes progress due within five quick generations. Besides the progress itself,
// the test holds that standard output stays the same whether or not progress is shown.
TEST_F(LayoutToolFiles, ProgressGoesToATerminalOnly) {
    const Result plain = RunLayout({"--generations", "5", "--csv"});
    const struct {
        bool errIsTerminal, outIsTerminal;
        std::vector<std::string> args;
        bool shown;
    } cases[] = {
        {false, false, {"--generations", "5", "--csv"}, false},
        {true, false, {"--generations", "5", "--csv"}, true},
        {true, false, {"--generations", "5"}, true},
        // Rows on the same screen show the progress themselves.
        {true, true, {"--generations", "5", "--csv"}, false},
        // A picture is made at once: the generations before it are skipped.
        {true, true, {"--png", "", "--generation", "5"}, false},
#ifdef MORVANE_HAVE_GIF
        {false, false, {"--gif", "", "--generations", "5"}, false},
        {true, true, {"--gif", "", "--generations", "5"}, true},
#endif
    };
    const std::string image = PathOf("progress-image");
    // Copied, since the table is const and the picture's path is put into the arguments here.
    for (auto c : cases) {
        if (c.args[1].empty()) {
            c.args[1] = image;
        }
        SCOPED_TRACE(c.args[0] + " on a terminal: " + (c.errIsTerminal ? "err " : "") +
                     (c.outIsTerminal ? "out" : ""));
        const Result result = RunLayout(c.args, std::nullopt, SlowTerminal(c.errIsTerminal, c.outIsTerminal));
        std::remove(image.c_str());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        if (c.shown) {
            // The carriage return puts each report over the one before it on the same line. The
            // last character must be one as well, so that whatever is printed next starts at the
            // left edge.
            EXPECT_NE(result.err.find("\rgeneration 3 of 5"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.back(), '\r');  // and cleared
        } else {
            EXPECT_EQ(result.err, "");
        }
        // Three arguments starting with --generations are the CSV runs, the only ones whose output
        // can be compared with plain.
        if (c.args[0] == "--generations" && c.args.size() == 3) {
            EXPECT_EQ(result.out, plain.out);
        }
    }
}

#ifdef _WIN32

// The narrow command line of a Windows process holds only what the ANSI code
// page can: the tool must read the wide one. So it is started here with a
// wide command line naming a file outside any code page.
TEST_F(LayoutToolFiles, WindowsToolTakesUnicodeFileNames) {
    std::wstring self(MAX_PATH, L'\0');
    // The call returns the length without the terminator, or 0 when it fails, so a failure leaves
    // an empty string for the next line to catch.
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    ASSERT_FALSE(self.empty());
    // tools/tests/tools_tests.exe beside tools/morvane-layout.exe
    const fs::path tool = fs::path(self).parent_path().parent_path() / L"morvane-layout.exe";
    ASSERT_TRUE(fs::exists(tool)) << tool.string();
    const fs::path target = folder_ / fs::path(u8"\u0142\u00F3d\u017A-\u65E5\u672C.png");
    // Quotes keep a folder name with spaces in one argument. The string must be writable, because
    // CreateProcessW may change the command line it is given.
    std::wstring command =
        L"\"" + tool.wstring() + L"\" --generation 2 --png \"" + target.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << GetLastError();
    // A tool that hangs fails the test after a minute instead of blocking it. The exit code read
    // then is not 0 either, as the process is still running.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    // Starts at a value other than 0, so that a failed query does not pass for success.
    DWORD exitCode = 99;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u);
    ASSERT_TRUE(fs::exists(target));
    // The picture of generation 2, byte for byte as one written by RunLayoutTool.
    const std::string named = PathOf("named.png");
    ASSERT_EQ(RunLayout({"--png", named, "--generation", "2"}).exitCode, 0);
    std::ifstream in(target, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ifstream expectedIn(named, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(expectedIn),
                               std::istreambuf_iterator<char>()};
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(written == expected);
}

#endif

#ifdef MORVANE_HAVE_GIF

TEST_F(LayoutToolFiles, GifPlaysTheFirstTenGenerationsPixelForPixel) {
    const std::string path = PathOf("live.gif");
    const Result result = RunLayout({"--gif", path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");

    const SlurpedGif gif = SlurpGif(path);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->SWidth, 512);
    EXPECT_EQ(gif->SHeight, 512);
    ASSERT_EQ(gif->ImageCount, 10);
    ASSERT_NE(gif->SColorMap, nullptr);

    const auto pictures = Pictures(10);
    for (int frame = 0; frame < gif->ImageCount; ++frame) {
        SCOPED_TRACE(frame);
        const SavedImage& image = gif->SavedImages[frame];
        // Checked before the pixels are read, because the loop below takes 512 x 512 indices from
        // the raster whatever size the frame says it has.
        ASSERT_EQ(image.ImageDesc.Width * image.ImageDesc.Height, 512 * 512);
        // A frame's own colour map takes precedence over the one shared by the whole file, and the
        // indices mean nothing without the right one.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        std::vector<std::uint8_t> rgb;
        rgb.reserve(512 * 512 * 3);
        for (int i = 0; i < 512 * 512; ++i) {
            const GifColorType& colour = map->Colors[image.RasterBits[i]];
            rgb.insert(rgb.end(), {colour.Red, colour.Green, colour.Blue});
        }
        EXPECT_TRUE(rgb == pictures[frame]);
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), frame, &control), GIF_OK);
        // GIF counts delays in hundredths of a second, so each picture stays for one second.
        EXPECT_EQ(control.DelayTime, 100);
    }
    // Repeats for ever: the loop extension with a count of 0.
    const SavedImage& first = gif->SavedImages[0];
    bool loops = false;
    // The name and its data are two blocks in a row, so each block is looked at with its successor
    // and the loop ends one early. With no blocks, or just one, it does not run and loops stays
    // false.
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& name = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        loops = loops || (name.Function == APPLICATION_EXT_FUNC_CODE &&
                          std::string(reinterpret_cast<const char*>(name.Bytes),
                                      static_cast<std::size_t>(name.ByteCount)) == "NETSCAPE2.0" &&
                          data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 &&
                          data.Bytes[2] == 0);
    }
    EXPECT_TRUE(loops);
    // The folder holds the GIF and nothing else, so no temporary file may stay behind.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder_), fs::directory_iterator()),
              std::vector<fs::path>{path});
}

TEST_F(LayoutToolFiles, GifOfAnotherSeedAndLength) {
    const std::string path = PathOf("other.gif");
    ASSERT_EQ(RunLayout({"--gif", path, "--generations", "2", "--seed", "7"}).exitCode, 0);
    const SlurpedGif gif = SlurpGif(path);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->ImageCount, 2);
}

#else

// The refusal has an exit code of its own, apart from the 1 of a file that cannot be written, and
// it must come before the target is created: the folder stays empty.
TEST_F(LayoutToolFiles, GifIsRefusedWithoutGiflib) {
    const std::string path = PathOf("live.gif");
    const Result result = RunLayout({"--gif", path});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("morvane-layout: --gif is not available in this build: ", 0), 0u)
        << result.err;
    EXPECT_TRUE(Empty(folder_));
}

#endif

}  // namespace
