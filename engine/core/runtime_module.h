// The player's own shared modules: the parts that need large libraries (FFmpeg for video,
// OpenCV and dlib for face tracking) are built as modules of their own and loaded at their
// first use, so that a process that never plays a video or tracks a face never loads those
// libraries (their loading alone costs a process start tens of milliseconds and tens of
// megabytes). A module exports one C function that returns its table of entry points.
// Modules stay loaded once loaded (the process may still run their code on a worker).
#pragma once

#include <string>

#include "engine/core/result.h"

namespace Terrace {

// The entry `symbol` of the module file `fileName` (e.g. "libterrace-video.so"), found in
// $TERRACE_MODULE_DIR, else beside the running program, else in the build's module folder.
// Any thread.
Result<void*> LoadModuleEntry(const std::string& fileName, const char* symbol);

}  // namespace Terrace
