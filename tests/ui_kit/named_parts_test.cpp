// Parts bound by name: every declared part is found under the root (inactive and nested
// objects too, the root itself included), a component part is that object's component,
// and each builder's mistake — a missing object, two of one name, an object without the
// part's component — is named in the error, all of them at once, and nothing is left
// half bound silently.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ui_kit/named_parts.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/support/test_player.h"

namespace {

using namespace Terrace;

struct Screen final : Component {
  Weak<GameObject> Panel;
  Weak<Text> Title;
  Weak<Button> Close;
  Weak<Image> Badge;
  TERRACE_NAMED_PARTS(Panel, Title, Close, Badge)
};

struct NamedPartsTest : ::testing::Test {
  Testing::TestPlayer t{0.05};
  GameObject* root = nullptr;
  Screen* screen = nullptr;
  void SetUp() override {
    root = &Ui::MakeCanvas(t.player(), "Screen").gameObject();
    screen = &root->AddComponent<Screen>();
  }
  // The layout every case starts from: each part once, some nested, one inactive.
  void LayOut() {
    GameObject& panel = Ui::MakeRect(*root, "Panel").gameObject();
    Ui::MakeLabel(panel, "Title", "Hola", 40, {1, 1, 1, 1});
    Ui::MakeButton(panel, "Close", "X", {});
    GameObject& badge = Ui::MakePanel(Ui::MakeRect(panel, "Deep").gameObject(), "Badge", {1, 1, 1, 1}).gameObject();
    badge.SetActive(false);
  }
};

TEST_F(NamedPartsTest, EveryPartIsBoundFromTheObjectOfItsName) {
  LayOut();
  BindNamedParts(*screen, *root);
  ASSERT_NE(screen->Panel.Get(), nullptr);
  EXPECT_EQ(screen->Panel->name, "Panel");
  ASSERT_NE(screen->Title.Get(), nullptr);
  EXPECT_EQ(screen->Title->text, "Hola");
  ASSERT_NE(screen->Close.Get(), nullptr);
  EXPECT_EQ(screen->Close->gameObject().name, "Close");
  ASSERT_NE(screen->Badge.Get(), nullptr) << "an inactive, nested object is found";
  EXPECT_EQ(screen->Badge->gameObject().name, "Badge");
  EXPECT_EQ(&NamedPart(*root, "Deep"), &screen->Badge->gameObject().transform().Parent()->gameObject());
}

TEST_F(NamedPartsTest, EachMistakeIsNamedAndTheBindFails) {
  struct Case {
    const char* what;
    std::function<void(GameObject& root)> layOut;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"a part left out",
       [](GameObject& r) {
         GameObject& panel = Ui::MakeRect(r, "Panel").gameObject();
         Ui::MakeLabel(panel, "Title", "", 40, {1, 1, 1, 1});
         Ui::MakePanel(panel, "Badge", {1, 1, 1, 1});
       },
       {"Screen: no object named Close under Screen"}},
      {"two of one name",
       [](GameObject& r) {
         Ui::MakeRect(r, "Panel");
         GameObject& second = Ui::MakeRect(r, "Other").gameObject();
         Ui::MakeRect(second, "Panel");
         Ui::MakeLabel(r, "Title", "", 40, {1, 1, 1, 1});
         Ui::MakeButton(r, "Close", "X", {});
         Ui::MakePanel(r, "Badge", {1, 1, 1, 1});
       },
       {"Screen: more than one object named Panel under Screen"}},
      {"the object lacks the part's component, and another part is missing",
       [](GameObject& r) {
         Ui::MakeRect(r, "Panel");
         Ui::MakeRect(r, "Title");  // no Text on it
         Ui::MakeButton(r, "Close", "X", {});
       },
       {"Screen: the object Title lacks the part's component", "Screen: no object named Badge under Screen"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& r = Ui::MakeCanvas(t.player(), "Screen").gameObject();
    Screen& s = r.AddComponent<Screen>();
    c.layOut(r);
    try {
      BindNamedParts(s, r);
      ADD_FAILURE() << "bound a screen with a mistake";
    } catch (const MissingPartsError& error) {
      EXPECT_EQ(error.Problems(), c.problems);
      for (const std::string& problem : c.problems) {
        EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what();
        EXPECT_TRUE(t.log().Contains(problem)) << "logged: " << problem;
      }
    }
  }
  EXPECT_THROW(NamedPart(*root, "Nowhere"), MissingPartsError);
}

}  // namespace
