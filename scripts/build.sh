#!/usr/bin/env bash
# Builds in build/ with warnings as errors: everything (the program, its tests and
# benchmarks), or only the targets named as arguments (`build.sh mirelka`). MIRELKA_JOBS
# sets how many compile jobs run at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELKA_WERROR=ON >/dev/null
ninja -C build -j "${MIRELKA_JOBS:-$(nproc)}" "$@"
