#!/usr/bin/env bash
# Builds and tests mirelka where its users are besides x86-64 with GCC: with clang and
# LLVM's libc++; with POSIX alone and without ALSA (pkg-config's alsa.pc hidden, the
# configure checks' Linux calls replaced by their fallbacks); and for aarch64 and s390x
# (big-endian) with Debian's cross compilers, the unit tests under qemu-user. Every build
# shows the same plain output on the sample gazetteer as the first. MIRELKA_JOBS sets how
# many compile jobs and tests run at once (default: every core). The sanitizer build
# and the tmux tests are scripts/test.sh's, which calls this one.
#
# Under qemu-user a test program cannot start another target program by itself (no
# binfmt_misc here): the converter's tests start it through qemu (MIRELKA_TEST_EMULATOR),
# while those that start the lookup program on a pseudo-terminal or through a shell (the
# e2e suite, the real-data test, the acceptance tests) are left out: they are timed for a
# real machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh cross
jobs="${MIRELKA_JOBS:-$(nproc)}"
searches=(bonn e 'ü' zzz)

# Writes the plain output of `mirelka <text>` on the sample for each search, run by "$@".
plain_output() {
  (cd sample && for text in "${searches[@]}"; do "$@" "$text"; echo "status $?"; done)
}

echo "== clang with libc++"
rm -rf build-libcxx
# As a user would: the installed GoogleTest (built with libstdc++) does not link, and the
# build makes its own from Debian's sources; the benchmarks are left out.
CXX=clang++ CXXFLAGS=-stdlib=libc++ cmake -S . -B build-libcxx -G Ninja -DMIRELKA_WERROR=ON \
  >/dev/null
ninja -C build-libcxx -j "$jobs"
ctest --test-dir build-libcxx --output-on-failure -j "$jobs" -E '^acceptance_tmux$'
plain_output "$root/build-libcxx/app/mirelka" >build-libcxx/plain.txt

echo "== POSIX alone, without ALSA"
rm -rf build-posix
mkdir -p build-posix/pkgconfig
for pc in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
  for f in "$pc"/*.pc; do
    [ -e "$f" ] && [ "$(basename "$f")" != alsa.pc ] && ln -sf "$f" build-posix/pkgconfig/
  done
done
export_pc=(env PKG_CONFIG_LIBDIR="$root/build-posix/pkgconfig")
"${export_pc[@]}" cmake -S . -B build-posix -G Ninja -DMIRELKA_WERROR=ON -DMIRELKA_BENCH=OFF \
  -DMIRELKA_HAVE_SCHED_GETAFFINITY=0 -DMIRELKA_HAVE_PIPE2=0 -DMIRELKA_HAVE_EVENTFD=0 \
  -DMIRELKA_HAVE_MEMRCHR=0 -DMIRELKA_HAVE_CPU_FEATURE_ACTIVE=0 >/dev/null
"${export_pc[@]}" ninja -C build-posix -j "$jobs"
if ldd build-posix/app/mirelka | grep -q libasound; then
  echo "the build without ALSA links libasound" >&2
  exit 1
fi
ctest --test-dir build-posix --output-on-failure -j "$jobs" -E '^acceptance_tmux$'
plain_output "$root/build-posix/app/mirelka" | diff -u build-libcxx/plain.txt -

for triplet in aarch64-linux-gnu s390x-linux-gnu; do
  cpu="${triplet%%-*}"
  arch="$(dpkg-architecture -t "$triplet" -q DEB_HOST_ARCH 2>/dev/null)"
  build="build-$cpu"
  echo "== $cpu ($arch), cross-built, tests under qemu-$cpu"
  rm -rf "$build"
  # That architecture's utf8proc, unpacked from Debian's package into the build's own
  # folder (its static library: the programs need nothing of it at run time), and the C
  # library's character-set converters (gconv), which the cross compiler's C library
  # lacks and iconv loads at run time.
  mkdir -p "$build/debs" "$build/sysroot"
  (cd "$build/debs" && apt-get download -q "libutf8proc-dev:$arch" "libc6:$arch" 2>&1 |
    grep -v '^W: Download is performed unsandboxed' || true)
  dpkg-deb -x "$build"/debs/libutf8proc-dev_*.deb "$build/sysroot"
  rm -f "$build/sysroot/usr/lib/$triplet/libutf8proc.so"
  dpkg-deb --fsys-tarfile "$build"/debs/libc6_*.deb |
    tar -x -C "$build/sysroot" "./usr/lib/$triplet/gconv"
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/debian-cross.cmake" \
    -DMIRELKA_CROSS_TRIPLET="$triplet" -DMIRELKA_CROSS_SYSROOT="$root/$build/sysroot" \
    -DMIRELKA_WERROR=ON -DMIRELKA_GTEST_SOURCE_DIR=/usr/src/googletest >/dev/null
  ninja -C "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE e2e \
    -E '^RealGeonamesDump\.|^acceptance_'
  plain_output env GCONV_PATH="$root/$build/sysroot/usr/lib/$triplet/gconv" \
    qemu-"$cpu" -L "/usr/$triplet" "$root/$build/app/mirelka" |
    diff -u build-libcxx/plain.txt -
done
echo "== all platforms agree"
