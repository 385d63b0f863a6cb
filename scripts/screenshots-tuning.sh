#!/usr/bin/env bash
# Screenshots of the Monitoring and Overclocking pages as a person sees them:
# runs the program on a simulated board under a virtual X server
# (xvfb-run), turns to each tab with the mouse wheel over the tab strip
# (xdotool) and grabs the window (ImageMagick's import) into docs/.
# Usage: scripts/screenshots-tuning.sh [BOARD] (a model code, default 7,
# the X299 Vexa). Needs xvfb, xdotool and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."

board="${1:-7}"

if [ "${TAMBER_SCREENSHOTS_INSIDE:-}" != "1" ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
  done
  cmake --preset default >/dev/null
  cmake --build --preset default --target tamber
  TAMBER_SCREENSHOTS_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$board"
fi

# The tab of a page on this board: its place among the built pages of the
# page table (app/pages.cpp) that the board has.
tab_of() {
  awk -v page="$1" -v board="$board" '
    match($0, /\{"[^"]+", [^,]+, [0-9]+, \{[^}]*\}\}/) {
      entry = substr($0, RSTART, RLENGTH)
      split(entry, quoted, "\"")
      name = quoted[2]
      rest = substr(entry, index(entry, "\",") + 3)
      built = rest !~ /^nullptr/
      boards = entry
      sub(/.*, \{/, "", boards); sub(/\}\}$/, "", boards)
      listed = boards == ""
      n = split(boards, list, /, */)
      for (i = 1; i <= n; ++i) if (list[i] == board) listed = 1
      if (name == page) { print index_; exit }
      if (built && listed) index_++
    }
    BEGIN { index_ = 0 }' app/pages.cpp
}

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
current=0

shoot() {  # page name, file
  local tab
  tab="$(tab_of "$1")"
  [ -n "$tab" ] || { echo "screenshots: no $1 page in app/pages.cpp" >&2; exit 1; }
  while [ "$current" -lt "$tab" ]; do
    xdotool mousemove "$strip_x" "$strip_y" click 5
    current=$((current + 1))
  done
  while [ "$current" -gt "$tab" ]; do
    xdotool mousemove "$strip_x" "$strip_y" click 4
    current=$((current - 1))
  done
  xdotool mousemove "$WIDTH" "$HEIGHT"  # out of the way of tooltips
  sleep 1.5  # a refresh of the shown page
  import -window root -crop "${WIDTH}x${HEIGHT}+0+0" +repage "docs/$2"
  echo "docs/$2"
}

mkdir -p docs
# The first tab is shown without being told so (its timer starts only once
# it is turned to): the Monitoring page is taken after the Overclocking one.
shoot Overclocking overclocking-page.png
shoot Monitoring monitoring-page.png
