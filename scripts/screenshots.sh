#!/usr/bin/env bash
# Takes the README's screenshots on a simulated board under a virtual X
# server, as a person would see the window: docs/voltages-page.png shows the
# Voltages page of board 4 (803-ZB-Zq17). Needs a build (cmake --build
# --preset default) and xvfb-run, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
program="$root/build/app/tamber"
[ -x "$program" ] || { echo "screenshots: build the program first ($program)" >&2; exit 1; }
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

board=4
# The Voltages tab's index: the pages with a factory before it in the page
# table, the LED page only on the boards that have it.
voltages_tab=$(awk -v board="$board" '
  /\{"[A-Za-z]+", / {
    name = $0; sub(/.*\{"/, "", name); sub(/".*/, "", name)
    if (name == "Voltages") { print count; exit }
    if ($0 ~ /nullptr/) next
    if (name == "LED" && board !~ /^(1|3|5|8|9|10)$/) next
    count++
  }' app/pages.cpp)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/shoot.sh" <<SHOOT
#!/usr/bin/env bash
set -euo pipefail
cd "$work"
"$program" --simulate $board >/dev/null 2>&1 &
pid=\$!
window=""
for _ in \$(seq 1 100); do
  window=\$(xdotool search --name "Orlo Tamber Tuning Utility" 2>/dev/null | head -1 || true)
  [ -n "\$window" ] && break
  sleep 0.1
done
[ -n "\$window" ] || { kill \$pid; echo "screenshots: no window" >&2; exit 1; }
sleep 1
eval \$(xdotool getwindowgeometry --shell "\$window")
# Select the first tab, then step right to the Voltages tab.
xdotool mousemove \$((X + 60)) \$((Y + 12)) click 1
sleep 0.3
for _ in \$(seq 1 $voltages_tab); do xdotool key Right; sleep 0.2; done
sleep 1.5   # a refresh of the readings
import -window root -crop "\${WIDTH}x\${HEIGHT}+\${X}+\${Y}" +repage "$work/voltages-page.png"
kill \$pid
SHOOT
chmod +x "$work/shoot.sh"

xvfb-run --auto-servernum --server-args="-screen 0 1024x900x24" "$work/shoot.sh"
mkdir -p docs
cp "$work/voltages-page.png" docs/voltages-page.png
echo "screenshots: docs/voltages-page.png"
