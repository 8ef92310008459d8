#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace morvane {

// The pictures Morvane shows from its start on, painted natively: generation
// g is GenerationSequence's generation g from the program's seed 0, painted
// by RenderGeneration (kRenderSide square, RGB rows from the top). Uses the
// process-wide RandomSource, so no other sequence may be live meanwhile.
class ExpectedPictures {
public:
    // Generation `generation`'s picture (0 is taken as 1), painted on first
    // use and kept: for checks that compare part of a picture. Empty when
    // memory runs out.
    const std::vector<std::uint8_t>& Picture(std::uint32_t generation);

    // The generation from `first` to `last` (inclusive; 0 is taken as 1)
    // whose picture is exactly `rgb`, or 0. Only a fingerprint of each
    // generation is kept, so that a run of hours fits; a generation whose
    // fingerprint matches is painted again and compared pixel for pixel.
    // Cost: one packing and painting per generation not yet seen, plus one
    // painting per match.
    std::uint32_t Find(const std::vector<std::uint8_t>& rgb, std::uint32_t first,
                       std::uint32_t last);

private:
    std::map<std::uint32_t, std::vector<std::uint8_t>> pictures;
    // fingerprints[g - 1] is generation g's.
    std::vector<std::uint64_t> fingerprints;
};

// Generation `generation`'s picture, painted afresh; empty when memory runs
// out.
std::vector<std::uint8_t> ExpectedPicture(std::uint32_t generation);

// A picture that is no generation the clock allows is looked for this many
// generations further on, to say whether it leads or lags.
inline constexpr std::uint32_t kSearchBeyond = 60;

}  // namespace morvane
