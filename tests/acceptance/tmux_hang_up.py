#!/usr/bin/env python3
"""A long scan without matches in a real terminal (a private tmux server), with the
program's CPU capped by a cgroup, as on a loaded machine: closing the terminal
(`tmux kill-server`) ends the program within 2 s, and so do two SIGTERMs. Where no cgroup
with a CPU limit can be made (not root, no cpu controller), the test is skipped (exit 77).

usage: tmux_hang_up.py BINARY
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = ""
SKIPPED = 77
CPU_SHARE = 0.01  # of one CPU
DEADLINE = 2.0    # seconds from the hang-up or the signals to the end


class CpuCap:
    """A cgroup of its own with the CPU limited to CPU_SHARE (cgroup v2 or v1)."""

    def __init__(self):
        self.path = None
        period = 100000
        quota = int(period * CPU_SHARE)
        name = "mirelka-test-%d" % os.getpid()
        v2 = "/sys/fs/cgroup"
        v1 = "/sys/fs/cgroup/cpu"
        try:
            with open(os.path.join(v2, "cgroup.controllers")) as controllers:
                has_cpu = "cpu" in controllers.read().split()
        except OSError:
            has_cpu = False
        for root, files in ((v2, {"cpu.max": "%d %d" % (quota, period)}) if has_cpu else (None, None),
                            (v1, {"cpu.cfs_period_us": str(period), "cpu.cfs_quota_us": str(quota)})):
            if root is None or not os.path.isdir(root):
                continue
            path = os.path.join(root, name)
            try:
                os.mkdir(path)
            except OSError:
                continue
            try:
                for file, value in files.items():
                    with open(os.path.join(path, file), "w") as out:
                        out.write(value)
            except OSError:
                os.rmdir(path)
                continue
            self.path = path
            return

    def procs(self):
        return os.path.join(self.path, "cgroup.procs")

    def remove(self):
        if self.path is None:
            return
        for _ in range(100):
            try:
                os.rmdir(self.path)
                return
            except OSError:
                time.sleep(0.05)


def pending(pid, number):
    """Whether signal `number` waits to be delivered to the process."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(("SigPnd:", "ShdPnd:")) and int(line.split()[1], 16) >> (number - 1) & 1:
                    return True
    except OSError:
        pass
    return False


def ended(pid):
    """Gone, or a zombie nobody has reaped yet."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class HangUpDuringASilentScan(unittest.TestCase):
    cap = None
    work = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="mirelka-hangup-")
        # 512 MiB of lines that do not hold the search text: a scan of many seconds at the
        # capped CPU.
        block = b"Ort ohne Treffer, irgendwo im Nirgendwo\r\n" * 25000
        with open(os.path.join(cls.work, "GEO.###"), "wb") as out:
            for _ in range(512 * 1024 * 1024 // len(block)):
                out.write(block)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.cap = CpuCap()
        if self.cap.path is None:
            self.skipTest("no cgroup with a CPU limit can be made here")
        self.socket = "mirelka-hangup-%d-%s" % (os.getpid(), self.id().rsplit(".", 1)[1])

    def tearDown(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL)
        self.cap.remove()

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              check=True, capture_output=True, text=True).stdout

    def start_scan(self):
        """Starts the program in the capped cgroup and returns its pid once it scans."""
        command = "echo $$ > %s && exec env LC_ALL=C.UTF-8 MIRELKA_THREADS=1 %s zzzzz" % (
            self.cap.procs(), BINARY)
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-c", self.work, command)
        pid = int(self.tmux("display-message", "-p", "#{pane_pid}").strip())
        deadline = time.monotonic() + 60
        while "MIRELKA" not in self.tmux("capture-pane", "-p"):
            self.assertLess(time.monotonic(), deadline, "the listing screen never came")
            time.sleep(0.05)
        time.sleep(0.5)  # well into the scan
        self.assertFalse(ended(pid), "the scan ended before the test")
        return pid

    def wait_end(self, pid, since):
        while not ended(pid) and time.monotonic() - since < DEADLINE + 3:
            time.sleep(0.01)
        took = time.monotonic() - since
        self.assertTrue(ended(pid), "still running %.1f s later" % took)
        self.assertLess(took, DEADLINE, "took %.2f s" % took)

    def test_closing_the_terminal_ends_it(self):
        pid = self.start_scan()
        since = time.monotonic()
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], check=True)
        self.wait_end(pid, since)

    def test_two_sigterms_end_it(self):
        pid = self.start_scan()
        since = time.monotonic()
        # The second only once the first has been taken: two signals sent while the
        # program waits for its share of the CPU arrive as one (signals do not queue), and
        # one break ends the program only at its next output, as Ctrl+\ does.
        os.kill(pid, 15)
        while pending(pid, 15) and time.monotonic() - since < DEADLINE:
            time.sleep(0.005)
        os.kill(pid, 15)
        self.wait_end(pid, since)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    # The servers' sockets in a folder of this run's own, removed at the end: kill-server
    # leaves the socket behind, and the user's socket folder stays untouched.
    socket_dir = tempfile.mkdtemp(prefix="mirelka-tmux-")
    os.environ["TMUX_TMPDIR"] = socket_dir
    try:
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        shutil.rmtree(socket_dir, ignore_errors=True)
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if result.skipped and not result.testsRun - len(result.skipped) else 0)
