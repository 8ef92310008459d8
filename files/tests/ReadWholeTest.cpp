#include "ReadWhole.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ios>
#include <istream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>

#include "FolderPerTest.h"
#include "SystemReason.h"

using namespace morvane;

namespace {

class ReadWholeTest : public FolderPerTest {
protected:
    ReadWholeTest() : FolderPerTest("read-whole-") {}
};

TEST_F(ReadWholeTest, FileIsReadToItsLastByte) {
    // Larger than one chunk, with every byte value, a NUL among them.
    std::string content;
    for (int i = 0; i < 200000; ++i) {
        content += static_cast<char>(i * 7 % 256);
    }
    const struct {
        const char* name;
        std::string content;
    } cases[] = {{"empty.txt", ""}, {"small.txt", "7x7x100\n"}, {"large.bin", content}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(PathOf(c.name), std::ios::binary) << c.content;
        std::string bytes = "left over", problem;
        ASSERT_TRUE(ReadWholeFile(PathOf(c.name), bytes, problem)) << problem;
        EXPECT_TRUE(bytes == c.content);
    }
}

TEST_F(ReadWholeTest, FileThatCannotBeReadFailsWithTheSystemsReason) {
    std::filesystem::create_directory(PathOf("folder"));
    const struct {
        const char* name;
        int reason;
    } cases[] = {{"missing.txt", ENOENT}, {"folder", EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes, problem;
        EXPECT_FALSE(ReadWholeFile(PathOf(c.name), bytes, problem));
        EXPECT_EQ(problem, ErrnoReason(c.reason));
        EXPECT_EQ(bytes, "");
    }
}

// A stream whose reads raise what a real one may: the first `chunks` reads
// give a chunk, the next raises.
class RaisingBuffer : public std::streambuf {
public:
    RaisingBuffer(int chunks, bool outOfMemory) : chunks_(chunks), outOfMemory_(outOfMemory) {}

protected:
    int_type underflow() override {
        if (chunks_-- > 0) {
            setg(chunk_, chunk_, chunk_ + sizeof chunk_);
            return traits_type::to_int_type(chunk_[0]);
        }
        if (outOfMemory_) {
            throw std::bad_alloc();
        }
        throw std::ios_base::failure("read error", std::error_code(EIO, std::generic_category()));
    }

private:
    char chunk_[1000] = {'x'};
    int chunks_;
    bool outOfMemory_;
};

TEST(ReadWholeStream, ReadsWhatRemainsToTheEnd) {
    std::istringstream in("skipped 1x2\n3x4x5\n");
    std::string word;
    in >> word;
    std::string bytes, problem;
    ASSERT_TRUE(ReadWholeStream(in, bytes, problem)) << problem;
    EXPECT_EQ(bytes, " 1x2\n3x4x5\n");
}

// A failed allocation in the stream's own buffer is out of memory, never a
// short input; a read error is a failure with its reason. Either way the
// caller's exception mask is left as it was.
TEST(ReadWholeStream, NeitherARaisingReadNorOutOfMemoryIsTakenForTheEnd) {
    for (const std::ios::iostate mask : {std::ios::goodbit, std::ios::failbit}) {
        SCOPED_TRACE(mask);
        {
            RaisingBuffer buffer(3, true);
            std::istream in(&buffer);
            in.exceptions(mask);
            std::string bytes, problem;
            EXPECT_THROW(ReadWholeStream(in, bytes, problem), std::bad_alloc);
            EXPECT_EQ(in.exceptions(), mask);
        }
        {
            RaisingBuffer buffer(3, false);
            std::istream in(&buffer);
            in.exceptions(mask);
            std::string bytes, problem;
            EXPECT_FALSE(ReadWholeStream(in, bytes, problem));
            EXPECT_EQ(problem, ErrnoReason(EIO));
            EXPECT_EQ(bytes, "");
            EXPECT_EQ(in.exceptions(), mask);
        }
    }
}

}  // namespace
