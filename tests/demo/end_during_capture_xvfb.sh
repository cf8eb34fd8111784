#!/usr/bin/env bash
# Starts a capture without a time limit in the real demo on a virtual X display, then ends the
# program while it runs: with the window's close box ("close") or with SIGTERM ("sigterm").
# The program must end by itself, at once, leaving a finished capture file.
# Usage: end_during_capture_xvfb.sh GLIMRA_DEMO close|sigterm
set -euo pipefail

demo=$(realpath "$1")
how=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in xdotool ffprobe python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run ./scripts/setup"; exit 1; }
done
source "$here/support/xvfb_demo.sh"
xvfb_demo_start "$demo"
sleep 1

# Start: Button5 in Panel3 (8,136) of panel 2 (424,8), at 8,24. No time limit is set, so the
# capture runs inside the click until something ends it.
click 472 180
avi="$work/drive/capture.avi"
# The header's frame count (avih dwTotalFrames), kept up to date as the file grows.
header_frames() {
  python3 - "$avi" <<'PY'
import struct, sys
try:
    data = open(sys.argv[1], "rb").read(65536)
except OSError:
    print(0); sys.exit()
at = data.find(b"avih")
print(struct.unpack_from("<I", data, at + 8 + 16)[0] if at >= 0 and len(data) >= at + 28 else 0)
PY
}
for _ in $(seq 300); do
  [ -f "$avi" ] && [ "$(header_frames)" -ge 10 ] && break
  kill -0 "$demo_pid" 2>/dev/null || fail "the program ended during the capture"
  sleep 0.2
done
[ "$(header_frames)" -ge 10 ] || fail "the capture did not get going: $(ls -l "$work/drive")"

case "$how" in
  close) python3 "$here/close_window.py" "$wid" ;;
  sigterm) kill -TERM "$demo_pid" ;;
  *) fail "no such way to end: $how" ;;
esac
xvfb_demo_wait_exit 20
[ -n "$rc" ] || fail "the program did not end ($how) during a capture"
[ "$rc" = 0 ] || fail "the program ended with exit code $rc ($how)"

# Finished: an index at the end, and the header's count is what the file holds.
python3 - "$avi" <<'PY' || fail "the capture file is not finished"
import struct, sys
data = open(sys.argv[1], "rb").read()
riff = struct.unpack_from("<I", data, 4)[0]
assert data[:4] == b"RIFF" and riff + 8 == len(data), "RIFF size %d, file %d" % (riff, len(data))
assert b"idx1" in data[-(16 * 100000):], "no index"
PY
header=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$avi")
slots=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$avi")
echo "capture file after $how: header $header frames, $slots packets"
[ "$header" -ge 10 ] || fail "the file counts $header frames"
[ "$header" = "$slots" ] || fail "the header counts $header frames, the file holds $slots"
echo "PASS: $how ended the capture and the program, leaving a finished file"
