#!/usr/bin/env bash
# Builds and runs the conversion benchmark: a generated Claude Code session
# (200 MB unless --size says otherwise) into a Codex rollout and back, timed
# against `cat file > /dev/null` of the same file. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TANDREL_BUILD_DIR:-build}
[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target convert_bench
exec "$dir/bench/convert_bench" "$@"
