// LeaderBoardModel and LeaderData: placeholder leaderboard rows (rank, name, score) for a
// board shown before the service has answered. Plain records with their JSON binding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/documents/json.h"

struct LeaderData {
  int32_t Rank = 0;
  std::string Name;
  int32_t Score = 0;
};
TERRACE_JSON_RECORD(LeaderData, Rank, Name, Score)

struct LeaderBoardModel {
  std::vector<LeaderData> LeaderDatas;
};
TERRACE_JSON_RECORD(LeaderBoardModel, LeaderDatas)
