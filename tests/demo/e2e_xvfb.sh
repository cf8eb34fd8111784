#!/usr/bin/env bash
# Runs the real demo program on a virtual X display and uses it as a person would, with the
# mouse and keyboard: a 2-second time limit, Start, both grabs, then the window's close request.
# Usage: e2e_xvfb.sh GLIMRA_DEMO [SCREENSHOT_DIR]
# Exit 77 (skipped) only when Xvfb is not installed.
set -euo pipefail

demo=$(realpath "$1")
shots=$(realpath -m "${2:-$PWD}")
here=$(cd "$(dirname "$0")" && pwd)

for tool in xdotool xclip import convert ffprobe python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run ./scripts/setup"; exit 1; }
done
source "$here/support/xvfb_demo.sh"
xvfb_demo_start "$demo"
xvfb_demo_expect_centred
# Label10, the capture time, lies at 48,32 in Panel12 (248,280): 296,312, 81 x 17.
label10=(296 312 81 17)
sleep 1
[ "$(ink "${label10[@]}")" = 0 ] || fail "Label10 is not empty at start"

# Time limit: SpinEdit3 in Panel2 (96,8) of panel 2 (424,8), at 8,24, 65 x 22.
click 550 51
xdotool key ctrl+a type 2
sleep 0.3
# Enable: CheckBox1 at 8,56 in Panel2.
click 538 80
no_dialog
# Start: Button5 in Panel3 (8,136) of panel 2, at 8,24, 65 x 25. The capture runs inside the
# click until the time limit ends it.
click 472 180
for _ in $(seq 100); do
  grep -A1 ' WM_CAP_SEQUENCE ' "$work/trace.txt" 2>/dev/null | grep -q WM_CAP_GET_STATUS && break
  no_dialog
  sleep 0.2
done
status=$(grep -A1 ' WM_CAP_SEQUENCE ' "$work/trace.txt" | grep WM_CAP_GET_STATUS | tail -n1) ||
  fail "no capture ran"
elapsed=$(sed -n 's/.*dwCurrentTimeElapsedMS=\([0-9]*\).*/\1/p' <<<"$status")
echo "capture time reported: $elapsed ms"
[ "$elapsed" -ge 1500 ] && [ "$elapsed" -le 3000 ] || fail "the capture took $elapsed ms"
grep ' WM_CAP_SET_SEQUENCE_SETUP ' "$work/trace.txt" | tail -n1 | grep -q 'fLimitEnabled=1 wTimeLimit=2 ' ||
  fail "the time limit did not reach the driver"
sleep 0.5
[ "$(ink "${label10[@]}")" != 0 ] || fail "Label10 shows nothing after the capture"
cp "$work/shot.png" "$shots/main_window_after_capture.png"
convert "$work/shot.png" -crop "${label10[2]}x${label10[3]}+$((ox + label10[0]))+$((oy + label10[1]))" \
  "$shots/label10_after_capture.png"
avi=$(find "$work/drive" -maxdepth 1 -iname capture.avi | head -n1)
[ -n "$avi" ] || fail "no capture.avi under the drive root: $(ls "$work/drive")"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$avi")
frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$avi")
echo "capture file: $(basename "$avi"), $duration s, $frames frames"
awk -v d="$duration" 'BEGIN { exit !(d >= 1.5 && d <= 2.6) }' || fail "the AVI lasts $duration s"
[ "$frames" -ge 20 ] || fail "the AVI holds $frames frames"
no_dialog

# Grab to DIB: Button8 in Panel11 (8,168) of Panel6 (248,8), at 40,8, 75 x 25.
click 333 196
dib=$(find "$work/drive" -maxdepth 1 -iname capture.dib | head -n1)
[ -n "$dib" ] || fail "no capture.dib under the drive root"
[ "$(head -c 2 "$dib")" = BM ] || fail "capture.dib is no BMP file"
echo "DIB file: $(identify "$dib" 2>/dev/null | cut -d' ' -f2-4)"
identify "$dib" >/dev/null 2>&1 || fail "capture.dib does not read as an image"

# Grab to Clipboard: Button1 in Panel7 (8,48) of Panel6, at 32,8, 89 x 25.
click 332 76
targets=$(timeout 10 xclip -selection clipboard -t TARGETS -o) || fail "the clipboard is empty"
echo "clipboard offers: $(tr '\n' ' ' <<<"$targets")"
grep -q '^image/' <<<"$targets" || fail "the clipboard holds no image"
signature=$(timeout 10 xclip -selection clipboard -t image/png -o | head -c 8 | od -An -tx1 | tr -d ' \n')
[ "$signature" = 89504e470d0a1a0a ] || fail "the clipboard's image/png is no PNG ($signature)"
no_dialog
import -window "$wid" "$shots/main_window.png"

# Close the window as its close box does; the program must end by itself, with no dialog.
python3 "$here/close_window.py" "$wid"
xvfb_demo_wait_exit 10
if [ -z "$rc" ]; then
  no_dialog
  fail "the program did not end when its window was closed"
fi
[ "$rc" = 0 ] || fail "the program ended with exit code $rc"
echo "PASS: capture of $elapsed ms, DIB file, clipboard image, clean exit"
