#!/usr/bin/env python3
"""Acceptance tests in a real terminal: mirelka runs in a private tmux server of 80x25,
keys are pressed with send-keys, and every check reads the screen as a person sees it
(characters and colours through capture-pane -e). Also checks the exit status and that
the terminal settings (stty -g) are the same after the program as before.

usage: tmux_acceptance.py BINARY SAMPLE_GAZETTEER
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = ""
SAMPLE = ""

# Code page 437 folding of the lookup: a-z and seven accented letters.
FOLD = bytes.maketrans(
    bytes(range(0x61, 0x7B)) + b"\x84\x94\x81\x82\xa4\x86\x87",
    bytes(range(0x41, 0x5B)) + b"\x8e\x99\x9a\x90\xa5\x8f\x80",
)

# tmux reports the 16 colours as SGR 30-37/90-97 and 40-47/100-107 (ANSI order).
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def expected_lines(search: bytes):
    """The sample's lines that hold the search text, in file order, and whether any line
    follows the last of them."""
    with open(SAMPLE, "rb") as sample:
        data = sample.read()
    data = data.split(b"\x1a", 1)[0]
    lines = re.split(rb"\r\n?", data)
    if data.endswith(b"\r\n") or data.endswith(b"\r"):
        lines = lines[:-1]
    key = search.translate(FOLD)
    hits = [i for i, line in enumerate(lines) if key in line.translate(FOLD)]
    followed = bool(hits) and hits[-1] < len(lines) - 1
    return [lines[i] for i in hits], followed


class Screen:
    """The pane as rows of (character, pc_foreground, pc_background)."""

    def __init__(self, captured: str, height=25):
        self.rows = []
        self.height = height
        fg, bg = 7, 0
        for text in captured.split("\n")[:height]:
            row = []
            pos = 0
            while pos < len(text):
                m = SGR.match(text, pos)
                if m:
                    fg, bg = self._apply(m.group(1), fg, bg)
                    pos = m.end()
                    continue
                row.append((text[pos], fg, bg))
                pos += 1
            while len(row) < 80:
                row.append((" ", fg, bg))
            self.rows.append(row)
        while len(self.rows) < height:
            self.rows.append([(" ", 7, 0)] * 80)

    @staticmethod
    def _apply(params, fg, bg):
        codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                fg, bg = 7, 0
            elif 30 <= c <= 37:
                fg = ANSI_TO_PC[c - 30]
            elif 90 <= c <= 97:
                fg = ANSI_TO_PC[c - 90] + 8
            elif c == 39:
                fg = 7
            elif 40 <= c <= 47:
                bg = ANSI_TO_PC[c - 40]
            elif 100 <= c <= 107:
                bg = ANSI_TO_PC[c - 100] + 8
            elif c == 49:
                bg = 0
            elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                n = codes[i + 2]
                value = ANSI_TO_PC[n % 8] + (8 if 8 <= n < 16 else 0) if n < 16 else 7
                if c == 38:
                    fg = value
                else:
                    bg = value
                i += 2
            i += 1
        return fg, bg

    def text(self, row):
        return "".join(ch for ch, _, _ in self.rows[row - 1]).rstrip()

    def colours(self, row, column):
        _, fg, bg = self.rows[row - 1][column - 1]
        return fg, bg


class Session:
    """One private tmux server with one 80x25 pane (or taller) running a shell command."""

    def __init__(self, workdir, args, width=80, height=25):
        self.height = height
        self.socket = "mirelka-acceptance-%d-%d" % (os.getpid(), time.monotonic_ns())
        self.workdir = workdir
        self.status = os.path.join(workdir, "status")
        self.before = os.path.join(workdir, "stty.before")
        self.after = os.path.join(workdir, "stty.after")
        # A session before this one in the same directory leaves its files behind.
        for name in (self.status, self.before, self.after):
            if os.path.exists(name):
                os.remove(name)
        quoted = " ".join("'" + a.replace("'", "'\\''") + "'" for a in [BINARY] + args)
        # After the program, a stand-in for the shell's prompt, written as a shell would.
        script = (
            f"stty -g > {self.before}; {quoted}; echo $? > {self.status}.tmp; "
            f"stty -g > {self.after}; mv {self.status}.tmp {self.status}; "
            f"printf '{SHELL_PROMPT}'; sleep 30"
        )
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
        self.tmux(
            "new-session", "-d", "-x", str(width), "-y", str(height), "-c", workdir,
            "sh", "-c", script, env=env,
        )
        self.tmux("set-option", "-g", "status", "off")

    def tmux(self, *args, env=None):
        return subprocess.run(
            ["tmux", "-u", "-L", self.socket, "-f", "/dev/null", *args],
            check=True, capture_output=True, env=env or dict(os.environ, LANG="C.UTF-8"),
        ).stdout.decode("utf-8", "replace")

    def screen(self):
        return Screen(self.tmux("capture-pane", "-p", "-e", "-N"), self.height)

    def wait_for(self, predicate, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if predicate(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(
                    "timed out waiting for %s; screen:\n%s"
                    % (what, "\n".join(screen.text(r) for r in range(1, 26)))
                )
            time.sleep(0.05)

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def exit_status(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.status):
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end")
            time.sleep(0.05)
        with open(self.status) as status:
            return int(status.read())

    def shell_line(self, test, screen_before, height=25):
        """Waits for the shell's prompt after the end and checks that it starts at column 1
        of a line of its own below the program's screen, in default colours, and that every
        row of `screen_before` (as the program left it) is still shown: in place on a taller
        pane, one row up on a pane of 25 rows, whose last row the prompt needs."""
        screen = self.wait_for(lambda sc: SHELL_PROMPT in "".join(
            sc.text(r) for r in range(1, sc.height + 1)), "the shell's prompt")
        row = 26 if height > 25 else 25
        test.assertEqual(screen.text(row), SHELL_PROMPT)
        test.assertEqual(screen.colours(row, 1), (7, 0))
        shift = 0 if height > 25 else 1
        for r in range(1 + shift, 26):
            test.assertEqual(screen.text(r - shift), screen_before.text(r), "row %d" % r)
            for c in range(1, 81):
                test.assertEqual(screen.colours(r - shift, c), screen_before.colours(r, c),
                                 "row %d column %d" % (r, c))
        return screen

    def stty_unchanged(self):
        with open(self.before) as before, open(self.after) as after:
            return before.read() == after.read()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def summary(count):
    return "     ■ %d ZUORDNUNG(EN) ■ SUCHE BEENDET ■" % count


SHELL_PROMPT = "$ after"

RED_ON_GREY = (4, 7)
WHITE_ON_RED = (15, 4)
BLUE_ON_GREY = (1, 7)


class Acceptance(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="mirelka-acceptance-")
        shutil.copy(SAMPLE, os.path.join(self.dir, "GEO.###"))
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, *args, workdir=None, height=25):
        s = Session(workdir or self.dir, list(args), height=height)
        self.sessions.append(s)
        return s

    def test_search_over_several_pages(self):
        matches, followed = expected_lines(b"BERG")
        self.assertGreater(len(matches), 40, "the sample should list several pages")
        # A full page leads to the prompt when a further line is read: after every 19th
        # match but the last, and after the last one too when any line follows it.
        changes = (len(matches) - 1) // 19 + (1 if len(matches) % 19 == 0 and followed else 0)
        s = self.start("berg")
        for page in range(changes):
            first = ("     " + matches[19 * page].decode("cp437")).rstrip()
            screen = s.wait_for(
                lambda sc, first=first: sc.text(3) == first and sc.text(23) == "      ■ TASTE ■",
                "the page-full prompt of page %d" % (page + 1),
            )
            self.assertEqual(screen.text(1), " MIRELKA")
            self.assertEqual(screen.colours(1, 80), WHITE_ON_RED)
            self.assertEqual(screen.colours(25, 1), WHITE_ON_RED)
            self.assertEqual(screen.colours(23, 7), RED_ON_GREY)
            self.assertEqual(screen.colours(22, 40), RED_ON_GREY)
            for i in range(19):
                line = ("     " + matches[19 * page + i].decode("cp437")).rstrip()
                self.assertEqual(screen.text(3 + i), line)
                self.assertEqual(screen.colours(3 + i, 6), RED_ON_GREY)
            s.keys("Space" if page % 2 else "F1")
        rest = len(matches) - 19 * changes
        row = rest + 4
        screen = s.wait_for(lambda sc: sc.text(row) == summary(len(matches)), "the summary line")
        self.assertEqual(screen.colours(row, 6), BLUE_ON_GREY)
        for i in range(rest):
            self.assertEqual(screen.text(3 + i), ("     " + matches[19 * changes + i].decode("cp437")).rstrip())
        s.keys("x")
        self.assertEqual(s.exit_status(), 0)
        self.assertTrue(s.stty_unchanged())
        s.shell_line(self, screen)

    def test_prompt_with_umlauts(self):
        matches, _ = expected_lines("köln".encode("cp437"))
        self.assertTrue(0 < len(matches) <= 19, "a one-page search")
        s = self.start()
        screen = s.wait_for(lambda sc: "ORT:" in sc.text(3), "the prompt window")
        self.assertEqual(screen.text(1), " MIRELKA")
        self.assertEqual(screen.rows[1][5][0], "┌")
        self.assertEqual(screen.rows[3][74][0], "┘")
        self.assertEqual(screen.text(3)[17:21], "ORT:")
        self.assertEqual(screen.colours(3, 18), RED_ON_GREY)
        self.assertEqual(screen.colours(5, 77), (7, 0))  # the shadow
        s.keys("-l", "köln")
        s.wait_for(lambda sc: sc.text(3)[22:26] == "köln", "the typed text")
        self.assertEqual(s.screen().colours(3, 23), (14, 7))
        s.keys("Enter")
        row = len(matches) + 4
        screen = s.wait_for(lambda sc: sc.text(row) == summary(len(matches)), "the summary")
        for i, line in enumerate(matches):
            self.assertEqual(screen.text(3 + i), ("     " + line.decode("cp437")).rstrip())
        s.keys("q")
        self.assertEqual(s.exit_status(), 0)
        self.assertTrue(s.stty_unchanged())
        s.shell_line(self, screen)

    def test_enter_alone_at_the_prompt(self):
        s = self.start()
        s.wait_for(lambda sc: "ORT:" in sc.text(3), "the prompt window")
        s.keys("Enter")
        screen = s.wait_for(lambda sc: sc.text(2) == summary(0), "the summary at row 2")
        self.assertEqual(screen.text(1), "")
        self.assertEqual(screen.colours(2, 6), BLUE_ON_GREY)
        self.assertEqual(screen.colours(25, 80), RED_ON_GREY)
        s.keys("Enter")
        self.assertEqual(s.exit_status(), 0)

    def test_missing_gazetteer(self):
        empty = tempfile.mkdtemp(prefix="mirelka-empty-")
        try:
            # The report is on row 4, below the cursor; the shell's prompt comes on a line
            # of its own below the screen, which on a pane of 25 rows moves up by one.
            for height in (25, 30):
                with self.subTest(height=height):
                    s = self.start("bonn", workdir=empty, height=height)
                    self.assertEqual(s.exit_status(), 53)
                    self.assertTrue(s.stty_unchanged())
                    shift = 0 if height > 25 else 1
                    screen = s.wait_for(lambda sc: SHELL_PROMPT in sc.text(26 - shift),
                                        "the shell's prompt below the screen")
                    self.assertRegex(screen.text(4 - shift), r"^Error 53 at pgm-ctr: \d+$")
                    self.assertEqual(screen.colours(4 - shift, 1), (7, 0))
                    self.assertEqual(screen.text(25 - shift)[:25], " Suche im Ortsverzeichnis")
                    if shift == 0:
                        self.assertEqual(screen.text(1), " MIRELKA")
                    self.assertEqual(screen.text(26 - shift), SHELL_PROMPT)
        finally:
            shutil.rmtree(empty, ignore_errors=True)

    def test_break_at_the_page_full_prompt(self):
        for height in (25, 30):
            with self.subTest(height=height):
                s = self.start("berg", height=height)
                before = s.wait_for(lambda sc: "TASTE" in sc.text(23), "the page-full prompt")
                s.keys("C-\\")
                self.assertEqual(s.exit_status(), 0)
                self.assertTrue(s.stty_unchanged())
                # The listing stays as it was, and the shell's line comes below it.
                s.shell_line(self, before, height)

    def test_break_in_the_prompt_window(self):
        s = self.start()
        s.wait_for(lambda sc: "ORT:" in sc.text(3), "the prompt window")
        s.keys("bo")
        before = s.wait_for(lambda sc: sc.text(3)[22:24] == "bo", "the typed text")
        s.keys("C-\\")
        self.assertEqual(s.exit_status(), 0)
        self.assertTrue(s.stty_unchanged())
        screen = s.shell_line(self, before)
        self.assertEqual(screen.text(2)[17:24], "ORT: bo")  # the window, one row up


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BINARY, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("tmux") is None:
        sys.exit("tmux is needed")
    unittest.main(argv=[sys.argv[0], "-v"])
