// libFuzzer target: arbitrary bytes through the image reader that the tool
// and the page share, the header first and then the decoder, as the tool
// reads a file; each answer checked against the other.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "ColourProfile.h"
#include "ImageMemory.h"

using namespace morvane;

namespace {

// Larger images take the same paths, only slower: decoding zeros for a
// header of 8192 x 8192 would hold the search up for a second.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 22;

void Fail(const char* what, const std::string& problem) {
    std::fprintf(stderr, "image fuzzer: %s (%s)\n", what, problem.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Its walk of the chunks and segments must end within the bytes.
    static_cast<void>(CarriesColourProfile(bytes));
    std::uint32_t width = 0, height = 0;
    std::string problem;
    const bool header = ReadImageHeader(bytes, width, height, problem);
    if (header != problem.empty()) {
        Fail("the header's answer and its problem disagree", problem);
    }
    if (header && (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxImagePixels)) {
        Fail("a header outside the limit was taken", std::to_string(width) + "x" + std::to_string(height));
    }
    if (header && std::uint64_t{width} * height > kMaxDecodedPixels) {
        return 0;
    }
    RgbaImage image;
    std::string why;
    bool decoded = false;
    try {
        decoded = DecodeImage(std::string(bytes), image, why);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!header) {
        // The decoder reads the header first: the same refusal, in the same words.
        if (decoded || why != problem) {
            Fail("the decoder took or refused otherwise what the header refused", why);
        }
    } else if (decoded) {
        if (image.width != width || image.height != height ||
            image.pixels.size() != std::size_t{width} * height * 4) {
            Fail("the pixels are not the header's size", why);
        }
    } else if (why.empty()) {
        Fail("a refusal without a reason", why);
    }
    return 0;
}
