// The voting document and the voting data model through the JSON binding: defaults of
// absent keys, values of the wrong type, nested records that are never absent, a
// document without the face paint block, and the service's payloads both ways.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "common/documents/voting/voting_config_model.h"
#include "common/documents/voting/vote_counts.h"
#include "common/documents/voting/voting_data_model.h"
#include "engine/core/log.h"

using namespace MotmSubmodule;

namespace {

// The document gives the five endpoint URLs five different values, so a binding that attached a
// key to the wrong member shows up as a mismatch below. The unknown "somethingElse" block is there
// to show that an extra top-level key does not stop the parse.
TEST(VotingConfigModel, ReadsEveryBlockOfADocument) {
  const auto model = ParseConfigModel(R"({
    "global": {"errorMessage": "oops", "useCache": true, "crc": "v7"},
    "motm": {
      "totalNumberOfImages": 6, "sponsorImage": "http://h/s.png", "multipleWinners": "http://h/m.png",
      "allResultPositionY": -80.5, "votingScreenPositionY": -60, "updateInterval": 30,
      "primaryColors": {"text": "#E3B23C"},
      "instructions": {"isActive": true, "parentUrl": "http://h/i/"},
      "splash_eu": {"parentUrl": "http://h/eu/", "android": "android.png"},
      "endpoints": {"mainData": "http://h/t", "leaderboardData": "http://h/l", "userPrizeData": "http://h/p",
                    "userHistoryData": "http://h/h", "userScoreData": "http://h/s"},
      "headlineArea": {"sponsorbar": "http://h/bar.png", "sponsorbarLogo": "http://h/logo.png", "positionY": 880},
      "imagesToDownload": ["http://h/1.png", "http://h/2.png"],
      "rewards": [{"date": "2024-09-01", "regularPrizeUrl": "r", "grandPrizeUrl": "g"}],
      "en": {"vote": "VOTE", "winner": "WINNER", "cameraPermission": "camera"},
      "ca": {"vote": "VOTA"}
    },
    "facepaint": {"showPopUpAlways": true,
                  "popUp": {"privacyLink": "http://h/p.html", "popUpButtonColor": "red",
                            "eu": {"title": "Margotu", "accept": "ONARTU"}}},
    "somethingElse": {"ignored": 1}
  })");
  // ASSERT ends the test here when there is no model, because the lines below dereference it. The
  // size check on rewards further down guards the index [0] in the same way.
  ASSERT_TRUE(model);
  EXPECT_EQ(model->global.errorMessage, "oops");
  EXPECT_TRUE(model->global.useCache);
  EXPECT_EQ(model->global.crc, "v7");
  const Motm& m = model->motm;
  EXPECT_EQ(m.totalNumberOfImages, 6);
  EXPECT_EQ(m.sponsorImage, "http://h/s.png");
  EXPECT_EQ(m.multipleWinners, "http://h/m.png");
  EXPECT_FLOAT_EQ(m.allResultPositionY, -80.5f);
  // The document writes -60 without a fraction, so this also shows that a whole number is accepted
  // for a float member, while -80.5 above covers the fractional form.
  EXPECT_FLOAT_EQ(m.votingScreenPositionY, -60.f);
  EXPECT_EQ(m.updateInterval, 30);
  EXPECT_EQ(m.primaryColors.text, "#E3B23C");
  EXPECT_TRUE(m.instructions.isActive);
  EXPECT_EQ(m.instructions.parentUrl, "http://h/i/");
  // The language code is part of the key: "splash_eu" in the document is found in splashIn under
  // "eu". The text blocks have no such prefix, so "en" and "ca" directly inside "motm" fill
  // strings.
  EXPECT_EQ(m.splashIn["eu"].parentUrl, "http://h/eu/");
  EXPECT_EQ(m.splashIn["eu"].android, "android.png");
  EXPECT_EQ(m.endpoints.mainData, "http://h/t");
  EXPECT_EQ(m.endpoints.leaderboardData, "http://h/l");
  EXPECT_EQ(m.endpoints.userPrizeData, "http://h/p");
  EXPECT_EQ(m.endpoints.userHistoryData, "http://h/h");
  EXPECT_EQ(m.endpoints.userScoreData, "http://h/s");
  EXPECT_EQ(m.headlineArea.sponsorbarLogo, "http://h/logo.png");
  EXPECT_FLOAT_EQ(m.headlineArea.positionY, 880.f);
  EXPECT_EQ(m.imagesToDownload, (std::vector<std::string>{"http://h/1.png", "http://h/2.png"}));
  ASSERT_EQ(m.rewards.size(), 1u);
  EXPECT_EQ(m.rewards[0].grandPrizeUrl, "g");
  EXPECT_EQ(m.strings["en"].vote, "VOTE");
  EXPECT_EQ(m.strings["en"].winner, "WINNER");
  EXPECT_EQ(m.strings["en"].cameraPermission, "camera");
  EXPECT_EQ(m.strings["ca"].vote, "VOTA");
  EXPECT_EQ(m.strings["es"].vote, "");  // a language block that is absent is empty, not missing
  EXPECT_TRUE(model->facepaint.showPopUpAlways);
  EXPECT_EQ(model->facepaint.popUp.popUpButtonColor, "red");
  EXPECT_EQ(model->facepaint.popUp.strings["eu"].title, "Margotu");
  EXPECT_EQ(model->facepaint.popUp.strings["eu"].accept, "ONARTU");
  EXPECT_EQ(model->facepaint.popUp.strings["en"].accept, "");
}

// Each row must still yield a model: a bad value costs only the member it was meant for, never the
// whole document. The predicate then looks at the members the row is about, and the label is what
// a failure prints.
TEST(VotingConfigModel, AbsentAndMistypedKeysKeepTheirDefaults) {
  struct Case {
    const char* document;
    std::function<bool(const ConfigModel&)> holds;
    const char* what;
  };
  const Case cases[] = {
      {R"({})", [](const ConfigModel& c) { return !c.global.useCache && c.global.crc.empty(); }, "empty document"},
      {R"({})", [](const ConfigModel& c) { return c.motm.endpoints.mainData.empty() && c.motm.strings.For("en").vote.empty(); },
       "nested records present when absent"},
      {R"({"global": {"useCache": "true", "crc": 7}})",
       [](const ConfigModel& c) { return !c.global.useCache && c.global.crc.empty(); }, "string for bool, number for text"},
      {R"({"global": {"useCache": 1}})", [](const ConfigModel& c) { return !c.global.useCache; }, "1 is not true"},
      {R"({"motm": {"totalNumberOfImages": "6"}})", [](const ConfigModel& c) { return c.motm.totalNumberOfImages == 0; },
       "text for int"},
      {R"({"motm": {"totalNumberOfImages": 2.5}})",
       [](const ConfigModel& c) { return c.motm.totalNumberOfImages == 0; }, "fraction for int"},
      {R"({"motm": {"totalNumberOfImages": 6.0, "votingScreenPositionY": 12}})",
       [](const ConfigModel& c) { return c.motm.totalNumberOfImages == 6 && c.motm.votingScreenPositionY == 12.f; },
       "6.0 is an int, 12 a float"},
      {R"({"motm": {"endpoints": "http://h/t"}})", [](const ConfigModel& c) { return c.motm.endpoints.mainData.empty(); },
       "text for a nested record"},
      {R"({"motm": null, "facepaint": null})",
       [](const ConfigModel& c) { return c.motm.strings.For("es").loading.empty() && !c.facepaint.showPopUpAlways; },
       "null nested records"},
      {R"({"motm": {"imagesToDownload": [1, "http://h/a.png", null, {}]}})",
       [](const ConfigModel& c) { return c.motm.imagesToDownload == std::vector<std::string>{"http://h/a.png"}; },
       "list keeps readable elements"},
      {R"({"motm": {"imagesToDownload": "http://h/a.png", "rewards": {"date": "x"}}})",
       [](const ConfigModel& c) { return c.motm.imagesToDownload.empty() && c.motm.rewards.empty(); },
       "scalar for a list"},
      {R"({"motm": {"en": {"vote": "VOTE", "winner": null, "at": ["at"]}}})",
       [](const ConfigModel& c) { return c.motm.strings.For("en").vote == "VOTE" && c.motm.strings.For("en").winner.empty() && c.motm.strings.For("en").at.empty(); },
       "one text block with bad members"},
      {R"({"Global": {"useCache": true}, "MOTM": {"totalNumberOfImages": 3}})",
       [](const ConfigModel& c) { return !c.global.useCache && c.motm.totalNumberOfImages == 0; },
       "keys are case-sensitive"},
  };
  for (const auto& c : cases) {
    const auto model = ParseConfigModel(c.document);
    // A row without a model ends the whole test, since the predicate needs one to look at. A
    // predicate that merely fails is an EXPECT, so the remaining rows still run.
    ASSERT_TRUE(model) << c.what;
    EXPECT_TRUE(c.holds(*model)) << c.what;
  }
}

TEST(VotingConfigModel, ADocumentWithoutTheFacePaintBlockStillServesVoting) {
  // The "motm" block is itself partial, with one language and one endpoint, so the test covers a
  // sparse voting block as well as the absent face paint one.
  const auto model = ParseConfigModel(
      R"({"global": {"useCache": true, "crc": "a"}, "motm": {"es": {"loading": "Cargando..."},
          "endpoints": {"mainData": "http://h/t"}}})");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->motm.strings["es"].loading, "Cargando...");
  EXPECT_EQ(model->motm.endpoints.mainData, "http://h/t");
  EXPECT_FALSE(model->facepaint.showPopUpAlways);
  // The four blocks are read with [], which gives a language's own block without fallback, so an
  // unexpected text in one language cannot hide behind another. Taking addresses avoids copying
  // the blocks, and the pointers stay good because model outlives the loop.
  for (const PopUpStrings* s : {&model->facepaint.popUp.strings["en"], &model->facepaint.popUp.strings["es"], &model->facepaint.popUp.strings["ca"],
                                &model->facepaint.popUp.strings["eu"]})
    EXPECT_TRUE(s->title.empty() && s->accept.empty() && s->subHeader.empty());
}

// The cut-off text is the telling one: its "crc" value is complete before the input ends, yet the
// result must be no model at all rather than one holding crc "a".
TEST(VotingConfigModel, TextThatIsNotAnObjectGivesNoModel) {
  for (const char* text : {"", "[]", "\"config\"", "42", "null", R"({"global": {"crc": "a")", "<html>404</html>"})
    EXPECT_FALSE(ParseConfigModel(text)) << text;
}

TEST(VotingConfigModel, WritesWhatItReads) {
  ConfigModel model;
  // C++20 wants designated initializers in the order the members are declared, so reordering the
  // members of this record means reordering this line too.
  model.global = {.errorMessage = "err", .crc = "crc-1", .useCache = true};
  model.motm.totalNumberOfImages = 4;
  // Three per-language tables are filled, each under a different code ("ca", "eu", "es"). A writer
  // that used the wrong code or the wrong prefix would leave the text out of reach of the lookups
  // after the round trip. The accented title further down also checks that non-ASCII text
  // survives.
  model.motm.instructionsIn["ca"].parentUrl = "http://h/ca/";
  model.motm.strings["eu"].votingIsOver = "Bozketa amaitu da";
  model.facepaint.popUp.strings["es"].title = "Píntate";
  const auto back = ParseConfigModel(WriteConfigModel(model));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->global.crc, "crc-1");
  EXPECT_TRUE(back->global.useCache);
  EXPECT_EQ(back->motm.totalNumberOfImages, 4);
  EXPECT_EQ(back->motm.instructionsIn["ca"].parentUrl, "http://h/ca/");
  EXPECT_EQ(back->motm.strings["eu"].votingIsOver, "Bozketa amaitu da");
  EXPECT_EQ(back->facepaint.popUp.strings["es"].title, "Píntate");
}

TEST(VotingDataModel, ReadsAMatchListWithMillisecondTimesAndCandidates) {
  // The times are about 1.8e12, far below 2^53 (about 9.0e15), up to which a double holds each
  // whole number exactly. That is why they can be compared with plain equality. One is written as
  // an integer and the other with ".0", and both must read alike.
  const auto model = ParseTargetsDataModel(R"({"targets": [
    {"targetName": "J12", "startTime": 1766400000123, "endTime": 1766403600999.0,
     "responses": [
       {"response": "r7", "votes": 41, "metaData": {"playerName": "Hugo Marín", "playerId": "7", "playerNumber": "7",
        "playerImage": "http://h/07.png", "playerPosition": "FW", "playerEnabled": true, "correct": false}},
       {"response": "none", "votes": "3", "metaData": {"playerName": ""}},
       "not a response"],
     "metaData": {"homeTeam": "MAR", "awayTeam": "ROB", "gameId": "g12", "correct": true, "title": "Jornada 12"}},
    {"targetName": "season"}]})");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->targets.size(), 2u);
  const targets& t = model->targets[0];
  EXPECT_EQ(t.targetName, "J12");
  EXPECT_EQ(t.startTime, 1766400000123.0);  // exact: 64-bit floats carry milliseconds
  EXPECT_EQ(t.endTime, 1766403600999.0);
  // Of three list entries two remain. The bare string is no record and is dropped, while the entry
  // with "votes": "3" is kept and loses just its count. Later indexes therefore refer to the
  // filtered list, not to positions in the text.
  ASSERT_EQ(t.responses.size(), 2u);
  EXPECT_EQ(t.responses[0].response, "r7");
  EXPECT_EQ(t.responses[0].votes, 41);
  EXPECT_EQ(t.responses[0].metaData.playerName, "Hugo Marín");
  EXPECT_EQ(t.responses[0].metaData.playerImage, "http://h/07.png");
  EXPECT_TRUE(t.responses[0].metaData.playerEnabled);
  EXPECT_EQ(t.responses[1].votes, 0);  // text for a count stays 0
  EXPECT_FALSE(t.responses[1].metaData.playerEnabled);
  EXPECT_EQ(t.metaData.homeTeam, "MAR");
  EXPECT_EQ(t.metaData.title, "Jornada 12");
  EXPECT_TRUE(t.metaData.correct);
  // This target gave only a name, so it shows the defaults a reader of the list meets: no
  // responses, an end time of 0 and empty texts.
  const targets& empty = model->targets[1];
  EXPECT_TRUE(empty.responses.empty());
  EXPECT_EQ(empty.endTime, 0.0);
  EXPECT_EQ(empty.metaData.gameId, "");
}

TEST(VotingDataModel, ReadsHistoryLeaderboardScoreAndPrize) {
  const auto history = ParseUserHistoryModel(R"({"scores": [{"targetName": "J3", "score": 1, "valid": true,
      "input": "r9", "users": [{"userName": "ana", "userEmail": "a@x", "bold": true,
      "score": {"score": 1, "input": "r9", "targetName": "J3"}}]}]})");
  ASSERT_TRUE(history);
  ASSERT_EQ(history->scores.size(), 1u);
  EXPECT_EQ(history->scores[0].input, "r9");
  EXPECT_TRUE(history->scores[0].valid);
  ASSERT_EQ(history->scores[0].users.size(), 1u);
  EXPECT_TRUE(history->scores[0].users[0].bold);
  EXPECT_EQ(history->scores[0].users[0].score.input, "r9");

  // The second user's "bold" is text instead of a boolean. It reads as false and the user stays in
  // the list with the score of 7 intact, so one bad flag does not remove a leaderboard row.
  const auto board = ParseLeaderboardModel(R"({"scores": [{"targetName": "season", "score": 9,
      "users": [{"userName": "ana", "sessionId": "s1", "bold": true, "score": {"score": 9}},
                {"userName": "bea", "bold": "yes", "score": {"score": 7}}]}]})");
  ASSERT_TRUE(board);
  ASSERT_EQ(board->scores.size(), 1u);
  ASSERT_EQ(board->scores[0].users.size(), 2u);
  EXPECT_TRUE(board->scores[0].users[0].bold);
  EXPECT_FALSE(board->scores[0].users[1].bold);
  EXPECT_EQ(board->scores[0].users[1].score.score, 7);

  const auto score = ParseUserModel(R"({"scores": [{"targetName": "J3", "score": 2, "users": [
      {"userName": "ana", "userEmail": "a@x", "score": {"score": 2, "valid": true}}]}]})");
  ASSERT_TRUE(score);
  EXPECT_EQ(score->scores[0].users[0].userEmail, "a@x");
  EXPECT_TRUE(score->scores[0].users[0].score.valid);

  const auto prize = ParseUserPrizes(R"({"target": "J3", "prizeUrl": "http://h/p.png",
      "prizeClickthroughUrl": "http://h/NOOP"})");
  ASSERT_TRUE(prize);
  EXPECT_EQ(prize->prizeClickthroughUrl, "http://h/NOOP");
  EXPECT_FALSE(ParseUserPrizes("[]"));  // an empty prize list is no prize
  EXPECT_FALSE(ParseTargetsDataModel("{\"targets\": ["));
}

TEST(VotingDataModel, WhatTheServiceWritesTheFeatureReadsBack) {
  TargetsDataModel list;
  // The reference points into the vector, so appending another target while t is in use could
  // leave it dangling. Finish filling one target before adding the next; the same holds for s
  // below.
  targets& t = list.targets.emplace_back();
  t.targetName = "J1";
  t.startTime = 1766400000000.0;
  t.endTime = 1766486399999.0;
  t.metaData = {"MAR", "ROB", "g1", false, "Jornada 1 \"derbi\""};
  // The backslash in this name and the quotes in the title above must be escaped when written and
  // restored when read. Whole records are compared, so a member that the binding lost would fail
  // the test if it was set here to something other than its default.
  t.responses.push_back({"r1", 3, {"Iker \\ Salvatierra", "1", "1", "http://h/01.png", "GK", true, false}});
  EXPECT_EQ(ParseTargetsDataModel(Terrace::Json::Write(list)), list);

  LeaderboardModel board;
  auto& s = board.scores.emplace_back();
  s.targetName = "season";
  s.users.push_back({"ana", "s1", true, {"season", 4, "s1", "2024-08-01", "2025-05-31"}});
  EXPECT_EQ(ParseLeaderboardModel(Terrace::Json::Write(board)), board);

  UserHistoryModel history;
  history.scores.push_back({"J1", 1, true, "r1", "a", "b", {}});
  EXPECT_EQ(ParseUserHistoryModel(Terrace::Json::Write(history)), history);
}

TEST(VoteCounts, SumsAndSharesSaturateAtTheLimits) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    std::string label;
    std::vector<int64_t> votes;
    int64_t total;
    int firstPercent;  // the first response's share
  };
  // Shares are rounded down: 2 of 3 is 66, not 67. The totals probe the widths: 2147483647 twice
  // is 4294967294, which no signed 32-bit count can hold. A sum beyond the 64-bit limit stays at
  // the limit, so {1, kMax} totals kMax and the first share is 0, while {kMax, kMax} gives the
  // first response 100. A negative count adds nothing, so {-5, 5} totals 5.
  const Case cases[] = {
      {"none", {}, 0, 0},
      {"all zero", {0, 0}, 0, 0},
      {"one of three", {1, 2}, 3, 33},
      {"two of three", {2, 1}, 3, 66},
      {"two at the int limit", {2147483647, 2147483647}, 4294967294, 50},
      {"past 32 bits", {4294967296, 4294967296, 0}, 8589934592, 50},
      {"one at the 64-bit limit", {kMax}, kMax, 100},
      {"two at the 64-bit limit", {kMax, kMax}, kMax, 100},
      {"the limit and one more", {1, kMax}, kMax, 0},
      {"negative counts count as none", {-5, 5}, 5, 0},
      {"the lowest 64-bit value", {std::numeric_limits<int64_t>::min(), 10}, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<responses> all;
    for (int64_t v : c.votes) all.push_back(responses{.response = "r", .votes = v});
    EXPECT_EQ(TotalVotes(all), c.total);
    // The "none" row has no first response to take a share of, so its firstPercent is not checked.
    if (!all.empty()) {
      EXPECT_EQ(FlooredVotePercent(all[0].votes, TotalVotes(all)), c.firstPercent);
    }
  }
  // This sum lands exactly on the limit without passing it; the next one passes it and is held
  // there. With -3 and 2 the negative operand counts as 0, giving 2 and not -1.
  EXPECT_EQ(AddVotes(kMax - 1, 1), kMax);
  EXPECT_EQ(AddVotes(kMax, kMax), kMax);
  EXPECT_EQ(AddVotes(-3, 2), 2);
  EXPECT_EQ(FlooredVotePercent(kMax, 0), 0);
  EXPECT_EQ(FlooredVotePercent(3, 2), 100);
}

TEST(VotingDataModel, CountsPastThirtyTwoBitsReadAndWriteWhole) {
  // 9223372036854775807 is far above 2^53, so a reader that went through a double would round it
  // to 2^63, one past what int64_t holds. Counts therefore have to stay integers from text to
  // member, unlike the times.
  const auto model = ParseTargetsDataModel(
      R"({"targets": [{"targetName": "J2", "responses": [{"response": "7", "votes": 2147483647},
                                                        {"response": "9", "votes": 9223372036854775807}]}]})");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->targets[0].responses.size(), 2u);
  EXPECT_EQ(model->targets[0].responses[0].votes, 2147483647);
  EXPECT_EQ(model->targets[0].responses[1].votes, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(TotalVotes(model->targets[0].responses), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ParseTargetsDataModel(Terrace::Json::Write(*model)), model);
}

TEST(VotingDataModel, AnOversizedMatchListIsCutToItsBoundsWithAWarning) {
  // Builds the JSON text by hand, with targets T0, T1 and so on, each listing candidates "0", "1"
  // and so on with one vote. The comma goes before each element but the first, which keeps the
  // text valid for any count, including none.
  auto list = [](size_t targetCount, size_t candidates) {
    std::string json = R"({"targets": [)";
    for (size_t t = 0; t < targetCount; ++t) {
      json += (t ? "," : "") + std::string(R"({"targetName": "T)") + std::to_string(t) + R"(", "responses": [)";
      for (size_t r = 0; r < candidates; ++r) json += (r ? "," : "") + std::string(R"({"response": ")") + std::to_string(r) + R"(", "votes": 1})";
      json += "]}";
    }
    return json + "]}";
  };
  struct Case {
    std::string label;
    std::string json;
    size_t targets, candidates;
    std::string warning;  // "" for none
  };
  // The first row sits exactly on the candidate bound and must log nothing. The expected warnings
  // spell out 100, 500 and 507 (kMaxTargets + 7), so changing either bound means changing these
  // texts. In the last two rows the JSON escapes are decoded by the parser, and the bad entry
  // comes first, so its neighbour must survive: J3 in one, candidate "9" in the other.
  const Case cases[] = {
      {"within the bounds", list(3, kMaxCandidatesPerTarget), 3, kMaxCandidatesPerTarget, ""},
      {"20000 candidates of one target", list(1, 20000), 1, kMaxCandidatesPerTarget,
       "Voting: target T0 lists 20000 candidates; only the first 100 are kept"},
      {"too many targets", list(kMaxTargets + 7, 1), kMaxTargets, 1,
       "Voting: the match list holds 507 targets; only the first 500 are kept"},
      {"a target named with a control character",
       R"({"targets": [{"targetName": "J\u001b2", "responses": []}, {"targetName": "J3", "responses": []}]})", 1, 0,
       "Voting: 1 targets of the match list have a name that is not plain text; they are left out"},
      {"a candidate id with a line separator",
       R"({"targets": [{"targetName": "J2", "responses": [{"response": "7\u2028"}, {"response": "9"}]}]})", 1, 1,
       "Voting: 1 candidates of target J2 have an id that is not plain text; they are left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The capture is created inside the loop and before the parse, so it sees this row's warnings
    // and starts afresh for the next row.
    Terrace::ScopedLogCapture log;
    const auto model = ParseTargetsDataModel(c.json);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->targets.size(), c.targets);
    if (!model->targets.empty()) {
      // Looks at the last target kept. In the generated lists the targets have equal numbers of
      // candidates, and in the control character row this is J3 with none.
      EXPECT_EQ(model->targets.back().responses.size(), c.candidates);
    }
    if (c.warning.empty()) {
      EXPECT_TRUE(log.Lines().empty());
    } else {
      // On failure the first captured line is printed. The check for an empty log comes first
      // because front() on an empty container is undefined.
      EXPECT_TRUE(log.Contains(c.warning)) << (log.Lines().empty() ? "" : log.Lines().front());
    }
  }
}

}  // namespace
