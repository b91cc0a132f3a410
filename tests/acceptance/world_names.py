#!/usr/bin/env python3
"""Names as a person writes them, on the world gazetteer that mirelka-gazetteer makes from
the real GeoNames cities500.txt (scripts/fetch-cities500.sh caches it; without it the test
is skipped, exit status 77): a name written with letters that code page 437 lacks finds
the place the converter stored with its close letters, on the command line (plain mode)
and typed at the prompt (in tmux).

usage: world_names.py MIRELKA MIRELKA_GAZETTEER
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import tmux_acceptance

BINARY = ""
CONVERTER = ""
WORLD = ""


def cities500():
    if os.environ.get("MIRELKA_CITIES500"):
        return os.environ["MIRELKA_CITIES500"]
    if os.environ.get("MIRELKA_DATA_CACHE"):
        return os.path.join(os.environ["MIRELKA_DATA_CACHE"], "cities500.txt")
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.environ.get("HOME", ""), ".cache")
    return os.path.join(cache, "mirelka", "cities500.txt")


class WorldNames(unittest.TestCase):
    def plain(self, *args, env=None):
        run = subprocess.run([BINARY, *args], cwd=WORLD, capture_output=True, timeout=60,
                             env={**os.environ, "LC_ALL": "C.UTF-8", **(env or {})})
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_names_with_their_own_letters_on_the_command_line(self):
        cases = [
            (["São Paulo"], "Sao Paulo"),
            (["Łódź"], "Lódz"),
            (["Gdańsk"], "Gdansk"),
            (["İstanbul"], "Istanbul"),
        ]
        for args, place in cases:
            with self.subTest(args=args):
                lines = self.plain(*args).decode("utf-8").splitlines()
                self.assertTrue(any(line.startswith(place + " ") for line in lines),
                                "%s not among %r" % (place, lines[:10]))
        # In a Latin-2 locale the same name arrives in its code set's bytes.
        lines = self.plain("Łódź".encode("iso-8859-2"), env={"LC_ALL": "pl_PL.ISO-8859-2"})
        self.assertTrue(any(line.startswith("Lódz ".encode("iso-8859-2")) for line in lines.splitlines()))

    def test_a_name_typed_at_the_prompt(self):
        tmux_acceptance.BINARY = BINARY
        s = tmux_acceptance.Session(WORLD, [], mode="16")
        try:
            s.wait_for(lambda sc: "ORT:" in sc.text(3), "the prompt window")
            s.keys("-l", "Łódź")
            s.wait_for(lambda sc: sc.text(3)[22:26] == "Lódz", "Ł as L and ź as z")
            s.keys("Enter")
            screen = s.wait_for(lambda sc: any("SUCHE BEENDET" in sc.text(r) for r in range(3, 25)),
                                "the summary")
            self.assertTrue(any(screen.text(r).startswith("     Lódz ") for r in range(3, 23)),
                            "\n".join(screen.text(r) for r in range(1, 26)))
            s.keys("x")
            self.assertEqual(s.exit_status(), 0)
            self.assertTrue(s.stty_unchanged())
        finally:
            s.close()


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BINARY, CONVERTER = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    dump = cities500()
    if not os.access(dump, os.R_OK):
        print("skipped: %s is not there; scripts/fetch-cities500.sh fetches it" % dump)
        sys.exit(77)
    if shutil.which("tmux") is None:
        print("skipped: tmux is needed")
        sys.exit(77)
    WORLD = tempfile.mkdtemp(prefix="mirelka-world-")
    # The tmux server's socket in the run's own folder, removed with it.
    os.environ["TMUX_TMPDIR"] = tempfile.mkdtemp(prefix="tmux-", dir=WORLD)
    try:
        subprocess.run([CONVERTER, "geonames", dump], cwd=WORLD, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    finally:
        shutil.rmtree(WORLD, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)
