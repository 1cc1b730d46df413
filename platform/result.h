// The result type lives in engine/core/result.h; this name is kept for older includes.
#pragma once

#include "engine/core/result.h"
