#!/usr/bin/env bash
# Bytes written to the terminal per page change, in each colour mode: runs the lookup on
# the sample gazetteer with k keys typed one at a time (each at its own page-full prompt)
# and compares the output of k and k+3 keys; the first paint is reported too.
#
# usage: bench/page_bytes.sh [BINARY] [SEARCH_TEXT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="$(realpath "${1:-$root/build/app/mirelka}")"
text="${2:-berg}"

# Bytes written to the terminal in a run in colour mode `mode` on a pseudo-terminal of
# 80x25 in which `keys` keys arrive one by one, each after the screen settled; Ctrl+\ ends
# the run. (With its output in a file the program would write plain lines, not the screen.)
run_with_keys() {
  local mode=$1 keys=$2
  (cd "$root/sample" && LANG=C.UTF-8 MIRELKA_COLOURS=$mode python3 - "$binary" "$text" "$keys" <<'PY'
import fcntl, os, pty, select, struct, sys, termios, time
binary, text, keys = sys.argv[1], sys.argv[2], int(sys.argv[3])
pid, fd = pty.fork()
if pid == 0:
    os.execv(binary, [binary, text])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
total = 0
def read_for(seconds):
    global total
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        if select.select([fd], [], [], left)[0]:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            if not data:
                return
            total += len(data)
read_for(0.5)
for _ in range(keys):
    os.write(fd, b" ")
    read_for(0.3)
os.write(fd, b"\x1c")
read_for(1.0)
os.waitpid(pid, 0)
print(total)
PY
  )
}

printf '%-6s %12s %16s\n' mode "first page" "per page change"
for mode in exact 256 16 none; do
  first=$(run_with_keys "$mode" 0)
  one=$(run_with_keys "$mode" 1)
  four=$(run_with_keys "$mode" 4)
  printf '%-6s %12d %16d\n' "$mode" "$first" "$(((four - one) / 3))"
done
