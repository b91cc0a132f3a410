#!/usr/bin/env python3
"""Acceptance tests in a real terminal: mirelka runs in a private tmux server of 80x25,
keys are pressed with send-keys, and every check reads the screen as a person sees it
(characters and colours through capture-pane -e). Also checks the exit status and that
the terminal settings (stty -g) are the same after the program as before, and that what
the shell writes next starts on a line of its own below the screen, overwriting nothing.

Every test runs in each colour mode, chosen the way a user's terminal would choose it:
24-bit colour (RGB on, COLORTERM=truecolor), 256 colours (TERM=xterm-256color), 16
colours (TERM=screen) and none (NO_COLOR=1); in each only that mode's SGR forms may
appear.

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

# tmux reports the 16 colours as SGR 30-37/90-97 and 40-47/100-107 (ANSI order), the
# others as 38;5;n / 48;5;n and 38;2;r;g;b / 48;2;r;g;b.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
SGR = re.compile(r"\x1b\[([0-9;:]*)m")

# The PC's colours by number: the VGA text palette and its nearest of colours 16-255.
VGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
NEAREST_256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
RGB_TO_PC = {rgb: pc for pc, rgb in enumerate(VGA)}
INDEX_TO_PC = {n: pc for pc, n in enumerate(NEAREST_256)}

# The colour modes: the environment that chooses each, and the SGR forms it may use.
# "sixteen" is 30-37/40-47/90-97/100-107, "low" 38;5;n below 16 (the theme's colours),
# "indexed" 38;5;n from 16, "rgb" 38;2;r;g;b, each for the background too.
MODES = {
    "exact": dict(term="tmux-256color", env={"COLORTERM": "truecolor"}, rgb=True,
                  forms={"rgb"}),
    "256": dict(term="xterm-256color", env={}, rgb=False, forms={"indexed"}),
    "16": dict(term="screen", env={}, rgb=False, forms={"sixteen"}),
    "none": dict(term="xterm-256color", env={"NO_COLOR": "1", "COLORTERM": "truecolor"},
                 rgb=True, forms={"bold", "reverse"}),
}
COLOUR_VARIABLES = ("MIRELKA_COLOURS", "NO_COLOR", "COLORTERM")


def none_rendition(colours):
    """(bold, reverse) of a PC colour pair without colour: red on light grey is plain, any
    other foreground bold, any other background reverse video."""
    fg, bg = colours
    return fg != 4, bg != 7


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
    """The pane as rows of (character, pc_foreground, pc_background, bold, reverse), with
    the raw colour parameters of each cell and the kinds of SGR parameters seen."""

    def __init__(self, captured: str, height=25):
        self.rows = []
        self.height = height
        self.forms = set()
        state = self._reset()
        for text in captured.split("\n")[:height]:
            row = []
            pos = 0
            while pos < len(text):
                m = SGR.match(text, pos)
                if m:
                    state = self._apply(m.group(1), state)
                    pos = m.end()
                    continue
                row.append((text[pos],) + state)
                pos += 1
            # Cells never written are not captured: they show as the terminal's default.
            while len(row) < 80:
                row.append((" ",) + self._reset())
            self.rows.append(row)
        while len(self.rows) < height:
            self.rows.append([(" ",) + self._reset()] * 80)

    @staticmethod
    def _reset():
        # character follows; then fg, bg (PC numbers; the default as 7 on 0), bold,
        # reverse, raw foreground, raw background
        return (7, 0, False, False, "", "")

    def _apply(self, params, state):
        fg, bg, bold, reverse, raw_fg, raw_bg = state
        codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                fg, bg, bold, reverse, raw_fg, raw_bg = self._reset()
            elif c in (1, 22):
                bold = c == 1
                self.forms.add("bold")
            elif c in (7, 27):
                reverse = c == 7
                self.forms.add("reverse")
            elif 30 <= c <= 37 or 90 <= c <= 97:
                fg = ANSI_TO_PC[c % 10] + (8 if c >= 90 else 0)
                raw_fg = str(c)
                self.forms.add("sixteen")
            elif 40 <= c <= 47 or 100 <= c <= 107:
                bg = ANSI_TO_PC[c % 10] + (8 if c >= 100 else 0)
                raw_bg = str(c)
                self.forms.add("sixteen")
            elif c == 39:
                fg, raw_fg = 7, ""
            elif c == 49:
                bg, raw_bg = 0, ""
            elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                n = codes[i + 2]
                if n < 16:
                    value = ANSI_TO_PC[n % 8] + (8 if n >= 8 else 0)
                    self.forms.add("low")
                else:
                    value = INDEX_TO_PC.get(n)
                    self.forms.add("indexed")
                raw = "%d;5;%d" % (c, n)
                if c == 38:
                    fg, raw_fg = value, raw
                else:
                    bg, raw_bg = value, raw
                i += 2
            elif c in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
                rgb = tuple(codes[i + 2:i + 5])
                value = RGB_TO_PC.get(rgb)
                raw = "%d;2;%d;%d;%d" % ((c,) + rgb)
                self.forms.add("rgb")
                if c == 38:
                    fg, raw_fg = value, raw
                else:
                    bg, raw_bg = value, raw
                i += 4
            else:
                self.forms.add("other %d" % c)
            i += 1
        return fg, bg, bold, reverse, raw_fg, raw_bg

    def text(self, row):
        return "".join(cell[0] for cell in self.rows[row - 1]).rstrip()

    def colours(self, row, column):
        return self.rows[row - 1][column - 1][1:3]

    def rendition(self, row, column):
        return self.rows[row - 1][column - 1][3:5]

    def raw(self, row, column):
        return self.rows[row - 1][column - 1][5:7]

    def look(self, row, column, mode):
        """What the cell shows: PC colours, or without colour (bold, reverse)."""
        return self.rendition(row, column) if mode == "none" else self.colours(row, column)


class Session:
    """One private tmux server with one 80x25 pane (or a taller one) running a shell
    command, its terminal and environment set up for one colour mode."""

    def __init__(self, workdir, args, mode="16", env=None, shows=None, width=80, height=25):
        """`env` is added to the mode's environment; `shows` is the mode whose SGR forms
        the program must use (the environment's own mode unless a setting forces one)."""
        self.socket = "mirelka-acceptance-%d-%d" % (os.getpid(), time.monotonic_ns())
        self.height = height
        self.workdir = workdir
        self.shows = shows or mode
        self.status = os.path.join(workdir, "status")
        self.before = os.path.join(workdir, "stty.before")
        self.after = os.path.join(workdir, "stty.after")
        # A session before this one in the same directory leaves its files behind.
        for name in (self.status, self.before, self.after):
            if os.path.exists(name):
                os.remove(name)
        setup = MODES[mode]
        self.config = os.path.join(workdir, "tmux.conf")
        with open(self.config, "w") as config:
            config.write("set -g status off\n")
            config.write("set -g default-terminal %s\n" % setup["term"])
            if setup["rgb"]:
                config.write("set -as terminal-overrides ',*:RGB'\n")
        quoted = " ".join("'" + a.replace("'", "'\\''") + "'" for a in [BINARY] + args)
        # After the program, a stand-in for the shell's prompt, written as a shell would.
        script = (
            f"stty -g > {self.before}; {quoted}; echo $? > {self.status}.tmp; "
            f"stty -g > {self.after}; mv {self.status}.tmp {self.status}; "
            f"printf '{SHELL_PROMPT}'; sleep 30"
        )
        session_env = {k: v for k, v in os.environ.items() if k not in COLOUR_VARIABLES}
        session_env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
        session_env.update(setup["env"])
        session_env.update(env or {})
        self.tmux(
            "new-session", "-d", "-x", str(width), "-y", str(height), "-c", workdir,
            "sh", "-c", script, env=session_env, config=self.config,
        )

    def tmux(self, *args, env=None, config="/dev/null"):
        return subprocess.run(
            ["tmux", "-u", "-L", self.socket, "-f", config, *args],
            check=True, capture_output=True, env=env or dict(os.environ, LANG="C.UTF-8"),
        ).stdout.decode("utf-8", "replace")

    def screen(self):
        screen = Screen(self.tmux("capture-pane", "-p", "-e", "-N"), self.height)
        foreign = screen.forms - MODES[self.shows]["forms"]
        if foreign:
            raise AssertionError("SGR of another mode in mode %s: %s" % (self.shows, sorted(foreign)))
        return screen

    def wait_for(self, predicate, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if predicate(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(
                    "timed out waiting for %s; screen:\n%s"
                    % (what, "\n".join(screen.text(r) for r in range(1, screen.height + 1)))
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

    def shell_line(self, test, screen_before):
        """Waits for the shell's prompt after the end and checks that it starts at column 1
        of a line of its own below the program's screen, in default colours, and that every
        cell of `screen_before` (as the program left it) is still shown: in place on a
        taller pane, one row up on a pane of 25 rows, whose last row the prompt needs."""
        screen = self.wait_for(lambda sc: any(SHELL_PROMPT in sc.text(r)
                                              for r in range(1, sc.height + 1)),
                               "the shell's prompt")
        row = 26 if self.height > 25 else 25
        test.assertEqual(screen.text(row), SHELL_PROMPT)
        test.assertEqual(screen.rows[row - 1][0][1:5], (7, 0, False, False))  # the default
        shift = 0 if self.height > 25 else 1
        for r in range(1 + shift, 26):
            for c in range(1, 81):
                test.assertEqual(screen.rows[r - shift - 1][c - 1], screen_before.rows[r - 1][c - 1],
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


class Acceptance:
    """The tests, run in the colour mode MODE of each subclass."""

    MODE = "16"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="mirelka-acceptance-")
        shutil.copy(SAMPLE, os.path.join(self.dir, "GEO.###"))
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, *args, workdir=None, height=25):
        s = Session(workdir or self.dir, list(args), mode=self.MODE, height=height)
        self.sessions.append(s)
        return s

    def assertLooks(self, screen, row, column, colours):
        """The cell shows the PC colour pair `colours`: the colours themselves, or without
        colour the bold and reverse video that stand for them."""
        expected = none_rendition(colours) if self.MODE == "none" else colours
        self.assertEqual(screen.look(row, column, self.MODE), expected, "cell %d,%d" % (row, column))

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
            self.assertLooks(screen, 1, 80, WHITE_ON_RED)
            self.assertLooks(screen, 25, 1, WHITE_ON_RED)
            self.assertLooks(screen, 23, 7, RED_ON_GREY)
            self.assertLooks(screen, 22, 40, RED_ON_GREY)
            for i in range(19):
                line = ("     " + matches[19 * page + i].decode("cp437")).rstrip()
                self.assertEqual(screen.text(3 + i), line)
                self.assertLooks(screen, 3 + i, 6, RED_ON_GREY)
            s.keys("Space" if page % 2 else "F1")
        rest = len(matches) - 19 * changes
        row = rest + 4
        screen = s.wait_for(lambda sc: sc.text(row) == summary(len(matches)), "the summary line")
        self.assertLooks(screen, row, 6, BLUE_ON_GREY)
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
        self.assertLooks(screen, 3, 18, RED_ON_GREY)
        self.assertLooks(screen, 5, 77, (7, 0))  # the shadow
        s.keys("-l", "köln")
        s.wait_for(lambda sc: sc.text(3)[22:26] == "köln", "the typed text")
        self.assertLooks(s.screen(), 3, 23, (14, 7))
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
        self.assertLooks(screen, 2, 6, BLUE_ON_GREY)
        self.assertLooks(screen, 25, 80, RED_ON_GREY)
        s.keys("Enter")
        self.assertEqual(s.exit_status(), 0)

    def test_missing_gazetteer(self):
        empty = tempfile.mkdtemp(prefix="mirelka-empty-")
        try:
            # The report is on row 4, below the cursor; below the screen one line with the
            # reason, then the shell's prompt on a line of its own: on a pane of 25 rows
            # the screen moves up by two.
            for height in (25, 30):
                with self.subTest(height=height):
                    s = self.start("bonn", workdir=empty, height=height)
                    self.assertEqual(s.exit_status(), 53)
                    self.assertTrue(s.stty_unchanged())
                    shift = 0 if height > 25 else 2
                    screen = s.wait_for(lambda sc: SHELL_PROMPT in sc.text(27 - shift),
                                        "the shell's prompt below the screen")
                    self.assertRegex(screen.text(4 - shift), r"^Error 53 at pgm-ctr: \d+$")
                    self.assertLooks(screen, 4 - shift, 1, (7, 0))
                    self.assertEqual(screen.text(25 - shift)[:25], " Suche im Ortsverzeichnis")
                    self.assertEqual(screen.text(26 - shift),
                                     "mirelka: Error 53 at pgm-ctr: 4609 "
                                     "(no GEO.### in the current directory)")
                    self.assertEqual(screen.rows[26 - shift - 1][0][1:5], (7, 0, False, False))
                    if shift == 0:
                        self.assertEqual(screen.text(1), " MIRELKA")
                    self.assertEqual(screen.text(27 - shift), SHELL_PROMPT)
        finally:
            shutil.rmtree(empty, ignore_errors=True)

    def test_window_of_24_rows(self):
        # The common default: the screen without its title bar, every row one up.
        s = self.start("bonn", height=24)
        screen = s.wait_for(lambda sc: sc.text(2).startswith("     Bonn"), "Bonn's line on row 2")
        self.assertEqual(screen.text(24)[:25], " Suche im Ortsverzeichnis")
        self.assertLooks(screen, 24, 1, WHITE_ON_RED)
        self.assertLooks(screen, 2, 6, RED_ON_GREY)
        self.assertNotIn("MIRELKA", "".join(screen.text(r) for r in range(1, 25)))
        s.wait_for(lambda sc: "SUCHE BEENDET" in "".join(sc.text(r) for r in range(1, 25)),
                   "the summary")
        s.keys("x")
        self.assertEqual(s.exit_status(), 0)
        self.assertTrue(s.stty_unchanged())

    def test_too_small_windows_say_how_to_end(self):
        for width, height in ((79, 24), (80, 23)):
            with self.subTest(size="%dx%d" % (width, height)):
                s = Session(self.dir, ["bonn"], mode=self.MODE, width=width, height=height)
                self.sessions.append(s)
                # The message may wrap: its rows read as one text, without blanks.
                def message(sc):
                    return "".join(sc.text(r) for r in (1, 2)).replace(" ", "")
                screen = s.wait_for(lambda sc: "Strg+\\beendetdasProgramm." in message(sc),
                                    "the message")
                self.assertIn("mindestens80x24Zeichen(jetzt%dx%d)" % (width, height),
                              message(screen))
                s.keys("q", "Escape", "C-c")  # no key but Ctrl+\ ends it here
                time.sleep(0.2)
                self.assertFalse(os.path.exists(s.status))
                s.keys("C-\\")
                self.assertEqual(s.exit_status(), 0)
                self.assertTrue(s.stty_unchanged())

    def test_no_answer_of_the_terminal_shows(self):
        # The start-up questions' answers (or their absence) leave no trace: the prompt
        # holds exactly what is typed, and the screen only the program's texts.
        s = self.start()
        screen = s.wait_for(lambda sc: "ORT:" in sc.text(3), "the prompt window")
        self.assertEqual(screen.text(3)[21:].strip(" │"), "")
        s.keys("bo")
        screen = s.wait_for(lambda sc: sc.text(3)[22:24] == "bo", "the typed text")
        self.assertEqual(screen.text(3)[24:].strip(" │"), "")
        for r in range(4, 26):
            self.assertEqual(screen.text(r).strip(" ─┘└▀▄█"), "", "row %d" % r)
        s.keys("C-\\")
        self.assertEqual(s.exit_status(), 0)

    def test_break_at_the_page_full_prompt(self):
        for height in (25, 30):
            with self.subTest(height=height):
                s = self.start("berg", height=height)
                before = s.wait_for(lambda sc: "TASTE" in sc.text(23), "the page-full prompt")
                s.keys("C-\\")
                self.assertEqual(s.exit_status(), 0)
                self.assertTrue(s.stty_unchanged())
                # The listing stays as it was, and the shell's line comes below it.
                s.shell_line(self, before)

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


class Exact(Acceptance, unittest.TestCase):
    MODE = "exact"

    def test_the_pcs_own_palette(self):
        matches, _ = expected_lines(b"BONN")
        s = self.start("bonn")
        row = len(matches) + 4
        screen = s.wait_for(lambda sc: sc.text(row) == summary(len(matches)), "the summary line")
        for column in (1, 40, 80):
            self.assertEqual(screen.raw(1, column), ("38;2;255;255;255", "48;2;170;0;0"))
            self.assertEqual(screen.raw(25, column), ("38;2;255;255;255", "48;2;170;0;0"))
            self.assertEqual(screen.raw(2, column), ("38;2;170;0;0", "48;2;170;170;170"))
            self.assertEqual(screen.raw(24, column), ("38;2;170;0;0", "48;2;170;170;170"))
        self.assertEqual(screen.raw(3, 6), ("38;2;170;0;0", "48;2;170;170;170"))
        self.assertEqual(screen.raw(row, 6), ("38;2;0;0;170", "48;2;170;170;170"))
        s.keys("x")
        self.assertEqual(s.exit_status(), 0)


class Colours256(Acceptance, unittest.TestCase):
    MODE = "256"


class Colours16(Acceptance, unittest.TestCase):
    MODE = "16"


class NoColour(Acceptance, unittest.TestCase):
    MODE = "none"


def grid(screen, mode):
    """Every cell as the person sees it in `mode`."""
    return [[(cell[0],) + (cell[3:5] if mode == "none" else cell[1:3]) for cell in row]
            for row in screen.rows]


def first_difference(shown, expected):
    """None when the pictures (lists of grids) agree, else the first cell that differs
    (a plain comparison would make unittest diff thousands of cells)."""
    for n, (a, b) in enumerate(zip(shown, expected)):
        for r, (row_a, row_b) in enumerate(zip(a, b)):
            for c, (cell_a, cell_b) in enumerate(zip(row_a, row_b)):
                if cell_a != cell_b:
                    return "picture %d, row %d column %d: %r, expected %r" % (
                        n + 1, r + 1, c + 1, cell_a, cell_b)
    return None if len(shown) == len(expected) else "another number of pictures"


def as_without_colour(colour_grid):
    return [[(ch,) + none_rendition((fg, bg)) for ch, fg, bg in row] for row in colour_grid]


class SamePicture(unittest.TestCase):
    """Every mode shows the picture of the 16 colours, cell for cell: the same PC colours,
    or without colour the bold and reverse video that stand for them."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="mirelka-acceptance-")
        shutil.copy(SAMPLE, os.path.join(self.dir, "GEO.###"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def pictures(self, mode, env=None, shows=None):
        """The summary screen of `bonn` and the prompt window with typed text."""
        matches, _ = expected_lines(b"BONN")
        row = len(matches) + 4
        shows = shows or mode
        found = []
        for args, ready in (
            (["bonn"], lambda sc: sc.text(row) == summary(len(matches))),
            ([], lambda sc: sc.text(3)[22:24] == "kö"),
        ):
            s = Session(self.dir, args, mode=mode, env=env, shows=shows)
            try:
                if not args:
                    s.wait_for(lambda sc: "ORT:" in sc.text(3), "the prompt window")
                    s.keys("-l", "kö")
                found.append(grid(s.wait_for(ready, "the screen in mode " + shows), shows))
            finally:
                s.close()
        return found

    def test_every_mode_shows_the_same_picture(self):
        sixteen = self.pictures("16")
        for mode in ("exact", "256"):
            with self.subTest(mode=mode):
                self.assertIsNone(first_difference(self.pictures(mode), sixteen))
        with self.subTest(mode="none"):
            self.assertIsNone(
                first_difference(self.pictures("none"), [as_without_colour(g) for g in sixteen]))

    def test_the_setting_forces_a_mode(self):
        sixteen = self.pictures("16")
        cases = [
            # environment's mode, MIRELKA_COLOURS, the mode shown
            ("exact", "16", "16"),
            ("exact", "none", "none"),
            ("16", "exact", "exact"),
            ("none", "256", "256"),
            ("256", "truecolor", "256"),  # not a mode: ignored
        ]
        for mode, setting, shows in cases:
            with self.subTest(mode=mode, setting=setting):
                pictures = self.pictures(mode, env={"MIRELKA_COLOURS": setting}, shows=shows)
                want = [as_without_colour(g) for g in sixteen] if shows == "none" else sixteen
                self.assertIsNone(first_difference(pictures, want))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BINARY, SAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("tmux") is None:
        sys.exit("tmux is needed")
    # Every server's socket in a folder of this run's own, removed at the end: kill-server
    # leaves the socket behind (tmux 3.3a), and the user's socket folder stays untouched.
    socket_dir = tempfile.mkdtemp(prefix="mirelka-tmux-")
    os.environ["TMUX_TMPDIR"] = socket_dir
    try:
        unittest.main(argv=[sys.argv[0], "-v"])
    finally:
        shutil.rmtree(socket_dir, ignore_errors=True)
