// libFuzzer target: arbitrary lists and sides through PackRects, each result
// checked for soundness and against the plain depth-first walk, and the
// free-leaf index checked after every insert.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Packing.h"
#include "PackingOracle.h"

using namespace morvane;

namespace {

// The plain walk costs the whole tree per insert; longer lists only slow
// the search down.
constexpr std::size_t kMaxRects = 600;

// Reads the bytes as little-endian fields, zero past the end.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool Done() const { return at >= size; }
    std::uint32_t Read(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint32_t>(at < size ? data[at] : 0) << (8 * i);
            ++at;
        }
        return value;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

}  // namespace

// The first byte chooses how wide the side and the sizes are, so that small
// squares that fill up are found as readily as the largest values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader reader(data, size);
    const std::uint32_t mode = reader.Read(1);
    const int sideBytes = 1 + static_cast<int>(mode & 3);
    const int sizeBytes = 1 + static_cast<int>((mode >> 2) & 3);
    const std::uint32_t side = reader.Read(sideBytes);
    PackRectList unpacked;
    while (!reader.Done() && unpacked.size() < kMaxRects) {
        const std::uint32_t width = reader.Read(sizeBytes);
        const std::uint32_t height = reader.Read(sizeBytes);
        unpacked.push_back({width, height, 0, 0});
    }

    PackRectList packed = unpacked;
    PackRects(packed, side);
    std::string fault = FindPackingFault(unpacked, packed, side);
    if (fault.empty()) {
        PackRectList reference = unpacked;
        ReferencePackRects(reference, side);
        fault = FindDifference(packed, reference);
    }
    if (fault.empty()) {
        PackRectList checked = unpacked;
        fault = PackCheckingIndex(checked, side);
        if (fault.empty()) {
            fault = FindDifference(checked, packed);
        }
    }
    // With rotation, into a sheet of half the height.
    if (fault.empty()) {
        PackRectList rotated = unpacked;
        std::vector<bool> turned;
        PackRectsRotating(rotated, side, side / 2, turned);
        PackRectList reference = unpacked;
        std::vector<bool> referenceTurned;
        ReferencePackRectsRotating(reference, side, side / 2, referenceTurned);
        fault = FindDifference(rotated, reference);
        if (fault.empty() && turned != referenceTurned) {
            fault = "rotation: other rectangles turned";
        }
        if (fault.empty()) {
            PackRectList checked = unpacked;
            std::vector<bool> checkedTurned;
            fault = PackCheckingIndex(checked, side, side / 2, &checkedTurned);
            if (fault.empty()) {
                fault = FindDifference(checked, rotated);
            }
        }
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "side %u, %zu rectangles: %s\n", side, unpacked.size(), fault.c_str());
        std::abort();
    }
    return 0;
}
