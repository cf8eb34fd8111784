# Sourced by the tests that run the real demo program on a virtual X display.
#   xvfb_demo_start COMMAND...    starts Xvfb and the demo (COMMAND runs it) in a fresh folder
#                                 ($work), with the drive C: at $work/drive and the trace at
#                                 $work/trace.txt; the test pattern unless GLIMRA_VIDEO_SOURCE
#                                 is set (empty: driver 0 finds a camera itself); sets $wid,
#                                 $demo_pid, and $ox/$oy (the client area's origin)
#   fail TEXT                     prints TEXT and the program's output, and exits 1
#   xvfb_demo_wait_exit SECONDS   waits for the demo to end; sets $rc (empty if it still runs)
#   xvfb_demo_expect_centred      fails unless the window is centred on the screen
#   ink X Y W H                   the share of dark pixels in a rectangle of the client area
#   no_dialog                     fails if a message dialog is showing
# Exits 77 (skipped) when Xvfb is not installed.

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (./scripts/setup installs it)"
  exit 77
fi

work=$(mktemp -d)
demo_pid=""
xvfb_pid=""
xvfb_demo_cleanup() {
  [ -n "$demo_pid" ] && kill -9 "$demo_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap xvfb_demo_cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$work/demo.log" 2>/dev/null || true
  exit 1
}

xvfb_demo_start() {
  # Xvfb picks a free display itself and names it on fd 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  mkdir -p "$work/drive" "$work/home"
  export GLIMRA_DRIVE_C="$work/drive" HOME="$work/home" GLIMRA_TRACE="$work/trace.txt"
  export QT_QPA_PLATFORM=xcb
  export GLIMRA_VIDEO_SOURCE="${GLIMRA_VIDEO_SOURCE-testpattern}"
  export GLIMRA_AUDIO_SOURCE="${GLIMRA_AUDIO_SOURCE:-tone}"
  (cd "$work" && exec "$@") >"$work/demo.log" 2>&1 &
  demo_pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Glimra Demo 32bit$' | head -n1) ||
    fail "the window \"Glimra Demo 32bit\" did not appear"
  # No window manager runs, so the window's client area starts where its frame does, if any.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" -ge 613 ] && [ "$HEIGHT" -ge 345 ] || fail "the window measures ${WIDTH}x$HEIGHT"
  ox=$(((WIDTH - 613) / 2))
  oy=$((HEIGHT - 345 - ox))
}

xvfb_demo_wait_exit() {
  rc=""
  for _ in $(seq $(($1 * 10))); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$demo_pid" 2>/dev/null && return 0
  set +e
  wait "$demo_pid"
  rc=$?
  set -e
  demo_pid=""
}

# Clicks at a point of the client area, as laid out in the stored design.
click() {
  xdotool mousemove --window "$wid" $((ox + $1)) $((oy + $2)) click 1
  sleep 0.4
}

xvfb_demo_expect_centred() {
  echo "window $wid at $X,$Y, ${WIDTH}x$HEIGHT; client origin +$ox+$oy"
  # Centred on the 1024 x 768 screen.
  [ $((X + WIDTH / 2 - 512)) -ge -2 ] && [ $((X + WIDTH / 2 - 512)) -le 2 ] &&
    [ $((Y + HEIGHT / 2 - 384)) -ge -2 ] && [ $((Y + HEIGHT / 2 - 384)) -le 2 ] ||
    fail "the window is not centred"
}

# 0 for an empty white label.
ink() {
  import -window "$wid" "$work/shot.png"
  convert "$work/shot.png" -crop "$3x$4+$((ox + $1))+$((oy + $2))" -colorspace Gray \
    -threshold 50% -negate -format '%[fx:mean]' info:
}

no_dialog() {
  if xdotool search --onlyvisible --name '^(Error|Information|Warning|Confirm)$' >/dev/null; then
    fail "a dialog appeared: $(xdotool search --onlyvisible --name '^(Error|Information|Warning|Confirm)$' getwindowname)"
  fi
}
