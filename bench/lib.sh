# shellcheck shell=bash
# Helpers shared by the benchmark scripts in bench/; sourced by them, not run.

# Prints the script's opening comment (its options) and exits with $1 (default 0).
usage() {
    awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'
    exit "${1:-0}"
}

# Polls a condition (a command) every 0.1 s until it holds or `seconds` pass.
wait_for() {
    local seconds="$1"; shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# Whether process $1 runs; a zombie does not.
alive() {
    [ -n "$1" ] && kill -0 "$1" 2>/dev/null && [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" != Z ]
}

# Ends process $1, or its whole process group when $2 is given: TERM, then KILL after 5 s.
stop_process() {
    local pid="$1" group="${2:-}"
    alive "$pid" || return 0
    if [ -n "$group" ]; then kill -TERM -- "-$pid" 2>/dev/null || true; else kill -TERM "$pid" 2>/dev/null || true; fi
    wait_for 5 eval "! alive $pid" && return 0
    if [ -n "$group" ]; then kill -KILL -- "-$pid" 2>/dev/null || true; else kill -KILL "$pid" 2>/dev/null || true; fi
}

# Processes whose environment holds HOME=$1: everything a run started, wherever it was reparented.
pids_with_home() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid="${environ#/proc/}"; pid="${pid%/environ}"
        { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "HOME=$1" && echo "$pid"
    done
    return 0
}

# The process and all its descendants, one id a line.
descendants() {
    local pid children
    echo "$1"
    children="$(cat /proc/"$1"/task/*/children 2>/dev/null || true)"
    for pid in $children; do descendants "$pid"; done
}

# Prints "PSS PRIVATE DIRTY" in kB for one process: private memory is what sharing cannot hide,
# except for its clean part (file pages only this process had mapped, which become shared when
# another process maps the same file); its dirty part is the process's own.
memory_kb() {
    awk '/^Pss:/ { pss = $2 } /^Private_(Clean|Dirty|Hugetlb):/ { own += $2 } /^Private_Dirty:/ { dirty = $2 }
        END { if (pss != "") print pss, own, dirty + 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || true
}

# Prints "PSS_KB PRIVATE_KB DIRTY_KB COUNT DETAIL" summed over the processes given as arguments;
# DETAIL lists name=PSS MB. Processes that ended meanwhile are left out.
sum_memory_of() {
    local pid pss own own_dirty total=0 private=0 dirty=0 count=0 detail=""
    for pid in "$@"; do
        read -r pss own own_dirty <<<"$(memory_kb "$pid")"
        [ -n "$pss" ] || continue
        total=$((total + pss))
        private=$((private + own))
        dirty=$((dirty + own_dirty))
        count=$((count + 1))
        detail+="$(cat "/proc/$pid/comm" 2>/dev/null || echo "?")=$((pss / 1024)),"
    done
    echo "$total $private $dirty $count ${detail%,}"
}

# Processes other than those given after $1 that map the file $1 (a web engine): they lower the
# PSS of ours, as shared pages are split among all who map them. Prints how many there are.
outside_sharers() {
    local engine="$1" ours maps pid count=0
    shift
    ours=" $* "
    for maps in /proc/[0-9]*/maps; do
        pid="${maps#/proc/}"; pid="${pid%/maps}"
        [[ "$ours" == *" $pid "* ]] && continue
        { grep -qF "$engine" "$maps"; } 2>/dev/null && count=$((count + 1))
    done
    echo "$count"
}

# Starts a private X server (1280x800x24, or the WxHxD of $2; no TCP listener) and exports its
# DISPLAY; its process id goes to `xvfb_pid`. $1 is a folder for its files.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "${2:-1280x800x24}" -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    # shellcheck disable=SC2034 # read by the caller
    xvfb_pid=$!
    wait_for 10 grep -qs '[0-9]' "$1/display" || return 1
    DISPLAY=":$(tr -dc '0-9' <"$1/display")"
    export DISPLAY
    : >"$1/display"
}

# Makes $1 the HOME, with fresh XDG folders inside it, so that the real home is never touched.
use_private_home() {
    export HOME="$1"
    export XDG_DATA_HOME="$HOME/.local/share"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_CACHE_HOME="$HOME/.cache"
    export XDG_RUNTIME_DIR="$HOME/.runtime"
    mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$HOME/Desktop"
    chmod 700 "$XDG_RUNTIME_DIR"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "MISSED") }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# Prints the release a benchmark ran on: the system, and the Qt, Qt WebEngine and Chromium that
# $1 (bench_minimal_view, linked as the client is) runs with.
print_release() {
    local system versions
    system="$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-unknown system}")"
    versions="$("$1" --versions 2>/dev/null)" || versions="Qt unknown"
    echo "Ran on $system: $versions"
}
