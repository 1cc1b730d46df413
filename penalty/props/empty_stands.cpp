/*
 * Paints a texture of empty seats and shows it on a copy of the crowd's mesh while the crowd is
 * switched off. AddEmptyStands builds the copy and hands both objects to an EmptyStands component,
 * whose Update then keeps their active flags opposite. Code that hides or shows the crowd
 * therefore needs no call into here.
 */
#include "penalty/props/empty_stands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace Penalty {

using Terrace::Vector4;

namespace {
// Clamped first because shading can push a channel over 1: 0.9 * 1.25 = 1.125 becomes 255.
uint8_t Byte(float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); }
}  // namespace

std::shared_ptr<Terrace::Texture> SeatTexture(Vector4 seat, Vector4 accent) {
  constexpr int kW = 256, kH = 128, kRows = 4, kSeats = 8;
  constexpr int rowH = kH / kRows, seatW = kW / kSeats;
  const Vector4 step{0.20f, 0.22f, 0.23f, 1};  // the concrete step in front of each row
  std::vector<uint8_t> px(static_cast<size_t>(kW * kH * 4));
  for (int y = 0; y < kH; ++y) {
    const int inRow = y % rowH;
    for (int x = 0; x < kW; ++x) {
      const int seatIndex = x / seatW, inSeat = x % seatW;
      Vector4 c = step;
      // The backrest fills the upper part of a row, the seat's front edge a lighter band.
      const bool gap = inSeat < 3 || inSeat >= seatW - 3;
      // Rows and seats are 32 pixels each, so the backrest covers inRow 4 to 25 and inSeat 3 to
      // 28.
      if (!gap && inRow >= 4 && inRow < rowH - 6) {
        // Accent seats are those with index 1, 2, 5 and 6 in the row at y 32 to 63.
        const bool gold = (seatIndex % 4 == 1 || seatIndex % 4 == 2) && y / rowH == 1;
        c = gold ? accent : seat;
        // Lighter at inRow 4 to 6, darker at 23 to 25, plain in between.
        const float shade = inRow < 7 ? 1.25f : inRow > rowH - 10 ? 0.8f : 1.0f;
        c = Vector4{c.r * shade, c.g * shade, c.b * shade, 1};
      } else if (inRow >= rowH - 6) {
        c = Vector4{step.r * 0.7f, step.g * 0.7f, step.b * 0.7f, 1};
      }
      const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
      px[i] = Byte(c.r), px[i + 1] = Byte(c.g), px[i + 2] = Byte(c.b), px[i + 3] = 255;
    }
  }
  auto texture = std::make_shared<Terrace::Texture>(kW, kH, std::move(px));
  texture->wrapMode = Terrace::WrapMode::Repeat;
  texture->filterMode = Terrace::FilterMode::Trilinear;
  return texture;
}

void EmptyStands::Update() {
  Terrace::GameObject* people = crowd.Get();
  Terrace::GameObject* empty = seats.Get();
  if (!people || !empty) return;
  const bool show = !people->ActiveSelf();
  if (empty->ActiveSelf() != show) empty->SetActive(show);
}

void AddEmptyStands(Terrace::GameObject& crowd, Vector4 seat, Vector4 accent) {
  auto* filter = crowd.GetComponent<Terrace::MeshFilter>();
  auto* renderer = crowd.GetComponent<Terrace::MeshRenderer>();
  if (!filter || !renderer || !renderer->GetMaterial()) return;
  Terrace::GameObject& parent = crowd.transform().Parent() ? crowd.transform().Parent()->gameObject() : crowd;
  Terrace::GameObject& empty = parent.CreateChild("EmptySeats");
  empty.transform().SetLocalPosition(crowd.transform().LocalPosition());
  empty.transform().SetLocalRotation(crowd.transform().LocalRotation());
  empty.transform().SetLocalScale(crowd.transform().LocalScale());
  empty.AddComponent<Terrace::MeshFilter>().mesh = filter->mesh;
  // A copy of the material, since setting the texture on the crowd's own would repaint the crowd
  // too.
  auto material = std::make_shared<Terrace::Material>(*renderer->GetMaterial());
  material->SetTexture("_MainTex", SeatTexture(seat, accent));
  empty.AddComponent<Terrace::MeshRenderer>().SetMaterial(material);
  // Starts hidden; the first Update shows it if the crowd is already off.
  empty.SetActive(false);
  EmptyStands& swap = parent.AddComponent<EmptyStands>();
  swap.crowd = &crowd;
  swap.seats = &empty;
}

}  // namespace Penalty
