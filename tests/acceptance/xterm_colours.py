#!/usr/bin/env python3
"""A real xterm, started as it comes (TERM=xterm, no COLORTERM, its default 80x24), under
Xvfb: the screen's ground shows as the PC's light grey #AAAAAA, checked on the pixels of a
screenshot (xwd); the same with TERM=xterm-direct. xterm sets no COLORTERM, so the exact
colours come from its answer to the start-up questions. Skipped (exit status 77) where
xterm, Xvfb or xwd cannot run.

usage: xterm_colours.py BINARY SAMPLE_GAZETTEER
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

GROUND = (0xAA, 0xAA, 0xAA)
XTERM_GREY = (0xE5, 0xE5, 0xE5)  # xterm's own colour 7, the 16-colour mode's ground


def skip(why):
    print("skipped: " + why)
    sys.exit(77)


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
        pass_fds=(write,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.monotonic() + 10
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        xvfb.terminate()
        xvfb.wait()
        skip("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def pixel_counts(display):
    """The number of pixels of each colour on the screen, from xwd's dump."""
    data = subprocess.run(["xwd", "-root", "-silent", "-display", display],
                          check=True, capture_output=True, timeout=20).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, bits_per_pixel, bytes_per_line = fields[0], fields[11], fields[12]
    byte_order, height, width, ncolors = fields[7], fields[5], fields[4], fields[19]
    masks = fields[14:17]
    if bits_per_pixel != 32:
        skip("xwd gave %d bits per pixel" % bits_per_pixel)
    start = header_size + 12 * ncolors
    counts = {}
    fmt = "<I" if byte_order == 0 else ">I"
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
        for (value,) in struct.iter_unpack(fmt, row):
            counts[value] = counts.get(value, 0) + 1

    def rgb(value):
        out = []
        for mask in masks:
            shift = (mask & -mask).bit_length() - 1
            out.append((value & mask) >> shift)
        return tuple(out)

    result = {}
    for value, n in counts.items():
        key = rgb(value)
        result[key] = result.get(key, 0) + n
    return result


def ground_shown(binary, workdir, display, term):
    """Runs the program in a fresh xterm; the count of pixels in the PC's grey and in
    xterm's own once the screen is painted."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("COLORTERM", "NO_COLOR", "MIRELKA_COLOURS", "TERM")}
    env.update(DISPLAY=display, LC_ALL="C.UTF-8", LANG="C.UTF-8")
    command = "cd '%s' && %s'%s' bonn; sleep 60" % (
        workdir, "TERM=%s " % term if term else "", binary)
    xterm = subprocess.Popen(["xterm", "-geometry", "80x24+0+0", "-e", "sh", "-c", command],
                             env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if xterm.poll() is not None:
                skip("xterm could not run")
            counts = pixel_counts(display)
            grey, own = counts.get(GROUND, 0), counts.get(XTERM_GREY, 0)
            # The ground fills most of the window (80x24 cells of 6x13 pixels at least).
            if max(grey, own) > 60000:
                return grey, own
            time.sleep(0.2)
        return 0, 0
    finally:
        xterm.kill()
        xterm.wait()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binary, sample = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in ("Xvfb", "xterm", "xwd"):
        if shutil.which(tool) is None:
            skip(tool + " is not installed (scripts/install-deps.sh installs it)")
    workdir = tempfile.mkdtemp(prefix="mirelka-xterm-")
    shutil.copy(sample, os.path.join(workdir, "GEO.###"))
    xvfb, display = start_xvfb()
    failed = 0
    try:
        for term in (None, "xterm-direct"):
            grey, own = ground_shown(binary, workdir, display, term)
            name = "TERM=%s" % (term or "xterm (as xterm sets it)")
            ok = grey > 60000 and own == 0
            print("%s: %s: %d pixels #AAAAAA, %d pixels #E5E5E5" % (
                "ok" if ok else "FAIL", name, grey, own))
            failed += 0 if ok else 1
    finally:
        # Terminated, not killed: Xvfb removes its lock file and socket itself.
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()
        shutil.rmtree(workdir, ignore_errors=True)
    print("%d passed, %d failed" % (2 - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
