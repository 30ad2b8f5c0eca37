#!/usr/bin/env bash
# Canvas frame rate of the client next to a bare QtWebEngine view and chromium, in one run.
#
#   bench/canvas_fps.sh [--sprites N] [--warmup S] [--seconds S] [--runs N] [--programs LIST]
#                       [--client-arg ARG]... [--client-env NAME=VALUE]... [--label TEXT]
#                       [--build-dir DIR] [--no-build]
#
# The demo platform's game address shows a canvas scene of N sprites (default 2500) at 960 x 600,
# drawn with plain canvas 2D and no library: every frame a gradient sky, then each sprite moved,
# turned, scaled and drawn from one of eight pictures; each second the page tells the platform its
# frame count by its own clock. velquin logs in by itself (the platform's automatic login) and
# shows the scene in its game window on a screen of 960 x 631, so that its game view is 960 x 600;
# bench_minimal_view (a bare QWebEngineView of 960 x 600) and Debian's `chromium --app` at that
# size load the game address directly. From the scene's first report, W seconds (default 5) go
# by, then the frames of the next S seconds (default 20) are counted. The programs take turns,
# N runs each (default 3). Prints the system and the Qt it ran on, each program's median frame
# rate with every run, and the ratios velquin/minimal and velquin/chromium (higher is better).
#
# Software rendering in all three (--disable-gpu); every run gets a private Xvfb and a fresh
# temporary HOME and XDG folders; one demo platform on 127.0.0.1 serves all of them. The real
# home is never touched. chromium is installed with apt-get when it is to run and missing. Run
# by hand; not a test.
#
# Options:
#   --sprites N        sprites in the scene (default 2500)
#   --warmup S         seconds of the scene before counting (default 5)
#   --seconds S        seconds counted (default 20)
#   --runs N           runs per program (default 3)
#   --programs LIST    which of velquin,minimal,chromium to run (default all three)
#   --client-arg ARG   one more argument for velquin (repeatable), for variants of the client
#   --client-env N=V   an environment variable for velquin alone (repeatable)
#   --label TEXT       what velquin's row is called (default velquin), to tell variants apart
#   --build-dir DIR    build into and run from DIR instead of build/
#   --no-build         use the programs already built
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
. "$repo/bench/lib.sh"
build_dir="$repo/build"
sprites=2500
warmup=5
seconds=20
runs=3
do_build=1
programs=(velquin minimal chromium)
client_args=()
client_env=()
client_label=velquin

positive() { [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "canvas_fps: $2 needs a positive number" >&2; usage 2; }; }

while [ $# -gt 0 ]; do
    case "$1" in
    --sprites) [ $# -ge 2 ] || usage 2; positive "$2" --sprites; sprites="$2"; shift 2 ;;
    --warmup) [ $# -ge 2 ] || usage 2; positive "$2" --warmup; warmup="$2"; shift 2 ;;
    --seconds) [ $# -ge 2 ] || usage 2; positive "$2" --seconds; seconds="$2"; shift 2 ;;
    --runs) [ $# -ge 2 ] || usage 2; positive "$2" --runs; runs="$2"; shift 2 ;;
    --client-arg) [ $# -ge 2 ] || usage 2; client_args+=("$2"); shift 2 ;;
    --client-env)
        [ $# -ge 2 ] || usage 2
        [[ "$2" =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] || { echo "canvas_fps: --client-env needs NAME=VALUE" >&2; usage 2; }
        client_env+=("$2"); shift 2 ;;
    --label) [ $# -ge 2 ] && [ -n "$2" ] || usage 2; client_label="$2"; shift 2 ;;
    --build-dir) [ $# -ge 2 ] || usage 2; build_dir="$(realpath -m -- "$2")"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --programs)
        [ $# -ge 2 ] || usage 2
        IFS=, read -r -a programs <<<"$2"
        for name in "${programs[@]}"; do
            case "$name" in velquin | minimal | chromium) ;; *) echo "canvas_fps: unknown program: $name" >&2; usage 2 ;; esac
        done
        shift 2
        ;;
    -h | --help) usage 0 ;;
    *) echo "canvas_fps: unknown option: $1" >&2; usage 2 ;;
    esac
done

log() { echo "canvas_fps: $*" >&2; }
die() { log "$*"; exit 1; }

# --- programs ----------------------------------------------------------------
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [[ " ${programs[*]} " == *" chromium "* ]] && ! command -v chromium >/dev/null; then
    log "installing chromium"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends chromium >&2 ||
        { $sudo apt-get update -q >&2 &&
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends chromium >&2; } ||
        die "could not install chromium"
fi
if [ "$do_build" -eq 1 ]; then
    "$repo/scripts/deps"
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build_dir" --target velquin velt-demo-platform bench_minimal_view >&2
fi
client="$build_dir/velquin"
minimal="$build_dir/bench/startup/bench_minimal_view"
platform="$build_dir/velt-demo-platform"
for program in "$client" "$minimal" "$platform"; do
    [ -x "$program" ] || die "missing $program (build first)"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/velquin-canvas.XXXXXX")"
platform_pid=""
xvfb_pid=""
run_pid=""
run_home=""

end_run() {
    local pid
    stop_process "$run_pid" group
    run_pid=""
    if [ -n "$run_home" ]; then
        for pid in $(pids_with_home "$run_home"); do stop_process "$pid"; done
        rm -rf "$run_home"
        run_home=""
    fi
    stop_process "$xvfb_pid"
    xvfb_pid=""
}

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    end_run
    stop_process "$platform_pid"
    wait 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- demo platform -------------------------------------------------------------
"$platform" --port 0 --auto-login 0 --sprites "$sprites" >"$work/platform.out" 2>"$work/platform.log" &
platform_pid=$!
wait_for 10 grep -qs '^listening on ' "$work/platform.out" || die "the demo platform did not start: $(cat "$work/platform.log")"
base="$(sed -n 's/^listening on //p' "$work/platform.out" | head -n 1)"
game_url="$base/sv/game.php?mode=clientwindow&server=1&token=bench"
export VELQUIN_WEB_BASE="$base"
# Nothing answers there: no update check gets in the way.
export VELQUIN_API_BASE="http://127.0.0.1:9/"
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
export NO_PROXY="$no_proxy"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
log "demo platform at $base; work folder $work"

# --- one run -------------------------------------------------------------------
# The client's game window fills the screen under its 31-pixel title strip.
screen=960x631x24

# Sets the array `command` to start program $1.
command_for() {
    case "$1" in
    velquin) command=(env "${client_env[@]}" "$client" "${client_args[@]}") ;;
    minimal) command=("$minimal" "$game_url" 960x600) ;;
    chromium)
        command=(chromium "--app=$game_url" "--user-data-dir=$HOME/chromium" --window-size=960,600
            --window-position=0,0 --no-first-run --no-default-browser-check --disable-background-networking
            --disable-component-update --disable-sync --disable-gpu --password-store=basic)
        [ "$(id -u)" -eq 0 ] && command+=(--no-sandbox)
        ;;
    esac
}

# The last frame report of this run: "FRAMES MS", nothing before the first.
last_report() {
    tail -n "+$((log_start + 1))" "$work/platform.log" | sed -n 's|^GET /sv/fps?frames=\([0-9]*\)&t=\([0-9]*\) .*|\1 \2|p' | tail -n 1
}
reported() { [ -n "$(last_report)" ]; }

# Sets `fps` to the frame rate of one run of program $1.
measure() {
    local name="$1" f1 t1 f2 t2
    start_xvfb "$work" "$screen" || die "Xvfb did not start: $(cat "$work/xvfb.log")"
    run_home="$(mktemp -d "$work/home-$name.XXXXXX")"
    use_private_home "$run_home"
    log_start=$(wc -l <"$work/platform.log")
    command_for "$name"
    setsid "${command[@]}" >"$work/$name.log" 2>&1 &
    run_pid=$!
    wait_for 90 reported || { tail -n 20 "$work/$name.log" >&2; die "$name: the scene did not start"; }
    sleep "$warmup"
    read -r f1 t1 <<<"$(last_report)"
    sleep "$seconds"
    alive "$run_pid" || { tail -n 20 "$work/$name.log" >&2; die "$name ended during the scene"; }
    read -r f2 t2 <<<"$(last_report)"
    end_run
    [ "$t2" -gt "$t1" ] || die "$name: no frame reports while counting"
    fps="$(awk -v f="$((f2 - f1))" -v t="$((t2 - t1))" 'BEGIN { printf "%.2f", f * 1000 / t }')"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A label=([velquin]="$client_label" [minimal]="minimal QWebEngineView" [chromium]="chromium --app")
declare -A rates=() rate_median=()
for ((run = 1; run <= runs; run++)); do
    for name in "${programs[@]}"; do
        measure "$name"
        rates[$name]+="$fps "
        log "run $run/$runs  ${label[$name]}  $fps fps"
    done
done

# --- report ----------------------------------------------------------------------
for name in "${programs[@]}"; do
    rate_median[$name]="$(tr ' ' '\n' <<<"${rates[$name]}" | grep . | median)"
done
has() { [ -n "${rate_median[$1]:-}" ]; }

echo
print_release "$minimal"
printf 'Canvas scene of %d sprites at 960 x 600: frames per second over %d s after %d s (median of %d, then every run)\n' \
    "$sprites" "$seconds" "$warmup" "$runs"
[ ${#client_args[@]} -eq 0 ] && [ ${#client_env[@]} -eq 0 ] ||
    printf '  %s: velquin with %s\n' "$client_label" "${client_env[*]} ${client_args[*]}"
for name in "${programs[@]}"; do
    printf '  %-24s %7.2f   runs: %s\n' "${label[$name]}" "${rate_median[$name]}" "${rates[$name]}"
done
if has velquin; then
    echo
    has minimal && printf '%s / minimal:   %s (higher is better)\n' "$client_label" \
        "$(ratio "${rate_median[velquin]}" "${rate_median[minimal]}")"
    has chromium && printf '%s / chromium:  %s (higher is better)\n' "$client_label" \
        "$(ratio "${rate_median[velquin]}" "${rate_median[chromium]}")"
fi
