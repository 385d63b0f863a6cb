#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then
# builds the tests again with the address and undefined-behaviour sanitizers
# (preset asan) and runs them all again, so a memory error fails, then runs
# each fuzz target for a bounded time (TAMBER_FUZZ_SECONDS, 60 by default;
# 0 skips the fuzzing). Exits non-zero when a build, a test or a fuzz run
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset default
cmake --build --preset default
ctest --preset default

cmake --preset asan >/dev/null
cmake --build --preset asan
# An undefined-behaviour report ends its test program, as a memory error does.
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --preset asan --parallel "$(nproc)"

fuzz_seconds="${TAMBER_FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" -gt 0 ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/corpus" "$work/seeds"
  # Seeds: the recorded tables, each behind the two version bytes the target
  # reads first (3.3); a dump file's table starts after its 32-byte entry point.
  for table in tests/data/smbios/*/*.dmi tests/data/smbios/*/*.table; do
    skip=0
    if [ "$(head -c 3 "$table" | tr -d '\0')" = "_SM" ]; then skip=32; fi
    { printf '\003\003'; tail -c +$((skip + 1)) "$table"; } >"$work/seeds/$(basename "$table")"
  done
  log="$work/smbios_fuzz.log"
  echo "fuzz: smbios_fuzz for ${fuzz_seconds} s"
  if ! build-fuzz/fuzz/smbios_fuzz -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/" "$work/corpus" "$work/seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: smbios_fuzz failed; the input that failed is in build-fuzz/"
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$log" || true
  echo "fuzz: 1 passed, 0 failed"
fi
