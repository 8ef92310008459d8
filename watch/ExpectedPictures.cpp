/*
 * Turns a generation number into its picture, and a picture back into its number, by replaying the
 * sequence. Picture and Find fill separate stores, so neither saves the other any painting. Both
 * raise generation 0 to 1, which leaves 0 free to be Find's answer for no match.
 */
#include "ExpectedPictures.h"

#include <algorithm>

#include "GenerationSequence.h"
#include "Render.h"

namespace morvane {

namespace {

std::uint64_t Fingerprint(const std::vector<std::uint8_t>& rgb) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a
    for (const std::uint8_t byte : rgb) {
        hash = (hash ^ byte) * 0x100000001B3ULL;
    }
    return hash;
}

}  // namespace

std::vector<std::uint8_t> ExpectedPicture(std::uint32_t generation) {
    GenerationSequence sequence;
    if (!sequence.Start(std::max<std::uint32_t>(generation, 1))) {
        return {};
    }
    return RenderGeneration(sequence.Rects(), sequence.ColourOffset());
}

const std::vector<std::uint8_t>& ExpectedPictures::Picture(std::uint32_t generation) {
    generation = std::max<std::uint32_t>(generation, 1);
    auto kept = pictures.find(generation);
    if (kept == pictures.end()) {
        // A map never moves its elements, so references handed out earlier stay valid as more
        // pictures are added.
        kept = pictures.emplace(generation, ExpectedPicture(generation)).first;
    }
    return kept->second;
}

std::uint32_t ExpectedPictures::Find(const std::vector<std::uint8_t>& rgb, std::uint32_t first,
                                     std::uint32_t last) {
    first = std::max<std::uint32_t>(first, 1);
    if (last < first) {
        return 0;
    }
    if (fingerprints.size() < last) {
        // Picks up where the fingerprints end: the sequence jumps there by
        // its draws alone, then makes the rest one after another.
        GenerationSequence sequence;
        if (!sequence.Start(static_cast<std::uint32_t>(fingerprints.size()) + 1)) {
            return 0;
        }
        // With 40 fingerprints kept and `last` at 100, this starts at generation 41 and adds 60.
        // If Next fails, the list stays short and a later call resumes from its end.
        for (;;) {
            fingerprints.push_back(
                Fingerprint(RenderGeneration(sequence.Rects(), sequence.ColourOffset())));
            if (fingerprints.size() >= last || !sequence.Next()) {
                break;
            }
        }
    }
    const std::uint64_t wanted = Fingerprint(rgb);
    for (std::uint32_t g = first; g <= last && g <= fingerprints.size(); ++g) {
        if (fingerprints[g - 1] == wanted && ExpectedPicture(g) == rgb) {
            return g;
        }
    }
    return 0;
}

}  // namespace morvane
