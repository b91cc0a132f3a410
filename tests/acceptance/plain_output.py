#!/usr/bin/env python3
"""Plain output on the bundled sample: `mirelka TEXT </dev/null | cat` prints exactly the
lines that `grep -a -i TEXT` finds in the sample decoded to UTF-8 (line ends as LF), with no
escape byte; the exit status is 0.

usage: plain_output.py BINARY SAMPLE_GAZETTEER
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BINARY = ""
SAMPLE = ""
ENV = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")


class PlainOutput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="mirelka-plain-")
        shutil.copy(SAMPLE, os.path.join(cls.dir, "GEO.###"))
        with open(SAMPLE, "rb") as sample:
            data = sample.read()
        # The comparison means something only where the decoders agree: no control codes.
        cls.assertFalse(cls, any(b < 0x20 and b not in (0x0D, 0x0A) for b in data))
        cls.decoded = os.path.join(cls.dir, "decoded.txt")
        with open(cls.decoded, "wb") as out:
            out.write(data.decode("cp437").replace("\r\n", "\n").encode("utf-8"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def mirelka(self, *args):
        # Through a pipe into cat, as a script would use it.
        run = subprocess.run(
            f"'{BINARY}' " + " ".join(f"'{a}'" for a in args) + " </dev/null | cat; "
            "exit ${PIPESTATUS[0]}",
            shell=True, executable="/bin/bash", cwd=self.dir, env=ENV,
            capture_output=True, timeout=30,
        )
        return run.returncode, run.stdout, run.stderr

    def grep(self, *args):
        return subprocess.run(["grep", "-a", *args, self.decoded], env=ENV,
                              capture_output=True, timeout=30).stdout

    def test_same_lines_as_grep(self):
        for text in ["bonn", "BERG", "e", "köln", "münchen"]:
            with self.subTest(text=text):
                status, out, err = self.mirelka(text)
                self.assertEqual(status, 0)
                self.assertEqual(err, b"")
                expected = self.grep("-i", text)
                self.assertGreater(len(expected), 0)
                self.assertEqual(out, expected)
                self.assertNotIn(b"\x1b", out)
                self.assertEqual(out.count(b"\n"), int(self.grep("-c", "-i", text)))

    def test_head_takes_the_first_lines(self):
        run = subprocess.run(f"'{BINARY}' e | head -3", shell=True, cwd=self.dir, env=ENV,
                             capture_output=True, timeout=30)
        self.assertEqual(run.stdout, b"".join(self.grep("-i", "e").splitlines(True)[:3]))
        self.assertEqual(run.stderr, b"")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BINARY, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"])
