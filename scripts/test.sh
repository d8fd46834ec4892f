#!/usr/bin/env bash
# Builds everything and runs every test, first as released (GCC), then under clang's
# AddressSanitizer and UndefinedBehaviorSanitizer, then cross-built for Windows and run under
# Wine; then runs each fuzz target for a bounded time. Last, checks that the tests left the
# working tree as they found it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
before=$(git status --porcelain --untracked-files=all 2>/dev/null || true)
cmake --workflow --preset default
cmake --workflow --preset asan
cmake --workflow --preset windows
cmake --preset fuzz
cmake --build --preset fuzz
bash scripts/fuzz.sh 25
after=$(git status --porcelain --untracked-files=all 2>/dev/null || true)
if [ "$before" != "$after" ]; then
  echo "the tests changed the working tree (they must write into scratch folders only):" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi
