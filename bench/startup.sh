#!/usr/bin/env bash
# Start-up time and memory of the client next to a minimal QtWebEngine program and chromium.
#
#   bench/startup.sh [--runs N] [--mem-runs N] [--settle SECONDS] [--programs LIST] [--build-dir DIR] [--no-build]
#
# Prints, side by side, for velquin, bench_minimal_view (a bare QWebEngineView of 640 x 414) and
# Debian's `chromium --app=URL`:
#   1. the time from process start to the demo login page painted on screen: bench_paint_wait
#      starts the program and polls the X screen until a block of the login button's orange
#      shows anywhere on it; nothing is asked of the programs. Median of N runs (default 5),
#      the programs taking turns so that load from elsewhere hits them alike. velquin is timed
#      twice: its first start in a fresh home (which sets up the data folder) and a second
#      start in a home that a first start has set up.
#   2. the summed PSS (/proc/PID/smaps_rollup) of each program's process tree with the demo game
#      page idle: velquin logs in by a click on the login button, the other two load the game
#      page directly at the size of the client's game window. Counted are the program, all its
#      descendants, and anything else that carries the run's private HOME in its environment
#      (chromium's crash handler leaves its parent). Measured SECONDS (default 5) after the
#      game page was requested; median of --mem-runs runs (default 5: the figure of a single
#      run of a Qt WebEngine program scatters by tens of MB from run to run).
#      Private memory (Private_* of smaps_rollup) is shown beside it: PSS splits shared pages
#      among every process that maps them, so other programs using the same web engine at the
#      same time lower it; the script says when that happened.
# Then the ratios velquin/minimal (target at most 1.1 for the time) and velquin/chromium
# (target at most 1 for time and memory). The report names the system and the Qt it ran on.
#
# Every run gets a private Xvfb (1280x800x24, -nolisten tcp) and a fresh temporary HOME and XDG
# folders; one demo platform on 127.0.0.1 serves all of them. The real home is never touched.
# chromium is installed with apt-get when it is to run and missing. Run by hand; not a test.
#
# Options:
#   --runs N          start-up runs per program (default 5)
#   --mem-runs N      memory runs per program (default 5)
#   --settle SECONDS  idle time on the game page before the memory is summed (default 5)
#   --programs LIST   which of velquin,minimal,chromium to run (default all three; the ratios
#                     need velquin and the program compared with)
#   --build-dir DIR   build into and run from DIR instead of build/
#   --no-build        use the programs already built
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
. "$repo/bench/lib.sh"
build_dir="$repo/${VELQUIN_BUILD_DIR:-build}"
runs=5
mem_runs=5
settle=5
do_build=1
programs=(velquin minimal chromium)

positive() { [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "startup: $2 needs a positive number" >&2; usage 2; }; }

while [ $# -gt 0 ]; do
    case "$1" in
    --runs) [ $# -ge 2 ] || usage 2; positive "$2" --runs; runs="$2"; shift 2 ;;
    --mem-runs) [ $# -ge 2 ] || usage 2; positive "$2" --mem-runs; mem_runs="$2"; shift 2 ;;
    --settle) [ $# -ge 2 ] || usage 2; positive "$2" --settle; settle="$2"; shift 2 ;;
    --build-dir) [ $# -ge 2 ] || usage 2; build_dir="$(realpath -m -- "$2")"; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --programs)
        [ $# -ge 2 ] || usage 2
        IFS=, read -r -a programs <<<"$2"
        for name in "${programs[@]}"; do
            case "$name" in velquin | minimal | chromium) ;; *) echo "startup: unknown program: $name" >&2; usage 2 ;; esac
        done
        shift 2
        ;;
    -h | --help) usage 0 ;;
    *) echo "startup: unknown option: $1" >&2; usage 2 ;;
    esac
done

log() { echo "startup: $*" >&2; }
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
    cmake --build "$build_dir" --target velquin velt-demo-platform bench_minimal_view bench_paint_wait >&2
fi
client="$build_dir/velquin"
minimal="$build_dir/bench/startup/bench_minimal_view"
paint_wait="$build_dir/bench/startup/bench_paint_wait"
platform="$build_dir/velt-demo-platform"
for program in "$client" "$minimal" "$paint_wait" "$platform"; do
    [ -x "$program" ] || die "missing $program (build first)"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/velquin-bench.XXXXXX")"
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
"$platform" --port 0 >"$work/platform.out" 2>"$work/platform.log" &
platform_pid=$!
wait_for 10 grep -qs '^listening on ' "$work/platform.out" || die "the demo platform did not start: $(cat "$work/platform.log")"
base="$(sed -n 's/^listening on //p' "$work/platform.out" | head -n 1)"
login_url="$base/guest/c/sv/login.php"
game_url="$base/sv/game.php?mode=clientwindow&server=1&token=bench"
export VELQUIN_WEB_BASE="$base"
export VELQUIN_API_BASE="$base/"
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
export NO_PROXY="$no_proxy"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
log "demo platform at $base; work folder $work"

# --- one run: private X server and home ----------------------------------------
begin_run() {
    local name="$1"
    start_xvfb "$work" || die "Xvfb did not start: $(cat "$work/xvfb.log")"
    run_home="$(mktemp -d "$work/home-$name.XXXXXX")"
    use_private_home "$run_home"
    log_start=$(wc -l <"$work/platform.log")
}

# Sets the array `command` to start program $1 on address $2 in a window of size $3 (WxH).
command_for() {
    case "$1" in
    velquin | velquin-again) command=("$client") ;;
    minimal) command=("$minimal" "$2" "$3") ;;
    chromium)
        command=(chromium "--app=$2" "--user-data-dir=$HOME/chromium" "--window-size=${3/x/,}"
            --no-first-run --no-default-browser-check --disable-background-networking
            --disable-component-update --disable-sync --disable-gpu --password-store=basic)
        [ "$(id -u)" -eq 0 ] && command+=(--no-sandbox)
        ;;
    esac
}

requested_in_run() { tail -n "+$((log_start + 1))" "$work/platform.log" | grep -q -- "$1"; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A label=([velquin]="velquin" [velquin-again]="velquin, second start" [minimal]="minimal QWebEngineView"
    [chromium]="chromium --app")
# The client's first start in a home sets up its data folder; a second start in the same home
# shows what a player sees every later day.
timing_programs=()
for name in "${programs[@]}"; do
    timing_programs+=("$name")
    [ "$name" = velquin ] && timing_programs+=(velquin-again)
done
declare -A times=() memory=() private_memory=() processes=() lowered=()

# --- 1. start-up to the login page painted ----------------------------------------
for ((run = 1; run <= runs; run++)); do
    for name in "${timing_programs[@]}"; do
        begin_run "$name"
        command_for "$name" "$login_url" 640x414
        if [ "$name" = velquin-again ] && ! "$paint_wait" --timeout 60 -- "${command[@]}" >/dev/null 2>"$work/$name.log"; then
            tail -n 20 "$work/$name.log" >&2
            die "velquin: the first start before the second did not show the login page"
        fi
        if ! result="$("$paint_wait" --timeout 60 -- "${command[@]}" 2>"$work/$name.log")"; then
            tail -n 20 "$work/$name.log" >&2
            die "$name: the login page did not show"
        fi
        end_run
        ms="${result%% *}"
        times[$name]+="$ms "
        log "start-up run $run/$runs  $name  $ms ms"
    done
done

# --- 2. memory with the game page idle ---------------------------------------------
run_pids() { { descendants "$run_pid"; pids_with_home "$run_home"; } | sort -un; }

# Prints "PSS_KB PRIVATE_KB DIRTY_KB COUNT DETAIL" for the run's processes.
sum_memory() {
    # shellcheck disable=SC2046
    sum_memory_of $(run_pids)
}

# How many processes outside the run map the same web engine as program $1.
run_sharers() {
    local engine=libQt6WebEngineCore
    [ "$1" = chromium ] && engine=/usr/lib/chromium/chromium
    # shellcheck disable=SC2046
    outside_sharers "$engine" $(run_pids)
}

# Clicks the login button until the game page is asked for.
log_in() {
    local position x y end=$((SECONDS + 60))
    position="$("$paint_wait" --timeout 60 --watch)" || return 1
    read -r x y <<<"$position"
    until requested_in_run "GET /sv/game.php?mode=clientwindow"; do
        alive "$run_pid" && [ "$SECONDS" -lt "$end" ] || return 1
        xdotool mousemove $((x + 40)) $((y + 10)) sleep 0.2 click 1
        wait_for 3 requested_in_run "GET /sv/game.php?mode=clientwindow" || true
    done
}

for ((run = 1; run <= mem_runs; run++)); do
    for name in "${programs[@]}"; do
        begin_run "$name"
        # The client's game window fills the screen; the others show the game at that size.
        command_for "$name" "$game_url" 1280x800
        setsid "${command[@]}" >"$work/$name.log" 2>&1 &
        run_pid=$!
        if [ "$name" = velquin ]; then
            log_in || { tail -n 20 "$work/$name.log" >&2; die "velquin: the login did not reach the game page"; }
        fi
        wait_for 60 requested_in_run "GET /sv/game.php?mode=clientwindow" ||
            { tail -n 20 "$work/$name.log" >&2; die "$name: the game page was not requested"; }
        sleep "$settle"
        alive "$run_pid" || { tail -n 20 "$work/$name.log" >&2; die "$name ended on the game page"; }
        read -r kb private _ count detail <<<"$(sum_memory)"
        sharers="$(run_sharers "$name")"
        end_run
        memory[$name]+="$kb "
        private_memory[$name]+="$private "
        processes[$name]="$count"
        [ "$sharers" -eq 0 ] || lowered[$name]=1
        log "memory run $run/$mem_runs  $name  $((kb / 1024)) MB PSS, $((private / 1024)) MB private, $count processes ($detail)"
        [ "$sharers" -eq 0 ] || log "  $sharers processes outside the run map the same web engine"
    done
done

# --- report ----------------------------------------------------------------------
declare -A time_median=() memory_median=() private_median=()
for name in "${timing_programs[@]}"; do
    time_median[$name]="$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median)"
done
for name in "${programs[@]}"; do
    memory_median[$name]="$(tr ' ' '\n' <<<"${memory[$name]}" | grep . | median)"
    private_median[$name]="$(tr ' ' '\n' <<<"${private_memory[$name]}" | grep . | median)"
done
has() { [ -n "${time_median[$1]:-}" ]; }
# The reference for the ratio column: the minimal program when it ran.
reference="${programs[0]}"
has minimal && reference=minimal

echo
print_release "$minimal"
printf 'Start-up to the login page painted (ms; median of %d, then every run)\n' "$runs"
for name in "${timing_programs[@]}"; do
    printf '  %-24s %7.0f   %sx %-9s runs: %s\n' "${label[$name]}" "${time_median[$name]}" \
        "$(ratio "${time_median[$name]}" "${time_median[$reference]}")" "$reference" "${times[$name]}"
done
echo
printf 'Memory with the game page idle for %d s (MB, whole process tree; median of %d)\n' "$settle" "$mem_runs"
printf '  %-24s %7s   %-15s %8s   %s\n' "" PSS "" private processes
for name in "${programs[@]}"; do
    printf '  %-24s %7s   %sx %-9s %8s   %s%s\n' "${label[$name]}" "$(mb "${memory_median[$name]}")" \
        "$(ratio "${memory_median[$name]}" "${memory_median[$reference]}")" "$reference" \
        "$(mb "${private_median[$name]}")" "${processes[$name]}" "${lowered[$name]:+   (*)}"
done
if [ ${#lowered[@]} -gt 0 ]; then
    echo "  (*) other processes on this machine mapped the same web engine during a run, which"
    echo "      lowers PSS (shared pages are split), and private memory by its clean file pages"
fi
if has velquin; then
    echo
    if has minimal; then
        t="$(ratio "${time_median[velquin]}" "${time_median[minimal]}")"
        m="$(ratio "${memory_median[velquin]}" "${memory_median[minimal]}")"
        p="$(ratio "${private_median[velquin]}" "${private_median[minimal]}")"
        printf 'velquin / minimal:   time %s (target <= 1.10: %s)   PSS %s   private %s\n' "$t" "$(verdict "$t" 1.10)" "$m" "$p"
        t="$(ratio "${time_median[velquin-again]}" "${time_median[minimal]}")"
        printf '  second start:      time %s (target <= 1.10: %s)\n' "$t" "$(verdict "$t" 1.10)"
    fi
    if has chromium; then
        t="$(ratio "${time_median[velquin]}" "${time_median[chromium]}")"
        m="$(ratio "${memory_median[velquin]}" "${memory_median[chromium]}")"
        p="$(ratio "${private_median[velquin]}" "${private_median[chromium]}")"
        printf 'velquin / chromium:  time %s (target <= 1.00: %s)   PSS %s (target <= 1.00: %s)   private %s\n' \
            "$t" "$(verdict "$t" 1.00)" "$m" "$(verdict "$m" 1.00)" "$p"
        t="$(ratio "${time_median[velquin-again]}" "${time_median[chromium]}")"
        printf '  second start:      time %s (target <= 1.00: %s)\n' "$t" "$(verdict "$t" 1.00)"
    fi
fi
