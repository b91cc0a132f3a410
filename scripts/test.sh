#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the normal build, then a build
# with AddressSanitizer and UndefinedBehaviorSanitizer (clang) that also runs a short
# bounded run of the fuzz target, a user's build of the program alone and its
# installation; then the other platforms (scripts/cross-check.sh: clang with libc++, POSIX
# alone without ALSA, aarch64 and s390x under qemu-user) and the Debian package
# (scripts/package-check.sh). MIRELKA_JOBS sets how many compile jobs and tests run at
# once (default: every core). Nothing is left in the temporary directory or tmux's socket
# folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
jobs="${MIRELKA_JOBS:-$(nproc)}"
export MIRELKA_JOBS="$jobs"  # for build.sh

echo "== format check"
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror

echo "== sample converter"
node --test tools/

echo "== real GeoNames data for the converter's test (fetched once into a cache)"
bash scripts/fetch-cities500.sh || echo "cities500.txt could not be fetched: its test is skipped"

echo "== normal build"
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$jobs"
# A start needs no library but the C library: the C++ runtime and utf8proc are linked in,
# and nothing unused (the maths library) is named at all.
needed=$(readelf -d build/app/mirelka | awk '/\(NEEDED\)/ {print $NF}' | tr -d '[]' | sort | xargs)
if [ "$needed" != "ld-linux-x86-64.so.2 libc.so.6" ]; then
  echo "the program needs more than the C library at its start: $needed" >&2
  exit 1
fi

echo "== sanitizer build (address, undefined) with the fuzz target"
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMIRELKA_WERROR=ON -DMIRELKA_SANITIZE=ON -DMIRELKA_FUZZ=ON -DMIRELKA_BENCH=OFF >/dev/null
ninja -C build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== a user's build: Release, defaults, no GoogleTest or Google Benchmark; install"
rm -rf build-user
cmake -S . -B build-user -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
ninja -C build-user -j "$jobs"
cmake --install build-user --prefix build-user/stage >/dev/null
for f in bin/mirelka bin/mirelka-gazetteer share/man/man1/mirelka.1 share/man/man1/mirelka-gazetteer.1; do
  [ -f "build-user/stage/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
build-user/stage/bin/mirelka --version
build-user/stage/bin/mirelka-gazetteer --version

echo "== other compilers, libraries and processors"
bash scripts/cross-check.sh

echo "== the Debian package"
bash scripts/package-check.sh
