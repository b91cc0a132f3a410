#!/usr/bin/env bash
# Builds the Debian package as a user would, `dpkg-buildpackage -us -uc -b` in a clean
# checkout of the committed tree (in a scratch folder), has lintian review it (no E: and
# no W: line may be left), and unpacks it into a scratch root to see that the programs,
# their manual pages and the sample gazetteer work from there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" cross
scratch="$(mktemp -d "${TMPDIR:-/tmp}/mirelka-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

git clone --quiet "$root" "$scratch/mirelka"
if ! (cd "$scratch/mirelka" && dpkg-buildpackage -us -uc -b >"$scratch/build.log" 2>&1); then
  cat "$scratch/build.log" >&2
  exit 1
fi
version="$(dpkg-parsechangelog -l "$scratch/mirelka/debian/changelog" -S Version)"
deb="$scratch/mirelka_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).deb"
[ -f "$deb" ] || { echo "no $deb" >&2; exit 1; }
echo "built $(basename "$deb")"

review="$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)"
if grep -E '^(E|W):' <<<"$review"; then
  echo "lintian finds fault with the package" >&2
  exit 1
fi

dpkg-deb -x "$deb" "$scratch/root"
usr="$scratch/root/usr"
"$usr/bin/mirelka" --version
"$usr/bin/mirelka-gazetteer" --help | head -1
for page in mirelka mirelka-gazetteer; do
  MANPAGER=cat man -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null | grep . && exit 1
done
(cd "$usr/share/mirelka" && "$usr/bin/mirelka" bonn | grep -q '^Bonn ')
echo "the package installs the programs, their manual pages and the sample gazetteer"
