// A one-line (or multi-line) text entry: selecting it (a tap) focuses it; while focused it
// takes typed text and editing keys from the frame's input (Backspace, Delete, Left, Right,
// Home, End; Return ends a single-line edit), filters characters by content type, keeps a
// character limit in code points, shows a blinking caret, masks passwords, and shows the
// placeholder while empty. OnValueChanged follows every change; OnEndEdit when focus ends.
// A Selectable component with a Text child to show the value.
#pragma once

#include <string>

#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/input.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Terrace {

class Image;

enum class InputContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };
enum class InputLineType { SingleLine, MultiLine };

class InputField : public Selectable, public PointerClickHandler {
 public:
  Weak<Text> textComponent;
  Weak<Graphic> placeholder;
  InputContentType contentType = InputContentType::Standard;
  InputLineType lineType = InputLineType::SingleLine;
  int characterLimit = 0;  // code points; 0 = no limit
  char32_t asteriskChar = U'*';
  float caretBlinkRate = 0.85f;  // blinks per second
  float caretWidth = 3;          // local units
  Vector4 caretColor{0.2f, 0.2f, 0.2f, 1};

  Event<const std::string&> OnValueChanged;
  Event<const std::string&> OnEndEdit;

  const std::string& Value() const { return value_; }
  // Sets the value (filtered and cut to the limit); raises OnValueChanged when it changed.
  void SetValue(const std::string& value);
  bool IsFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Caret position in code points, 0..length.
  int CaretPosition() const { return caret_; }
  void SetCaretPosition(int position);
  // Whether the caret is drawn now (focused and in the visible half of a blink).
  bool CaretVisible() const;

  // Whether a character may go in at `position` of `current` under the content type.
  bool Accepts(const std::u32string& current, int position, char32_t c) const;

  void OnSelect() override;
  void OnDeselect() override;
  void OnPointerClick(PointerEventData& data) override;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Insert(const std::string& utf8);
  void HandleKey(KeyCode key);
  void UpdateDisplay();
  void Commit(std::u32string value);

  std::string value_;
  int caret_ = 0;
  bool focused_ = false;
  double blinkStart_ = 0;
  Weak<Image> caretImage_;
  int64_t focusedFrame_ = -1;
};

}  // namespace Terrace
