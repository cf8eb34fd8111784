#!/usr/bin/env bash
# Runs the real demo program on a virtual X display with the userspace camera, which is unplugged
# 5 s after it starts streaming and is back 3 s later: the loss is told once (the control's error
# dialog, then its question whether to end the program, answered No), and the preview resumes by
# itself in the same program, without a second dialog. No call reaches the camera's old
# descriptor once it answered ENODEV, up to the program's end.
# Usage: hotplug_camera_xvfb.sh GLIMRA_DEMO FAKECAM_LIBRARY [SCREENSHOT_DIR]
# Exit 77 (skipped) only when Xvfb is not installed.
set -euo pipefail

demo=$(realpath "$1")
export GLIMRA_FAKECAM_LIBRARY=$(realpath "$2")
shots=$(realpath -m "${3:-$PWD}")
here=$(cd "$(dirname "$0")" && pwd)

for tool in xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run ./scripts/setup"; exit 1; }
done
. "$here/support/xvfb_demo.sh"

export GLIMRA_VIDEO_SOURCE= # driver 0 finds the camera itself
export GLIMRA_FAKECAM_DEAD_CALLS="$work/dead_calls.txt"
if ldd "$demo" | grep -q libasan; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fi
xvfb_demo_start "$here/../../scripts/fake-camera" --format mjpeg --size 320x240 --fps 30 \
  --card "Hotplug Camera" --fault unplug@150:3000 -- "$demo"

# The preview: Glimra1 fills the client area's top left (168 x 147), the camera at the classic
# 160 x 120; its frame-number strip is read from a screenshot.
preview_number() {
  import -window "$wid" "$work/shot.png"
  convert "$work/shot.png" -crop "168x147+$ox+$oy" -depth 8 "rgb:$work/preview.rgb"
  python3 "$here/strip_number.py" "$work/preview.rgb" 168 147 160
}
# Whether the preview shows camera frames that move on: two looks half a second apart.
preview_moves() {
  local a b
  a=$(preview_number)
  sleep 0.5
  b=$(preview_number)
  echo "preview frame numbers: $a then $b"
  [ "$a" -ge 0 ] && [ "$b" -ge 0 ] && [ "$a" != "$b" ]
}
sleep 1
preview_moves || fail "the preview does not show the camera"
no_dialog

# A message dialog by its title; its client area is its window (no window manager runs).
await_dialog() {
  timeout "$2" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
# Clicks the dialog's button `index` of `count` (75 x 25, 6 apart, centred, 12 above its bottom).
click_button() {
  eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/D/')"
  local row=$(($3 * 75 + ($3 - 1) * 6))
  xdotool mousemove $((DX + (DWIDTH - row) / 2 + $2 * 81 + 37)) $((DY + DHEIGHT - 12 - 12)) click 1
}

error=$(await_dialog Error 15) || fail "no error dialog when the camera was unplugged"
sleep 0.5
import -window root "$shots/hotplug_error.png"
click_button "$error" 0 1
question=$(await_dialog Information 5) || fail "the error did not ask whether to end the program"
sleep 0.3
click_button "$question" 1 2 # No
for _ in $(seq 30); do
  xdotool search --onlyvisible --name '^(Error|Information)$' >/dev/null || break
  sleep 0.1
done
no_dialog
kill -0 "$demo_pid" 2>/dev/null || fail "the program ended"

# Back 3 s after the unplug: the preview moves again by itself, and nothing more is told.
resumed=""
for _ in $(seq 20); do
  no_dialog
  if preview_moves; then resumed=1; break; fi
  sleep 0.5
done
[ -n "$resumed" ] || { import -window root "$shots/hotplug_not_resumed.png"; fail "the preview did not resume"; }
cp "$work/shot.png" "$shots/hotplug_resumed.png"
sleep 2
no_dialog
preview_moves || fail "the preview stopped again"

python3 "$here/close_window.py" "$wid"
xvfb_demo_wait_exit 10
[ -n "$rc" ] || fail "the program did not end when its window was closed"
[ "$rc" = 0 ] || fail "the program ended with exit code $rc"
if [ -s "$GLIMRA_FAKECAM_DEAD_CALLS" ]; then
  fail "calls reached the unplugged camera's descriptor: $(sort "$GLIMRA_FAKECAM_DEAD_CALLS" | uniq -c)"
fi
echo "PASS: one error for the unplug, the preview resumed by itself, no call on the dead descriptor"
