/*
 * Drains SDL's event queue once per call and turns each event into a queued InputEvent or a direct
 * call on the player. Mouse and finger positions first pass through WindowToScreen, which undoes
 * the letterbox and flips y. Fingers also pass through FingerPointer, which ties SDL's finger ids
 * to small pointer numbers for as long as they are down. The held button, the finger slots and the
 * last finger positions outlive a call, because a press and its release often arrive in different
 * frames.
 */
#include "apps/player/window_input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/player.h"

namespace Terrace {

// For a 1000x1000 window and a 1080x1920 screen the scale is min(0.926, 0.521) = 0.521, so the
// picture is 562.5 wide and starts at x = 218.75. The window point (500, 500) then becomes (540,
// 960), while (100, 500) lies on the left bar and gives nothing.
std::optional<Vector2> WindowToScreen(Vector2 windowPoint, Vector2 windowSize, Vector2 screenSize) {
  // A window or screen without area would make the divisions below meaningless, so it maps no
  // point at all.
  if (windowSize.x <= 0 || windowSize.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0) return std::nullopt;
  // The same letterbox as the renderer: the largest rectangle of the screen's aspect.
  const float scale = std::min(windowSize.x / screenSize.x, windowSize.y / screenSize.y);
  const Vector2 shown = screenSize * scale;
  const Vector2 origin = (windowSize - shown) * 0.5f;
  const Vector2 local = (windowPoint - origin) / scale;
  // Both edges count as inside, so a local x equal to the screen width is still a hit.
  if (local.x < 0 || local.y < 0 || local.x > screenSize.x || local.y > screenSize.y) return std::nullopt;
  // Window y grows downwards and screen y upwards, so the top edge of the picture becomes y =
  // screenSize.y.
  return Vector2{local.x, screenSize.y - local.y};
}

namespace {

// Keys without an entry give nothing and are dropped by Pump. The characters a user types come
// separately, as SDL_TEXTINPUT, so this table need not cover the alphabet.
std::optional<KeyCode> KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_UP: return KeyCode::Up;
    case SDLK_DOWN: return KeyCode::Down;
    case SDLK_w: return KeyCode::W;
    case SDLK_a: return KeyCode::A;
    case SDLK_s: return KeyCode::S;
    case SDLK_d: return KeyCode::D;
    default: return std::nullopt;
  }
}

void QueueKey(Input& input, KeyCode key, InputEvent::Kind kind) {
  InputEvent e{kind};
  e.key = key;
  input.Queue(e);
}

}  // namespace

// Known fingers are looked up before a free slot is sought, so moves and releases keep the number
// given at the press. If fingers 0 and 1 are down and 0 lifts, the other stays 1 and the next new
// finger becomes 0. Pump frees the slot on release.
int WindowInput::FingerPointer(int64_t finger, bool down) {
  for (int i = 0; i < kMaxFingers; ++i)
    if (fingers_[i] == finger) return i;
  // A move or release of a finger that was never given a slot must not claim one now; -1 makes
  // Pump ignore it.
  if (!down) return -1;
  // The first finger on the glass is the primary pointer (0), as the mouse is; the others
  // take the next free ones.
  for (int i = 0; i < kMaxFingers; ++i) {
    if (fingers_[i] == kNoFinger) {
      fingers_[i] = finger;
      return i;
    }
  }
  return -1;  // more fingers than we follow
}

void WindowInput::Pump(Player& player) {
  Input& input = player.input();
  int ww = 0, wh = 0;
  // Read on every call, so a resized window is mapped with its new size from the next pump on.
  SDL_GetWindowSize(window_, &ww, &wh);
  const Vector2 windowSize{static_cast<float>(ww), static_cast<float>(wh)};
  const Vector2 screenSize{static_cast<float>(player.screen().width), static_cast<float>(player.screen().height)};
  auto toScreen = [&](float x, float y) { return WindowToScreen({x, y}, windowSize, screenSize); };

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      // This break leaves only the switch, so events still waiting after the quit are handled too.
      case SDL_QUIT: player.Quit(); break;
      // A touch screen's fingers come as fingers; SDL's copy of the first one as the
      // mouse is skipped, so a tap is one press.
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.button.button == SDL_BUTTON_X1) {
          QueueKey(input, KeyCode::Escape, InputEvent::Kind::KeyDown);
        } else if (e.button.button == SDL_BUTTON_LEFT) {
          if (auto p = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y))) {
            input.Queue({InputEvent::Kind::PointerDown, *p});
            // Set only when the press landed on the screen; a press on the bars queues nothing,
            // and its release is then ignored as well.
            held_ = true;
          }
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.button.button == SDL_BUTTON_X1) {
          QueueKey(input, KeyCode::Escape, InputEvent::Kind::KeyUp);
        } else if (e.button.button == SDL_BUTTON_LEFT && held_) {
          // A finger lifted over the bars still ends where it was last seen.
          auto p = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          input.Queue({InputEvent::Kind::PointerUp, p.value_or(input.MousePosition())});
          held_ = false;
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        if (auto p = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)))
          input.Queue({InputEvent::Kind::PointerMove, *p});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const int pointer = FingerPointer(static_cast<int64_t>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
        if (pointer < 0) break;
        // SDL gives finger positions as fractions of the window, from 0 to 1, so they are scaled
        // to window pixels before the mapping.
        auto p = toScreen(e.tfinger.x * windowSize.x, e.tfinger.y * windowSize.y);
        // The release is handled before the test for a missing position, so a finger that lifts
        // over the bars still frees its slot.
        if (e.type == SDL_FINGERUP) {
          // Lifted over the bars: it still ends, where it was last seen.
          input.Queue({InputEvent::Kind::PointerUp, p.value_or(fingerAt_[pointer]), pointer});
          fingers_[pointer] = kNoFinger;
          break;
        }
        if (!p) break;
        // Kept for the release, which falls back on this position when it happens outside the
        // picture.
        fingerAt_[pointer] = *p;
        input.Queue({e.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerMove, *p,
                     pointer});
        break;
      }
      case SDL_KEYDOWN:
        if (auto key = KeyOf(e.key.keysym.sym)) {
          // Editing keys repeat while held; the back key does not.
          if (!e.key.repeat || *key != KeyCode::Escape) QueueKey(input, *key, InputEvent::Kind::KeyDown);
        }
        break;
      case SDL_KEYUP:
        if (auto key = KeyOf(e.key.keysym.sym)) QueueKey(input, *key, InputEvent::Kind::KeyUp);
        break;
      case SDL_TEXTINPUT: {
        InputEvent t{InputEvent::Kind::Text};
        t.text = e.text.text;
        input.Queue(t);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: player.SetApplicationFocus(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: player.SetApplicationFocus(false); break;
          case SDL_WINDOWEVENT_MINIMIZED: player.SetApplicationPause(true); break;
          case SDL_WINDOWEVENT_RESTORED: player.SetApplicationPause(false); break;
          default: break;
        }
        break;
      default: break;
    }
  }
}

}  // namespace Terrace
