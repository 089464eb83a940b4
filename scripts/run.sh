#!/bin/sh
# `make run`: the whole system on loopback, state under ./run/.
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUN=$(pwd)/run
ROOT=$RUN/root
mkdir -p "$ROOT"

. scripts/snmpd-run.sh

cleanup() {
    stop_snmpd
}
trap cleanup EXIT INT TERM

start_snmpd "$BUILD" "$RUN" "$ROOT"

echo "running; Ctrl-C stops"
wait
