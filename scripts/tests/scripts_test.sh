#!/usr/bin/env bash
# The newcomer's scripts on a machine that lacks what they need, each run from a copy beside steps of
# the test's own, so that nothing is built or installed:
#   scripts_test.sh run           scripts/run without a display says how to get one and stops before
#                                 it installs or builds; with a display (or another platform) it goes on
#   scripts_test.sh install-deps  scripts/install-deps, neither root nor with sudo, names what root has
#                                 to do (the missing packages, the locale) and stops
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the command; its status in $status and its output (both streams) in $output.
capture() {
    status=0
    output=$("$@" 2>&1) || status=$?
}

test_run() {
    mkdir -p "$work/scripts"
    cp "$root/scripts/run" "$work/scripts/run"
    # The steps run after the display check: each writes its name and ends the run.
    for step in install-deps build; do
        printf '#!/bin/sh\necho %s >>"%s"\nexit 1\n' "$step" "$work/steps" >"$work/scripts/$step"
        chmod +x "$work/scripts/$step"
    done
    local name environment expected
    while IFS='|' read -r name environment expected; do
        rm -f "$work/steps"
        # shellcheck disable=SC2086 # the row's variables, one word each
        capture env -u DISPLAY -u QT_QPA_PLATFORM $environment bash "$work/scripts/run" selobj=1006
        if [ "$expected" = "told" ]; then
            [ "$status" = 1 ] || fail "$name: ended with $status: $output"
            [[ "$output" == *"DISPLAY is not set"* ]] || fail "$name: no reason given: $output"
            [[ "$output" == *"xvfb-run scripts/run selobj=1006"* ]] || fail "$name: no way given: $output"
            [ ! -e "$work/steps" ] || fail "$name: went on to $(cat "$work/steps")"
        else
            [ "$(cat "$work/steps" 2>/dev/null)" = install-deps ] || fail "$name: did not go on: $output"
        fi
        echo "ok: run, $name"
    done <<'ROWS'
no display|QT_QPA_PLATFORM=|told
X11 named, no display|QT_QPA_PLATFORM=xcb|told
X11 with options, no display|QT_QPA_PLATFORM=xcb:foo=1|told
a display|DISPLAY=:59999|goes on
another platform, no display|QT_QPA_PLATFORM=offscreen|goes on
ROWS
}

test_install_deps() {
    # A PATH of the tools the script needs, with no sudo: a user who is not root, and a package list
    # and locale list of the row's.
    local bin="$work/bin"
    mkdir -p "$bin"
    for tool in grep; do
        ln -s "$(command -v "$tool")" "$bin/$tool"
    done
    printf '#!/bin/sh\necho 1000\n' >"$bin/id"
    local name installed locales expected
    while IFS='|' read -r name installed locales expected; do
        printf '#!/bin/sh\n%s\n' "$installed" >"$bin/dpkg-query"
        printf '#!/bin/sh\nprintf "%s\\n"\n' "$locales" >"$bin/locale"
        chmod +x "$bin/id" "$bin/dpkg-query" "$bin/locale"
        capture env PATH="$bin" "$BASH" "$root/scripts/install-deps"
        [ "$status" = 1 ] || fail "$name: ended with $status: $output"
        [[ "$output" == *"not root and there is no sudo; as root, $expected"* ]] ||
            fail "$name: does not say what to do: $output"
        echo "ok: install-deps, $name"
    done <<'ROWS'
nothing installed|exit 1|de_DE.utf8|install the missing packages: apt-get install cmake ninja-build g++
the locale missing|for a; do case $a in -*) ;; *) echo "$a install ok installed" ;; esac; done|C.utf8|make the locale de_DE.UTF-8 that the tests need
ROWS
}

case "${1:-}" in
    run) test_run ;;
    install-deps) test_install_deps ;;
    *) fail "usage: scripts_test.sh run|install-deps" ;;
esac
