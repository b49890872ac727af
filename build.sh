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
#   ./build.sh debian13
#                      as root: run "test" and "clang" in a fresh minimal
#                      Debian 13 root (mmdebstrap), on a clone of the
#                      committed state of this repository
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

ensure_packages() {  # ensure_packages [names...]: the names given, or every package above
  local missing=() wanted=("$@")
  [ ${#wanted[@]} -ne 0 ] || wanted=("${packages[@]}")
  for p in "${wanted[@]}"; do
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

# Whether anything is mounted at or below <dir> in this mount namespace
# (/proc/self/mounts writes space, tab, newline and backslash as octal escapes).
mounted_under() {  # mounted_under <dir>
  local d=${1//\\/\\134}
  d=${d// /\\040}
  d=${d//$'\t'/\\011}
  d=${d//$'\n'/\\012}
  D=$d awk '$2 == ENVIRON["D"] || index($2, ENVIRON["D"] "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts
}

# The way out of debian13 (its EXIT trap): end the namespace if it still
# runs (killing its first process ends every other one in it), wait for it,
# then remove the temporary directory unless something is still mounted in it.
leave_debian13() {
  local rc=$? init
  trap - EXIT INT TERM HUP
  if [ -n "$d13_ns" ]; then
    if kill -0 "$d13_ns" 2>/dev/null; then
      init=$(cat "/proc/$d13_ns/task/$d13_ns/children" 2>/dev/null || true)
      # shellcheck disable=SC2086  # one pid, or none
      [ -z "$init" ] || kill -KILL $init 2>/dev/null || true
    fi
    wait "$d13_ns" 2>/dev/null || true
  fi
  if mounted_under "$d13_work"; then
    echo "debian13: something is still mounted under $d13_work; left in place" >&2
    [ "$rc" -ne 0 ] || rc=1
  else
    rm -rf --one-file-system "$d13_work"
  fi
  exit "$rc"
}

# The steps "test" and "clang" of this script in a minimal Debian 13 root
# made for the run, on a clone of this repository's committed state: the
# whole suite under Debian 13's gcc and clang, with the packages this script
# installs there itself. The root lives in a temporary directory and runs in
# a private mount and PID namespace: its /proc, /sys and /dev mounts vanish
# with the namespace, and every process in it ends with the namespace's first
# one. The directory is removed once the namespace has ended (the bound /dev
# is the host's own), on every way out.
debian13() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "./build.sh debian13 needs root: it makes a Debian 13 root with mmdebstrap and mounts /proc, /sys and /dev into it for chroot; run it as root (sudo ./build.sh debian13)" >&2
    exit 1
  fi
  command -v git >/dev/null || ensure_packages git
  if ! git rev-parse --verify -q HEAD >/dev/null; then
    echo "./build.sh debian13 runs on a clone of the committed state: run it from a git clone of the repository" >&2
    exit 1
  fi
  command -v mmdebstrap >/dev/null || ensure_packages mmdebstrap

  # Globals, for the trap: it may run after this function has returned.
  d13_ns=
  d13_work=$(mktemp -d "${TMPDIR:-/tmp}/zc-debian13.XXXXXX")
  local root=$d13_work/root
  trap leave_debian13 EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP

  echo "==== debian13: a minimal Debian 13 root in $root"
  # mmdebstrap mounts into the root while it works: in a namespace of its own,
  # so that an interrupted run leaves nothing mounted here either.
  unshare --mount --fork mmdebstrap --variant=minbase trixie "$root"
  git clone -q "$PWD" "$root/root/zarncrypt"
  echo "==== debian13: $(git -C "$root/root/zarncrypt" log -1 --format='%h %s')"
  rm -f "$root/etc/resolv.conf"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"

  # Both steps run whatever the first gave; the run fails when either did.
  # shellcheck disable=SC2016  # expanded inside the root
  local steps='
    set -u
    cd /root/zarncrypt || exit 1
    failed=()
    for step in test clang; do
      echo "==== debian13: ./build.sh $step"
      t=$SECONDS
      ./build.sh "$step" </dev/null || failed+=("$step")
      echo "==== debian13: ./build.sh $step: $((SECONDS - t)) s"
    done
    echo "==== debian13: $(. /etc/os-release && echo "$PRETTY_NAME"), $(g++ --version | head -n 1), $(clang++ --version | head -n 1)"
    if [ ${#failed[@]} -ne 0 ]; then
      echo "==== debian13: failed: ${failed[*]}"
      exit 1
    fi'
  # In the background, so that a signal to this script reaches its trap at
  # once (unshare holds SIGINT and SIGTERM back while its child runs).
  # shellcheck disable=SC2016  # expanded by the inner shell
  unshare --mount --pid --fork --kill-child bash -c '
    set -e
    root=$1 steps=$2
    mount --make-rprivate /
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$steps"
  ' bash "$root" "$steps" &
  d13_ns=$!
  local rc=0
  wait "$d13_ns" || rc=$?
  d13_ns=
  return "$rc"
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
  debian13)
    debian13
    ;;
  *)
    awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0"
    exit 2
    ;;
esac
