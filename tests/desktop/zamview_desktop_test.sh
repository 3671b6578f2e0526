#!/usr/bin/env bash
# zamview on a real X server (Xvfb) with a real window manager (openbox) and
# its own session bus, driven by xdotool as a user's keyboard would drive it;
# what it shows is compared, pixel for pixel, with zamtool's frames.
#
#   zamview_desktop_test.sh ZAMVIEW ZAMTOOL SAMPLES OUTDIR FIXTURES
#
# The screenshots stay in OUTDIR for whoever wants to look at them.
set -euo pipefail

if [ -z "${ZAM_DESKTOP_INNER:-}" ]; then
  export ZAM_DESKTOP_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    dbus-run-session -- "$0" "$@"
fi

zamview=$1 zamtool=$2 samples=$3 out=$4 fixtures=$5
here=$(cd "$(dirname "$0")" && pwd)
find_frame=("/usr/bin/python3" "$here/find_frame.py")
rm -rf "$out" && mkdir -p "$out"
export XDG_RUNTIME_DIR="$out/runtime" XDG_CONFIG_HOME="$out/config"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

openbox > "$out/openbox.log" 2>&1 & pids+=($!)
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
# The check window comes before openbox manages windows; give it a moment.
sleep 1

# The files: two from the command line, a third handed over later. Every frame
# of each is written out by zamtool, as the viewer must show them.
for name in walk layers greys; do
  cp "$samples/$name.zam" "$out/$name.zam"
  "$zamtool" frames --quiet "$out/$name.zam" -o "$out/frames-$name" > /dev/null
done

shot() { import -window root "$out/$1.png"; echo "$out/$1.png"; }
# Runs "$@" until it succeeds, for up to 10 s: on a loaded machine a key may
# take a while to reach the viewer and the screen a while to show it.
eventually() {
  local end=$((SECONDS + 10))
  until "$@"; do [ "$SECONDS" -lt "$end" ] || return 1; sleep 0.3; done
}
# "NAME X Y" of the file's frame found in a screenshot, or nothing.
found() { "${find_frame[@]}" "$1" "$out/frames-$2"/frame-*.png "${@:3}" || true; }

step "zamview walk.zam layers.zam"
"$zamview" "$out/walk.zam" "$out/layers.zam" > "$out/zamview.log" 2>&1 & pids+=($!)
main=
for _ in $(seq 200); do
  main=$(xdotool search --onlyvisible --name '^ZAMMultiView' 2>/dev/null | head -1 || true)
  [ -n "$main" ] && break
  sleep 0.1
done
[ -n "$main" ] || { import -window root "$out/no-main-window.png" || true; fail "no main window"; }
timeout 10 bash -c "until xdotool getwindowname $main | grep -q 'layers.zam'; do sleep 0.1; done" ||
  fail "layers.zam did not open"

step "a second zamview greys.zam hands the file to the running one"
start=$(date +%s%N)
timeout 15 "$zamview" "$out/greys.zam" || fail "the second start ended with status $?"
echo "   it ended after $(( ($(date +%s%N) - start) / 1000000 )) ms"
timeout 10 bash -c "until xdotool getwindowname $main | grep -q 'greys.zam'; do sleep 0.1; done" ||
  fail "the running viewer did not open greys.zam ($(xdotool getwindowname "$main"))"
[ "$(xdotool search --onlyvisible --name '^ZAMMultiView' | wc -l)" -eq 1 ] || fail "more than one main window"
xdotool windowactivate --sync "$main"
sleep 0.5

step "Space pauses: two screenshots a second apart show the same frame"
xdotool key --window "$main" space
sleep 0.5
paused_still() {
  read -r paused x y < <(found "$(shot paused-1)" greys) || true
  [ -n "${paused:-}" ] || return 1
  sleep 1.2
  read -r later _ < <(found "$(shot paused-2)" greys --at "$x,$y") || true
  [ "${later:-}" = "$paused" ]
}
eventually paused_still || fail "paused on ${paused:-no frame of greys.zam}, a second later ${later:-something else}"
echo "   paused on $paused at $x,$y"

step "Right steps to the next frame"
xdotool key --window "$main" Right
sleep 0.5
index=$((10#$(echo "$paused" | tr -dc 0-9)))
count=$(ls "$out/frames-greys" | wc -l)
next=$(printf 'frame-%03d.png' $(( (index + 1) % count )))
shows_stepped() { read -r stepped _ < <(found "$(shot stepped)" greys --at "$x,$y") || true; [ "${stepped:-}" = "$next" ]; }
eventually shows_stepped || fail "after Right: ${stepped:-no frame}, expected $next"
echo "   now $stepped"

step "Ctrl+= zooms to 2, Ctrl+0 back to 1"
xdotool key --window "$main" ctrl+equal
sleep 0.5
shows_zoomed() { read -r zoomed zx zy < <(found "$(shot zoomed)" greys --zoom 2) || true; [ "${zoomed:-}" = "$next" ]; }
eventually shows_zoomed || fail "at zoom 2: ${zoomed:-no frame}, expected $next"
xdotool key --window "$main" ctrl+0
sleep 0.5
shows_back() { read -r back _ < <(found "$(shot zoom-reset)" greys --at "$x,$y") || true; [ "${back:-}" = "$next" ]; }
eventually shows_back || fail "after Ctrl+0: ${back:-no frame at zoom 1}"

step "Window > Cascade keeps every window at its picture's size"
xdotool key --window "$main" alt+w
sleep 0.3
xdotool key --window "$main" c
sleep 0.8
shot cascaded > /dev/null
declare -A place
number=1
for name in walk layers greys; do
  # Window > N raises the window: its whole picture shows, at zoom 1.
  xdotool key --window "$main" alt+w
  sleep 0.3
  xdotool key --window "$main" "$number"
  sleep 0.6
  shows_whole() { read -r frame px py < <(found "$(shot "raised-$name")" "$name") || true; [ -n "${frame:-}" ]; }
  eventually shows_whole || fail "$name: its picture is not whole on the screen after Cascade"
  place[$name]="$px $py"
  echo "   $name shows $frame at $px,$py"
  number=$((number + 1))
done
# Distinct places, each a whole number of caption steps from the others.
read -r wx wy <<< "${place[walk]}"
for name in layers greys; do
  read -r px py <<< "${place[$name]}"
  dx=$((px - wx)) dy=$((py - wy))
  [ "$dx" -ne 0 ] && [ "$dx" -eq "$dy" ] || fail "$name is at $px,$py; walk.zam at $wx,$wy"
done

# The first visible window whose name matches, waited for up to 5 s.
window_named() {
  local id=
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}

step "File > Export Animation... (Ctrl+E) writes greys.zam as a GIF at zoom 2"
xdotool key --window "$main" ctrl+e
dialog=$(window_named '^Export Animation$')
[ -n "$dialog" ] || { shot no-export-dialog > /dev/null; fail "no export dialog"; }
# The keys below go to the focused window: wait until it is the dialog.
has_focus() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
  xdotool windowactivate "$1" 2>/dev/null || true
  return 1
}
eventually has_focus "$dialog" || { shot export-unfocused > /dev/null; fail "the export dialog never took the focus"; }
sleep 0.3
shot export-dialog > /dev/null
# The format first (Animated GIF), Tab to the zoom, Return exports under the
# name proposed: greys.gif beside greys.zam. (A typed path loses keys to the
# name field's completer popping up under load.)
xdotool key Tab
# Typed slowly: a loaded X server drops keys typed at xdotool's default pace.
xdotool type --delay 40 2
shot export-filled > /dev/null
xdotool key Return
timeout 10 bash -c "until [ -s '$out/greys.gif' ]; do sleep 0.1; done" ||
  { shot no-export > /dev/null; fail "nothing written to greys.gif"; }
sleep 0.3
/usr/bin/python3 "$here/compare_export.py" "$out/greys.gif" 2 "$out/frames-greys"/frame-*.png ||
  fail "greys.gif does not play as zamtool's frames of greys.zam"
[ -z "$(ls -A "$out" | grep '^\.' || true)" ] || fail "a temporary file was left: $(ls -A "$out" | grep '^\.')"

step "a stream that takes seconds to open shows its progress; Escape cancels it"
cp "$fixtures/slow.tav" "$out/slow.tav"
timeout 15 "$zamview" "$out/slow.tav" || fail "handing slow.tav over ended with status $?"
progress=$(window_named '^ZAMMultiView$')
[ -n "$progress" ] || { shot no-progress > /dev/null; fail "no progress dialog for slow.tav"; }
sleep 0.7
shot opening-slow > /dev/null
xdotool windowactivate --sync "$progress" 2>/dev/null || true
xdotool key Escape
timeout 10 bash -c "while xdotool search --onlyvisible --name '^ZAMMultiView\$' | grep -q .; do sleep 0.1; done" ||
  { shot progress-stays > /dev/null; fail "the progress dialog stayed after Escape"; }
sleep 0.3
shot cancelled > /dev/null
! xdotool getwindowname "$main" | grep -q 'slow.tav' || fail "slow.tav opened although cancelled"
xdotool getwindowname "$main" | grep -q 'greys.zam' || fail "the window active before is no longer ($(xdotool getwindowname "$main"))"
kill -0 "${pids[1]}" || fail "the viewer is gone"

echo "PASS"
