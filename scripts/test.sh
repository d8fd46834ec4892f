#!/usr/bin/env bash
# Builds everything and runs every test, first as released, then under the sanitizers (GCC's
# AddressSanitizer with UndefinedBehaviorSanitizer, then clang's UndefinedBehaviorSanitizer,
# which also checks float-to-integer conversions), then cross-built for Windows and run under
# Wine; then runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --workflow --preset default
cmake --workflow --preset asan
cmake --workflow --preset ubsan
cmake --workflow --preset windows
cmake --preset fuzz
cmake --build --preset fuzz
bash scripts/fuzz.sh 25
