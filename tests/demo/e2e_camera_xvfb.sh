#!/usr/bin/env bash
# Runs the real demo program on a virtual X display with the userspace camera (a 1280 x 720
# Motion JPEG webcam): the preview shows the camera's frames as they come, then the Format dialog
# picks 1280 x 720 and a 2-second time-limited capture writes the camera's own JPEGs.
# Usage: e2e_camera_xvfb.sh GLIMRA_DEMO FAKECAM_LIBRARY [SCREENSHOT_DIR]
# Exit 77 (skipped) only when Xvfb is not installed.
set -euo pipefail

demo=$(realpath "$1")
export GLIMRA_FAKECAM_LIBRARY=$(realpath "$2")
shots=$(realpath -m "${3:-$PWD}")
here=$(cd "$(dirname "$0")" && pwd)

for tool in xdotool import convert ffprobe ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run ./scripts/setup"; exit 1; }
done
. "$here/support/xvfb_demo.sh"

export GLIMRA_VIDEO_SOURCE= # driver 0 finds the camera itself
# A sanitized demo gets the camera library preloaded before its ASan runtime: let it start so.
if ldd "$demo" | grep -q libasan; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fi
xvfb_demo_start "$here/../../scripts/fake-camera" --format mjpeg --size 1280x720 --fps 30 \
  --card "E2E Camera" -- "$demo"
xvfb_demo_expect_centred
# Label10, the capture time, lies at 48,32 in Panel12 (248,280): 296,312, 81 x 17.
label10=(296 312 81 17)
sleep 1
[ "$(ink "${label10[@]}")" = 0 ] || fail "Label10 is not empty at start"

# The preview: Glimra1 fills the client area's top left (168 x 147); the camera starts at the
# classic 160 x 120, so its strip is read from the screenshot as the camera drew it.
preview_number() {
  import -window "$wid" "$work/shot.png"
  convert "$work/shot.png" -crop "168x147+$ox+$oy" -depth 8 "rgb:$work/preview.rgb"
  python3 "$here/strip_number.py" "$work/preview.rgb" 168 147 160
}
sleep 1.5
first=$(preview_number)
sleep 1.1
second=$(preview_number)
echo "preview frame numbers: $first then $second"
[ "$first" -ge 0 ] && [ "$second" -ge 0 ] || fail "the preview shows no camera frame ($first, $second)"
[ "$first" != "$second" ] || fail "the preview did not advance ($first)"
cp "$work/shot.png" "$shots/camera_preview.png"
no_dialog

# Format: Button2 in Panel1 (8,8) of panel 2 (424,8), at 8,24, 65 x 25. The dialog's frame size
# box has the focus: typing picks 1280 x 720, Enter takes it.
xdotool mousemove --window "$wid" $((ox + 472)) $((oy + 52)) click 1
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Video Format$' | head -n1) ||
  fail "the Format dialog did not appear"
# No window manager gives the dialog the focus: a click on its first box does, once it is laid out.
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/D/')"
xdotool mousemove $((DX + DWIDTH * 2 / 3)) $((DY + 18)) click 1
sleep 0.5
xdotool type 1280
sleep 0.3
xdotool key Return
sleep 0.3
xdotool key Return
for _ in $(seq 100); do
  grep -A1 ' WM_CAP_DLG_VIDEOFORMAT ' "$work/trace.txt" | grep -q 'uiImageWidth=1280' && break
  sleep 0.1
done
grep -A1 ' WM_CAP_DLG_VIDEOFORMAT ' "$work/trace.txt" | grep 'WM_CAP_GET_STATUS' | tail -n1 | grep -q 'uiImageWidth=1280 uiImageHeight=720' ||
  { import -window root "$shots/camera_format_failed.png"
    fail "the camera is not at 1280 x 720: $(grep -A1 ' WM_CAP_DLG_VIDEOFORMAT ' "$work/trace.txt")"; }
no_dialog

# Time limit: SpinEdit3 in Panel2 (96,8) of panel 2 (424,8), at 8,24, 65 x 22; Enable at 8,56.
click 550 51
xdotool key ctrl+a type 2
sleep 0.3
click 538 80
no_dialog
# Start: Button5 in Panel3 (8,136) of panel 2, at 8,24, 65 x 25.
click 472 180
for _ in $(seq 100); do
  grep -A1 ' WM_CAP_SEQUENCE ' "$work/trace.txt" 2>/dev/null | grep -q WM_CAP_GET_STATUS && break
  no_dialog
  sleep 0.2
done
grep -A1 ' WM_CAP_SEQUENCE ' "$work/trace.txt" | grep -q WM_CAP_GET_STATUS || fail "no capture ran"
no_dialog
avi=$(find "$work/drive" -maxdepth 1 -iname capture.avi | head -n1)
[ -n "$avi" ] || fail "no capture.avi under the drive root: $(ls "$work/drive")"
read -r codec width height rate <<<"$(ffprobe -v error -select_streams v:0 \
  -show_entries stream=codec_name,width,height,r_frame_rate -of csv=p=0 "$avi" | tr ',' ' ')"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$avi")
frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$avi")
echo "capture file: $codec ${width}x$height at $rate, $duration s, $frames packets"
[ "$codec" = mjpeg ] && [ "$width" = 1280 ] && [ "$height" = 720 ] || fail "the AVI holds $codec ${width}x$height"
# The file's rate is the capture period's: 1,000,000 / 66,667 frames per second.
awk -v r="$rate" 'BEGIN { split(r, q, "/"); exit !(q[1] / q[2] > 14.99 && q[1] / q[2] < 15.01) }' ||
  fail "the AVI runs at $rate, not the capture rate of 15"
awk -v d="$duration" 'BEGIN { exit !(d >= 1.5 && d <= 2.6) }' || fail "the AVI lasts $duration s"
[ "$frames" -ge 20 ] || fail "the AVI holds $frames frames"
# Its packets are the camera's JPEGs: each one as it is, copied out, is a JPEG with the strip.
mkdir -p "$work/jpegs"
ffmpeg -v error -i "$avi" -c:v copy -f image2 "$work/jpegs/%03d.jpg"
checked=0
for jpeg in "$work/jpegs/"0[0-9][05].jpg; do
  [ "$(head -c 2 "$jpeg" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "$(basename "$jpeg") is no JPEG"
  ffmpeg -v error -i "$jpeg" -f rawvideo -pix_fmt rgb24 -y "$work/frame.rgb"
  n=$(python3 "$here/strip_number.py" "$work/frame.rgb" 1280 720)
  [ "$n" -ge 0 ] && [ "$n" -lt 30 ] || fail "$(basename "$jpeg") carries no camera frame number ($n)"
  checked=$((checked + 1))
done
[ "$checked" -ge 3 ] || fail "only $checked packets were checked"

python3 "$here/close_window.py" "$wid"
xvfb_demo_wait_exit 10
[ -n "$rc" ] || fail "the program did not end when its window was closed"
[ "$rc" = 0 ] || fail "the program ended with exit code $rc"
echo "PASS: camera preview advanced ($first, $second), 1280x720 Motion JPEG capture of $frames packets"
