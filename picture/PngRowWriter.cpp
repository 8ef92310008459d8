#include "PngRowWriter.h"

#include <zlib.h>

#include <exception>
#include <new>

#include "PngLayout.h"

namespace morvane {

namespace {

constexpr std::size_t kChunkBytes = kPngChunkBytes;
constexpr std::uint32_t kLargestSide = 0x7FFFFFFF;

// zlib's memory comes from operator new like everyone else's, so that
// running out of it is the same std::bad_alloc as anywhere in the program.
voidpf Allocate(voidpf, uInt items, uInt size) {
    if (size != 0 && items > static_cast<std::size_t>(-1) / size) {
        return Z_NULL;
    }
    return ::operator new(std::size_t{items} * size, std::nothrow);
}

void Free(voidpf, voidpf memory) {
    ::operator delete(memory);
}

void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

}  // namespace

PngRowWriter::PngRowWriter(const std::string& path, std::uint32_t width, std::uint32_t height,
                           PngPixels pixels, const std::vector<std::uint32_t>& colours)
    : path_(path), height_(height), file_(path) {
    if (!file_.Error().empty()) {
        error_ = file_.Error();
        return;
    }
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
        Fail("a side must be between 1 and " + std::to_string(kLargestSide));
        return;
    }
    if (pixels == PngPixels::Indexed && (colours.empty() || colours.size() > 256)) {
        Fail("an indexed picture needs 1 to 256 colours");
        return;
    }
    const std::size_t bytesPerPixel =
        pixels == PngPixels::Rgba ? 4 : pixels == PngPixels::Rgb ? 3 : 1;
    rowBytes_ = std::size_t{width} * bytesPerPixel;

    zip_ = new z_stream_s{};
    zip_->zalloc = Allocate;
    zip_->zfree = Free;
    if (deflateInit(zip_, Z_DEFAULT_COMPRESSION) != Z_OK) {
        // Its only failure with valid arguments.
        delete zip_;
        zip_ = nullptr;
        throw std::bad_alloc();
    }
    // A constructor that raises gets no destructor: the stream is ended
    // here when the rest of it runs out of memory.
    struct EndedOnRaise {
        z_stream_s*& zip;
        int raised = std::uncaught_exceptions();
        ~EndedOnRaise() {
            if (std::uncaught_exceptions() > raised) {
                deflateEnd(zip);
                delete zip;
                zip = nullptr;
            }
        }
    } endedOnRaise{zip_};
    compressed_.resize(kChunkBytes);
    zip_->next_out = compressed_.data();
    zip_->avail_out = static_cast<uInt>(compressed_.size());

    static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!file_.Write(kSignature, sizeof kSignature)) {
        Fail("");
        return;
    }
    std::uint8_t header[13] = {};
    PutBigEndian(header, width);
    PutBigEndian(header + 4, height);
    header[8] = 8;  // bits per sample
    header[9] = pixels == PngPixels::Rgba ? 6 : pixels == PngPixels::Rgb ? 2 : 3;
    if (!PutChunk("IHDR", header, sizeof header)) {
        return;
    }
    if (pixels == PngPixels::Indexed) {
        std::vector<std::uint8_t> table;
        for (const std::uint32_t colour : colours) {
            table.push_back(static_cast<std::uint8_t>(colour & 0xFF));
            table.push_back(static_cast<std::uint8_t>((colour >> 8) & 0xFF));
            table.push_back(static_cast<std::uint8_t>((colour >> 16) & 0xFF));
        }
        PutChunk("PLTE", table.data(), table.size());
    }
}

PngRowWriter::~PngRowWriter() {
    if (zip_ != nullptr) {
        deflateEnd(zip_);
        delete zip_;
    }
}

bool PngRowWriter::Fail(const std::string& reason) {
    if (error_.empty()) {
        // The file's own error names the system's reason.
        error_ = !file_.Error().empty() ? file_.Error()
                                        : "cannot write '" + path_ + "': " + reason;
    }
    return false;
}

bool PngRowWriter::PutChunk(const char* type, const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8];
    PutBigEndian(head, static_cast<std::uint32_t>(size));
    for (int i = 0; i < 4; ++i) {
        head[4 + i] = static_cast<std::uint8_t>(type[i]);
    }
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) {
        crc = crc32(crc, data, static_cast<uInt>(size));
    }
    std::uint8_t tail[4];
    PutBigEndian(tail, static_cast<std::uint32_t>(crc));
    if (!file_.Write(head, sizeof head) || (size > 0 && !file_.Write(data, size)) ||
        !file_.Write(tail, sizeof tail)) {
        return Fail("");
    }
    return true;
}

bool PngRowWriter::Deflate(const std::uint8_t* data, std::size_t size, int flush) {
    // A row is at most 2^31 pixels of 4 bytes: fed in pieces zlib's counter holds.
    constexpr std::size_t kPiece = 1u << 30;
    do {
        const std::size_t piece = size < kPiece ? size : kPiece;
        zip_->next_in = const_cast<Bytef*>(data);
        zip_->avail_in = static_cast<uInt>(piece);
        data += piece;
        size -= piece;
        const int mode = size == 0 ? flush : Z_NO_FLUSH;
        for (;;) {
            const int result = deflate(zip_, mode);
            if (result == Z_STREAM_ERROR) {
                return Fail("the compressor failed");
            }
            if (zip_->avail_out == 0 || (result == Z_STREAM_END && zip_->avail_out < kChunkBytes)) {
                if (!PutChunk("IDAT", compressed_.data(), kChunkBytes - zip_->avail_out)) {
                    return false;
                }
                zip_->next_out = compressed_.data();
                zip_->avail_out = static_cast<uInt>(kChunkBytes);
            }
            if (result == Z_STREAM_END) {
                return true;
            }
            // Done with this piece when zlib has taken it all and has room
            // to spare (for Z_FINISH it goes on until the stream's end).
            if (mode != Z_FINISH && zip_->avail_in == 0 && zip_->avail_out > 0) {
                break;
            }
        }
    } while (size > 0);
    return true;
}

bool PngRowWriter::AddRows(const std::uint8_t* rows, std::uint32_t count) {
    if (!error_.empty()) {
        return false;
    }
    if (count > height_ - rowsWritten_) {
        return Fail("more rows than the picture has");
    }
    static const std::uint8_t kNoFilter = kPngNoFilter;
    for (std::uint32_t y = 0; y < count; ++y, rows += rowBytes_) {
        if (!Deflate(&kNoFilter, 1, Z_NO_FLUSH) || !Deflate(rows, rowBytes_, Z_NO_FLUSH)) {
            return false;
        }
    }
    rowsWritten_ += count;
    return true;
}

bool PngRowWriter::Finish() {
    if (!error_.empty()) {
        return false;
    }
    if (rowsWritten_ != height_) {
        return Fail("the picture ended after " + std::to_string(rowsWritten_) + " of its " +
                    std::to_string(height_) + " rows");
    }
    if (!Deflate(nullptr, 0, Z_FINISH) || !PutChunk("IEND", nullptr, 0)) {
        return false;
    }
    if (!file_.Commit()) {
        return Fail("");
    }
    return true;
}

}  // namespace morvane
