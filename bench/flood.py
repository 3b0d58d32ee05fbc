#!/usr/bin/env python3
"""flood.py HOUSECTL [SECONDS]: housectl on the simulated house in an 80x25
pseudo-terminal, in simulate I/O with the downstairs doors open (Alt-2),
while the terminal sends "a" without pause (a paste loop, a program gone
wrong at the other end of a session): at full speed, at 1 MB/s, and not at
all (the quiet case), SECONDS each (default 12).

For each: when HOUSE.LOG got the opening and "Bell activated." (seconds
after Alt-2 was typed, to the second of their stamps), the resident memory
(its growth over the flood, sampled five times a second, and the peak),
the CPU share over the flood, the keys dropped (the system log's count,
where the build has its test-settings file, as a test build does), and,
with the flood going on again, how long SIGTERM took to end it.
"""
import os, signal, socket, sys, tempfile, threading, time

from procstat import Warm_up, cpu_seconds, give_to_controller_user, peak_kib, spawn

exe = os.path.abspath(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 12.0


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Flood(threading.Thread):
    """Writes "a" to the terminal: as fast as it takes them (rate None), or
    `rate` bytes a second in pieces a hundredth of a second apart."""

    def __init__(self, fd, rate):
        super().__init__(daemon=True)
        self.fd, self.rate, self.sent = fd, rate, 0
        self.stop = threading.Event()

    def run(self):
        piece = b"a" * (65536 if self.rate is None else self.rate // 100)
        start = time.monotonic()
        try:
            while not self.stop.is_set():
                self.sent += os.write(self.fd, piece)
                if self.rate is not None:
                    time.sleep(max(0.0, start + self.sent / self.rate - time.monotonic()))
        except OSError:
            pass  # the program has gone


def stamp_seconds(line):
    h, m, s = (int(x) for x in line[:8].split(":"))
    return h * 3600 + m * 60 + s


def logged_at(work, text, since):
    """Seconds after `since` (local time) of the first HOUSE.LOG line ending
    in `text`, or None."""
    try:
        with open(os.path.join(work, "house.log"), encoding="latin-1") as f:
            for line in f:
                if line.rstrip("\r\n").endswith(text):
                    lt = time.localtime(since)
                    return stamp_seconds(line) - (lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + since % 1)
    except OSError:
        pass
    return None


def one_run(rate):
    work = tempfile.mkdtemp(prefix="housectl-flood-")
    give_to_controller_user(work)
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind(os.path.join(work, "log"))
    os.chmod(os.path.join(work, "log"), 0o777)
    log.setblocking(False)
    pid, fd = spawn([exe], work, {"HOUSECTL_HARDWARE": "sim", "HOUSECTL_SYSLOG_SOCKET": os.path.join(work, "log")})
    reading = True

    def drain():
        while reading:
            try:
                if not os.read(fd, 65536):
                    return
            except OSError:
                return

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    time.sleep(Warm_up / 2)
    rss_before = rss_kib(pid)
    cpu_before = cpu_seconds(pid)[0]
    typed = time.time()
    os.write(fd, b"\x1b[C\x1b2")  # simulate I/O, then Alt-2
    flood = Flood(fd, rate) if rate != 0 else None
    if flood:
        flood.start()
    rss_most = rss_before
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        rss_most = max(rss_most, rss_kib(pid))
        time.sleep(0.2)
    cpu = cpu_seconds(pid)[0] - cpu_before
    sent = flood.sent if flood else 0
    if flood:
        flood.stop.set()
        flood.join(5)
    time.sleep(2.5)  # a cycle without a dropped key ends the flood in the system log
    if rate != 0:
        flood = Flood(fd, rate)
        flood.start()
        time.sleep(2)
    peak = peak_kib(pid)
    asked = time.monotonic()
    os.kill(pid, signal.SIGTERM)
    while os.waitpid(pid, os.WNOHANG)[0] == 0:
        if time.monotonic() - asked > 30:
            os.kill(pid, signal.SIGKILL)
        time.sleep(0.01)
    took = time.monotonic() - asked
    reading = False
    if flood:
        flood.stop.set()
    lines = []
    while True:
        try:
            lines.append(log.recv(4096).decode(errors="replace"))
        except BlockingIOError:
            break
    dropped = [l.split("ok again, ", 1)[1].split(" (")[0] for l in lines if "keyboard: ok again" in l]
    return {
        "opening": logged_at(work, "Downstairs door/window OPEN.", typed),
        "bell": logged_at(work, "Bell activated.", typed),
        "rss growth": (rss_most - rss_before) / 1024,
        "peak": peak / 1024,
        "cpu": cpu / seconds,
        "sent": sent / 1e6,
        "dropped": dropped[0] if dropped else "none told",
        "sigterm": took,
    }


def show(value):
    return "never" if value is None else f"{value:+.1f} s"


for name, rate in (("quiet", 0), ("full speed", None), ("1 MB/s", 1_000_000)):
    r = one_run(rate)
    apart = "" if r["opening"] is None or r["bell"] is None else f" ({r['bell'] - r['opening']:.0f} s apart)"
    print(f"{name:>10}: opening logged {show(r['opening'])}, bell {show(r['bell'])} after Alt-2{apart};"
          f" RSS growth {r['rss growth']:.2f} MiB, peak {r['peak']:.2f} MiB; CPU {100 * r['cpu']:.1f} %;"
          f" {r['sent']:.1f} MB sent, {r['dropped']}; SIGTERM ended it in {r['sigterm']:.2f} s")
