#include "SvgWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "FolderPerTest.h"
#include "ReadSvg.h"
#include "Render.h"

using namespace morvane;

namespace {

class SvgWriterTest : public FolderPerTest {
protected:
    SvgWriterTest() : FolderPerTest("svg-") {}
};

TEST_F(SvgWriterTest, ReadBackItPaintsWhatTheRendererPaints) {
    const PackRectList rects = {{3, 2, 0, 0}, kUnplacedRect, {2, 2, 3, 0}, {5, 1, 0, 2},
                                {1, 1, 5, 5}, {4, 4, 7, 7}};
    const std::vector<PackRect> leaves = {{4, 3, 0, 3}, {3, 3, 5, 0}, {1, 1, 2, 5},
                                          {8, 8, -2, -2}};
    const struct {
        const char* name;
        std::uint32_t colourOffset;
        RenderView view;
        std::size_t shapes;  // the background, the rectangles, the edges
    } cases[] = {
        {"everything", 0, {9, SIZE_MAX, nullptr}, 1 + 5},
        {"the first three, from another colour", 1202, {9, 3, nullptr}, 1 + 2},
        {"nothing but outlines", 3, {9, 0, &leaves}, 1 + 4 + 4 + 1 + 2},
        {"clipped by a smaller square", 5, {6, SIZE_MAX, &leaves}, 1 + 4 + 4 + 3 + 1 + 2},
        // Borders: 4 edges for 3 x 2 and 2 x 2 (top, bottom, no columns
        // between), 1 for 5 x 1 and 1 x 1, 3 for 4 x 4 whose right column
        // lies outside.
        {"a sheet with borders", 0, {9, SIZE_MAX, nullptr, true, 11},
         1 + 5 + 2 + 2 + 1 + 1 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("picture.svg");
        std::string error;
        ASSERT_TRUE(WriteSvg(path, rects, c.colourOffset, c.view, &error)) << error;
        const SvgPicture picture = ReadSvg(path);
        ASSERT_EQ(picture.problem, "");
        EXPECT_EQ(picture.width, c.view.side);
        EXPECT_EQ(picture.height, c.view.SheetHeight());
        EXPECT_EQ(picture.viewBox, "0 0 " + std::to_string(c.view.side) + " " +
                                       std::to_string(c.view.SheetHeight()));
        EXPECT_EQ(picture.rects.size(), c.shapes);
        EXPECT_TRUE(RasteriseSvg(picture) == RenderGeneration(rects, c.colourOffset, c.view));
    }
}

TEST_F(SvgWriterTest, FailureSaysWhyAndLeavesNoFile) {
    const std::string missing = PathOf("missing/picture.svg");
    std::string error;
    EXPECT_FALSE(WriteSvg(missing, {}, 0, {}, &error));
    EXPECT_EQ(error, "cannot write '" + missing + "': No such file or directory");
#ifndef _WIN32
    EXPECT_FALSE(WriteSvg("/dev/full", {}, 0, {}, &error));
    EXPECT_EQ(error, "cannot write '/dev/full': No space left on device");
#endif
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

}  // namespace
