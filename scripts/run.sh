#!/usr/bin/env bash
# Installs what building needs, builds the program alone (showing the build's progress),
# and runs mirelka on the bundled sample gazetteer. Any arguments are the search text;
# without one the program asks for it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" build
echo "building build/app/mirelka"
bash "$root/scripts/build.sh" mirelka
cd "$root/sample"
exec "$root/build/app/mirelka" "$@"
