#!/usr/bin/env bash
# Installs what is needed, builds, and runs mirelka on the bundled sample gazetteer.
# Any arguments are the search text; without one the program asks for it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" >/dev/null
cd "$root/sample"
exec "$root/build/app/mirelka" "$@"
