#!/usr/bin/env bash
# v4l2-compliance with streaming (-s) and streaming in every format (-f): no test may fail.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for args in "-s" "-s -f"; do
  # shellcheck disable=SC2086
  "$root/scripts/fake-camera" -- v4l2-compliance -d /dev/video0 $args > "$out" 2>&1
  rc=$?
  echo "v4l2-compliance $args: $(grep '^Total for' "$out")"
  if [ $rc -ne 0 ] || grep -q "fail:" "$out" || ! grep -q "^Total for .*Failed: 0" "$out"; then
    grep -B2 "fail:" "$out" || tail -30 "$out"
    exit 1
  fi
done
