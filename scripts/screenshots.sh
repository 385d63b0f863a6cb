#!/usr/bin/env bash
# Pictures of the pages for docs/: the real program on a simulated X299 Holm K
# under Xvfb, each tab drawn as a person sees it, as docs/page-<tab>.png
# (tests/app/pages_in_app_test.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tamber_tests_app
mkdir -p docs
TAMBER_SCREENSHOT_DIR="$PWD/docs" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  build/tests/tamber_tests_app --gtest_filter='PagesInAppTest.*' --gtest_brief=1
ls docs/page-*.png
