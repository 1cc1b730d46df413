// What each kind of picture in pictures.txt looks like: the club's crest, team badges,
// sponsor boards, buttons and round icon buttons in their normal and tapped looks,
// backgrounds and splash screens per screen shape, panels, player headshots, the
// crowd, pitch, ball, kit and 360° stadium textures, photo frames and info cards.
// Pure drawing from a PictureEntry; files are written by content_build.h.
#pragma once

#include <map>
#include <string>

#include "apps/content/canvas.h"
#include "apps/content/picture_list.h"
#include "apps/content/text_painter.h"
#include "platform/result.h"

namespace Terrace::Content {

// Every kind with the options it reads (besides scale, format and seed).
const KindTable& PictureKinds();

// `crest`: the club's own crest, drawn where the picture shows the crest (null: painted).
Result<Canvas> PaintPicture(const PictureEntry& entry, const std::map<std::string, Rgba>& colours, TextPainter& text,
                            const Canvas* crest = nullptr);

}  // namespace Terrace::Content
