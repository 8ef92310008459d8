#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

// The PNG file at `path` (UTF-8, also on Windows) as 8-bit RGB rows, top
// row first, its size in `width` and `height`; empty when it cannot be read
// as a PNG.
std::vector<std::uint8_t> ReadPng(const std::string& path, int& width, int& height);

}  // namespace morvane
