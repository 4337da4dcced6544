#!/usr/bin/env bash
# build.sh play  - build the game and start it
# build.sh test  - build everything and run every test (normal and sanitizer builds)
set -euo pipefail
cd "$(dirname "$0")"
TOP=$PWD
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# Share cached objects between checkouts in different folders.
export CCACHE_BASEDIR=$TOP CCACHE_NOHASHDIR=true
LAUNCH=()
command -v ccache >/dev/null && LAUNCH=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Both builds compile their sources in batches of 16 (a unity build) and link
# with lld: on a fresh machine with two cores that halves the time of the
# test command. Files whose file-local names clash with a neighbour's are
# marked SKIP_UNITY_BUILD_INCLUSION where they are listed.
UNITY=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
LINKER=()
command -v ld.lld >/dev/null && LINKER=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)

configure() { # dir, extra args...
  local dir=$1; shift
  cmake -S "$TOP" -B "$dir" -G Ninja "${LAUNCH[@]}" "${UNITY[@]}" "${LINKER[@]}" "$@" >/dev/null
}

with_display() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

START=$SECONDS
phase() { echo "== $1 at $((SECONDS - START)) s"; }

fuzz_one() { # fuzzer program, log folder: a short bounded run over the fuzzer's seeds
  local f=$1 logs=$2 name corpus seeds rc=0
  name=$(basename "$f")
  corpus=$(mktemp -d)
  seeds="$TOP/fuzz-seeds/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  # Inputs up to 64 KiB, large enough for counts that make a reader loop or
  # allocate in many small steps. Memory limits: an input that makes a reader
  # take hundreds of megabytes is a fault the run must report (the readers'
  # targets also count their total allocation against the input's size).
  "$f" -runs=20000 -max_len=65536 -rss_limit_mb=512 -malloc_limit_mb=128 "$corpus" >"$logs/$name.log" 2>&1 || rc=$?
  rm -rf "$corpus"
  if [ $rc -ne 0 ]; then cat "$logs/$name.log"; echo "fuzz: $name FAILED"; return 1; fi
  echo "fuzz: $name"
}

run_fuzzers() { # dir: every fuzzer, as many at once as there are jobs
  local dir=$1
  export -f fuzz_one
  export TOP
  find "$dir/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | sort |
    xargs -r -P "$JOBS" -I{} bash -c 'fuzz_one "$1" "$2"' _ {} "$dir"
}

case "${1:-}" in
  play)
    # Only the game and what its folder needs (the tools that compile Data/
    # and the mission plug-ins): no tests, benchmarks or demos. The game is
    # optimised across its modules at link time (a turn of a big battle costs
    # about a tenth less, and plays the same); the compiler's link-time code
    # needs the system linker, so this build does not link with lld.
    cmake -S "$TOP" -B build -G Ninja "${LAUNCH[@]}" "${UNITY[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON -DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_SHARED_LINKER_FLAGS= \
      -DCMAKE_MODULE_LINKER_FLAGS= >/dev/null
    cmake --build build -j "$JOBS" --target Orvane_Tessel_Demo
    cd build/game && exec ./Orvane_Tessel_Demo "${@:2}"
    ;;
  test)
    # The optimised build of the test command is built at -O1 without debug
    # information (the sanitizer build below reports failures with file and
    # line): that compiles in half the time of -O2 with debug information.
    phase "optimised build"
    configure build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG"
    cmake --build build-test -j "$JOBS"
    phase "optimised tests"
    # The first and third drills' whole plays (each some fifteen minutes of
    # narration paced by the clock) are left out of the command's time
    # budget; the README says how to run them.
    (cd build-test && with_display ctest -j "$JOBS" --output-on-failure --timeout 300 \
      -E "The(First|Third)DrillIsPlayedToItsEndOfTutorialMenu")
    phase "sanitizer build"
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only -O1" -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" \
      -DOT_SANITIZE=ON -DOT_FUZZ=ON -DOT_BENCH=OFF
    cmake --build build-asan -j "$JOBS"
    # intercept_tls_get_addr=0: the sanitizer runtime of this compiler guesses
    # a thread-local block's bounds from the 16 bytes before it when the block
    # starts 16 bytes into a page, as an old C library laid them out; a block
    # the current one allocates there is a small heap chunk, whose header it
    # then reads as a range, and the leak check's scan of that range crashed
    # a run now and then (a graphics driver library's block, in the game's
    # runs). Without it the leak check still counts blocks the loader
    # allocated as reachable.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    phase "sanitizer tests"
    # The whole computer-player games labelled "long" (eight players playing
    # to a winner, the strength sweep's forty games) run in the optimised
    # build only: under the sanitizers each takes many minutes, and the same
    # code runs here in the shorter headless games.
    (cd build-asan && with_display ctest -j "$JOBS" --output-on-failure --timeout 600 -LE long)
    phase "fuzz runs"
    run_fuzzers build-asan
    phase "done"
    ;;
  *)
    echo "usage: $0 play|test" >&2
    exit 2
    ;;
esac
