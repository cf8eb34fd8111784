#!/usr/bin/env bash
# The field's V4L2 tools on the fake camera: v4l2-ctl lists and streams, ffmpeg lists and
# records, ffprobe reads what it recorded.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cam="$root/scripts/fake-camera"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, command...
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
count() { grep -c -- "$1" "$2" || true; }
between() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }

"$cam" -- v4l2-ctl -d /dev/video0 --list-formats-ext > "$work/formats.txt"
check "v4l2-ctl lists 2 formats" [ "$(count "^\s*\[[0-9]\]: '" "$work/formats.txt")" -eq 2 ]
check "v4l2-ctl lists 5 sizes per format" [ "$(count "Size: Discrete" "$work/formats.txt")" -eq 10 ]
check "v4l2-ctl lists 2 intervals per size" [ "$(count "Interval: Discrete" "$work/formats.txt")" -eq 20 ]
check "YUYV at 1280x720 offers 10 fps" grep -q "0.100s (10.000 fps)" "$work/formats.txt"
check "MJPEG at 1920x1080 offers 30 fps" \
  awk '/MJPG/{m=1} m&&/1920x1080/{s=1} s&&/30.000 fps/{f=1} END{exit !f}' "$work/formats.txt"

"$cam" -- v4l2-ctl -d /dev/video0 -L > "$work/controls.txt"
for c in brightness contrast saturation hue white_balance_automatic gain power_line_frequency auto_exposure; do
  check "v4l2-ctl -L shows $c" grep -q "^ *$c 0x" "$work/controls.txt"
done
check "v4l2-ctl -L shows the power line menu" grep -q "1: 50 Hz" "$work/controls.txt"
"$cam" -- v4l2-ctl -d /dev/video0 -c brightness=20 -C brightness > "$work/set.txt"
check "v4l2-ctl sets and reads a control in one process" grep -q "brightness: 20" "$work/set.txt"

"$cam" -- v4l2-ctl -d /dev/video0 --stream-mmap --stream-count=100 --stream-to="$work/frames.yuv" 2> "$work/stream.txt"
check "v4l2-ctl streams 100 full YUYV frames" [ "$(stat -c %s "$work/frames.yuv")" -eq $((100 * 640 * 480 * 2)) ]

"$cam" -- ffmpeg -hide_banner -f v4l2 -list_formats all -i /dev/video0 > "$work/ff-formats.txt" 2>&1 || true
check "ffmpeg lists the raw format" \
  grep -q "Raw *: *yuyv422 .*: 160x120 320x240 640x480 1280x720 1920x1080" "$work/ff-formats.txt"
check "ffmpeg lists the compressed format" \
  grep -q "Compressed: *mjpeg .*: 160x120 320x240 640x480 1280x720 1920x1080" "$work/ff-formats.txt"

"$cam" -- ffmpeg -hide_banner -loglevel error -nostdin -y -f v4l2 -input_format mjpeg -video_size 1280x720 \
  -framerate 30 -i /dev/video0 -t 2 -c copy "$work/out.avi" 2> "$work/ff-mjpeg.txt" || true
probe="$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$work/out.avi")"
echo "ffprobe out.avi: $probe"
IFS=, read -r codec width height frames <<< "$probe"
check "the MJPEG recording holds 1280x720 JPEGs" [ "$codec,$width,$height" = "mjpeg,1280,720" ]
check "the MJPEG recording holds about 60 frames ($frames)" between "${frames:-0}" 40 80
check "every recorded JPEG decodes without an error" \
  bash -c "[ -z \"\$(ffmpeg -nostdin -v error -err_detect explode -i '$work/out.avi' -f null - 2>&1)\" ]"
check "the first packet is a whole JPEG (SOI..EOI)" bash -c \
  "ffmpeg -nostdin -v error -i '$work/out.avi' -frames:v 1 -c copy -f mjpeg - | od -An -tx1 | tr -d ' \n' | grep -q '^ffd8.*ffd9\$'"

"$cam" -- ffmpeg -hide_banner -loglevel error -nostdin -y -f v4l2 -input_format yuyv422 -video_size 640x480 \
  -framerate 30 -i /dev/video0 -t 2 -c copy -f rawvideo "$work/out.yuv" 2> "$work/ff-yuyv.txt" || true
size="$(stat -c %s "$work/out.yuv")"
check "the raw recording is whole YUYV frames" [ $((size % 614400)) -eq 0 ]
check "the raw recording holds about 60 frames ($((size / 614400)))" between $((size / 614400)) 40 80

echo "$failures failed"
[ "$failures" -eq 0 ]
