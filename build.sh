#!/usr/bin/env bash
# Zorvalinth's one entry point for building.
#   ./build.sh demo   install what is missing, build, and render a demo phrase through three of
#                     the factory presets (keys, bass, pad) in the plug-in
#   ./build.sh test   check the formatting, build and run every test, in the normal and in the
#                     sanitizer build, then fuzz the preset, state-chunk, tuning-file and
#                     installer archive readers for a short fixed time
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libsndfile1-dev libsmf-dev libfreetype-dev libcairo2-dev
          librsvg2-dev libx11-dev libxinerama-dev libstb-dev libzip-dev fonts-quicksand clang
          libclang-rt-14-dev xvfb xauth clang-format librtaudio-dev librtmidi-dev
          jackd2 libjack-jackd2-dev libasound2-dev acl strace nettle-dev xdotool)
# Parallel jobs; JOBS=2 ./build.sh test keeps a shared machine usable.
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The sanitizer and fuzz builds: batched sources (see CMakeLists.txt) and line tables only, which
# keep the sanitizers' stacks symbolised at a fraction of full debug information's cost.
CHECKED=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_SANITIZE=ON -DCMAKE_UNITY_BUILD=ON
         "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
         "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure_and_build <dir> [cmake options...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

run_tests() {
    ctest --test-dir "$1" --output-on-failure -j "$JOBS" --timeout 900
}

case "${1:-}" in
demo)
    install_packages
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release -j "$JOBS" --target Zorvalinth zv-host
    # Three factory presets, each playing its part of a four-bar phrase through its own instance.
    build/release/zv-host build/release/Zorvalinth.clap --quiet --out build/demo.wav \
        --layer "content/presets/Factory/Keys/Tine Piano.ovpreset=content/demo/keys.mid" \
        --layer "content/presets/Factory/Bass/Solid FM Bass.ovpreset=content/demo/bass.mid" \
        --layer "content/presets/Factory/Pads/Warm Analog Pad.ovpreset=content/demo/pad.mid"
    echo "Demo rendered through the plug-in: $(pwd)/build/demo.wav"
    ;;
test)
    install_packages
    tools/check-format.sh
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON
    run_tests build/release
    configure_and_build build/sanitize "${CHECKED[@]}" -DZV_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$(pwd)/.ci/lsan.supp" \
        UBSAN_OPTIONS=print_stacktrace=1 run_tests build/sanitize
    # libFuzzer needs clang; only the fuzz programs are built there. A crash fails the run and
    # leaves its input in build/fuzz/tests.
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja "${CHECKED[@]}" -DZV_BUILD_FUZZ=ON \
        -DZV_BUILD_BENCH=OFF >/dev/null
    cmake --build build/fuzz -j "$JOBS" --target zv_fuzz_preset_reader zv_fuzz_state_chunk \
        zv_fuzz_tuning_text zv_fuzz_zip_reader
    ctest --test-dir build/fuzz --output-on-failure -j "$JOBS" -R '^zv_fuzz_'
    ;;
*)
    echo "usage: $0 demo|test" >&2
    exit 2
    ;;
esac
