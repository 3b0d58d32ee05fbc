#!/usr/bin/env python3
"""housectl idle on the simulated house in a pseudo-terminal: CPU share,
bytes sent to the terminal per cycle after the first frame, peak memory."""
import os, pty, select, struct, fcntl, termios, time, sys, tempfile, signal

exe = os.path.abspath(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
work = tempfile.mkdtemp(prefix="housectl-bench-")

pid, fd = pty.fork()
if pid == 0:
    os.chdir(work)
    os.environ["HOUSECTL_HARDWARE"] = "sim"
    os.environ["TERM"] = "xterm-256color"
    os.execv(exe, [exe])

fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
os.kill(pid, signal.SIGWINCH)

def drain(until):
    n = 0
    while True:
        left = until - time.monotonic()
        if left <= 0:
            return n
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                n += len(os.read(fd, 65536))
            except OSError:
                return n

def cpu_seconds():
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

def peak_kib():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0

# Let start-up and the first frames go by.
drain(time.monotonic() + 5)
cpu0 = cpu_seconds()
t0 = time.monotonic()
sent = drain(t0 + seconds)
elapsed = time.monotonic() - t0
cpu = cpu_seconds() - cpu0
peak = peak_kib()
os.write(fd, b"\x1b[21~")  # F10
drain(time.monotonic() + 2)
try:
    os.waitpid(pid, 0)
except ChildProcessError:
    pass
cycles = elapsed / 0.99
print(f"idle cpu share        {100 * cpu / elapsed:.3f} % of one core over {elapsed:.0f} s (limit 0.5 %)")
print(f"terminal bytes/cycle  {sent / cycles:.1f} (limit 64)")
print(f"peak resident memory  {peak / 1024:.2f} MiB (limit 8 MiB)")
