#!/usr/bin/env bash
# The newcomer's scripts on a machine that lacks what they need, each run from a copy beside steps of
# the test's own, so that nothing is built or installed:
#   scripts_test.sh run           scripts/run without a display says how to get one and stops before
#                                 it installs or builds; with a display (or another platform) it goes on
#   scripts_test.sh install-deps  scripts/install-deps as a user who is not root asks sudo only where
#                                 it may be used (without a password, or on a terminal to ask on); where
#                                 there is no sudo, or sudo cannot be asked or refuses, it names what
#                                 root has to do (the missing packages, the locale) and stops; for
#                                 scripts/run (its group "run") it names only what building and running
#                                 the program needs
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
    # A PATH of the tools the script needs: a user who is not root, a package list and a locale list
    # of the row's, and the row's sudo: none, one that lets the user without a password, or one that
    # refuses (it asks for a password, or the user may not use it). The fake sudo notes each call and
    # runs nothing. The script runs without a terminal, or on one that sudo could ask on.
    local bin="$work/bin"
    mkdir -p "$bin"
    for tool in grep; do
        ln -s "$(command -v "$tool")" "$bin/$tool"
    done
    printf '#!/bin/sh\necho 1000\n' >"$bin/id"
    local no_sudo="install-deps: this is not root and there is no sudo; as root,"
    local no_terminal="install-deps: this is not root and sudo asks for a password, and there is no \
terminal to ask on; as root,"
    local first_packages="cmake ninja-build g++"
    local make_locale="make the locale de_DE.UTF-8 that the tests need"
    # shellcheck disable=SC2016 # the fake dpkg-query's own variable
    local all_installed='for a; do case $a in -*) ;; *) echo "$a install ok installed" ;; esac; done'
    # Every package but two the program does not need (gdb for the tests' crash stacks, bc for
    # .ci/measure); without a "|", which ends a row's field.
    # shellcheck disable=SC2016 # the fake dpkg-query's own variable
    local but_test_tools='for a; do case $a in -*) ;; gdb) ;; bc) ;; *) echo "$a install ok installed" ;; esac; done'
    local name group sudo terminal installed locales ends expected asked command
    while IFS='|' read -r name group sudo terminal installed locales ends expected asked; do
        rm -f "$bin/sudo"
        : >"$work/sudo.log"
        if [ "$sudo" != none ]; then
            # What is piped to it (tee) is read, so that the writer meets no closed pipe.
            printf '#!/bin/sh\necho "$*" >>"%s"\ncase "$*" in *tee*) cat >/dev/null ;; esac\n' \
                "$work/sudo.log" >"$bin/sudo"
            if [ "$sudo" = refuses ]; then
                printf 'echo "sudo: a password is required" >&2\nexit 1\n' >>"$bin/sudo"
            fi
        fi
        printf '#!/bin/sh\n%s\n' "$installed" >"$bin/dpkg-query"
        printf '#!/bin/sh\nprintf "%s\\n"\n' "$locales" >"$bin/locale"
        # The scripts written here only: chmod would follow the links to the system's own tools.
        find "$bin" -type f -exec chmod +x {} +
        command=(env PATH="$bin" "$BASH" "$root/scripts/install-deps" "$group")
        if [ "$terminal" = terminal ]; then
            capture script -qec "${command[*]@Q}" /dev/null </dev/null
        else
            capture setsid -w "${command[@]}" </dev/null
        fi
        [ "$status" = "$ends" ] || fail "$name: ended with $status: $output"
        [[ "$output" == *"$expected"* ]] || fail "$name: does not say what to do: $output"
        [ -n "$expected" ] || [ -z "$output" ] || fail "$name: said $output"
        # shellcheck disable=SC2053 # the row's calls may end in a pattern
        [[ "$(paste -sd ';' "$work/sudo.log")" == $asked ]] ||
            fail "$name: sudo was asked: $(paste -sd ';' "$work/sudo.log")"
        echo "ok: install-deps, $name"
    done <<ROWS
nothing installed, no sudo|test|none|none|exit 1|de_DE.utf8|1|$no_sudo install the missing packages: apt-get install $first_packages|
the locale missing, no sudo|test|none|none|$all_installed|C.utf8|1|$no_sudo $make_locale|
nothing installed, sudo refuses, no terminal|test|refuses|none|exit 1|de_DE.utf8|1|$no_terminal install the missing packages: apt-get install $first_packages|-n true
the locale missing, sudo refuses, no terminal|test|refuses|none|$all_installed|C.utf8|1|$no_terminal $make_locale|-n true
nothing installed, sudo refuses on a terminal|test|refuses|terminal|exit 1|de_DE.utf8|1|install-deps: sudo apt-get failed (status 1); as root, install the missing packages: apt-get install $first_packages|-n true;apt-get update -qq
the locale missing, sudo refuses on a terminal|test|refuses|terminal|$all_installed|C.utf8|1|install-deps: sudo sed failed (status 1); as root, $make_locale|-n true;sed -i *
nothing missing, sudo refuses (never asked)|test|refuses|none|$all_installed|de_DE.utf8|0||
nothing installed, sudo without a password|test|lets|none|exit 1|de_DE.utf8|0|install-deps: installing $first_packages|-n true;-n apt-get update -qq;-n apt-get install -y -qq --no-install-recommends $first_packages *
for the program only, what the tests alone need missing, no sudo|run|none|none|$but_test_tools|C.utf8|0||
for the tests, what they alone need missing, no sudo|test|none|none|$but_test_tools|de_DE.utf8|1|$no_sudo install the missing packages: apt-get install gdb|
ROWS
}

case "${1:-}" in
    run) test_run ;;
    install-deps) test_install_deps ;;
    *) fail "usage: scripts_test.sh run|install-deps" ;;
esac
