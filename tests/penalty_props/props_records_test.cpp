// The leftover records of the game's documents: keys exactly as the fields, nested
// records and lists, mistyped values counting as absent, and writing back what was read.
#include <gtest/gtest.h>

#include "penalty/props/drovs_scores.h"
#include "penalty/props/leader_board_model.h"
#include "penalty/props/user_profile.h"

using namespace Terrace;

namespace {

TEST(PropsRecords, UserProfileReadsEntriesWithTheirNestedValues) {
  // One entry is well formed; the others have a number for a string, a string for a record, or are
  // no record at all. These cost a field or an element, not the whole document.
  const auto profile = Json::Parse<UserProfile>(R"({
    "Operation": "update",
    "Entry": [
      {"Key": "email", "Value": "ana@club.example", "Values": {"Value": "primary"}},
      {"Key": "age", "Value": 31},
      "not an entry",
      {"Key": "city", "Values": "not a record", "extra": true}
    ]})");
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->Operation, "update");
  // Skipping closes the gap, so the "city" entry, fourth in the text, is found at index 2.
  ASSERT_EQ(profile->Entry.size(), 3u) << "the string element is skipped";
  EXPECT_EQ(profile->Entry[0].Key, "email");
  EXPECT_EQ(profile->Entry[0].Value, "ana@club.example");
  EXPECT_EQ(profile->Entry[0].Values.Value, "primary");
  EXPECT_EQ(profile->Entry[1].Value, "") << "a number is not read as a string";
  EXPECT_EQ(profile->Entry[2].Values.Value, "") << "a mistyped nested record keeps its default";
  // Goes through text and back, so writing must use the same keys as reading, down to the nested
  // record.
  EXPECT_EQ(Json::Parse<UserProfile>(Json::Write(*profile))->Entry[0].Values.Value, "primary");
  // An array at the top level is no profile, and here the parse itself yields nothing instead of a
  // record of defaults.
  EXPECT_FALSE(Json::Parse<UserProfile>("[1, 2]"));
}

TEST(PropsRecords, PlaceholderLeaderboardRowsKeepTheirOrder) {
  const auto model = Json::Parse<LeaderBoardModel>(
      R"({"LeaderDatas": [{"Rank": 1, "Name": "Ana", "Score": 40}, {"Rank": 2.5, "Name": "Luis", "Score": "12"}]})");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->LeaderDatas.size(), 2u);
  EXPECT_EQ(model->LeaderDatas[0].Rank, 1);
  EXPECT_EQ(model->LeaderDatas[0].Name, "Ana");
  EXPECT_EQ(model->LeaderDatas[0].Score, 40);
  // The value is neither rounded nor cut to 2. The row stays in the list with its good fields, so
  // "Luis" keeps second place.
  EXPECT_EQ(model->LeaderDatas[1].Rank, 0) << "2.5 is not an integer";
  EXPECT_EQ(model->LeaderDatas[1].Score, 0) << "a string is not a number";
  // Compares the exact text, so the order of the keys and the lack of spaces count too.
  EXPECT_EQ(Json::Write(model->LeaderDatas[0]), R"({"Rank":1,"Name":"Ana","Score":40})");
}

TEST(PropsRecords, ShooterScoresListTheGamesUsersAndScoreCarriesItsSession) {
  const auto scores = Json::Parse<DrovsShooter::Scores>(R"({
    "targetName": "Copa", "score": 9, "sessionStart": "2024-05-01", "sessionEnd": "2024-05-31",
    "users": [{"userName": "Ana+Pérez", "userEmail": "ana@club.example", "sessionId": "s1",
               "scoreInfo": {"score": 9, "targetName": "Copa"}}]})");
  ASSERT_TRUE(scores);
  EXPECT_EQ(scores->targetName, "Copa");
  EXPECT_EQ(scores->score, 9);
  EXPECT_EQ(scores->sessionEnd, "2024-05-31");
  ASSERT_EQ(scores->users.size(), 1u);
  EXPECT_EQ(scores->users[0].userName, "Ana+Pérez");
  EXPECT_EQ(scores->users[0].userEmail, "ana@club.example");
  EXPECT_EQ(scores->users[0].scoreInfo.score, 9);
  EXPECT_EQ(scores->users[0].scoreInfo.targetName, "Copa");

  // Filled by position: targetName, score, sessionId, sessionStart, sessionEnd. The written text
  // below has the same order, so moving a field in the record would break both lines.
  DrovsShooter::Score one{"Copa", 3, "s7", "a", "b"};
  EXPECT_EQ(Json::Write(one), R"({"targetName":"Copa","score":3,"sessionId":"s7","sessionStart":"a","sessionEnd":"b"})");
  const auto back = Json::Parse<DrovsShooter::Score>(Json::Write(one));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sessionId, "s7");
  EXPECT_EQ(back->score, 3);
}

}  // namespace
