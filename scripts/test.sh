#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Exits non-zero when the build or any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
