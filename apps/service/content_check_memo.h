// A note that a content folder passed the start-up check, so that an instance started
// again on the same files (a supervisor's restart after a crash) listens at once instead
// of reading every document and picture again. The note holds a fingerprint of every
// file's path, size and modification time; any change to the folder makes it stale and
// the full check runs. Only the deployment's own private folder should hold it.
#pragma once

#include <string>

namespace Terrace::Service {

// Every regular file under root, in name order, with its size and modification time,
// digested ("" when the folder cannot be read).
std::string ContentFingerprint(const std::string& root);

// Whether the note at memoPath names this fingerprint.
bool ContentCheckedBefore(const std::string& memoPath, const std::string& fingerprint);

// Writes the note (through a temporary file, so a half-written one never matches).
void RememberContentChecked(const std::string& memoPath, const std::string& fingerprint);

}  // namespace Terrace::Service
