#!/usr/bin/env bash
# Installs what is missing, builds Tamber and runs it. Arguments are passed
# to the program (for example: --simulate "Z390 Vexa"). Without arguments on
# a machine where the hardware cannot be reached (not root, or no MSR and
# port devices), the program runs on a simulated board instead, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default

default_board="Z390 Vexa"
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  reason=""
  if [ "$(id -u)" -ne 0 ]; then
    reason="not running as root"
  else
    [ -r /dev/cpu/0/msr ] || modprobe msr 2>/dev/null || true
  fi
  if [ -z "$reason" ] && [ ! -r /dev/cpu/0/msr ]; then
    reason="no MSR device (/dev/cpu/0/msr)"
  elif [ -z "$reason" ] && [ ! -w /dev/port ]; then
    reason="no I/O port device (/dev/port)"
  fi
  if [ -n "$reason" ]; then
    echo "run: no hardware access here ($reason); running on a simulated board: --simulate \"$default_board\""
    args=(--simulate "$default_board")
  fi
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "run: no display; starting the window under Xvfb (xvfb-run)"
  exec xvfb-run -a -s "-screen 0 1024x768x24" build/app/tamber "${args[@]}"
fi
exec build/app/tamber "${args[@]}"
