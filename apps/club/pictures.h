// A picture's size from its header alone (PNG's IHDR, a JPEG's start-of-frame), so an
// oversized picture is reported by its size before anything is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace Terrace::Club {

// Width and height, or nullopt when the header is not PNG or JPEG or is cut short.
std::optional<std::pair<int, int>> PictureSize(std::span<const std::uint8_t> bytes);

}  // namespace Terrace::Club
