// Its own binary, with the failing operator new and delete (FailingNew), to
// make the K-th allocation fail, and either every one after it (memory gone)
// or none (one large request refused, while small ones still pass).
#include "LayoutTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "FailingNew.h"
#include "FolderPerTest.h"
#include "PngWriter.h"
#include "RunLayout.h"

using namespace morvane;

namespace {

// A stream into a fixed buffer: what the tool says must not need memory.
class FixedBuffer : public std::streambuf {
public:
    FixedBuffer() { setp(text_, text_ + sizeof text_); }
    std::string Text() const { return std::string(pbase(), pptr()); }

private:
    char text_[65536];
};

// The tool with the allocation after the first `allowed` failing, and with
// `once` false every one after it too; `input` is its standard input.
Result RunFailingAfter(const std::vector<const char*>& args, long allowed, bool once,
                       const std::string& input) {
    FixedBuffer outBuffer, errBuffer;
    std::ostream out(&outBuffer), err(&errBuffer);
    std::istringstream in(input);
    LayoutTerminal terminal;
    terminal.in = &in;
    int exitCode = 0;
    {
        const FailingNew failing(allowed, once);
        exitCode =
            RunLayoutTool(static_cast<int>(args.size()), args.data(), out, err, terminal);
    }
    return {exitCode, outBuffer.Text(), errBuffer.Text()};
}

// The bytes of a file, or none when there is none.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LayoutOutOfMemoryTest : public FolderPerTest {
protected:
    LayoutOutOfMemoryTest() : FolderPerTest("layout-out-of-memory-") {}
};

// Also while the list is read, from a file or from stdin: longer than a
// read's chunk, so that its buffer grows while it is read, and ending in a
// line that a read cut short would take for a smaller count.
TEST_F(LayoutOutOfMemoryTest, EveryFailedAllocationIsExitOneWithAMessageAndNothingWritten) {
    const std::string list = PathOf("list.txt");
    const std::string text = "30x20x3\n7x3x9\n" + std::string(150000, '#') + "\n64x2x12\n";
    std::ofstream(list, std::ios::binary) << text;
    // An image to pack, decoded while memory runs out too.
    const std::string image = PathOf("sprite.png");
    std::vector<std::uint8_t> rgb(20 * 10 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<std::uint8_t>(i * 37);
    }
    std::string error;
    ASSERT_TRUE(WritePng(image, rgb, 20, 10, &error)) << error;
    const std::string picture = PathOf("out");
    const std::vector<std::vector<const char*>> runs = {
        {"morvane-layout", "--input", list.c_str(), "--side", "64", "--png", picture.c_str()},
        {"morvane-layout", "--input", list.c_str(), "--side", "64", "--svg", picture.c_str(),
         "--leaves"},
        {"morvane-layout", "--input", list.c_str(), "--json", "--step", "4", "--leaves"},
        {"morvane-layout", "--input", list.c_str(), "--csv"},
        {"morvane-layout", "--input", list.c_str(), "--step", "2", "--leaves"},
        {"morvane-layout", "--input", "-", "--csv"},
        {"morvane-layout", "--images", image.c_str(), "--side", "64", "--svg", picture.c_str()},
        {"morvane-layout", "--input", "-", "--side", "128", "--png", picture.c_str()},
        {"morvane-layout", "--images", image.c_str(), "--side", "64", "--atlas", picture.c_str(),
         "--json"},
#ifdef MORVANE_HAVE_GIF
        {"morvane-layout", "--input", list.c_str(), "--side", "64", "--gif", picture.c_str(),
         "--unfold", "--leaves"},
#endif
    };
    for (const auto& args : runs) {
        std::string line;
        for (const char* arg : args) {
            line += std::string(arg) + ' ';
        }
        SCOPED_TRACE(line);
        // Counted once in full; then failing at each allocation in turn.
        const Result whole = RunFailingAfter(args, -1, false, text);
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        const long total = FailingNew::Made();
        const std::string wholePicture = Bytes(picture);
        std::filesystem::remove(picture);
        ASSERT_GT(total, 0);
        for (const bool once : {false, true}) {
            SCOPED_TRACE(once ? "that allocation only" : "every one from there on");
            for (long allowed = 0; allowed < total; ++allowed) {
                SCOPED_TRACE(allowed);
                const Result failed = RunFailingAfter(args, allowed, once, text);
                // A request that may fail (a sort's buffer) is done without
                // when it does: then the whole output, exactly.
                if (once && failed.exitCode == 0) {
                    ASSERT_EQ(failed.out, whole.out);
                    ASSERT_EQ(failed.err, "");
                    ASSERT_TRUE(Bytes(picture) == wholePicture);
                    std::filesystem::remove(picture);
                    continue;
                }
                ASSERT_EQ(failed.exitCode, 1) << failed.err;
                ASSERT_EQ(failed.err, "morvane-layout: out of memory\n");
                ASSERT_EQ(failed.out, "");
                std::vector<std::filesystem::path> left{std::filesystem::directory_iterator(folder_),
                                                        std::filesystem::directory_iterator()};
                std::sort(left.begin(), left.end());
                ASSERT_EQ(left, (std::vector<std::filesystem::path>{list, image}));
            }
        }
    }
}

}  // namespace
