#!/bin/bash
# Answers one log-off query from Debian's xsm (X11R6 sample session manager) and checks the outcome.
#
#   xsm_logoff_test.sh --client "CMD ARGS" --prompt-title TITLE --answer ok|cancel [options]
#
# Needs DISPLAY pointing at a running X server with an EWMH window manager (openbox), and
# xsm, iceauth, xdotool, wmctrl, xdpyinfo, stdbuf, timeout.  Exit: 0 expected outcome,
# 1 other outcome, 2 bad usage or missing environment.
#
# Source the file to reuse the xsmt_* steps for other scenarios; see xsmt_main for the order.
#
# How xsm is driven, without pointer coordinates:
#  - xsm starts the lines of $HOME/.xsmstartup through "sh -c 'LINE &'"; HOME is a fresh
#    temporary folder, so xsm finds no saved session and starts "Default" straight away.
#  - xsm writes its ICE cookies with "iceauth source" into $ICEAUTHORITY (or
#    $HOME/.ICEauthority); the client reads the same file and gets SESSION_MANAGER from xsm.
#  - WM_DELETE_WINDOW on xsm's main window runs the "Shutdown > With Checkpoint" callback.
#    We send it through the window manager (wmctrl -c).
#  - That opens the "Shutdown" dialog (WM_CLASS savePopup) with Save Type Both and Interact
#    Style Any preselected.  Its keyboard focus is the session-name field; "Default" has no
#    name yet, so we type one; Return is bound to the Shutdown button.
#  - After a veto xsm pops up "Save Failure" (badSavePopup); WM_DELETE_WINDOW on it is its OK.
#  - "xsm -verbose" logs every XSMP message; we read it to know when the client has
#    registered and when the query and the veto went out.

XSMT_SELF=${BASH_SOURCE[0]}

XSMT_DIR=
XSMT_KEEP=0 # 1 always keep the session folder, 0 keep it on failure, -1 never
XSMT_FAILED=0
XSMT_CLIENT_CMD=
XSMT_CLIENT_WINDOW_RE=
XSMT_PROMPT_TITLE=
XSMT_SESSION_NAME=xsmtest
XSMT_TIMEOUT=25
XSMT_SETTLE=1
XSMT_XSM_PID=
XSMT_XSM_RC=
XSMT_XSM_WID=
XSMT_CLIENT_PID=
XSMT_CLIENT_WID=
XSMT_PROMPT_WID=
XSMT_KNOWN_PROMPTS=
XSMT_T0=
XSMT_DEADLINE=

xsmt_now_us() {
    local t=$EPOCHREALTIME
    echo "${t//[.,]/}"
}

xsmt_elapsed() {
    local d=$(($(xsmt_now_us) - XSMT_T0))
    printf '%d.%02d' $((d / 1000000)) $((d % 1000000 / 10000))
}

xsmt_log() {
    printf '[%6ss] %s\n' "$(xsmt_elapsed)" "$*"
}

xsmt_fail() {
    XSMT_FAILED=1
    printf '[%6ss] FAIL: %s\n' "$(xsmt_elapsed)" "$*"
    return 1
}

xsmt_start_clock() {
    XSMT_T0=$(xsmt_now_us)
    XSMT_DEADLINE=$((XSMT_T0 + XSMT_TIMEOUT * 1000000))
}

# Every X helper gets a hard limit, so a stuck tool cannot stall the run.
xsmt_x() {
    LC_ALL=C.UTF-8 timeout 3 "$@" 2>/dev/null
}

# xsmt_wait_until DESCRIPTION MAX_SECONDS COMMAND...
# Polls COMMAND until it succeeds (0); 2 means hopeless, stop at once.  Never waits past
# the run's deadline.
xsmt_wait_until() {
    local what=$1 max=$2 rc
    shift 2
    local limit=$(($(xsmt_now_us) + ${max%.*} * 1000000))
    ((limit > XSMT_DEADLINE)) && limit=$XSMT_DEADLINE
    while :; do
        "$@"
        rc=$?
        ((rc == 0)) && return 0
        if ((rc == 2)); then
            # The check may have said why already.
            ((XSMT_FAILED)) || xsmt_fail "gave up waiting for $what"
            return 1
        fi
        if (($(xsmt_now_us) >= limit)); then
            xsmt_fail "timed out waiting for $what"
            return 1
        fi
        sleep 0.1
    done
}

xsmt_regex_escape() {
    printf '%s' "$1" | sed -e 's/[][\\.^$|?*+(){}/]/\\&/g'
}

# Zombies count as gone: the wrapper is orphaned (xsm starts it with "sh -c '... &'") and
# its reaper may be slow.
xsmt_alive() {
    [[ -n $1 ]] && kill -0 "$1" 2>/dev/null || return 1
    local stat
    stat=$(<"/proc/$1/stat") 2>/dev/null || return 1
    stat=${stat##*) }
    [[ ${stat%% *} != Z ]]
}

xsmt_xsm_alive() {
    xsmt_alive "$XSMT_XSM_PID"
}

xsmt_client_alive() {
    xsmt_alive "$XSMT_CLIENT_PID"
}

xsmt_log_count() {
    grep -cE -- "$1" "$XSMT_DIR/xsm.log" 2>/dev/null
}

# Visible top-level windows whose WM_CLASS instance is exactly $1.
xsmt_windows_by_instance() {
    xsmt_x xdotool search --onlyvisible --classname "^$(xsmt_regex_escape "$1")\$"
}

# Visible windows titled exactly $1.
xsmt_windows_by_title() {
    local w
    for w in $(xsmt_x xdotool search --onlyvisible --name "^$(xsmt_regex_escape "$1")\$"); do
        [[ $(xsmt_x xdotool getwindowname "$w") == "$1" ]] && echo "$w"
    done
}

xsmt_window_visible() {
    xsmt_x xwininfo -id "$1" | grep -q 'Map State: IsViewable'
}

xsmt_hex() {
    printf '0x%08x' "$1"
}

# Gives WID the input focus and confirms it, so the keys that follow land there.
xsmt_focus() {
    local wid=$1 i
    for _ in 1 2 3 4 5 6; do
        xsmt_x xdotool windowactivate "$wid" >/dev/null
        for i in 1 2 3 4 5; do
            [[ $(xsmt_x xdotool getactivewindow) == "$wid" ]] && return 0
            sleep 0.1
        done
    done
    xsmt_fail "could not give window $(xsmt_hex "$wid") the focus"
}

xsmt_keys() {
    xsmt_x xdotool key --clearmodifiers "$@"
}

# ---- steps -------------------------------------------------------------------------------

# xsmt_setup CLIENT_CMD: temporary HOME with .xsmstartup that runs CLIENT_CMD through a
# wrapper recording its pid, output and exit code.
xsmt_setup() {
    local cmd=$1 base=${TMPDIR:-/tmp}
    # xsm builds "$HOME/.xsmstartup" in a 128-byte buffer.
    ((${#base} > 60)) && base=/tmp
    XSMT_DIR=$(mktemp -d "$base/xsmt.XXXXXX") || return 1
    mkdir -m 0700 "$XSMT_DIR/runtime"
    cat >"$XSMT_DIR/run-client.sh" <<EOF
#!/bin/bash
echo \$\$ >"$XSMT_DIR/wrapper.pid"
cd $(printf '%q' "$PWD") || exit 1
export QT_QPA_PLATFORM=xcb
exec >>"$XSMT_DIR/client.out" 2>>"$XSMT_DIR/client.err"
$cmd &
echo \$! >"$XSMT_DIR/client.pid.tmp" && mv "$XSMT_DIR/client.pid.tmp" "$XSMT_DIR/client.pid"
wait \$!
echo \$? >"$XSMT_DIR/client.rc.tmp" && mv "$XSMT_DIR/client.rc.tmp" "$XSMT_DIR/client.rc"
EOF
    printf '! started by %s\n/bin/bash %s/run-client.sh\n' "${XSMT_SELF##*/}" "$XSMT_DIR" \
        >"$XSMT_DIR/.xsmstartup"
    xsmt_log "session home $XSMT_DIR (.xsmstartup runs: $cmd)"
}

xsmt_env() {
    env -u SESSION_MANAGER HOME="$XSMT_DIR" ICEAUTHORITY="$XSMT_DIR/.ICEauthority" \
        SM_SAVE_DIR="$XSMT_DIR" XDG_RUNTIME_DIR="$XSMT_DIR/runtime" \
        XSMT_DIR="$XSMT_DIR" XSMT_CLIENT_PID="$XSMT_CLIENT_PID" \
        XSMT_CLIENT_WID="$XSMT_CLIENT_WID" XSMT_XSM_PID="$XSMT_XSM_PID" \
        XSMT_XSM_WID="$XSMT_XSM_WID" "$@"
}

xsmt_have_xsm_window() {
    xsmt_xsm_alive || return 2
    local w
    for w in $(xsmt_windows_by_instance xsm); do
        if [[ $(xsmt_x xdotool getwindowname "$w") == "xsm: "* ]]; then
            XSMT_XSM_WID=$w
            return 0
        fi
    done
    return 1
}

xsmt_start_xsm() {
    (cd "$XSMT_DIR" && exec env -u SESSION_MANAGER HOME="$XSMT_DIR" \
        ICEAUTHORITY="$XSMT_DIR/.ICEauthority" SM_SAVE_DIR="$XSMT_DIR" \
        XDG_RUNTIME_DIR="$XSMT_DIR/runtime" \
        stdbuf -oL xsm -verbose >"$XSMT_DIR/xsm.log" 2>"$XSMT_DIR/xsm.err") &
    XSMT_XSM_PID=$!
    xsmt_wait_until "xsm's main window" 8 xsmt_have_xsm_window || return 1
    xsmt_log "xsm pid $XSMT_XSM_PID, main window $(xsmt_hex "$XSMT_XSM_WID") \"$(xsmt_x xdotool getwindowname "$XSMT_XSM_WID")\""
}

xsmt_have_client() {
    xsmt_xsm_alive || { xsmt_fail "xsm exited"; return 2; }
    if [[ -s $XSMT_DIR/client.rc ]]; then
        xsmt_fail "the client exited early with code $(<"$XSMT_DIR/client.rc")"
        return 2
    fi
    if [[ -z $XSMT_CLIENT_PID ]]; then
        [[ -s $XSMT_DIR/client.pid ]] || return 1
        XSMT_CLIENT_PID=$(<"$XSMT_DIR/client.pid")
    fi
    if [[ -z $XSMT_CLIENT_WID ]]; then
        local w
        if [[ -n $XSMT_CLIENT_WINDOW_RE ]]; then
            w=$(xsmt_x xdotool search --onlyvisible --name "$XSMT_CLIENT_WINDOW_RE" | head -n1)
        else
            w=$(xsmt_x xdotool search --onlyvisible --pid "$XSMT_CLIENT_PID" | head -n1)
        fi
        [[ -n $w ]] || return 1
        XSMT_CLIENT_WID=$w
    fi
    # xsm answers a new client with a save-yourself of its own; wait until that is done so
    # the log-off query does not overlap it.
    local reg saved
    reg=$(xsmt_log_count 'sent REGISTER CLIENT REPLY')
    saved=$(xsmt_log_count 'received SAVE YOURSELF DONE')
    ((reg >= 1 && saved >= reg))
}

xsmt_wait_client() {
    xsmt_wait_until "the client to start, show its window and register with xsm" 12 \
        xsmt_have_client || return 1
    xsmt_log "client pid $XSMT_CLIENT_PID, window $(xsmt_hex "$XSMT_CLIENT_WID") \"$(xsmt_x xdotool getwindowname "$XSMT_CLIENT_WID")\", registered with xsm"
}

# xsmt_run_pre CMD: runs CMD (bash) with the session's environment and XSMT_* variables.
xsmt_run_pre() {
    local left=$(((XSMT_DEADLINE - $(xsmt_now_us)) / 1000000))
    ((left < 1)) && left=1
    xsmt_log "running --pre: $1"
    if ! xsmt_env timeout "$left" bash -c "$1"; then
        xsmt_fail "--pre command failed"
        return 1
    fi
}

xsmt_have_save_dialog() {
    xsmt_xsm_alive || return 2
    local w
    for w in $(xsmt_windows_by_instance savePopup); do
        [[ $(xsmt_x xdotool getwindowname "$w") == Shutdown ]] && { XSMT_SAVE_WID=$w; return 0; }
    done
    return 1
}

xsmt_query_sent() {
    xsmt_xsm_alive || return 2
    [[ -n $(xsmt_windows_by_instance nameInUsePopup) ]] && return 2
    (($(xsmt_log_count 'sent SAVE YOURSELF .*Shutdown = True, Interact Style = Any') > XSMT_QUERIES_BEFORE))
}

# Shutdown > With Checkpoint, Save Type Both, Interact Any.  Prompts titled
# XSMT_PROMPT_TITLE that are open now are remembered, so the wait for the prompt looks
# for a new one.
xsmt_trigger_shutdown() {
    XSMT_KNOWN_PROMPTS=" $(xsmt_windows_by_title "$XSMT_PROMPT_TITLE" | tr '\n' ' ') "
    XSMT_QUERIES_BEFORE=$(xsmt_log_count 'sent SAVE YOURSELF .*Shutdown = True, Interact Style = Any')
    XSMT_VETOES_BEFORE=$(xsmt_log_count 'received INTERACT DONE \[Cancel Shutdown = True\]')
    XSMT_CANCELS_BEFORE=$(xsmt_log_count 'sent SHUTDOWN CANCELLED')
    xsmt_x wmctrl -i -c "$(xsmt_hex "$XSMT_XSM_WID")" || {
        xsmt_fail "wmctrl could not close xsm's main window"
        return 1
    }
    xsmt_wait_until "xsm's Shutdown dialog" 5 xsmt_have_save_dialog || return 1
    xsmt_focus "$XSMT_SAVE_WID" || return 1
    # Clear whatever name is there (Athena text: Ctrl+A line start, Ctrl+K kill line).
    xsmt_keys ctrl+a ctrl+k
    xsmt_x xdotool type --delay 15 "$XSMT_SESSION_NAME"
    xsmt_keys Return
    xsmt_log "Shutdown dialog $(xsmt_hex "$XSMT_SAVE_WID"): session name \"$XSMT_SESSION_NAME\", Return"
    if ! xsmt_wait_until "xsm to send the log-off query" 5 xsmt_query_sent; then
        [[ -n $(xsmt_windows_by_instance nameInUsePopup) ]] &&
            xsmt_log "xsm says the session name \"$XSMT_SESSION_NAME\" is in use"
        return 1
    fi
    xsmt_log "xsm sent SaveYourself(Both, shutdown, interact Any)"
}

# Visible prompts that were not open yet when the query was triggered.
xsmt_new_prompts() {
    local w
    for w in $(xsmt_windows_by_title "$XSMT_PROMPT_TITLE"); do
        [[ $XSMT_KNOWN_PROMPTS == *" $w "* ]] || echo "$w"
    done
}

xsmt_have_new_prompt() {
    XSMT_PROMPT_WID=$(xsmt_new_prompts | head -n1)
    [[ -n $XSMT_PROMPT_WID ]] && return 0
    xsmt_client_alive || return 2
    return 1
}

xsmt_wait_prompt() {
    xsmt_wait_until "the prompt \"$XSMT_PROMPT_TITLE\"" 8 xsmt_have_new_prompt || return 1
    xsmt_log "prompt $(xsmt_hex "$XSMT_PROMPT_WID") \"$XSMT_PROMPT_TITLE\" is up"
}

# xsmt_answer_prompt ok|cancel
xsmt_answer_prompt() {
    local key
    case $1 in
    ok) key=shift+Return ;;
    cancel) key=Escape ;;
    *) xsmt_fail "unknown answer $1"; return 1 ;;
    esac
    xsmt_focus "$XSMT_PROMPT_WID" || return 1
    xsmt_keys "$key"
    xsmt_log "sent $key to the prompt"
}

xsmt_prompt_gone() {
    ! xsmt_window_visible "$XSMT_PROMPT_WID"
}

xsmt_veto_logged() {
    if (($(xsmt_log_count 'sent DIE') > 0)); then
        xsmt_fail "xsm went on to end the session (sent Die): the answer did not veto it"
        return 2
    fi
    xsmt_xsm_alive || return 2
    (($(xsmt_log_count 'received INTERACT DONE \[Cancel Shutdown = True\]') > XSMT_VETOES_BEFORE &&
        $(xsmt_log_count 'sent SHUTDOWN CANCELLED') > XSMT_CANCELS_BEFORE))
}

xsmt_have_bad_save() {
    xsmt_xsm_alive || return 2
    XSMT_BAD_SAVE_WID=$(xsmt_windows_by_instance badSavePopup | head -n1)
    [[ -n $XSMT_BAD_SAVE_WID ]]
}

xsmt_no_bad_save() {
    [[ -z $(xsmt_windows_by_instance badSavePopup) ]]
}

# After a veto: dismisses xsm's "Save Failure" note, so xsm is ready for another query.
xsmt_dismiss_bad_save() {
    if ! xsmt_wait_until "xsm's \"Save Failure\" note" 3 xsmt_have_bad_save; then
        return 1
    fi
    xsmt_x wmctrl -i -c "$(xsmt_hex "$XSMT_BAD_SAVE_WID")"
    xsmt_wait_until "the \"Save Failure\" note to close" 3 xsmt_no_bad_save || return 1
    xsmt_log "xsm reported the failed save (\"Save Failure\"); dismissed it"
}

xsmt_expect_cancelled() {
    xsmt_wait_until "the prompt to close" 3 xsmt_prompt_gone || return 1
    xsmt_wait_until "xsm to log the veto" 3 xsmt_veto_logged || return 1
    xsmt_log "xsm got InteractDone(cancel) and sent ShutdownCancelled"
    xsmt_dismiss_bad_save || return 1
    # Nothing may happen now: the client must not ask again or quit, xsm must not end.
    local until=$(($(xsmt_now_us) + XSMT_SETTLE * 1000000)) w
    while (($(xsmt_now_us) < until)); do
        xsmt_client_alive || { xsmt_fail "the client quit after the veto"; return 1; }
        xsmt_xsm_alive || { xsmt_fail "xsm ended the session despite the veto"; return 1; }
        w=$(xsmt_new_prompts | head -n1)
        [[ -n $w ]] && { xsmt_fail "a prompt is open after the veto ($(xsmt_hex "$w"))"; return 1; }
        sleep 0.1
    done
    xsmt_window_visible "$XSMT_CLIENT_WID" || { xsmt_fail "the client's window is gone"; return 1; }
    xsmt_log "after ${XSMT_SETTLE}s: client pid $XSMT_CLIENT_PID and xsm pid $XSMT_XSM_PID still running, no new prompt"
}

xsmt_client_exited() {
    local w
    for w in $(xsmt_new_prompts); do
        [[ $w == "$XSMT_PROMPT_WID" && $XSMT_ANSWERED_GONE == 0 ]] && continue
        xsmt_fail "the client asked again (prompt $(xsmt_hex "$w"))"
        return 2
    done
    xsmt_prompt_gone && XSMT_ANSWERED_GONE=1
    [[ -s $XSMT_DIR/client.rc ]]
}

xsmt_xsm_exited() {
    ! xsmt_xsm_alive
}

xsmt_expect_ended() {
    XSMT_ANSWERED_GONE=0
    xsmt_wait_until "the client to exit" 8 xsmt_client_exited || return 1
    local rc
    rc=$(<"$XSMT_DIR/client.rc")
    xsmt_log "client exited with code $rc"
    xsmt_wait_until "xsm to exit" 5 xsmt_xsm_exited || return 1
    wait "$XSMT_XSM_PID" 2>/dev/null
    XSMT_XSM_RC=$?
    xsmt_log "xsm exited with code $XSMT_XSM_RC"
    (($(xsmt_log_count 'sent DIE') > 0)) || { xsmt_fail "xsm never sent Die"; return 1; }
    ((rc == 0)) || { xsmt_fail "client exit code $rc, expected 0"; return 1; }
    ((XSMT_XSM_RC == 0)) || { xsmt_fail "xsm exit code $XSMT_XSM_RC, expected 0"; return 1; }
}

# xsmt_expect_count REGEX N: the client printed exactly N lines matching REGEX.
xsmt_expect_count() {
    local n
    n=$(grep -cE -- "$1" "$XSMT_DIR/client.out" 2>/dev/null)
    if [[ $n != "$2" ]]; then
        xsmt_fail "client printed $n lines matching /$1/, expected $2"
        return 1
    fi
    xsmt_log "client printed /$1/ $n time(s)"
}

xsmt_diagnostics() {
    local f
    command -v import >/dev/null && xsmt_x import -window root "$XSMT_DIR/screen.png"
    for f in client.out client.err xsm.err; do
        [[ -s $XSMT_DIR/$f ]] && { echo "--- $f"; tail -n 20 "$XSMT_DIR/$f"; }
    done
    [[ -s $XSMT_DIR/xsm.log ]] && { echo "--- xsm.log (last 25 lines)"; tail -n 25 "$XSMT_DIR/xsm.log"; }
}

# xsmt_stop_pid PID TENTHS: SIGTERM, then SIGKILL after TENTHS tenths of a second.
xsmt_stop_pid() {
    local pid=$1 i
    xsmt_alive "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < $2; i++)); do
        xsmt_alive "$pid" || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
}

xsmt_cleanup() {
    local rc=$?
    trap - EXIT
    [[ -n $XSMT_DIR ]] || return "$rc"
    ((rc != 0)) && XSMT_FAILED=1
    [[ -z $XSMT_CLIENT_PID && -s $XSMT_DIR/client.pid ]] && XSMT_CLIENT_PID=$(<"$XSMT_DIR/client.pid")
    ((XSMT_FAILED)) && xsmt_diagnostics
    xsmt_stop_pid "$XSMT_CLIENT_PID" 10
    [[ -s $XSMT_DIR/wrapper.pid ]] && xsmt_stop_pid "$(<"$XSMT_DIR/wrapper.pid")" 10
    if xsmt_alive "$XSMT_XSM_PID"; then
        # xsm's own SIGTERM shutdown takes about 2 s; all it would tidy lives in XSMT_DIR.
        xsmt_stop_pid "$XSMT_XSM_PID" 3
        wait "$XSMT_XSM_PID" 2>/dev/null
        rm -f "/tmp/.ICE-unix/$XSMT_XSM_PID"
    fi
    if ((XSMT_KEEP > 0 || (XSMT_FAILED && XSMT_KEEP == 0))); then
        echo "files kept in $XSMT_DIR"
    else
        rm -rf "$XSMT_DIR"
    fi
    return "$rc"
}

xsmt_usage() {
    cat <<'EOF'
usage: xsm_logoff_test.sh --client "CMD ARGS" --prompt-title TITLE --answer ok|cancel [options]
  --client CMD         client command line (shell syntax), started by xsm from .xsmstartup
  --prompt-title T     exact window title of the client's log-off question
  --answer ok|cancel   ok: shift+Return, expect client exit 0 and xsm exit;
                       cancel: Escape, expect veto, xsm and client keep running
  --timeout S          bound for the whole run (default 25)
  --client-window RE   find the client's main window by title regex instead of by pid
  --pre CMD            bash command run just before the shutdown is triggered; it sees
                       the session's HOME and XSMT_DIR, XSMT_CLIENT_PID, XSMT_CLIENT_WID,
                       XSMT_XSM_PID, XSMT_XSM_WID
  --session-name NAME  name typed into xsm's Shutdown dialog (default xsmtest)
  --settle S           after a veto, how long nothing may change (default 1)
  --count-regex RE --expect-count N
                       the client's stdout must have exactly N lines matching RE
  --keep               keep the temporary session folder (default: kept on failure only)
  --discard            remove it even on failure
EOF
}

xsmt_main() {
    local answer='' pre='' count_re='' count_n=''
    while (($#)); do
        case $1 in
        --client) XSMT_CLIENT_CMD=$2; shift ;;
        --prompt-title) XSMT_PROMPT_TITLE=$2; shift ;;
        --answer) answer=$2; shift ;;
        --timeout) XSMT_TIMEOUT=$2; shift ;;
        --client-window) XSMT_CLIENT_WINDOW_RE=$2; shift ;;
        --pre) pre=$2; shift ;;
        --session-name) XSMT_SESSION_NAME=$2; shift ;;
        --settle) XSMT_SETTLE=$2; shift ;;
        --count-regex) count_re=$2; shift ;;
        --expect-count) count_n=$2; shift ;;
        --keep) XSMT_KEEP=1 ;;
        --discard) XSMT_KEEP=-1 ;;
        -h | --help) xsmt_usage; return 0 ;;
        *) echo "unknown argument: $1" >&2; xsmt_usage >&2; return 2 ;;
        esac
        shift || { echo "missing value for the last option" >&2; return 2; }
    done
    if [[ -z $XSMT_CLIENT_CMD || -z $XSMT_PROMPT_TITLE || ! $answer =~ ^(ok|cancel)$ ]]; then
        xsmt_usage >&2
        return 2
    fi
    if [[ ! $XSMT_TIMEOUT =~ ^[0-9]+$ || ! $XSMT_SETTLE =~ ^[0-9]+$ ||
        ! $XSMT_SESSION_NAME =~ ^[A-Za-z0-9_-]+$ ]] ||
        [[ -n $count_re && ! $count_n =~ ^[0-9]+$ ]]; then
        echo "bad --timeout, --settle, --session-name or --expect-count" >&2
        return 2
    fi
    local tool
    for tool in xsm iceauth xdotool wmctrl xdpyinfo xwininfo stdbuf timeout; do
        command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; return 2; }
    done
    [[ -n $DISPLAY ]] || { echo "DISPLAY is not set" >&2; return 2; }
    timeout 3 xdpyinfo >/dev/null 2>&1 || { echo "cannot open display $DISPLAY" >&2; return 2; }
    timeout 3 wmctrl -m >/dev/null 2>&1 || { echo "no EWMH window manager on $DISPLAY" >&2; return 2; }

    trap xsmt_cleanup EXIT
    trap 'exit 130' INT TERM
    xsmt_start_clock
    xsmt_setup "$XSMT_CLIENT_CMD" &&
        xsmt_start_xsm &&
        xsmt_wait_client &&
        { [[ -z $pre ]] || xsmt_run_pre "$pre"; } &&
        xsmt_trigger_shutdown &&
        xsmt_wait_prompt &&
        xsmt_answer_prompt "$answer" || return 1
    if [[ $answer == cancel ]]; then
        xsmt_expect_cancelled || return 1
    else
        xsmt_expect_ended || return 1
    fi
    if [[ -n $count_re ]]; then
        xsmt_expect_count "$count_re" "$count_n" || return 1
    fi
    if [[ $answer == cancel ]]; then
        xsmt_log "PASS: answer cancel vetoed the log-off; xsm and the client kept running"
    else
        xsmt_log "PASS: answer ok ended the session; client exit 0, xsm exit 0"
    fi
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    xsmt_main "$@"
    exit $?
fi
