#!/usr/bin/env bash
# Builds the toolkit and runs its demo, its tests or its benchmarks.
#
#   ./build.sh demo    build hashdemo and run it
#   ./build.sh test    build everything and run every test
#   ./build.sh asan    build and run the tests under AddressSanitizer + UBSan
#   ./build.sh clang   build with clang and run the tests
#   ./build.sh fuzz [seconds]
#                      build the libFuzzer targets with clang and run each one
#                      for a few seconds (5 by default) from its seed corpus
#   ./build.sh bench   build and run the benchmarks (ours against OpenSSL & co.)
#
# Missing Debian packages are installed first (apt-get, only when missing).
set -euo pipefail
cd "$(dirname "$0")"

# Everything the build, the tests, the constant-time checks, the fuzz runs
# and the benchmarks use: the tests' oracles are python3 with
# python3-cryptography, the openssl command and the coreutils digests (and
# od); setarch (util-linux) starts the sanitized programs; mawk runs the
# constant-time harness's report filter.
packages=(cmake ninja-build g++ pkg-config python3 python3-cryptography openssl coreutils util-linux mawk
          libgtest-dev libbenchmark-dev libssl-dev libgmp-dev libargon2-dev libcrypto++-dev
          clang libclang-rt-dev valgrind libsodium-dev)

ensure_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "missing packages and no sudo: run this as root once, or install sudo" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

configure() {  # configure <build dir> [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

run_tests() {  # run_tests <build dir> [launcher...]
  local dir=$1
  shift
  "$@" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 1200
}

# The AddressSanitizer runtimes of gcc 12 and clang 14 crash or hang now and
# then at start-up when the kernel randomizes mmap with 32 bits
# (vm.mmap_rnd_bits=32), so sanitized programs (and the sanitized builds,
# which run their table generators and list their tests) start through
# "${aslr_off[@]}", with address-space randomization off; where the host
# forbids that (some container seccomp profiles) they run as they are.
aslr_off=()
setarch "$(uname -m)" -R true 2>/dev/null && aslr_off=(setarch "$(uname -m)" -R)

# Runs every fuzz target of <build dir> for <seconds> from a scratch copy of
# its seed corpus (the committed seeds stay as they are); a crash, a failed
# check or a hang fails the run and leaves the input in <build dir>/fuzz-artifacts.
run_fuzzers() {  # run_fuzzers <build dir> <seconds>
  local dir=$1 seconds=$2 failed=() work
  work=$(mktemp -d)
  mkdir -p "$dir/fuzz-artifacts"
  while read -r target; do
    [ -n "$target" ] || continue
    mkdir -p "$work/$target"
    local seeds=()
    [ -d "tests/fuzz/corpus/$target" ] && seeds=("tests/fuzz/corpus/$target")
    if "${aslr_off[@]}" "$dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$dir/fuzz-artifacts/$target-" "$work/$target" "${seeds[@]}" \
        >"$work/$target.log" 2>&1; then
      echo "fuzz $target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$') runs, ok"
    else
      echo "fuzz $target: FAILED"
      tail -n 40 "$work/$target.log"
      failed+=("$target")
    fi
  done <"$dir/fuzz_targets.txt"
  rm -rf "$work"
  if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz targets failed: ${failed[*]}"
    return 1
  fi
}

case "${1:-}" in
  demo)
    ensure_packages
    configure build -DCMAKE_BUILD_TYPE=Release
    cmake --build build --target hashdemo
    ./build/demo/hashdemo
    ;;
  test)
    ensure_packages
    configure build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j "$jobs"
    run_tests build
    ;;
  asan)
    ensure_packages
    # -O1 with line tables: the usual sanitizer setting, and half the
    # compile time of -O2 -g.
    configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZC_SANITIZE=ON -DZC_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
    "${aslr_off[@]}" cmake --build build-asan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan "${aslr_off[@]}"
    ;;
  clang)
    ensure_packages
    # The libraries as shipped (-O3), the test programs at -O1 to save time.
    CC=clang CXX=clang++ configure build-clang -DCMAKE_BUILD_TYPE=Release -DZC_BUILD_BENCH=OFF \
      -DZC_TEST_COMPILE_OPTIONS=-O1
    cmake --build build-clang -j "$jobs"
    run_tests build-clang
    ;;
  fuzz)
    ensure_packages
    CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZC_FUZZ=ON \
      -DZC_BUILD_TESTS=OFF -DZC_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
    "${aslr_off[@]}" cmake --build build-fuzz -j "$jobs" --target fuzz_targets
    run_tests build-fuzz "${aslr_off[@]}"  # every seed once
    run_fuzzers build-fuzz "${2:-5}"
    ;;
  bench)
    ensure_packages
    configure build -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j "$jobs"
    for b in build/bench/bench_*; do
      [ -x "$b" ] && "$b" "${@:2}"
    done
    ;;
  *)
    sed -n '2,13p' "$0"
    exit 2
    ;;
esac
