// Trigger areas against the UI's kept geometry: whatever moves a rectangle (its Transform,
// its anchored position, its size, its parent's size or turn, the screen, a new parent)
// is seen by the trigger step of the same fixed step, and the callbacks keep their order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/player.h"
#include "engine/ui/ui_trigger_area.h"
#include "tests/ui/ui_fixture.h"

namespace Terrace::Testing {
namespace {

// Writes "<frame> enter|exit <other>" for each callback on its object.
class ContactLog : public Component, public UiTriggerHandler {
 public:
  std::vector<std::string>* out = nullptr;
  std::string label;
  std::function<void()> onFirstEnter;
  void OnUiTriggerEnter(UiTriggerArea& o) override {
    Write("enter", o);
    if (onFirstEnter && !entered_) onFirstEnter();
    entered_ = true;
  }
  void OnUiTriggerExit(UiTriggerArea& o) override { Write("exit", o); }

 private:
  bool entered_ = false;
  void Write(const char* what, UiTriggerArea& o) {
    out->push_back(std::to_string(time().frameCount) + " " + label + what + " " + o.gameObject().name);
  }
};

// Runs a change in the fixed step of a chosen frame, before that step's trigger pass.
class ChangeInFixedStep : public Component {
 public:
  int64_t atFrame = -1;
  std::function<void()> change;

 protected:
  void FixedUpdate() override {
    if (time().frameCount == atFrame && change) std::exchange(change, nullptr)();
  }
};

class TriggerGeometryTest : public UiFixture {
 protected:
  std::vector<std::string> seen;
  GameObject* target = nullptr;  // a still area right of the centre
  GameObject* holder = nullptr;  // the card's parent
  GameObject* card = nullptr;    // starts left of the centre, apart from the target
  ChangeInFixedStep* changer = nullptr;

  void SetUp() override {
    UiFixture::SetUp();
    player.time().fixedDeltaTime = 1.0f / 60;  // one fixed step a frame
    target = &Add("Target", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {300, 0});
    target->AddComponent<UiTriggerArea>();
    holder = &Add("Holder", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
    card = &Add(*holder, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {-300, 0});
    card->AddComponent<UiTriggerArea>();
    auto& log = card->AddComponent<ContactLog>();
    log.out = &seen;
    changer = &player.CreateObject("Changer").AddComponent<ChangeInFixedStep>();
    tp.RunFrames(5);  // the geometry is computed and kept while they are apart
  }

  // The change made in the next frame's fixed step; what the card saw in that frame, with
  // "N " in front of each line for the frame it was made in.
  std::vector<std::string> ChangeAndStep(std::function<void()> change) {
    seen.clear();
    const int64_t frame = player.time().frameCount + 1;
    changer->atFrame = frame;
    changer->change = std::move(change);
    tp.RunFrames(1);
    std::vector<std::string> out = std::move(seen);
    seen.clear();
    const std::string prefix = std::to_string(frame) + " ";
    for (std::string& line : out) line = line.starts_with(prefix) ? "N " + line.substr(prefix.size()) : line;
    return out;
  }
  static std::string Frame(const char* rest) { return std::string("N ") + rest; }
};

TEST_F(TriggerGeometryTest, EachWayOfMovingARectangleIsSeenInTheSameFixedStep) {
  struct Case {
    const char* name;
    std::function<void()> move, back;
  };
  const std::vector<Case> cases = {
      {"the Transform's position",
       [this] { card->transform().SetLocalPosition({300, 0, 0}); },
       [this] { card->transform().SetLocalPosition({-300, 0, 0}); }},
      {"the anchored position", [this] { RectOf(*card).SetAnchoredPosition({280, 10}); },
       [this] { RectOf(*card).SetAnchoredPosition({-300, 0}); }},
      {"its own size, reaching over", [this] { RectOf(*card).sizeDelta = {1200, 100}; },
       [this] { RectOf(*card).sizeDelta = {100, 100}; }},
      {"its pivot", [this] { RectOf(*card).pivot = {-5.5f, 0.5f}; },
       [this] { RectOf(*card).pivot = {0.5f, 0.5f}; }},
      {"its anchors on a wider parent",
       [this] {
         RectOf(*holder).sizeDelta = {800, 200};
         RectOf(*card).anchorMin = RectOf(*card).anchorMax = {1.3f, 0.5f};
       },
       [this] {
         RectOf(*card).anchorMin = RectOf(*card).anchorMax = {0.5f, 0.5f};
         RectOf(*holder).sizeDelta = {200, 200};
       }},
      {"the parent's size under stretched anchors",
       [this] {
         RectOf(*card).anchorMin = {0, 0.5f};
         RectOf(*card).anchorMax = {1, 0.5f};
         RectOf(*card).sizeDelta = {-100, 100};
         RectOf(*card).SetAnchoredPosition({-300, 0});
         RectOf(*holder).sizeDelta = {1300, 200};  // the card now spans 1200 units
       },
       [this] {
         RectOf(*holder).sizeDelta = {200, 200};
         RectOf(*card).anchorMin = RectOf(*card).anchorMax = {0.5f, 0.5f};
         RectOf(*card).sizeDelta = {100, 100};
         RectOf(*card).SetAnchoredPosition({-300, 0});
       }},
      {"the parent's turn", [this] { holder->transform().SetLocalEulerAngles({0, 0, 180}); },
       [this] { holder->transform().SetLocalEulerAngles({0, 0, 0}); }},
      {"the parent's scale", [this] { holder->transform().SetLocalScale({-1, 1, 1}); },
       [this] { holder->transform().SetLocalScale({1, 1, 1}); }},
      {"the screen, through the canvas",
       [this] {
         // Hung 480 units below the top: apart from the card on a full screen, on it once
         // the screen is half as high (the canvas then spans 960 units).
         RectOf(*target).anchorMin = RectOf(*target).anchorMax = {0.5f, 1};
         RectOf(*target).SetAnchoredPosition({-300, -480});
         SetScreen(1080, 960);
       },
       [this] {
         SetScreen(1080, 1920);
         RectOf(*target).anchorMin = RectOf(*target).anchorMax = {0.5f, 0.5f};
         RectOf(*target).SetAnchoredPosition({300, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangeAndStep(c.move), std::vector<std::string>{Frame("enter Target")});
    EXPECT_EQ(ChangeAndStep(c.back), std::vector<std::string>{Frame("exit Target")});
    tp.RunFrames(2);
    EXPECT_TRUE(seen.empty()) << "nothing more once apart again";
  }
}

TEST_F(TriggerGeometryTest, AReparentedRectangleIsSeenWhereItsNewParentPutsIt) {
  // A second holder over the target: the card at (-300, 0) under it sits on the target.
  GameObject& near = Add("NearHolder", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {600, 0});
  tp.RunFrames(2);
  EXPECT_EQ(ChangeAndStep([&] { card->transform().SetParent(&near.transform(), WorldPositionStays::No); }),
            std::vector<std::string>{Frame("enter Target")});
  // The old parent moving over the target no longer moves the card.
  EXPECT_TRUE(ChangeAndStep([&] { RectOf(*holder).SetAnchoredPosition({600, 300}); }).empty());
  // The new one does.
  EXPECT_EQ(ChangeAndStep([&] { RectOf(near).SetAnchoredPosition({600, 400}); }),
            std::vector<std::string>{Frame("exit Target")});
  // Back under the old parent, keeping its place on the screen: no contact.
  EXPECT_TRUE(ChangeAndStep([&] { card->transform().SetParent(&holder->transform()); }).empty());
  // Placed under the old parent (now at (600, 300)) onto the target at (300, 0).
  EXPECT_EQ(ChangeAndStep([&] { RectOf(*card).SetAnchoredPosition({-300, -300}); }),
            std::vector<std::string>{Frame("enter Target")});
}

TEST_F(TriggerGeometryTest, HandlersRunInComponentOrderAndOneAddedDuringACallbackRunsToo) {
  auto& second = card->AddComponent<ContactLog>();
  second.out = &seen;
  second.label = "second ";
  second.onFirstEnter = [&] {
    // A handler added during the callback is called in the same pass, after the others.
    auto& third = card->AddComponent<ContactLog>();
    third.out = &seen;
    third.label = "third ";
  };
  EXPECT_EQ(ChangeAndStep([&] { card->transform().SetLocalPosition({300, 0, 0}); }),
            (std::vector<std::string>{Frame("enter Target"), Frame("second enter Target"), Frame("third enter Target")}));
  // A destroyed handler is no longer called.
  player.Destroy(second);
  EXPECT_EQ(ChangeAndStep([&] { card->transform().SetLocalPosition({-300, 0, 0}); }),
            (std::vector<std::string>{Frame("exit Target"), Frame("third exit Target")}));
}

}  // namespace
}  // namespace Terrace::Testing
