#!/usr/bin/env bash
# Screenshots of the pages as a person sees them: runs the program on a
# simulated board under a virtual X server (xvfb-run), turns the tabs with
# the mouse wheel over the tab strip (xdotool) and grabs the window
# (ImageMagick's import) into docs/. Usage: scripts/info_screenshots.sh [BOARD]
# (default "Z390 Vexa"). Needs xvfb, xdotool and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."

board="${1:-Z390 Vexa}"

if [ "${TAMBER_SCREENSHOTS_INSIDE:-}" != "1" ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
  done
  cmake --preset default >/dev/null
  cmake --build --preset default --target tamber
  TAMBER_SCREENSHOTS_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$board"
fi

# Inside the virtual server from here on.
workdir="$(mktemp -d)"
trap 'rm -rf "$workdir"' EXIT
# The program writes its report and profiles where it runs: not in the tree.
(cd "$workdir" && exec "$OLDPWD/build/app/tamber" --simulate "$board") >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$workdir"' EXIT

window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --name "Orlo Tamber Tuning Utility" 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshots: the main window did not appear" >&2; exit 1; }
xdotool windowmove "$window" 0 0
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"

# The tab strip begins 28 of the dialog's 297 units from its left edge.
strip_x=$((WIDTH * 34 / 297))
strip_y=10

shoot() {
  sleep 1.5  # a refresh of the shown page
  import -window root -crop "${WIDTH}x${HEIGHT}+0+0" +repage "docs/$1"
  echo "docs/$1"
}

shoot page-cpu.png
for page in page-mainboard.png page-memory.png; do
  xdotool mousemove "$strip_x" "$strip_y" click 5
  shoot "$page"
done
