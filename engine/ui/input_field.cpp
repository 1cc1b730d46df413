/*
 * Keeps an edited UTF-8 string and shows it through a Text child. While focused, Update feeds the
 * frame's events to Insert and HandleKey, which decode value_ to code points, edit at caret_ and
 * hand the result to Commit; SetValue ends there too. Commit applies the limit, stores the value,
 * refreshes the display and then raises OnValueChanged. Selection or a click starts focus, and
 * deselection, disabling, Escape, a single-line Return or loss of interactability ends it through
 * DeactivateInputField. UpdateDisplay keeps caret_ within the value, which the edits rely on.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/utf8.h"

namespace Terrace {

namespace {
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
// Latin letters with accents (À..ÿ and Latin Extended-A), not the two signs in between.
bool IsLatinLetter(char32_t c) {
  // The range runs to U+024F, so it covers Latin Extended-B as well; the middle dot U+00B7 is also
  // let through.
  return IsAsciiLetter(c) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || c == 0xB7;
}
}  // namespace

bool InputField::Accepts(const std::u32string& current, int position, char32_t c) const {
  // Passing this check is not enough for a newline: the content type must accept it too, so a
  // multi-line Pin field still refuses it.
  if (c < 0x20 && !(c == U'\n' && lineType == InputLineType::MultiLine)) return false;
  if (c == 0x7F) return false;
  switch (contentType) {
    case InputContentType::Standard:
    case InputContentType::Password:
      return true;
    case InputContentType::Pin:
      return IsDigit(c);
    case InputContentType::IntegerNumber:
      return IsDigit(c) || (c == U'-' && position == 0 && current.find(U'-') == std::u32string::npos);
    case InputContentType::DecimalNumber:
      if (IsDigit(c)) return true;
      if (c == U'-') return position == 0 && current.find(U'-') == std::u32string::npos;
      // Point and comma share one slot: once "1.5" holds a point, a comma is refused as well.
      return (c == U'.' || c == U',') && current.find_first_of(U".,") == std::u32string::npos;
    case InputContentType::Alphanumeric:
      return IsDigit(c) || IsAsciiLetter(c);
    case InputContentType::Name:
      return IsLatinLetter(c) || c == U' ' || c == U'\'' || c == U'-';
    case InputContentType::EmailAddress:
      if (c == U'@') return current.find(U'@') == std::u32string::npos;
      return IsDigit(c) || IsAsciiLetter(c) || std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.").find(c) != std::u32string_view::npos;
  }
  return false;
}

void InputField::Start() { UpdateDisplay(); }

void InputField::OnDisable() {
  // Focus ends before the base class is disabled, so an edit cut short this way still raises
  // OnEndEdit.
  if (focused_) DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::SetValue(const std::string& value) {
  std::u32string in = DecodeUtf8(value), out;
  // Each character is judged against what has been kept so far, not against the raw input: "1-2"
  // in an integer field becomes "12", because the minus would land at position 1.
  for (char32_t c : in)
    if (Accepts(out, static_cast<int>(out.size()), c)) out.push_back(c);
  Commit(std::move(out));
  caret_ = std::min(caret_, static_cast<int>(DecodeUtf8(value_).size()));
}

void InputField::Commit(std::u32string value) {
  if (characterLimit > 0 && static_cast<int>(value.size()) > characterLimit) value.resize(static_cast<size_t>(characterLimit));
  std::string encoded = EncodeUtf8(value);
  const bool changed = encoded != value_;
  value_ = std::move(encoded);
  // The display and the caret are brought up to date before listeners run, so they see a
  // consistent field. Setting an equal value refreshes the display but raises nothing.
  UpdateDisplay();
  if (changed) OnValueChanged.Raise(value_);
}

void InputField::SetCaretPosition(int position) {
  caret_ = std::clamp(position, 0, static_cast<int>(DecodeUtf8(value_).size()));
  // Restarting the blink makes the caret show at once after a move.
  blinkStart_ = time().unscaledTime;
  UpdateDisplay();
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  focusedFrame_ = time().frameCount;
  caret_ = static_cast<int>(DecodeUtf8(value_).size());
  blinkStart_ = time().unscaledTime;
  UpdateDisplay();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event is raised, so a listener that deactivates the field again returns at
  // the check above and OnEndEdit is not repeated.
  focused_ = false;
  UpdateDisplay();
  OnEndEdit.Raise(value_);
}

void InputField::OnSelect() {
  Selectable::OnSelect();
  ActivateInputField();
}

void InputField::OnDeselect() {
  Selectable::OnDeselect();
  DeactivateInputField();
}

void InputField::OnPointerClick(PointerEventData& data) {
  if (!IsInteractable()) return;
  if (!focused_) {
    ActivateInputField();
    return;
  }
  // A tap inside the text moves the caret to the nearest character boundary.
  Text* text = textComponent.Get();
  if (!text) return;
  const TextLayout& layout = text->Layout();
  const Vector2 local = RectOf(text->gameObject()).ScreenToLocal(data.position);
  int best = caret_;
  float bestDistance = 1e30f;
  for (size_t i = 0; i < layout.caret.size(); ++i) {
    const Vector2 c = layout.caret[i] + Vector2{0, layout.lineHeight * 0.3f};
    // Vertical distance counts double, so a tap favours the line it is on: 10 units off sideways
    // costs 10, 10 units off in height costs 20. With no caret entries in the layout the caret
    // stays where it is.
    const float d = std::abs(c.x - local.x) + 2 * std::abs(c.y - local.y);
    if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
  }
  SetCaretPosition(best);
}

void InputField::Insert(const std::string& utf8) {
  std::u32string value = DecodeUtf8(value_);
  for (char32_t c : DecodeUtf8(utf8)) {
    // Dropping carriage returns turns pasted "\r\n" into a plain "\n".
    if (c == U'\r') continue;
    if (characterLimit > 0 && static_cast<int>(value.size()) >= characterLimit) break;
    if (!Accepts(value, caret_, c)) continue;
    // Needs caret_ within 0..size. In a Pin field holding "12" with the caret at 1, inserting "a3"
    // skips the letter and gives "132" with the caret at 2.
    value.insert(value.begin() + caret_, c);
    ++caret_;
  }
  Commit(std::move(value));
}

void InputField::HandleKey(KeyCode key) {
  std::u32string value = DecodeUtf8(value_);
  const int length = static_cast<int>(value.size());
  switch (key) {
    case KeyCode::Backspace:
      if (caret_ > 0) {
        value.erase(static_cast<size_t>(caret_ - 1), 1);
        // Moved before Commit, which places the caret image from caret_ while refreshing the
        // display.
        --caret_;
        Commit(std::move(value));
      }
      break;
    case KeyCode::Delete:
      if (caret_ < length) {
        value.erase(static_cast<size_t>(caret_), 1);
        Commit(std::move(value));
      }
      break;
    case KeyCode::Left: SetCaretPosition(caret_ - 1); break;
    case KeyCode::Right: SetCaretPosition(caret_ + 1); break;
    case KeyCode::Home: SetCaretPosition(0); break;
    case KeyCode::End: SetCaretPosition(length); break;
    case KeyCode::Return:
      if (lineType == InputLineType::MultiLine) {
        // Going through Insert applies the character limit and the content type to the newline.
        Insert("\n");
      } else {
        DeactivateInputField();
      }
      break;
    case KeyCode::Escape:
      DeactivateInputField();
      break;
    default:
      break;
  }
  blinkStart_ = time().unscaledTime;
}

void InputField::Update() {
  Selectable::Update();
  if (focused_ && !IsInteractable()) DeactivateInputField();
  if (focused_) {
    // The frame's events in order, so "ab", Backspace, "c" gives "ac".
    const std::vector<InputEvent> events = player().input().FrameEvents();
    for (const InputEvent& e : events) {
      // Return, Escape or a listener can end focus partway through the frame; the remaining events
      // are then dropped.
      if (!focused_) break;
      if (e.kind == InputEvent::Kind::Text) {
        Insert(e.text);
        blinkStart_ = time().unscaledTime;
      } else if (e.kind == InputEvent::Kind::KeyDown) {
        HandleKey(e.key);
      }
    }
  }
  // Runs every frame, focused or not, since the blink changes with time alone.
  UpdateDisplay();
}

bool InputField::CaretVisible() const {
  if (!focused_) return false;
  if (caretBlinkRate <= 0) return true;
  const double period = 1.0 / caretBlinkRate;
  // Visible in the first half of each period: at 0.85 blinks per second the period is about 1.18
  // s, with the caret shown for about 0.59 s.
  return std::fmod(time().unscaledTime - blinkStart_, period) < period / 2;
}

void InputField::UpdateDisplay() {
  const std::u32string cps = DecodeUtf8(value_);
  caret_ = std::clamp(caret_, 0, static_cast<int>(cps.size()));
  Text* text = textComponent.Get();
  if (text) {
    const bool masked = contentType == InputContentType::Password || contentType == InputContentType::Pin;
    // One mask character per code point keeps caret_ valid as an index into the masked text's
    // layout.
    text->text = masked ? EncodeUtf8(std::u32string(cps.size(), asteriskChar)) : value_;
  }
  if (Graphic* p = placeholder.Get()) p->SetEnabled(cps.empty());
  if (!text) return;

  Image* caret = caretImage_.Get();
  // The caret object is made on first focus and then reused. It ignores raycasts so that it does
  // not take taps meant for the field.
  if (!caret && focused_) {
    GameObject& o = text->gameObject().CreateChild("Caret");
    caret = &o.AddComponent<Image>();
    caret->raycastTarget = false;
    caretImage_ = caret;
  }
  if (!caret) return;
  const bool show = CaretVisible();
  if (caret->gameObject().ActiveSelf() != show) caret->gameObject().SetActive(show);
  if (!show) return;
  const TextLayout& layout = text->Layout();
  RectTransform& textRect = RectOf(text->gameObject());
  RectTransform& r = RectOf(caret->gameObject());
  // Anchored at the text's pivot, so the anchored position is in the text's local space.
  r.anchorMin = r.anchorMax = textRect.pivot;
  r.pivot = {0.5f, 0};
  const float height = layout.lineHeight > 0 ? layout.ascender - layout.descender : static_cast<float>(text->fontSize);
  r.sizeDelta = {caretWidth, height};
  Vector2 at{0, 0};
  if (static_cast<size_t>(caret_) < layout.caret.size()) at = layout.caret[static_cast<size_t>(caret_)];
  // The bottom edge sits at the descender and the height reaches the ascender: with 16 and -4 the
  // caret starts 4 below the layout's caret point and is 20 tall.
  r.SetAnchoredPosition({at.x, at.y + layout.descender});
  caret->color = caretColor;
}

}  // namespace Terrace
