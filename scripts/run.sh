#!/bin/sh
# `make run`: the whole system on loopback, state under ./run/.
set -eu
echo "nothing to run yet" >&2
exit 1
