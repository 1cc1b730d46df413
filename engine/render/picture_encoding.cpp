/*
 * Copies a picture's pixels, then has a background worker encode the copy and passes the result to
 * the callback.
 */
#include "engine/render/picture_encoding.h"

#include "engine/core/background_work.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"

namespace Terrace {

void EncodeInBackground(Player& player, const Texture& picture, PictureFormat format,
                        std::function<void(EncodedPicture&)> done, int quality) {
  // The caller may change or drop its picture right after the call. Sharing the copy keeps the
  // closure cheap to copy.
  auto copy = std::make_shared<const Texture>(picture.Width(), picture.Height(),
                                              std::vector<uint8_t>(picture.Pixels().begin(), picture.Pixels().end()));
  player.background().Run<EncodedPicture>(
      [copy, format, quality]() -> EncodedPicture {
        return format == PictureFormat::Png ? EncodePng(*copy) : EncodeJpeg(*copy, quality);
      },
      std::move(done));
}

}  // namespace Terrace
