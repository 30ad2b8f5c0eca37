#!/usr/bin/env bash
# An hour of play: the client's memory and the pace of the game's timers while the game is shown,
# hidden by the boss key F10, and shown again.
#
#   bench/long_play.sh [--minutes N] [--hidden M] [--shown S] [--baseline B] [--heartbeat MS]
#                      [--build-dir DIR] [--smoke]
#
# The demo platform logs the player in by itself and its game page beats every MS ms (a
# setTimeout chain, each beat a request that carries the page's own clock and visibility). From
# the first beat the game is shown for B minutes, then the memory baseline is taken; then, until
# N minutes have passed, it is hidden by F10 for M minutes and shown again by F10 for S minutes,
# in turn, ending shown. After each F10 the game window is checked to be unmapped or mapped.
# Every minute the summed PSS (/proc/PID/smaps_rollup), private memory (Private_*) and its dirty
# part (Private_Dirty) of the client and all its descendants are read.
#
# Prints the memory at the baseline, at the end and the largest sample from the baseline on,
# with the growth ratios end/baseline and largest/baseline (goal at most 1.10); then, from the
# page's own clock, the longest gap between two beats whose later one was sent hidden (goal at
# most 2 x MS: the web engine's background throttling would stretch it to a second, and its
# intensive throttling after five minutes hidden to a minute), the beats sent hidden against
# those the hidden time should hold, and the same for the game shown.
# PSS splits shared pages among every process that maps them: when other programs using the
# same web engine start or end during the play, PSS moves with them, and so does the clean part
# of private memory (engine pages only the client had mapped become shared); the dirty part,
# the client's own, does not.
#
# A private Xvfb (1280x800x24, -nolisten tcp), a fresh temporary HOME and XDG folders, no sound
# server, no session bus; the demo platform on 127.0.0.1, and an interface address on which
# nothing answers. The report names the system and the Qt it ran on. Run by hand; not a test.
#
# Options:
#   --minutes N     length of the play from the first beat (default 60)
#   --hidden M      minutes of each time hidden (default 6: longer than the five minutes after
#                   which the engine would throttle hidden pages hardest)
#   --shown S       minutes shown between two times hidden (default 2)
#   --baseline B    minutes shown before the baseline and the first F10 (default 5, or a third
#                   of --minutes when that is less)
#   --heartbeat MS  the game page's beat (default 100)
#   --build-dir DIR run the programs of DIR (default build/)
#   --smoke         a three-minute try: --minutes 3 --hidden 1 --shown 1 --baseline 1
# Minutes may have decimals (--minutes 0.5); the play needs N > B + M.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/lib.sh
. "$repo/bench/lib.sh"
build_dir="$repo/${VELQUIN_BUILD_DIR:-build}"
minutes=60
hidden=6
shown=2
baseline=""
beat_ms=100

positive() {
    if ! [[ "$1" =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] || ! awk -v v="$1" 'BEGIN { exit !(v > 0) }'; then
        echo "long_play: $2 needs a positive number" >&2
        usage 2
    fi
}

while [ $# -gt 0 ]; do
    case "$1" in
    --minutes) [ $# -ge 2 ] || usage 2; positive "$2" --minutes; minutes="$2"; shift 2 ;;
    --hidden) [ $# -ge 2 ] || usage 2; positive "$2" --hidden; hidden="$2"; shift 2 ;;
    --shown) [ $# -ge 2 ] || usage 2; positive "$2" --shown; shown="$2"; shift 2 ;;
    --baseline) [ $# -ge 2 ] || usage 2; positive "$2" --baseline; baseline="$2"; shift 2 ;;
    --heartbeat)
        [ $# -ge 2 ] || usage 2
        [[ "$2" =~ ^[1-9][0-9]{0,4}$ ]] || { echo "long_play: --heartbeat needs whole milliseconds" >&2; usage 2; }
        beat_ms="$2"; shift 2 ;;
    --build-dir) [ $# -ge 2 ] || usage 2; build_dir="$(realpath -m -- "$2")"; shift 2 ;;
    --smoke) minutes=3; hidden=1; shown=1; baseline=1; shift ;;
    -h | --help) usage 0 ;;
    *) echo "long_play: unknown option: $1" >&2; usage 2 ;;
    esac
done

log() { echo "long_play: $*" >&2; }
die() { log "$*"; exit 1; }

to_ms() { awk -v m="$1" 'BEGIN { printf "%d", m * 60000 + 0.5 }'; }
[ -n "$baseline" ] || baseline="$(awk -v n="$minutes" 'BEGIN { print (n / 3 < 5 ? n / 3 : 5) }')"
total_ms="$(to_ms "$minutes")"
baseline_ms="$(to_ms "$baseline")"
hidden_ms="$(to_ms "$hidden")"
shown_ms="$(to_ms "$shown")"
[ "$total_ms" -gt $((baseline_ms + hidden_ms)) ] ||
    { echo "long_play: --minutes $minutes leaves no time hidden after a baseline of $baseline and $hidden hidden" >&2; usage 2; }

client="$build_dir/velquin"
platform="$build_dir/velt-demo-platform"
# Linked as the client is: it names the Qt the play ran on.
minimal="$build_dir/bench/startup/bench_minimal_view"
for program in "$client" "$platform" "$minimal"; do
    [ -x "$program" ] || die "missing $program (build first)"
done
for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null || die "missing $tool"
done

# The plan, one event a line: "MS ORDER sample|hide|show", ms after the first beat; at the same
# moment a sample (ORDER 0) comes before the key (1). A hidden phase only starts when time shown
# is left after it.
plan() {
    local at=60000 start
    while [ "$at" -lt "$total_ms" ]; do echo "$at 0 sample"; at=$((at + 60000)); done
    echo "$baseline_ms 0 sample"
    echo "$total_ms 0 sample"
    start="$baseline_ms"
    while [ $((total_ms - start)) -gt "$hidden_ms" ]; do
        echo "$start 1 hide"
        echo "$((start + hidden_ms)) 1 show"
        start=$((start + hidden_ms + shown_ms))
    done
}
mapfile -t events < <(plan | sort -k1,1n -k2,2n -u)

work="$(mktemp -d "${TMPDIR:-/tmp}/velquin-long-play.XXXXXX")"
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

client_failed() {
    tail -n 20 "$work/client.log" >&2
    die "$*"
}

# --- private desktop, home and platform ------------------------------------------
start_xvfb "$work" || die "Xvfb did not start: $(cat "$work/xvfb.log")"
use_private_home "$work/home"

"$platform" --port 0 --auto-login 1 --heartbeat "$beat_ms" >"$work/platform.out" 2>"$work/platform.log" &
platform_pid=$!
wait_for 10 grep -qs '^listening on ' "$work/platform.out" || die "the demo platform did not start: $(cat "$work/platform.log")"
base="$(sed -n 's/^listening on //p' "$work/platform.out" | head -n 1)"
export VELQUIN_WEB_BASE="$base"
# Port 9 (discard) refuses at once: the interface calls fail without leaving the machine.
export VELQUIN_API_BASE="http://127.0.0.1:9/"
export no_proxy="127.0.0.1,localhost${no_proxy:+,$no_proxy}"
export NO_PROXY="$no_proxy"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export PULSE_SERVER="unix:/nonexistent/pulse"
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus"
log "demo platform at $base; work folder $work"
log "plan: $minutes min, baseline at $baseline, hidden $hidden / shown $shown, a beat every $beat_ms ms"

# --- the client, up to the game's first beat ----------------------------------------
now_ms() { date +%s%3N; }
beats() { grep -c '^GET /sv/beat?' "$work/platform.log" || true; }
beating_or_ended() { [ "$(beats)" -gt 0 ] || ! alive "$client_pid"; }

setsid "$client" >"$work/client.log" 2>&1 &
client_pid=$!
wait_for 120 beating_or_ended || client_failed "no beat from the game page within 120 s"
alive "$client_pid" || client_failed "the client ended before the game page beat"
start_ms="$(now_ms)"

visible_windows() { xdotool search --onlyvisible --class velquin 2>/dev/null || true; }
any_window_shown() { [ -n "$(visible_windows)" ]; }
wait_for 30 any_window_shown || client_failed "the game beats but no client window shows"
# The game window: the largest one shown, should the login window still be on its way out.
game_window="$(for id in $(visible_windows); do
    xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w * h, id }'
done | sort -n | tail -n 1 | cut -d' ' -f2)"
map_state() { xwininfo -id "$game_window" 2>/dev/null | sed -n 's/^ *Map State: //p'; }
is_hidden() { [ "$(map_state)" = IsUnMapped ] && [ -z "$(visible_windows)" ]; }
is_shown() { [ "$(map_state)" = IsViewable ]; }
log "the game beats; game window $game_window ($(xwininfo -id "$game_window" | sed -n 's/^ *-geometry //p'))"

# --- play --------------------------------------------------------------------------
elapsed_ms() { echo $(($(now_ms) - start_ms)); }
minute() { awk -v ms="$1" 'BEGIN { printf "%.1f", ms / 60000 }'; }

state=shown
hidden_total_ms=0
hidden_since=0
hidden_phases=0
declare -a sample_at=() sample_state=() sample_pss=() sample_private=() sample_dirty=()
baseline_index=""
sample_sharers=()

sample() {
    local at="$1" pss private dirty count detail sharers
    # shellcheck disable=SC2046
    read -r pss private dirty count detail <<<"$(sum_memory_of $(descendants "$client_pid"))"
    # shellcheck disable=SC2046
    sharers="$(outside_sharers libQt6WebEngineCore $(descendants "$client_pid"))"
    "is_$state" || log "the game window should be $state but is not (map state $(map_state))"
    [ "$at" -eq "$baseline_ms" ] && baseline_index="${#sample_at[@]}"
    sample_at+=("$at")
    sample_state+=("$state")
    sample_pss+=("$pss")
    sample_private+=("$private")
    sample_dirty+=("$dirty")
    sample_sharers+=("$sharers")
    log "min $(minute "$at") $state  $(mb "$pss") MB PSS, $(mb "$private") MB private ($(mb "$dirty") dirty), $count processes," \
        "$(beats) beats; $sharers others map the web engine ($detail)"
}

press_f10() {
    local want="$1" check="is_$1"
    xdotool key F10
    wait_for 10 "$check" || client_failed "F10 did not leave the game window $want (map state $(map_state))"
    state="$want"
}

for event in "${events[@]}"; do
    at="${event%% *}"
    kind="${event##* }"
    while :; do
        alive "$client_pid" || client_failed "the client ended at minute $(minute "$(elapsed_ms)")"
        left=$((at - $(elapsed_ms)))
        [ "$left" -gt 0 ] || break
        [ "$left" -gt 1000 ] && left=1000
        sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", ms / 1000 }')"
    done
    case "$kind" in
    sample) sample "$at" ;;
    hide)
        press_f10 hidden
        hidden_since="$(elapsed_ms)"
        hidden_phases=$((hidden_phases + 1))
        log "min $(minute "$hidden_since") F10: hidden"
        ;;
    show)
        press_f10 shown
        now="$(elapsed_ms)"
        hidden_total_ms=$((hidden_total_ms + now - hidden_since))
        log "min $(minute "$now") F10: shown"
        ;;
    esac
done
end_ms="$(elapsed_ms)"
grep '^GET /sv/beat?' "$work/platform.log" >"$work/beats.log" || true
stop_process "$client_pid" group

# --- report ------------------------------------------------------------------------
last=$((${#sample_at[@]} - 1))
series=(sample_pss sample_private sample_dirty)
# One row of the memory table: a label, then a value per series made by `$2 SERIES`.
memory_row() {
    local label="$1" make="$2" name
    printf '  %-28s' "$label"
    for name in "${series[@]}"; do printf ' %15s' "$("$make" "$name")"; done
    echo
}
# The index of the largest sample of series $1 from the baseline on.
largest_index() {
    local -n values="$1"
    local i best="$baseline_index"
    for ((i = baseline_index; i < ${#sample_at[@]}; i++)); do
        [ "${values[$i]}" -le "${values[$best]}" ] || best="$i"
    done
    echo "$best"
}
echo_header() { case "$1" in sample_pss) echo PSS ;; sample_private) echo private ;; *) echo "private dirty" ;; esac; }
at_baseline() { local -n values="$1"; mb "${values[$baseline_index]}"; }
at_end() { local -n values="$1"; mb "${values[$last]}"; }
largest() { local -n values="$1"; mb "${values[$(largest_index "$1")]}"; }
largest_when() { local i; i="$(largest_index "$1")"; echo "min $(minute "${sample_at[$i]}") ${sample_state[$i]}"; }
growth() {
    local -n values="$1"
    local r
    r="$(ratio "$2" "${values[$baseline_index]}")"
    echo "$r $(verdict "$r" 1.10)"
}
end_growth() { local -n values="$1"; growth "$1" "${values[$last]}"; }
largest_growth() { local -n values="$1"; growth "$1" "${values[$(largest_index "$1")]}"; }

echo
print_release "$minimal"
memory_row "Memory (MB, process tree)" echo_header
memory_row "baseline, min $(minute "$baseline_ms") ${sample_state[$baseline_index]}" at_baseline
memory_row "end, min $(minute "${sample_at[$last]}") ${sample_state[$last]}" at_end
memory_row "largest from the baseline" largest
memory_row "  taken at" largest_when
memory_row "end/baseline (goal <= 1.10)" end_growth
memory_row "largest/baseline (<= 1.10)" largest_growth
read -r fewest most <<<"$(printf '%s\n' "${sample_sharers[@]:$baseline_index}" | sort -n | sed -n '1p;$p' | xargs)"
if [ "${most:-$fewest}" != "$fewest" ]; then
    echo "  processes outside the client that mapped the same web engine from the baseline on: from $fewest"
    echo "  to $most; PSS and the clean part of private memory move with them (pages only the client"
    echo "  had mapped become shared, or the other way), private dirty memory does not"
fi

# Beats in the order the page sent them: "LOAD N T V", LOAD counting the page's loads (a reload
# starts its count and clock again).
beat_table() {
    awk '{
        q = $2; sub(/^[^?]*\?/, "", q)
        n = t = v = ""
        split(q, fields, "&")
        for (i in fields) {
            split(fields[i], kv, "=")
            if (kv[1] == "n") n = kv[2]; else if (kv[1] == "t") t = kv[2]; else if (kv[1] == "v") v = kv[2]
        }
        if (n == 1) load++
        if (n != "" && t != "") print load + 0, n, t, v
    }' "$work/beats.log" | sort -k1,1n -k2,2n
}
# Per visibility of the later beat: "V COUNT LONGEST_GAP_MS AT_MS", AT_MS after the first beat.
beat_table | awk '
    NR == 1 { first = $3 }
    { count[$4]++ }
    seen && $1 == load && $3 - t > gap[$4] + 0 { gap[$4] = $3 - t; at[$4] = $3 - first }
    { seen = 1; load = $1; t = $3 }
    END { for (v in count) print v, count[v], gap[v] + 0, at[v] + 0; print "loads", load + 0, 0, 0 }
' >"$work/gaps"

gap_line() {
    local label="$1" v="$2" ms_in_state="$3" count gap at expected r
    read -r _ count gap at <<<"$(grep "^$v " "$work/gaps" || echo "$v 0 0 0")"
    expected=$((ms_in_state / beat_ms))
    r="$(awk -v g="$gap" -v m="$beat_ms" 'BEGIN { printf "%.2f", g / m }')"
    printf '  %-7s longest gap %6d ms, %s x %d ms (goal at most 2: %s) at min %s;  beats %d of %d expected (%s)\n' \
        "$label" "$gap" "$r" "$beat_ms" "$(verdict "$r" 2)" "$(minute "$at")" "$count" "$expected" \
        "$(ratio "$count" "$((expected > 0 ? expected : 1))")"
}
echo
times="times"
[ "$hidden_phases" -eq 1 ] && times="time"
printf "Heartbeat every %d ms, by the page's own clock; hidden %d %s, %s min in all; shown %s min\n" \
    "$beat_ms" "$hidden_phases" "$times" "$(minute "$hidden_total_ms")" "$(minute "$((end_ms - hidden_total_ms))")"
gap_line hidden hidden "$hidden_total_ms"
gap_line shown visible "$((end_ms - hidden_total_ms))"
loads="$(awk '$1 == "loads" { print $2 }' "$work/gaps")"
[ "$loads" -le 1 ] || echo "  the game page was loaded $loads times: gaps are measured within each load"
