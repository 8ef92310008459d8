#include "GifWriter.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FolderPerTest.h"
#include "ReadGifMovie.h"
#include "Render.h"

using namespace morvane;

namespace {

class GifWriterTest : public FolderPerTest {
protected:
    GifWriterTest() : FolderPerTest("gif-") {}
};

// Frames of 5 x 3, small enough to hold every colour at known places.
std::vector<std::uint8_t> Frame(int shift) {
    std::vector<std::uint8_t> indices(15);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::uint8_t>((i + shift) % (kBackgroundIndex + 1));
    }
    return indices;
}

TEST_F(GifWriterTest, RoundTripKeepsFramesColoursDelayAndLoop) {
    const std::string path = PathOf("picture.gif");
    {
        GifWriter writer(path, 5, 3, 100);
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(writer.AddFrame(Frame(frame))) << writer.Error();
        }
        ASSERT_TRUE(writer.Finish()) << writer.Error();
        EXPECT_EQ(writer.Error(), "");
    }
    const SlurpedGif gif = SlurpGif(path);
    std::remove(path.c_str());
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->SWidth, 5);
    EXPECT_EQ(gif->SHeight, 3);
    ASSERT_EQ(gif->ImageCount, 3);

    // One global table: the palette's colours, then the background.
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_GE(gif->SColorMap->ColorCount, kBackgroundIndex + 1);
    for (int i = 0; i <= kBackgroundIndex; ++i) {
        const std::uint32_t colour = i == kBackgroundIndex ? kBackgroundColour : kPalette[i];
        const GifColorType& entry = gif->SColorMap->Colors[i];
        EXPECT_EQ(entry.Red, colour & 0xFF) << i;
        EXPECT_EQ(entry.Green, (colour >> 8) & 0xFF) << i;
        EXPECT_EQ(entry.Blue, (colour >> 16) & 0xFF) << i;
    }

    for (int frame = 0; frame < gif->ImageCount; ++frame) {
        SCOPED_TRACE(frame);
        const SavedImage& image = gif->SavedImages[frame];
        EXPECT_EQ(image.ImageDesc.Left, 0);
        EXPECT_EQ(image.ImageDesc.Top, 0);
        EXPECT_EQ(image.ImageDesc.Width, 5);
        EXPECT_EQ(image.ImageDesc.Height, 3);
        EXPECT_EQ(image.ImageDesc.ColorMap, nullptr);
        EXPECT_FALSE(image.ImageDesc.Interlace);
        const std::vector<std::uint8_t> pixels(image.RasterBits, image.RasterBits + 15);
        EXPECT_EQ(pixels, Frame(frame));
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), frame, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 100);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }

    // The loop: "NETSCAPE2.0" and a sub-block of 1 with a count of 0.
    const SavedImage& first = gif->SavedImages[0];
    bool loops = false;
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& name = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        loops = loops || (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
                          std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 &&
                          data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 &&
                          data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0);
    }
    EXPECT_TRUE(loops);
}

TEST_F(GifWriterTest, ChangedFramesStoreOnlyWhatChangedAndComposeBack) {
    const std::vector<std::uint8_t> base = Frame(0);
    std::vector<std::uint8_t> twoPixels = base;  // (1, 1) and (2, 1)
    twoPixels[6] = kBackgroundIndex;
    twoPixels[7] = 0;
    std::vector<std::uint8_t> corners = twoPixels;  // (0, 0) and (4, 2)
    corners[0] = 9;
    corners[14] = 3;
    const struct {
        std::vector<std::uint8_t> frame;
        int delay;
        int left, top, width, height;
    } frames[] = {
        {base, 7, 0, 0, 5, 3},        // the first one whole
        {twoPixels, 2, 1, 1, 2, 1},   // just the change
        {twoPixels, 3, 0, 0, 1, 1},   // nothing changed: one pixel
        {corners, 100, 0, 0, 5, 3},   // the box around both changes
    };
    const std::string path = PathOf("changes.gif");
    {
        GifWriter writer(path, 5, 3, 50);
        for (const auto& f : frames) {
            ASSERT_TRUE(writer.AddChangedFrame(f.frame, f.delay)) << writer.Error();
        }
        ASSERT_TRUE(writer.Finish()) << writer.Error();
    }
    const GifMovie movie = ReadGifMovie(path);
    std::remove(path.c_str());
    ASSERT_EQ(movie.width, 5);
    ASSERT_EQ(movie.frames.size(), std::size(frames));
    for (std::size_t i = 0; i < movie.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const GifFrame& read = movie.frames[i];
        EXPECT_EQ(read.indices, frames[i].frame);
        EXPECT_EQ(read.delay, frames[i].delay);
        EXPECT_EQ((std::vector<int>{read.left, read.top, read.width, read.height}),
                  (std::vector<int>{frames[i].left, frames[i].top, frames[i].width,
                                    frames[i].height}));
    }
}

TEST_F(GifWriterTest, FailuresSayWhyAndLeaveNoFile) {
    const std::string missing = PathOf("no-such-folder/picture.gif");
    const std::string wrongFrame = PathOf("wrong-frame.gif");
    const struct {
        std::string path;
        std::vector<std::uint8_t> frame;
        const char* reason;
    } cases[] = {
        {missing, Frame(0), "No such file or directory"},
        {"/dev/full", Frame(0), "No space left on device"},
        {wrongFrame, std::vector<std::uint8_t>(14), "a frame does not match the picture's size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        GifWriter writer(c.path, 5, 3, 100);
        writer.AddFrame(c.frame);
        EXPECT_FALSE(writer.Finish());
        EXPECT_EQ(writer.Error(), "cannot write '" + c.path + "': " + c.reason);
    }
    // Nothing at all, not even a temporary file beside the target.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        ADD_FAILURE() << "left: " << entry.path();
    }
}

TEST_F(GifWriterTest, BordersAddTheirShadesAfterTheBackgroundOnlyWhenAskedFor) {
    for (const bool borders : {false, true}) {
        SCOPED_TRACE(borders ? "borders" : "none");
        const std::string path = PathOf("borders.gif");
        std::vector<std::uint8_t> frame(15, kBackgroundIndex);
        if (borders) {
            frame[0] = kBorderIndex;
            frame[14] = static_cast<std::uint8_t>(kRenderColourCount - 1);
        }
        {
            GifWriter writer(path, 5, 3, 100, borders);
            ASSERT_TRUE(writer.AddFrame(frame)) << writer.Error();
            ASSERT_TRUE(writer.Finish()) << writer.Error();
        }
        const SlurpedGif gif = SlurpGif(path);
        std::remove(path.c_str());
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(gif->SColorMap->ColorCount, borders ? 32 : 16);
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const std::uint32_t colour =
                i < static_cast<int>(kRenderColourCount) && (borders || i <= kBackgroundIndex)
                    ? RenderColour(static_cast<std::uint8_t>(i))
                    : kBackgroundColour;
            const GifColorType& entry = gif->SColorMap->Colors[i];
            EXPECT_EQ(entry.Red | entry.Green << 8 | entry.Blue << 16, static_cast<int>(colour)) << i;
        }
        ASSERT_EQ(gif->ImageCount, 1);
        EXPECT_EQ(std::vector<std::uint8_t>(gif->SavedImages[0].RasterBits,
                                            gif->SavedImages[0].RasterBits + 15),
                  frame);
    }
}

}  // namespace
