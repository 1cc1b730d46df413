#!/usr/bin/env bash
# Cold start figures, one line each: `name figure budget ratio` (seconds or MiB as the
# name says; ratio = figure / budget). Builds nothing: run ./dev bench (or build the
# release preset) first. BUILD overrides the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/release}
exec "$BUILD/bench/terrace_cold_start_bench"
