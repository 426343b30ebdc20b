#!/bin/sh
# Compiler launcher: runs a compile command with another compiler.
#   compile_with.sh <build's compiler> <compiler to use> [launchers...] <build's compiler> <arguments...>
# The first occurrence of the build's compiler after the two names is replaced; launchers before it
# (ccache) run as they would.
set -eu
replaced=$1
replacement=$2
shift 2
done_replacing=false
header=false
output=
previous=
for argument in "$@"; do
    shift
    if [ "$done_replacing" = false ] && [ "$argument" = "$replaced" ]; then
        set -- "$@" "$replacement"
        done_replacing=true
    else
        set -- "$@" "$argument"
    fi
    [ "$previous" = "-x" ] && [ "$argument" = "c++-header" ] && header=true
    [ "$previous" = "-o" ] && output=$argument
    previous=$argument
done
# A precompiled header's command also names the header with -include, and clang reads a precompiled
# file beside it in its place: the one this command replaces, or one another compiler wrote.
if [ "$header" = true ] && [ -n "$output" ]; then
    rm -f "$output"
fi
exec "$@"
