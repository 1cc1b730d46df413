// How the stadium looks: the club's colours and the pictures by slot (pitch grass, crowd,
// advertising boards, ball, the keeper's kit and the defenders' kit parts). Any picture
// left empty is drawn here, procedurally, in the club's colours, so the stadium always
// looks finished before (or without) the downloaded pictures. A plain record; the
// textures it holds are shared with the materials built from it.
#pragma once

#include <memory>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace Penalty {

struct StadiumLook {
  // The club's colours: the scene gives its club's (ClubStyle()); these stand in for
  // a stadium built on its own (the stadium's tests and their reference pictures).
  Terrace::Vector4 primary{0.02f, 0.33f, 0.36f, 1};
  Terrace::Vector4 secondary{0.93f, 0.73f, 0.20f, 1};
  Terrace::Vector4 wallColor{0.02f, 0.30f, 0.33f, 1};   // the boundary wall until the document's colour
  Terrace::Vector4 keeperColor{0.98f, 0.52f, 0.10f, 1}; // the keeper's shirt, apart from both teams

  std::shared_ptr<Terrace::Texture> pitch;           // grass, tiled every 4 m
  std::shared_ptr<Terrace::Texture> crowd;           // spectators, tiled 4 m wide, 4 rows high
  std::shared_ptr<Terrace::Texture> board;           // one advertising board, about 6.4 : 1
  std::shared_ptr<Terrace::Texture> ball;            // the ball, wrapped round it (longitude, latitude)
  std::shared_ptr<Terrace::Texture> keeperKit;       // the keeper's shirt, sleeves and socks (repeated)
  std::shared_ptr<Terrace::Texture> defenderShirt;   // the defenders' shirt (materials 1 and 3)
  std::shared_ptr<Terrace::Texture> defenderCrest;   // the crest over the shirt (decal of material 3)
  std::shared_ptr<Terrace::Texture> defenderShorts;  // material 5
  std::shared_ptr<Terrace::Texture> defenderShoes;   // material 6
  std::shared_ptr<Terrace::Texture> defenderSocks;   // material 7

  // A copy with every empty picture filled by its procedural stand-in.
  StadiumLook WithFallbacks() const;
};

// The procedural pictures, each new on every call (deterministic: the same picture each
// time). Sizes in pixels are small: they tile or are seen from far away.
namespace StadiumTextures {
std::shared_ptr<Terrace::Texture> Grass();
std::shared_ptr<Terrace::Texture> Crowd(const Terrace::Vector4& primary, const Terrace::Vector4& secondary);
std::shared_ptr<Terrace::Texture> Board(const Terrace::Vector4& primary, const Terrace::Vector4& secondary);
std::shared_ptr<Terrace::Texture> Ball();
std::shared_ptr<Terrace::Texture> KeeperKit(const Terrace::Vector4& color);
std::shared_ptr<Terrace::Texture> Shirt(const Terrace::Vector4& primary, const Terrace::Vector4& secondary);
std::shared_ptr<Terrace::Texture> Crest(const Terrace::Vector4& primary, const Terrace::Vector4& secondary);
std::shared_ptr<Terrace::Texture> Plain(const Terrace::Vector4& color);
std::shared_ptr<Terrace::Texture> Socks(const Terrace::Vector4& primary, const Terrace::Vector4& secondary);
std::shared_ptr<Terrace::Texture> Shoes();
// A see-through mesh: white cords on transparent, one cell per texture, mipmapped.
std::shared_ptr<Terrace::Texture> Net();
// A soft dark disc fading to transparent at the edge (blob shadows).
std::shared_ptr<Terrace::Texture> Blob();
}  // namespace StadiumTextures

}  // namespace Penalty
