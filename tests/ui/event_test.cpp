// The event system: topmost hits, canvas groups that block or let through, non-interactable
// groups, click against drag, drag events in order with pixel deltas, button state
// looks, input field typing, and the back key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "tests/ui/ui_fixture.h"

using namespace Terrace;
using Terrace::Testing::UiFixture;

namespace {

// The recorders of a test share one journal through this pointer, which keeps their events in one
// common order. It is set from SetUp to TearDown, so no recorder may get an event outside that
// span.
std::vector<std::string>* journal = nullptr;

// Writes every pointer event it gets, with the drag deltas.
class Recorder : public Component,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler,
                 public BeginDragHandler,
                 public DragHandler,
                 public EndDragHandler {
 public:
  std::string tag;
  void OnPointerDown(PointerEventData&) override { journal->push_back(tag + " down"); }
  void OnPointerUp(PointerEventData&) override { journal->push_back(tag + " up"); }
  void OnPointerClick(PointerEventData&) override { journal->push_back(tag + " click"); }
  void OnBeginDrag(PointerEventData& d) override {
    journal->push_back(tag + " begin " + std::to_string(static_cast<int>(d.position.y - d.pressPosition.y)));
  }
  void OnDrag(PointerEventData& d) override {
    journal->push_back(tag + " drag " + std::to_string(static_cast<int>(d.delta.x)) + "," +
                       std::to_string(static_cast<int>(d.delta.y)));
  }
  void OnEndDrag(PointerEventData&) override { journal->push_back(tag + " end"); }
};

class EventTest : public UiFixture {
 protected:
  std::vector<std::string> lines;
  EventSystem* events = nullptr;

  void SetUp() override {
    UiFixture::SetUp();
    journal = &lines;
    events = &player.CreateObject("EventSystem").AddComponent<EventSystem>();
    tp.RunFrames(1);
  }
  void TearDown() override { journal = nullptr; }

  // A 200x200 image at a point of the screen, with a recorder.
  Recorder& Target(GameObject& parent, const std::string& tag, Vector2 centre = {540, 960}) {
    GameObject& o = Add(parent, tag, {0, 0}, {0, 0}, {200, 200}, centre);
    o.AddComponent<Image>();
    Recorder& r = o.AddComponent<Recorder>();
    r.tag = tag;
    return r;
  }
  Recorder& Target(const std::string& tag, Vector2 centre = {540, 960}) { return Target(*canvasObject, tag, centre); }
};

// Both targets share the default centre, so the later sibling covers the earlier one. Tap queues
// down and up for a single frame, and the three events must still come in this order.
TEST_F(EventTest, PressGoesToTheTopmostTargetAndClicksOnRelease) {
  Target("below");
  Target("above");
  tp.Tap({540, 960});
  EXPECT_EQ(lines, (std::vector<std::string>{"above down", "above up", "above click"}));
  lines.clear();
  tp.Tap({10, 10});  // nothing there
  EXPECT_TRUE(lines.empty());
}

// The label covers its parent and takes the hit; the press and the click then go to the nearest
// ancestor with a handler.
TEST_F(EventTest, HandlersAreFoundUpTheHierarchyFromWhatWasHit) {
  Recorder& parent = Target("parent");
  GameObject& label = Add(parent.gameObject(), "Label", {0, 0}, {1, 1}, {0, 0});
  label.AddComponent<Image>();  // hit first, handles nothing
  tp.Tap({540, 960});
  EXPECT_EQ(lines, (std::vector<std::string>{"parent down", "parent up", "parent click"}));
}

// The same objects are tapped with four settings of the group. blocksRaycasts decides who is hit;
// interactable matters only once the cover has been hit, which is why both cases without blocking
// reach "below".
TEST_F(EventTest, CanvasGroupsDecideWhetherThePointerPassesOrStops) {
  Target("below");
  GameObject& cover = Add("Cover", {0, 0}, {1, 1}, {0, 0});
  CanvasGroup& group = cover.AddComponent<CanvasGroup>();
  Target(cover, "cover");

  struct Case {
    bool blocks, interactable;
    std::vector<std::string> expected;
  } cases[] = {
      {true, true, {"cover down", "cover up", "cover click"}},
      {false, true, {"below down", "below up", "below click"}},  // lets the pointer through
      {false, false, {"below down", "below up", "below click"}},
      {true, false, {}},  // stops the pointer, and nothing under it reacts
  };
  for (const auto& c : cases) {
    group.blocksRaycasts = c.blocks;
    group.interactable = c.interactable;
    lines.clear();
    tp.Tap({540, 960});
    EXPECT_EQ(lines, c.expected) << "blocks " << c.blocks << " interactable " << c.interactable;
  }
  // A second, higher canvas is searched first.
  GameObject& top = player.CreateObject("Top");
  top.AddComponent<Canvas>().sortOrder = 10;
  Target(top, "top");
  // With the group blocking and interactable again, the cover would take the tap if sortOrder were
  // ignored, and the first line would read "cover down".
  group.blocksRaycasts = true;
  group.interactable = true;
  lines.clear();
  tp.Tap({540, 960});
  EXPECT_EQ(lines.front(), "top down");
}

TEST_F(EventTest, DragEventsComeInOrderWithPixelDeltasAndCancelTheClick) {
  Target("wheel");
  tp.Down({540, 900});
  tp.RunFrames(1);
  tp.Move({540, 905});  // under the 10 px threshold: no drag yet
  tp.RunFrames(1);
  tp.Move({540, 930});
  tp.RunFrames(1);
  tp.Move({550, 960});
  tp.RunFrames(1);
  tp.Up({550, 960});
  tp.RunFrames(1);
  // The press is at y 900. The move to 905 stays silent; the one to 930 begins the drag at 930 -
  // 900 = 30 and reports 930 - 905 = 25 in the same frame, measured from the silent move; the last
  // gives 10,30. No click follows "up" because the drag cancelled it.
  EXPECT_EQ(lines, (std::vector<std::string>{"wheel down", "wheel begin 30", "wheel drag 0,25", "wheel drag 10,30",
                                             "wheel up", "wheel end"}));
}

// The button takes the press and its parent the drag. Once the drag begins, the button must leave
// its pressed state and drop the click; the tap at the end shows that this held for one press
// only.
TEST_F(EventTest, ADragOnAParentReleasesTheButtonPressedInside) {
  Recorder& list = Target("list");
  GameObject& row = Add(list.gameObject(), "Row", {0, 0}, {1, 1}, {0, 0});
  row.AddComponent<Image>();
  Button& button = row.AddComponent<Button>();
  int clicks = 0;
  auto sub = button.OnClick.Subscribe([&] { ++clicks; });
  // At 60 frames a second 0.1 s is six moves of 100 / 6 = 16.67 px. The first already passes the
  // 10 px threshold, so the drag begins at 16 after truncation.
  tp.Swipe({540, 900}, {540, 1000}, 0.1);
  EXPECT_EQ(clicks, 0);
  EXPECT_NE(button.CurrentState(), SelectionState::Pressed);
  EXPECT_EQ(lines.front(), "list begin 16");  // the parent got the drag; the row had the press
  tp.Tap({540, 960});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, ButtonSwapsSpritesByStateAndClicksOnlyWhenInteractable) {
  GameObject& o = Add("Play", {0, 0}, {0, 0}, {300, 120}, {540, 960});
  Image& image = o.AddComponent<Image>();
  auto sprite = [] { return Sprite::Create(std::make_shared<Texture>(4, 4)); };
  auto normal = sprite(), highlighted = sprite(), pressed = sprite(), selected = sprite(), disabled = sprite();
  image.sprite = normal;
  Button& button = o.AddComponent<Button>();
  button.transition = SelectableTransition::SpriteSwap;
  // In the order highlighted, pressed, selected, disabled; the normal look is the image's own
  // sprite.
  button.spriteState = {highlighted, pressed, selected, disabled};
  int clicks = 0;
  auto sub = button.OnClick.Subscribe([&] { ++clicks; });
  tp.RunFrames(1);
  // The test sets no targetGraphic: by now the button has taken the image on its own object. The
  // sprite checks below depend on it, hence the ASSERT.
  ASSERT_EQ(button.targetGraphic.Get(), &image);
  EXPECT_EQ(image.ActiveSprite(), normal);

  player.input().Queue({InputEvent::Kind::PointerMove, {540, 960}});  // the mouse hovers
  tp.RunFrames(1);
  EXPECT_EQ(image.ActiveSprite(), highlighted);
  tp.Down({540, 960});
  tp.RunFrames(1);
  EXPECT_EQ(image.ActiveSprite(), pressed);
  tp.Up({540, 960});
  tp.RunFrames(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(image.ActiveSprite(), selected);  // clicked buttons keep the selection
  EXPECT_EQ(events->CurrentSelected(), &o);
  tp.Tap({10, 10});  // a press elsewhere deselects; the mouse left it
  EXPECT_EQ(image.ActiveSprite(), normal);

  button.interactable = false;
  tp.RunFrames(1);
  EXPECT_EQ(image.ActiveSprite(), disabled);
  tp.Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  // A non-interactable group above disables it the same way.
  button.interactable = true;
  // The button's own flag is true again, so the disabled look can come only from the group on the
  // canvas.
  canvasObject->AddComponent<CanvasGroup>().interactable = false;
  tp.RunFrames(1);
  EXPECT_EQ(image.ActiveSprite(), disabled);
  EXPECT_FALSE(button.IsInteractable());
}

TEST_F(EventTest, ColourTintFadesToThePressedColour) {
  GameObject& o = Add("Vote", {0, 0}, {0, 0}, {300, 120}, {540, 960});
  Image& image = o.AddComponent<Image>();
  Button& button = o.AddComponent<Button>();
  button.colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
  button.colors.fadeDuration = 0.1f;
  tp.Down({540, 960});
  tp.RunFrames(1);
  EXPECT_GT(image.Tint().r, 0.5f);  // on its way
  // The fade lasts 0.1 s, six frames at 60 a second; ten more frames carry it past its end while
  // the pointer stays down.
  tp.RunFrames(10);
  EXPECT_NEAR(image.Tint().r, 0.5f, 1e-4f);
  EXPECT_NEAR(image.FinalColor().g, 0.5f, 1e-4f);
}

TEST_F(EventTest, BackKeyIsRaised) {
  int backs = 0;
  auto sub = events->BackPressed.Subscribe([&] { ++backs; });
  tp.Back();
  tp.RunFrames(1);
  // Back() queues Escape down and up, and the pair must count as one.
  EXPECT_EQ(backs, 1);
}

// Adds a field with its text and placeholder to EventTest. Type and Key merely queue events, so a
// test runs a frame before it looks at the result; events queued together are applied in that
// order.
class InputFieldTest : public EventTest {
 protected:
  InputField* field = nullptr;
  Text* text = nullptr;
  Text* hint = nullptr;
  std::vector<std::string> changes, ends;
  Subscription a, b;

  void SetUp() override {
    EventTest::SetUp();
    GameObject& o = Add("Name", {0, 0}, {0, 0}, {600, 100}, {540, 960});
    o.AddComponent<Image>();
    field = &o.AddComponent<InputField>();
    GameObject& t = Add(o, "Text", {0, 0}, {1, 1}, {0, 0});
    text = &t.AddComponent<Text>();
    text->raycastTarget = false;
    GameObject& p = Add(o, "Placeholder", {0, 0}, {1, 1}, {0, 0});
    hint = &p.AddComponent<Text>();
    hint->text = "Your name";
    field->textComponent = text;
    field->placeholder = hint;
    a = field->OnValueChanged.Subscribe([this](const std::string& v) { changes.push_back(v); });
    b = field->OnEndEdit.Subscribe([this](const std::string& v) { ends.push_back(v); });
    tp.RunFrames(1);
  }
  void Type(const std::string& s) {
    InputEvent e{InputEvent::Kind::Text};
    e.text = s;
    player.input().Queue(e);
  }
  void Key(KeyCode k) {
    InputEvent e{InputEvent::Kind::KeyDown};
    e.key = k;
    player.input().Queue(e);
  }
};

TEST_F(InputFieldTest, TypingEditingAndEndingTheEdit) {
  Type("ignored");  // not focused yet
  tp.RunFrames(1);
  EXPECT_EQ(field->Value(), "");
  EXPECT_TRUE(hint->Enabled());
  tp.Tap({540, 960});
  ASSERT_TRUE(field->IsFocused());
  Type("Jordi");
  Type(" Núñez");
  Key(KeyCode::Backspace);
  Type("z!");
  tp.RunFrames(1);
  EXPECT_EQ(field->Value(), "Jordi Núñez!");
  EXPECT_EQ(text->text, "Jordi Núñez!");
  EXPECT_FALSE(hint->Enabled());
  EXPECT_EQ(changes.back(), "Jordi Núñez!");
  // Characters, not bytes: 5 for Jordi, a space, 5 for Núñez and the mark make 12, while UTF-8
  // takes 14 bytes.
  EXPECT_EQ(field->CaretPosition(), 12);
  // Home and Delete drop the J; End and Left put the caret before the "!", where Backspace drops
  // the z.
  Key(KeyCode::Home);
  Key(KeyCode::Delete);
  Key(KeyCode::End);
  Key(KeyCode::Left);
  Key(KeyCode::Backspace);
  tp.RunFrames(1);
  EXPECT_EQ(field->Value(), "ordi Núñe!");
  EXPECT_TRUE(ends.empty());
  Key(KeyCode::Return);
  tp.RunFrames(1);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"ordi Núñe!"}));
  // Backspace over everything brings the placeholder back.
  tp.Tap({540, 960});
  // The field holds 10 characters, so the last 10 of these fall on an empty field and must change
  // nothing.
  for (int i = 0; i < 20; ++i) Key(KeyCode::Backspace);
  tp.RunFrames(1);
  EXPECT_EQ(field->Value(), "");
  EXPECT_TRUE(hint->Enabled());
}

// The value holds what passed the filter and the limit, the text component what is shown. A limit
// of 0 means none. Pin shows that the filter runs first: "12a345" loses the a, then the limit
// keeps "1234"; counting before filtering would leave "123". Password and Pin mask by character,
// so "sèc3t", 5 characters in 6 bytes, shows 5 stars.
TEST_F(InputFieldTest, ContentTypesLimitAndMaskTheText) {
  struct Case {
    InputContentType type;
    int limit;
    std::string typed, value, shown;
  } cases[] = {
      {InputContentType::Standard, 5, "Barça campió", "Barça", "Barça"},
      {InputContentType::IntegerNumber, 0, "-12-3a4", "-1234", "-1234"},
      {InputContentType::DecimalNumber, 0, "3.1.4", "3.14", "3.14"},
      {InputContentType::Alphanumeric, 0, "ab-c 1_2", "abc12", "abc12"},
      {InputContentType::EmailAddress, 0, "fan@club@cat.es", "fan@clubcat.es", "fan@clubcat.es"},
      {InputContentType::Name, 0, "Pau Gasol 16", "Pau Gasol ", "Pau Gasol "},
      {InputContentType::Password, 0, "sèc3t", "sèc3t", "*****"},
      {InputContentType::Pin, 4, "12a345", "1234", "****"},
  };
  for (const auto& c : cases) {
    // Emptied before the type changes, so nothing of the previous case counts toward the new
    // limit; Return below ends the edit, and the next tap begins a fresh one.
    field->SetValue("");
    field->contentType = c.type;
    field->characterLimit = c.limit;
    tp.Tap({540, 960});
    Type(c.typed);
    tp.RunFrames(1);
    EXPECT_EQ(field->Value(), c.value) << c.typed;
    EXPECT_EQ(text->text, c.shown) << c.typed;
    Key(KeyCode::Return);
    tp.RunFrames(1);
  }
}

TEST_F(InputFieldTest, CaretBlinksAtTheCaretPositionWhileFocused) {
  tp.Tap({540, 960});
  Type("Hola");
  tp.RunFrames(1);
  ASSERT_TRUE(field->CaretVisible());
  GameObject* caret = text->gameObject().transform().Find("Caret") ? &text->gameObject().transform().Find("Caret")->gameObject() : nullptr;
  ASSERT_NE(caret, nullptr);
  EXPECT_TRUE(caret->ActiveSelf());
  const float atEnd = RectOf(*caret).AnchoredPosition().x;
  Key(KeyCode::Home);
  tp.RunFrames(1);
  EXPECT_LT(RectOf(*caret).AnchoredPosition().x, atEnd);
  bool hidden = false;
  // Looks for the first hidden phase within 60 frames, a second at 60 a second, without tying the
  // test to the exact blink rate.
  for (int i = 0; i < 60 && !hidden; ++i) {
    tp.RunFrames(1);
    hidden = !caret->ActiveSelf();
  }
  EXPECT_TRUE(hidden);
  Key(KeyCode::Return);
  tp.RunFrames(1);
  EXPECT_FALSE(field->CaretVisible());
  EXPECT_FALSE(caret->ActiveSelf());
}

}  // namespace

// What the game's own input queries see of a press: nothing of one that began on a UI
// element (a tap within one frame, or a press held and dragged off it), until it lifts;
// every press that began beside the UI, even one dragged over it. The UI gets them all.
TEST_F(EventTest, APressThatBeginsOnTheUiIsNotTheGamesTouch) {
  Target("button");
  struct Seen {
    int downs = 0, held = 0, ups = 0, touches = 0;
  };
  Seen seen;
  auto look = [&] {
    Input& in = player.input();
    // A press or release shows for one frame, so the values are summed after every step; a bool
    // adds 0 or 1. A sum of zero then proves that the game saw nothing in any frame.
    seen.downs += in.GetMouseButtonDown(0);
    seen.held += in.GetMouseButton(0);
    seen.ups += in.GetMouseButtonUp(0);
    seen.touches += in.TouchCount();
  };
  auto frame = [&] {
    player.Step();
    look();
  };
  // A tap on the button: down and up in one frame.
  tp.Down({540, 960});
  tp.Up({540, 960});
  frame();
  frame();
  EXPECT_EQ(seen.downs + seen.held + seen.ups + seen.touches, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"button down", "button up", "button click"}));
  EXPECT_TRUE(player.input().IsPointerClaimed(0) == false);

  // Held on the button and dragged away: still the UI's until it lifts.
  tp.Down({540, 960});
  frame();
  tp.Move({100, 200});
  frame();
  tp.Up({100, 200});
  frame();
  EXPECT_EQ(seen.downs + seen.held + seen.ups + seen.touches, 0);

  // Beside the button: the game's, also when it passes over the button.
  tp.Down({100, 200});
  frame();
  tp.Move({540, 960});
  frame();
  tp.Up({540, 960});
  frame();
  EXPECT_EQ(seen.downs, 1);
  EXPECT_EQ(seen.ups, 1);
  // Held in the frames of the press and the move; the check leaves the release frame open. The
  // touch is expected in all three, its last frame included.
  EXPECT_GE(seen.held, 2);
  EXPECT_GE(seen.touches, 3);
  // The next press on the button is the UI's again, a second finger beside it the game's.
  seen = {};
  InputEvent second{InputEvent::Kind::PointerDown, {100, 200}};
  second.pointerId = 1;
  tp.Down({540, 960});
  player.input().Queue(second);
  frame();
  EXPECT_EQ(seen.downs, 0);
  // Of the two fingers only the second is listed, and at index 0, so a claimed touch leaves no gap
  // in the list. The mouse button queries don't take over the second finger, hence no downs.
  EXPECT_EQ(seen.touches, 1);
  EXPECT_EQ(player.input().GetTouch(0).fingerId, 1);
}
