// The screens that frame the voting feature: the onboarding screen (a sponsor splash,
// then an optional instruction page, when the feature opens), the instruction screen
// (how to vote, with a sponsor picture; opened by the controller) and the loading screen
// (its two texts and the connection warning that fades in after 4 s, and the message with
// a retry when the document or the first match list cannot be had). Scene components;
// which screen is in front is the controller's business.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "voting/data/voting_images.h"
#include "voting/screens/game_screen.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

class OnboardingScreen final : public GameScreen {
 public:
  static constexpr float kSplashSeconds = 3;        // the splash stays this long
  static constexpr float kSplashFadeSeconds = 0.25f;
  static constexpr float kInstructionSeconds = 2;  // then the page under it, if any

  Terrace::Weak<ServerLoadImage> splash;
  Terrace::Weak<ServerLoadImage> instructions;

  // The sequence: splash, optional instruction page, then the screen hides.
  void StartOnboarding() { HideSplash(); }
  void OnClickNext() { HideScreen.Raise(); }
  // Puts the voting image cache's picture for url into the raw image, if it has one.
  static void OnImageDownloadingDone(Terrace::RawImage& rawImage, const std::string& url);

 protected:
  void Start() override;

 private:
  void HideSplash();
  Terrace::Task SplashSequence();
  void OnConfigReady();
};

class InstructionScreen final : public GameScreen {
 public:
  Terrace::Event<> ExitInstruction;
  Terrace::Weak<ServerLoadImage> instructionSponsor;

  void OnClickExitInstruction();
  void TimeOutInstructionScreen() { OnClickExitInstruction(); }
  void OnClickSponsor(const std::string& url);
};

// What kept the feature from starting.
enum class LoadingTrouble {
  Offline,         // the document could not be fetched
  BrokenDocument,  // the document came but does not parse
  NoMatchList,     // the document is in, the first match list could not be had
};

// The error panel's three texts in one language.
struct LoadingErrorTexts {
  std::string message, retry, exit;
};

class LoadingScreen final : public Terrace::Component {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  static constexpr float kWarningDelaySeconds = 4;
  static constexpr float kErrorFadeSeconds = 0.25f;

  Terrace::Weak<Terrace::Text> internetWarning;  // invisible at start
  Terrace::Weak<Terrace::Text> loading;
  // Over everything while the start is stuck: the message, a retry and a way out.
  Terrace::Weak<Terrace::CanvasGroup> errorPanel;
  Terrace::Weak<Terrace::Text> errorMessage, retryLabel, exitLabel;

  void ShowInternetWarningMessage();
  // Shows the panel in the fan's language: the document's connection text once the
  // document is in, the built-in texts (es, ca, eu, en; Spanish otherwise) before.
  void ShowError(LoadingTrouble trouble);
  // Hides the panel and asks again: the document while there is none, else the match list.
  void OnClickRetry();
  // Back to the club's app.
  void OnClickExit();
  bool ErrorShown() const { return errorShown_; }

  static LoadingErrorTexts BuiltInTexts(LoadingTrouble trouble, std::string_view languageCode);

 protected:
  void Start() override;

 private:
  std::string Language() const;
  bool errorShown_ = false;
  bool matchListIn_ = false;
};

}  // namespace MotmSubmodule
