// The voting scenes as their own parts see each other: weak handles to the data side (the
// fetcher and the dispatcher), the shared screen services (the texts, the consent, the two
// popups) and the two wheels with the highlight frame, in one scene. The scene builder
// fills one when it has laid the scene out and hands it to every part, each part's `parts`
// member (`HandOutParts`, voting/scene/scene_parts.h); a handle reads as empty when that
// part is missing from the scene or gone. It owns nothing. A plain member rather than a
// base class: the parts keep their single inheritance, which the engine's component
// lookups walk every frame. A new kind of part with a `parts` member joins HandOutParts' list.
//
// Calls go down: a screen asks the fetcher for data, tells the frame what the screen shows,
// asks the popups to show. News goes up through the lower part's events (the dispatcher's
// models, the fetcher's failures, the frame's Voted, the texts' LanguageStringsReady), never
// by a lower part looking an upper one up. The voting document (`Config`) and the picture
// downloader (`ImageDownloader`) are the player's services and keep their accessors.
#pragma once

#include "engine/core/handle.h"

namespace MotmSubmodule {

class AllResultCarousel;
class Carousel;
class DataDispatcher;
class DataFetcher;
class LanguageManager;
class LeaderboardPermission;
class PlayerHighlightCard;
class PrefrencesPopUpScreen;
class PrizePopupView;

struct VotingParts {
  Terrace::Weak<DataFetcher> fetcher;        // every read request
  Terrace::Weak<DataDispatcher> dispatcher;  // the identity and the parsed models
  Terrace::Weak<LanguageManager> languages;  // the texts in the fan's language
  Terrace::Weak<LeaderboardPermission> consent;
  Terrace::Weak<PrefrencesPopUpScreen> preferencesPopup;
  Terrace::Weak<PrizePopupView> prizePopup;
  Terrace::Weak<Carousel> wheel;                // the voting wheel
  Terrace::Weak<PlayerHighlightCard> highlight;  // its frame, with the vote button
  Terrace::Weak<AllResultCarousel> resultsWheel;
};

}  // namespace MotmSubmodule
