// The UI gallery: one scene showing every UI element in the club's look (text with
// accents, buttons in their states, input fields, filled and plain images, raw images,
// nested canvas groups, a recycling list) and a small 3D view with a stencil portal.
// The screenshot tests render it; developers use it as the reference for the look.
#pragma once

namespace Terrace {

class Player;

void BuildGalleryScene(Player& player);

}  // namespace Terrace
