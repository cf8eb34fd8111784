#!/usr/bin/env bash
# The qt_two_cameras example, headless on two userspace cameras for 3 s: both files are whole,
# each with the codec of its camera and a video chunk for each frame slot it counted (± 1, the
# empty chunks of dropped slots among them, counted in the file itself), a picture in each other
# one, every picture read by FFmpeg.
#   qt_two_cameras_test.sh EXAMPLE
set -euo pipefail
example="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A sanitizer build takes the preloaded camera after its own runtime.
if ldd "$example" | grep -q libasan; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fi

QT_QPA_PLATFORM=offscreen "$root/scripts/fake-camera" \
  --device /dev/video0 --format mjpeg --size 320x240 --fps 15 \
  --device /dev/video1 --format yuyv --size 320x240 --fps 15 \
  -- "$example" --auto-seconds 3 --out-dir "$work" > "$work/out.txt"
cat "$work/out.txt"

check() { # NAME CODEC
  local line frames dropped file probed codec read chunks empty pictures
  line="$(grep "^$1: " "$work/out.txt")" || { echo "FAIL $1 reported no end"; return 1; }
  frames="$(sed -E 's/^[^:]*: ([0-9]+) frames.*/\1/' <<<"$line")"
  dropped="$(sed -E 's/.* ([0-9]+) dropped.*/\1/' <<<"$line")"
  file="$work/$1.avi"
  probed="$(ffprobe -v error -count_packets -select_streams v:0 \
    -show_entries stream=codec_name,nb_read_packets -of csv=p=0 "$file")"
  IFS=, read -r codec read <<<"$probed"
  read -r chunks empty < <("$root/tests/support/avi_chunks.py" "$file")
  pictures=$(( chunks - empty ))
  echo "$1: $frames frames, $dropped dropped; the file: $chunks chunks, $empty empty; ffprobe: $codec, $read pictures"
  [ "$read" = "$pictures" ] || { echo "FAIL $1: FFmpeg read $read of $pictures pictures"; return 1; }
  [ "$codec" = "$2" ] || { echo "FAIL $1: codec $codec, not $2"; return 1; }
  [ "$frames" -ge 30 ] || { echo "FAIL $1: only $frames frames in 3 s"; return 1; }
  local diff=$(( chunks - frames )) shown=$(( pictures - frames + dropped ))
  [ "${diff#-}" -le 1 ] || { echo "FAIL $1: $chunks chunks for $frames frames"; return 1; }
  [ "${shown#-}" -le 1 ] || { echo "FAIL $1: $pictures pictures for $((frames - dropped))"; return 1; }
}
check camera0 mjpeg
check camera1 rawvideo
echo "qt_two_cameras: both files whole"
