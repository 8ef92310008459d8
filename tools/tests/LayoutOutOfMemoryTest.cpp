// Its own binary, with the failing operator new and delete (FailingNew), to
// make the K-th allocation, and every one after it, fail.
#include "LayoutTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "FailingNew.h"
#include "FolderPerTest.h"
#include "RunLayout.h"

namespace {

// A stream into a fixed buffer: what the tool says must not need memory.
class FixedBuffer : public std::streambuf {
public:
    FixedBuffer() { setp(text_, text_ + sizeof text_); }
    std::string Text() const { return std::string(pbase(), pptr()); }

private:
    char text_[4096];
};

// The tool with the allocations after the first `allowed` failing.
Result RunFailingAfter(const std::vector<const char*>& args, long allowed) {
    FixedBuffer outBuffer, errBuffer;
    std::ostream out(&outBuffer), err(&errBuffer);
    int exitCode = 0;
    {
        const FailingNew failing(allowed);
        exitCode = RunLayoutTool(static_cast<int>(args.size()), args.data(), out, err);
    }
    return {exitCode, outBuffer.Text(), errBuffer.Text()};
}

class LayoutOutOfMemoryTest : public FolderPerTest {
protected:
    LayoutOutOfMemoryTest() : FolderPerTest("layout-out-of-memory-") {}
};

TEST_F(LayoutOutOfMemoryTest, EveryFailedAllocationIsExitOneWithAMessageAndNothingWritten) {
    const std::string list = PathOf("list.txt");
    {
        std::ofstream file(list);
        file << "30x20x3\n7x3x9\n64x2\n";
    }
    const std::string picture = PathOf("out");
    const std::vector<std::vector<const char*>> runs = {
        {"morvane-layout", "--input", list.c_str(), "--side", "64", "--png", picture.c_str()},
        {"morvane-layout", "--input", list.c_str(), "--side", "64", "--svg", picture.c_str(),
         "--leaves"},
        {"morvane-layout", "--input", list.c_str(), "--json", "--step", "4", "--leaves"},
        {"morvane-layout", "--input", list.c_str(), "--csv"},
        {"morvane-layout", "--input", list.c_str(), "--step", "2", "--leaves"},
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
        const Result whole = RunFailingAfter(args, -1);
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        const long total = FailingNew::Made();
        std::filesystem::remove(picture);
        ASSERT_GT(total, 0);
        for (long allowed = 0; allowed < total; ++allowed) {
            SCOPED_TRACE(allowed);
            const Result failed = RunFailingAfter(args, allowed);
            ASSERT_EQ(failed.exitCode, 1) << failed.err;
            ASSERT_EQ(failed.err.rfind("morvane-layout: out of memory", 0), 0u) << failed.err;
            ASSERT_EQ(failed.out, "");
            ASSERT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(folder_),
                                                         std::filesystem::directory_iterator()),
                      std::vector<std::filesystem::path>{list});
        }
    }
}

}  // namespace
