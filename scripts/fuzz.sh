#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers and runs them, each for a
# while (default 60 s), starting from a small file of every format and the real
# files beside the repository (../shared/realfiles), when they are there.
#   scripts/fuzz.sh [TARGET] [SECONDS]
# TARGET is mps, gdb, gpx, evo, wtr, gtm, fit, kml, tcx (one format's reader; kml also
# reads every input as KMZ) or convert (the conversions); "all" or nothing runs every
# target, one after the other.
# Findings land in build-fuzz/findings/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
seconds=${2:-60}
targets=(mps gdb gpx evo wtr gtm fit kml tcx convert)
if [[ "$target" != all ]]; then
  [[ " ${targets[*]} " == *" $target "* ]] || { echo "unknown fuzz target '$target' (${targets[*]})" >&2; exit 2; }
  targets=("$target")
fi
"$root/scripts/install-deps.sh"
build="$root/build-fuzz"
CXX=clang++ CC=clang cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWAYFOLD_FUZZ=ON -DWAYFOLD_GUI=OFF -DWAYFOLD_TESTS=OFF -DWAYFOLD_BENCH=ON >/dev/null
cmake --build "$build" --target make_fuzz_seeds $(printf 'fuzz_%s ' "${targets[@]}")
rm -rf "$build/seeds"
"$build/make_fuzz_seeds" "$build/seeds" >/dev/null
realfiles="$root/../shared/realfiles"
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t" "$build/seeds/$t"
  if [[ -d "$realfiles" && "$t" != convert ]]; then
    find "$realfiles" -maxdepth 2 -iname "*.$t" -exec cp {} "$build/seeds/$t/" \;
  fi
  # The real KML files are all in more/.
  if [[ -d "$realfiles/more" && "$t" == kml ]]; then
    find "$realfiles/more" -maxdepth 1 \( -iname "*.kml" -o -iname "*.kmz" \) -exec cp {} "$build/seeds/$t/" \;
  fi
  # The TCX fixtures of the tests: files of watches and a rowing machine, cut short.
  if [[ "$t" == tcx ]]; then
    cp "$root"/tests/formats/tcx/fixtures/*.tcx "$build/seeds/$t/"
  fi
  echo "== fuzz_$t for ${seconds}s =="
  (cd "$build/findings/$t" && "$build/fuzz_$t" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -print_final_stats=1 "$build/corpus/$t" "$build/seeds/$t")
done
