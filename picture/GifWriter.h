#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OutputFile.h"

struct GifFileType;

namespace morvane {

// An animated GIF of pictures as RenderGenerationIndices paints them, written
// through an OutputFile, frame by frame, with giflib. One global colour table
// holds the 14 palette colours and the background, and the border shades
// when asked for, so every pixel is exact;
// every frame is the whole picture, shown for `delay` hundredths of a second,
// and the animation loops forever.
class GifWriter {
public:
    // Starts the file: screen, colour table and loop. A failure shows in
    // Error() and makes every later call fail; running out of memory, in
    // giflib too, raises std::bad_alloc from any call.
    GifWriter(const std::string& path, int width, int height, int delay, bool borders = false);
    // Without a successful Finish, nothing is left at `path`.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Appends a frame of width x height palette indices, rows from the top.
    // Returns false on this or any earlier failure.
    bool AddFrame(const std::vector<std::uint8_t>& indices);
    // The same, shown for `delay` hundredths of a second, and stored as the
    // smallest rectangle in which it differs from the frame before, laid
    // over that one, its pixels that stay transparent (the first frame is
    // stored whole). A picture that grows a little at a time costs a
    // little per frame.
    bool AddChangedFrame(const std::vector<std::uint8_t>& indices, int delay);
    // Ends the animation and puts the file in place once every byte is out.
    bool Finish();
    // Empty until something fails, then "cannot write 'PATH': REASON".
    const std::string& Error() const { return error_; }

private:
    bool Fail(int gifError);
    void Close();
    bool CheckSize(const std::vector<std::uint8_t>& indices);
    // Writes the part of `indices` from (left, top), width x height.
    bool PutFrame(const std::vector<std::uint8_t>& indices, int left, int top, int width,
                  int height, int delay, int disposal, int transparent);

    std::string path_;
    int width_;
    int height_;
    int delay_;
    OutputFile file_;
    GifFileType* gif_ = nullptr;
    std::string error_;
    std::vector<std::uint8_t> previous_;  // the last frame, for AddChangedFrame
    std::uint8_t transparent_ = 0;        // the table's last entry, which no picture holds
};

}  // namespace morvane
