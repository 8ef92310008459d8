#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OutputFile.h"

struct z_stream_s;

namespace morvane {

// What a pixel of a PNG is made of.
enum class PngPixels {
    Rgb,      // 3 bytes: red, green, blue
    Rgba,     // 4 bytes: red, green, blue, alpha (0 transparent)
    Indexed,  // 1 byte: an entry of the colour table given
};

// A PNG written row by row through an OutputFile, compressed with zlib as
// the rows arrive: memory is the compressor's state and one buffer of
// output, whatever the picture's size. The target appears only when
// Finish succeeds.
class PngRowWriter {
public:
    // Starts the file: header and, for Indexed, the colour table (COLORREF
    // values, 0x00BBGGRR, at most 256). Sides from 1 to 2^31 - 1. A failure
    // shows in Error() and makes every later call fail; running out of
    // memory, also in the compressor, raises std::bad_alloc.
    PngRowWriter(const std::string& path, std::uint32_t width, std::uint32_t height,
                 PngPixels pixels, const std::vector<std::uint32_t>& colours = {});
    // Without a successful Finish, nothing is left at `path`.
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // Appends `count` rows of width pixels each, top row first. Returns
    // false on this or any earlier failure, also for more rows than the
    // picture has.
    bool AddRows(const std::uint8_t* rows, std::uint32_t count);
    // Ends the picture once every row is there and puts the file in place
    // when every byte is out. Returns false on this or any earlier failure.
    bool Finish();
    // Empty until something fails, then "cannot write 'PATH': REASON".
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& reason);
    bool Deflate(const std::uint8_t* data, std::size_t size, int flush);
    bool PutChunk(const char* type, const std::uint8_t* data, std::size_t size);

    std::string path_;
    std::uint32_t height_;
    std::size_t rowBytes_ = 0;
    std::uint32_t rowsWritten_ = 0;
    OutputFile file_;
    z_stream_s* zip_ = nullptr;
    std::vector<std::uint8_t> compressed_;  // one IDAT chunk's worth
    std::string error_;
};

}  // namespace morvane
