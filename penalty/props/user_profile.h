// UserProfile, Entry and Values: a profile document as a list of keyed entries with an
// operation name, kept for documents that carry one; nothing in the game reads it yet.
// Plain records with their JSON binding (keys exactly as the fields).
#pragma once

#include <string>
#include <vector>

#include "common/documents/json.h"

struct Values {
  std::string Value;
};
TERRACE_JSON_RECORD(Values, Value)

struct Entry {
  std::string Key;
  std::string Value;
  ::Values Values;  // qualified: the field carries its type's name
};
TERRACE_JSON_RECORD(Entry, Key, Value, Values)

struct UserProfile {
  std::vector<::Entry> Entry;
  std::string Operation;
};
TERRACE_JSON_RECORD(UserProfile, Entry, Operation)
