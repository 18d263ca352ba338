#!/bin/bash
# Log-off through a real XSMP session manager (xsm), against the real program on a loopback page.
#   logoff.sh ok|cancel               the query arrives while the program is running
#   logoff.sh during-exit ok|cancel   the query arrives while the exit question is already open
# Needs QUORNEL_TEST_APP, QUORNEL_SAMPLE_SERVER, QUORNEL_SOURCE_DIR and a desktop on DISPLAY.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsm_logoff_test.sh
. "$here/xsm_logoff_test.sh"

title='仪器设备管理系统软件Web版(Tavix)'
mode=query
[[ ${1:-} == during-exit ]] && { mode=during-exit; shift; }
answer=${1:?ok or cancel}

# The page comes from loopback only.
server_out=$(mktemp)
"$QUORNEL_SAMPLE_SERVER" --port 0 --root "$QUORNEL_SOURCE_DIR/sample/site" >"$server_out" 2>&1 &
server_pid=$!
for _ in $(seq 1 50); do [[ -s $server_out ]] && break; sleep 0.1; done
url=$(head -n1 "$server_out")
[[ $url == http://127.0.0.1:* ]] || { echo "sample server did not start: $(cat "$server_out")"; exit 1; }

finish() {
    local rc=$?
    xsmt_cleanup
    kill "$server_pid" 2>/dev/null
    rm -f "$server_out"
    exit "$rc"
}
trap finish EXIT
trap 'exit 130' INT TERM

XSMT_CLIENT_CMD="$(printf '%q %q' "$QUORNEL_TEST_APP" "$url")"
XSMT_PROMPT_TITLE=$title
XSMT_TIMEOUT=40
xsmt_start_clock
xsmt_setup "$XSMT_CLIENT_CMD" && xsmt_start_xsm && xsmt_wait_client || exit 1

if [[ $mode == query ]]; then
    xsmt_trigger_shutdown && xsmt_wait_prompt && xsmt_answer_prompt "$answer" || exit 1
else
    # The user is already looking at the exit question when the session asks.
    XSMT_KNOWN_PROMPTS=" $(xsmt_windows_by_title "$title" | tr '\n' ' ') "
    xsmt_x wmctrl -i -c "$(xsmt_hex "$XSMT_CLIENT_WID")"
    xsmt_wait_prompt || exit 1
    exit_prompt=$XSMT_PROMPT_WID
    xsmt_trigger_shutdown || exit 1
    # No second question: the open one answers for both.
    sleep 1.5
    extra=$(xsmt_new_prompts)
    [[ -z $extra ]] || { xsmt_fail "a second prompt opened ($extra)"; exit 1; }
    XSMT_PROMPT_WID=$exit_prompt
    xsmt_answer_prompt "$answer" || exit 1
fi

if [[ $answer == ok ]]; then
    xsmt_expect_ended || exit 1
else
    xsmt_expect_cancelled || exit 1
fi
xsmt_log "PASS: $mode $answer"
