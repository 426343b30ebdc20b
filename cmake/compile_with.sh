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
for argument in "$@"; do
    shift
    if [ "$done_replacing" = false ] && [ "$argument" = "$replaced" ]; then
        set -- "$@" "$replacement"
        done_replacing=true
    else
        set -- "$@" "$argument"
    fi
done
exec "$@"
