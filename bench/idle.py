#!/usr/bin/env python3
"""idle.py HOUSECTL SECONDS: housectl idle on the simulated house in an 80x25
pseudo-terminal, beside the references it can start itself in the same
window: `watch -n1 date` (procps), tmux's clock mode when installed, and
the idle floor program (house_idle_floor, beside housectl in its build:
a clock line to the second, only its changed cells written, one wait a
second).

For each: the share of one core it used (its children included), and how
often it woke up (context switches of all its threads, voluntary and
involuntary). Each on a pseudo-terminal of its own, every one drained as a
terminal reads. housectl's share is held against tmux's clock mode, a
program that also shows a clock once a second. For
housectl also: the bytes sent to the terminal per cycle after the first
frames, beside the floor for the cells that changed (each frame's changed
cells reached by the shortest relative moves, their glyphs, no colour
changes), and the peak resident memory.
"""
import os, select, shutil, signal, subprocess, sys, tempfile, time

from procstat import Warm_up, cpu_seconds, give_to_controller_user, peak_kib, spawn, wake_ups

exe = os.path.abspath(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
Cycle = 18 / 18.2065  # the control cycle's pause: 18 ticks of the PC clock


class Screen:
    """Just enough of a terminal for what the renderer sends: text, \\b \\r
    \\n, and CSI sequences (cursor moves, erase; modes and colours have no
    effect on which cells show what)."""

    def __init__(self):
        self.cells = [[" "] * 80 for _ in range(25)]
        self.row = self.col = 1
        self.pending = b""

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i = 0
        while i < len(data):
            b = data[i]
            if b == 27:
                j = i + 1
                if j >= len(data):
                    break
                if data[j] != ord("["):
                    i = j + 1
                    continue
                j += 1
                while j < len(data) and not (0x40 <= data[j] <= 0x7E):
                    j += 1
                if j >= len(data):
                    break
                self.csi(data[i + 2:j].decode(), chr(data[j]))
                i = j + 1
            elif b == 13:
                self.col, i = 1, i + 1
            elif b == 10:
                self.row, i = min(25, self.row + 1), i + 1
            elif b == 8:
                self.col, i = max(1, self.col - 1), i + 1
            elif b < 32:
                i += 1
            else:
                n = 4 if b >= 0xF0 else 3 if b >= 0xE0 else 2 if b >= 0xC0 else 1
                if i + n > len(data):
                    break
                self.cells[self.row - 1][self.col - 1] = data[i:i + n].decode(errors="replace")
                self.col = min(80, self.col + 1)
                i += n
        self.pending = data[i:]

    def csi(self, params, final):
        if params.startswith("?"):
            return
        p = [int(x) if x else 0 for x in params.split(";")] if params else []
        arg = lambda k, d: p[k] if k < len(p) and p[k] else d
        if final == "H":
            self.row, self.col = arg(0, 1), arg(1, 1)
        elif final == "A":
            self.row = max(1, self.row - arg(0, 1))
        elif final == "B":
            self.row = min(25, self.row + arg(0, 1))
        elif final == "C":
            self.col = min(80, self.col + arg(0, 1))
        elif final == "D":
            self.col = max(1, self.col - arg(0, 1))
        elif final == "J":
            self.cells = [[" "] * 80 for _ in range(25)]
        elif final == "r":
            self.row = self.col = 1


def move_cost(row, col, to_row, to_col):
    """The fewest bytes that move the cursor, cells in the way rewritten at a
    byte each."""
    if (row, col) == (to_row, to_col):
        return 0
    absolute = len(f"\x1b[{to_row};{to_col}H") if to_col > 1 else len(f"\x1b[{to_row}H")
    def across(a, b):
        if b > a:
            return min(b - a, len(f"\x1b[{b - a}C") if b - a > 1 else 3)
        if b < a:
            back = a - b
            return min(back, len(f"\x1b[{back}D") if back > 1 else 3, 1 + (b - 1))
        return 0
    if to_row == row:
        return min(absolute, across(col, to_col))
    vertical = to_row - row if to_row > row else len(f"\x1b[{row - to_row}A") if row - to_row > 1 else 3
    return min(absolute, vertical + across(col, to_col))


def floor_bytes(before, after, row, col):
    """Bytes that bring a terminal showing `before`, cursor at (row, col), to
    `after`."""
    total = 0
    for r in range(1, 26):
        for c in range(1, 81):
            glyph = after[r - 1][c - 1]
            if glyph == before[r - 1][c - 1]:
                continue
            total += move_cost(row, col, r, c) + len(glyph.encode())
            row, col = r, min(80, c + 1)
    return total


work = tempfile.mkdtemp(prefix="housectl-bench-")
give_to_controller_user(work)
runs = {"housectl": spawn([exe], work, {"HOUSECTL_HARDWARE": "sim"})}
if shutil.which("watch"):
    runs["watch -n1 date"] = spawn(["watch", "-n1", "date"], work, {})
idle_floor = os.path.join(os.path.dirname(exe), "house_idle_floor")
if os.access(idle_floor, os.X_OK):
    runs["the idle floor"] = spawn([idle_floor], work, {})
tmux_socket = f"housectl-bench-{os.getpid()}"
if shutil.which("tmux"):
    runs["tmux clock-mode"] = spawn(["tmux", "-L", tmux_socket, "-f", "/dev/null", "new-session", ";", "clock-mode"], work, {})

screen = Screen()
counting = False
sent = floor = 0


def drain(until):
    global sent, floor
    fds = {fd: name for name, (_, fd) in runs.items()}
    while True:
        left = until - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select(list(fds), [], [], left)
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                del fds[fd]
                continue
            if fds[fd] != "housectl":
                continue
            before = [row[:] for row in screen.cells]
            row, col = screen.row, screen.col
            screen.feed(data)
            if counting:
                sent += len(data)
                floor += floor_bytes(before, screen.cells, row, col)


def processes(name, pid):
    """The processes that do the work: tmux's lives in its server."""
    if name.startswith("tmux"):
        try:
            out = subprocess.run(["tmux", "-L", tmux_socket, "display-message", "-p", "#{pid}"],
                                 capture_output=True, text=True, timeout=5).stdout.strip()
            return [pid, int(out)] if out else [pid]
        except (subprocess.SubprocessError, ValueError):
            return [pid]
    return [pid]


def measure(ps):
    """CPU seconds of the processes and of their children; wake-ups."""
    own = children = wakes = 0
    for p in ps:
        o, c = cpu_seconds(p)
        own, children, wakes = own + o, children + c, wakes + wake_ups(p)
    return own, children, wakes


drain(time.monotonic() + Warm_up)
watched = {name: processes(name, pid) for name, (pid, _) in runs.items()}
start = {name: measure(ps) for name, ps in watched.items()}
counting = True
t0 = time.monotonic()
drain(t0 + seconds)
elapsed = time.monotonic() - t0
counting = False
end = {name: measure(ps) for name, ps in watched.items()}
peak = peak_kib(runs["housectl"][0])

pid, fd = runs["housectl"]
os.write(fd, b"\x1b[21~")  # F10
if "tmux clock-mode" in runs:
    subprocess.run(["tmux", "-L", tmux_socket, "kill-server"], capture_output=True)
for name, (p, f) in runs.items():
    if name.startswith("watch") or name == "the idle floor":
        os.kill(p, signal.SIGTERM)
deadline = time.monotonic() + 3
for name, (p, f) in runs.items():
    while time.monotonic() < deadline:
        done, _ = os.waitpid(p, os.WNOHANG)
        if done:
            break
        drain(time.monotonic() + 0.1)
    else:
        os.kill(p, signal.SIGKILL)
        os.waitpid(p, 0)
shutil.rmtree(work, ignore_errors=True)

share = {name: 100 * (end[name][0] - start[name][0]) / elapsed for name in runs}
children = {name: 100 * (end[name][1] - start[name][1]) / elapsed for name in runs}
wakes = {name: (end[name][2] - start[name][2]) / elapsed for name in runs}
cycles = elapsed / Cycle
print(f"over {elapsed:.0f} s in the same window")
for name in runs:
    print(f"  {name:16s} cpu {share[name]:7.3f} % of one core (its children {children[name]:.3f} %)"
          f"   wake-ups {wakes[name]:5.1f} a second")
clock_mode = share.get("tmux clock-mode")
beside = (f" = {share['housectl'] / clock_mode:.2f} x tmux's clock mode ({clock_mode:.3f} %; limit 0.8 x)"
          if clock_mode else " (tmux is not installed: no clock mode to hold it against; limit 0.8 x its share)")
print(f"idle cpu share        {share['housectl']:.3f} %{beside}")
if share.get("the idle floor"):
    print(f"  beside the floor    {share['housectl'] / share['the idle floor']:.2f} x the idle floor program"
          f" ({share['the idle floor']:.3f} %; bench/floor/idle_floor.cpp; reported)")
print(f"wake-ups a second     {wakes['housectl']:.2f} (limit 1.1; voluntary and involuntary, every thread)")
print(f"terminal bytes/cycle  {sent / cycles:.2f} (limit: the floor for the cells that changed, {floor / cycles:.2f})")
print(f"peak resident memory  {peak / 1024:.2f} MiB (limit 4.5 MiB, without the MQTT bridge)")
