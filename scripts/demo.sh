#!/usr/bin/env bash
# Builds the host and the modules and flies the demo missions.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/vesselhost demo "$@"
