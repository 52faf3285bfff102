#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for a while (default 60 s), starting
# from small valid files of every format.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/install-deps.sh"
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWAYFOLD_FUZZ=ON -DWAYFOLD_GUI=OFF -DWAYFOLD_TESTS=OFF -DWAYFOLD_BENCH=ON >/dev/null
cmake --build "$root/build-fuzz" --target fuzz_load_convert make_fuzz_seeds
mkdir -p "$root/build-fuzz/corpus" "$root/build-fuzz/seeds"
"$root/build-fuzz/make_fuzz_seeds" "$root/build-fuzz/seeds"
cd "$root/build-fuzz"
./fuzz_load_convert -max_total_time="$seconds" -max_len=16384 corpus seeds
