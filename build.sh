#!/usr/bin/env bash
# Builds the toolkit and runs its demo, its tests or its benchmarks.
#
#   ./build.sh demo    build hashdemo and run it
#   ./build.sh test    build everything and run every test
#   ./build.sh asan    build and run the tests under AddressSanitizer + UBSan
#   ./build.sh bench   build and run the benchmarks (ours against OpenSSL & co.)
#
# Missing Debian packages are installed first (apt-get, only when missing).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config python3 openssl
          libgtest-dev libbenchmark-dev libssl-dev libgmp-dev libargon2-dev libcrypto++-dev
          libsodium-dev)

ensure_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

configure() {  # configure <build dir> [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

run_tests() {  # run_tests <build dir>
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 1200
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
    configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZC_SANITIZE=ON -DZC_BUILD_BENCH=OFF
    cmake --build build-asan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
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
    sed -n '2,9p' "$0"
    exit 2
    ;;
esac
