// A picture encoded off the frame loop: the pixels are copied as they are now, a worker
// of the player's background work encodes them, and `done` gets the bytes (or why there
// are none) back on the frame loop a frame or so later. For photos the fan shares or
// keeps (the portal's, face paint's, the penalty game's share card).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/result.h"
#include "engine/render/texture.h"

namespace Terrace {

class Player;

using EncodedPicture = Result<std::vector<uint8_t>>;

enum class PictureFormat { Png, Jpeg };

// `quality` is JPEG's (1..100). `done` runs on the frame loop; it should check that its
// owner is still there.
void EncodeInBackground(Player& player, const Texture& picture, PictureFormat format,
                        std::function<void(EncodedPicture&)> done, int quality = 90);

}  // namespace Terrace
