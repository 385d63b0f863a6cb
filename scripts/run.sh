#!/usr/bin/env bash
# Installs what is missing, builds Tamber and runs it. Arguments are passed
# to the program (for example: --simulate Z170).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default

if [ -x build/app/tamber ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
    echo "run: no display; starting the window under Xvfb (xvfb-run)"
    exec xvfb-run -a build/app/tamber "$@"
  fi
  exec build/app/tamber "$@"
fi

# The application is not built yet: say what exists and run the test build.
echo "run: the windowed program is not built yet; running the test build instead."
ctest --preset default
