#!/usr/bin/env bash
# The game's frame rate at 100 % and fitted to the screen, both in full screen, in one run.
#
#   bench/zoom_fps.sh [--seconds N] [--runs R] [--build-dir DIR]
#
# The demo platform's game page is a fixed 960 x 600 canvas stage (--stage) that draws in every
# animation frame and reports the frames it drew each second (/sv/frames?n=<frames>). The client
# logs in by itself, F11 takes it to full screen (1280 x 800: the fit is 4/3), and after two
# seconds to settle the frames of N seconds (default 10) are counted. The zoom comes from the
# settings file ("zoom1=100", "zoom1=fit") as a player left it; the two take turns R times
# (default 2), each a fresh client, so that load from elsewhere hits them alike.
#
# Prints the median frames per second at 100 % and fitted, and the ratio fit / 100 % (goal at
# least 0.90: fitting the stage to the screen keeps the game's pace; the canvas then has 16/9
# of its pixels to fill in software rendering, so a lower figure says what zoom costs).
#
# A private Xvfb (1280x800x24, -nolisten tcp), a fresh temporary HOME and XDG folders, no sound
# server, no session bus; the demo platform on 127.0.0.1. Run by hand; not a test.
#
# Options:
#   --seconds N     seconds counted in each run (default 10)
#   --runs R        runs of each zoom (default 2)
#   --build-dir DIR run the programs of DIR (default build/)
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
. "$repo/bench/lib.sh"
build_dir="$repo/build"
seconds=10
runs=2

while [ $# -gt 0 ]; do
    case "$1" in
    --seconds)
        [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]{0,3}$ ]] || usage 2
        seconds="$2"; shift 2 ;;
    --runs)
        [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]?$ ]] || usage 2
        runs="$2"; shift 2 ;;
    --build-dir) [ $# -ge 2 ] || usage 2; build_dir="$(realpath -m -- "$2")"; shift 2 ;;
    -h | --help) usage 0 ;;
    *) echo "zoom_fps: unknown option: $1" >&2; usage 2 ;;
    esac
done

log() { echo "zoom_fps: $*" >&2; }
die() { log "$*"; exit 1; }

client="$build_dir/velquin"
platform="$build_dir/velt-demo-platform"
for program in "$client" "$platform"; do
    [ -x "$program" ] || die "missing $program (build first)"
done
for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null || die "missing $tool"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/velquin-zoom-fps.XXXXXX")"
platform_pid=""
xvfb_pid=""
client_pid=""

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    stop_process "$client_pid" group
    stop_process "$platform_pid"
    stop_process "$xvfb_pid"
    wait 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_xvfb "$work" || die "Xvfb did not start: $(cat "$work/xvfb.log")"

"$platform" --port 0 --auto-login 1 --stage >"$work/platform.out" 2>"$work/platform.log" &
platform_pid=$!
wait_for 10 grep -qs '^listening on ' "$work/platform.out" || die "the demo platform did not start: $(cat "$work/platform.log")"
base="$(sed -n 's/^listening on //p' "$work/platform.out" | head -n 1)"
export VELQUIN_WEB_BASE="$base"
export VELQUIN_API_BASE="http://127.0.0.1:9/"
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
export NO_PROXY="$no_proxy"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export PULSE_SERVER="unix:/nonexistent/pulse"
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus"
log "demo platform at $base; work folder $work"

frame_reports() { grep -c '^GET /sv/frames?' "$work/platform.log" || true; }
# The frames of the reports after the first $1, one number a line.
frames_after() { grep '^GET /sv/frames?' "$work/platform.log" | tail -n "+$(($1 + 1))" | sed 's/.*[?&]n=\([0-9]*\).*/\1/'; }
visible_windows() { xdotool search --onlyvisible --class velquin 2>/dev/null || true; }
full_screen() {
    local id
    for id in $(visible_windows); do
        xwininfo -id "$id" 2>/dev/null | grep -q -- '-geometry 1280x800+0+0' && return 0
    done
    return 1
}

# Sets `fps` to the frames per second of one fresh client at zoom $1 ("100" or "fit").
measure() {
    local zoom="$1" home="$work/home-$2" before
    use_private_home "$home"
    mkdir -p "$XDG_DATA_HOME/VELT/res"
    { cat "$repo/res/systemset.ini"; printf '[Window]\nzoom1=%s\n' "$zoom"; } >"$XDG_DATA_HOME/VELT/res/systemset.ini"
    before="$(frame_reports)"
    setsid "$client" >"$work/client.log" 2>&1 &
    client_pid=$!
    wait_for 120 eval '[ "$(frame_reports)" -gt "$before" ] || ! alive "$client_pid"' ||
        die "no frames from the game page within 120 s: $(tail -n 20 "$work/client.log")"
    alive "$client_pid" || die "the client ended: $(tail -n 20 "$work/client.log")"
    xdotool key F11
    wait_for 10 full_screen || die "F11 did not take the game to full screen"
    sleep 2
    before="$(frame_reports)"
    sleep "$seconds"
    fps="$(frames_after "$before" | head -n "$seconds" | awk '{ sum += $1; n++ } END { printf "%.1f", n ? sum / n : 0 }')"
    stop_process "$client_pid" group
    client_pid=""
    rm -rf "$home"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

fps=""
actual=()
fitted=()
for run in $(seq 1 "$runs"); do
    measure 100 "a$run"
    actual+=("$fps")
    log "run $run at 100 %: ${actual[-1]} frames/s"
    measure fit "f$run"
    fitted+=("$fps")
    log "run $run fitted: ${fitted[-1]} frames/s"
done

at100="$(printf '%s\n' "${actual[@]}" | median)"
atfit="$(printf '%s\n' "${fitted[@]}" | median)"
r="$(ratio "$atfit" "$at100")"
echo
echo "Frame rate of the 960 x 600 stage in full screen (1280 x 800), median of $runs runs of $seconds s"
printf '  %-24s %8s frames/s\n' "at 100 %" "$at100" "fitted (4/3)" "$atfit"
printf '  %-24s %8s (goal at least 0.90: %s)\n' "fitted / 100 %" "$r" \
    "$(awk -v r="$r" 'BEGIN { print (r >= 0.90 ? "met" : "MISSED") }')"
