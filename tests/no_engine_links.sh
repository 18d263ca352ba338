#!/usr/bin/env bash
# no_engine_links.sh EXECUTABLE...: fails when a test that never starts the browser engine links
# the engine all the same, or what only the engine and printing bring (Qt Quick, Pdf, PrintSupport):
# the shared libraries each executable names (readelf -d, NEEDED).
set -uo pipefail
if ! command -v readelf >/dev/null; then
  echo "no_engine_links: readelf (binutils) is missing" >&2
  exit 1
fi
if (($# == 0)); then
  echo "no_engine_links: no executables given" >&2
  exit 1
fi
failed=0
for exe in "$@"; do
  needed=$(LC_ALL=C readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  # Every test links Qt Core: without it, what was read is not the executable's list.
  if ! grep -q '^libQt6Core\.so' <<<"$needed"; then
    echo "FAIL: $exe: no NEEDED entries read (readelf -d)" >&2
    failed=1
    continue
  fi
  engine=$(grep -E '^libQt6(WebEngine|Quick|Qml|Pdf|PrintSupport)' <<<"$needed" | tr '\n' ' ')
  if [ -n "$engine" ]; then
    echo "FAIL: $(basename "$exe") links $engine" >&2
    failed=1
  else
    echo "PASS: $(basename "$exe"): $(grep '^libQt6' <<<"$needed" | sed 's/\.so.*//' | tr '\n' ' ')"
  fi
done
exit $failed
