#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "Render.h"

namespace morvane {

namespace {

// Powers of two: the 15 colours of a picture without borders, and with the
// 14 border shades after them.
constexpr int kColourTableSize = 16;
constexpr int kBorderColourTableSize = 32;
static_assert(kBorderIndex == kColourTableSize - 1 && kRenderColourCount <= kBorderColourTableSize);

int AppendTo(GifFileType* gif, const GifByteType* data, int size) {
    return static_cast<OutputFile*>(gif->UserData)->Write(data, static_cast<std::size_t>(size))
               ? size
               : 0;
}

GifColorType ToGif(std::uint32_t colour) {
    return {static_cast<GifByteType>(colour & 0xFF), static_cast<GifByteType>((colour >> 8) & 0xFF),
            static_cast<GifByteType>((colour >> 16) & 0xFF)};
}

}  // namespace

GifWriter::GifWriter(const std::string& path, int width, int height, int delay, bool borders)
    : path_(path), width_(width), height_(height), delay_(delay), file_(path) {
    if (!file_.Error().empty()) {
        error_ = file_.Error();
        return;
    }
    int gifError = 0;
    gif_ = EGifOpen(&file_, AppendTo, &gifError);
    if (gif_ == nullptr) {
        Fail(gifError);
        return;
    }
    // The loop and the frame delays are GIF89a extensions.
    EGifSetGifVersion(gif_, true);

    // A picture without borders keeps today's table, the last entry white.
    const int tableSize = borders ? kBorderColourTableSize : kColourTableSize;
    transparent_ = static_cast<std::uint8_t>(tableSize - 1);
    std::array<GifColorType, kBorderColourTableSize> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = ToGif(i < kRenderColourCount && (borders || i < kBorderIndex)
                               ? RenderColour(static_cast<std::uint8_t>(i))
                               : kBackgroundColour);
    }
    ColorMapObject* map = GifMakeMapObject(tableSize, colours.data());
    if (map == nullptr) {
        Fail(E_GIF_ERR_NOT_ENOUGH_MEM);
        return;
    }
    const int screen = EGifPutScreenDesc(gif_, width_, height_, 8, kBackgroundIndex, map);
    GifFreeMapObject(map);
    if (screen == GIF_ERROR) {
        Fail(gif_->Error);
        return;
    }

    // The application extension that browsers read as "repeat forever"
    // (a count of 0).
    static const GifByteType kLoopName[] = "NETSCAPE2.0";
    static const GifByteType kLoopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, kLoopName) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        Fail(gif_->Error);
    }
}

GifWriter::~GifWriter() {
    Close();
}

bool GifWriter::CheckSize(const std::vector<std::uint8_t>& indices) {
    if (indices.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
        error_ = "cannot write '" + path_ + "': a frame does not match the picture's size";
        Close();
        return false;
    }
    return true;
}

bool GifWriter::AddFrame(const std::vector<std::uint8_t>& indices) {
    if (!error_.empty() || !CheckSize(indices)) {
        return false;
    }
    previous_ = indices;
    return PutFrame(indices, 0, 0, width_, height_, delay_, DISPOSAL_UNSPECIFIED,
                    NO_TRANSPARENT_COLOR);
}

bool GifWriter::AddChangedFrame(const std::vector<std::uint8_t>& indices, int delay) {
    if (!error_.empty() || !CheckSize(indices)) {
        return false;
    }
    int left = 0, top = 0, right = width_, bottom = height_;  // right and bottom excluded
    if (!previous_.empty()) {
        left = width_;
        top = height_;
        right = 0;
        bottom = 0;
        for (int y = 0; y < height_; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
            for (int x = 0; x < width_; ++x) {
                if (indices[row + static_cast<std::size_t>(x)] !=
                    previous_[row + static_cast<std::size_t>(x)]) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = y + 1;
                }
            }
        }
        if (right == 0) {
            // Nothing changed: a frame still needs one pixel, the same one.
            left = 0;
            top = 0;
            right = 1;
            bottom = 1;
        }
    }
    // Within that rectangle the pixels that stay are transparent, an index
    // no picture holds: long runs of it cost next to nothing.
    if (previous_.empty()) {
        previous_ = indices;
        return PutFrame(indices, left, top, right - left, bottom - top, delay, DISPOSE_DO_NOT,
                        NO_TRANSPARENT_COLOR);
    }
    std::vector<std::uint8_t> changed = indices;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        if (changed[i] == previous_[i]) {
            changed[i] = transparent_;
        }
    }
    previous_ = indices;
    return PutFrame(changed, left, top, right - left, bottom - top, delay, DISPOSE_DO_NOT,
                    transparent_);
}

bool GifWriter::PutFrame(const std::vector<std::uint8_t>& indices, int left, int top, int width,
                         int height, int delay, int disposal, int transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = disposal;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_, left, top, width, height, false, nullptr) == GIF_ERROR) {
        return Fail(gif_->Error);
    }
    // giflib masks each row in place to the colour depth, so it gets a copy.
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int y = top; y < top + height; ++y) {
        const auto first = indices.begin() + static_cast<std::ptrdiff_t>(y) * width_ + left;
        std::copy(first, first + width, row.begin());
        if (EGifPutLine(gif_, row.data(), width) == GIF_ERROR) {
            return Fail(gif_->Error);
        }
    }
    return true;
}

bool GifWriter::Finish() {
    if (!error_.empty()) {
        return false;
    }
    int gifError = 0;
    if (EGifCloseFile(std::exchange(gif_, nullptr), &gifError) == GIF_ERROR) {
        return Fail(gifError);
    }
    // giflib does not check the trailer's write; the output file does.
    if (!file_.Commit()) {
        error_ = file_.Error();
        return false;
    }
    return true;
}

bool GifWriter::Fail(int gifError) {
    // The same std::bad_alloc as wherever else memory runs out, so that
    // whoever writes says the same words.
    if (gifError == E_GIF_ERR_NOT_ENOUGH_MEM && file_.Error().empty()) {
        Close();
        throw std::bad_alloc();
    }
    if (error_.empty()) {
        // A failed write of the file says more than giflib's own code.
        const char* text = GifErrorString(gifError);
        error_ = !file_.Error().empty() ? file_.Error()
                                        : "cannot write '" + path_ +
                                              "': " + (text != nullptr ? text : "giflib failed");
    }
    Close();
    return false;
}

void GifWriter::Close() {
    if (gif_ != nullptr) {
        int ignored = 0;
        EGifCloseFile(std::exchange(gif_, nullptr), &ignored);
    }
}

}  // namespace morvane
