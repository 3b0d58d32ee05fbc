#!/usr/bin/env python3
"""housectl idle on the simulated house in a pseudo-terminal, without and
with the MQTT bridge connected to a local mosquitto: CPU share, wake-ups per
second (context switches of all its threads, voluntary and involuntary) and
peak memory, side by side."""
import os, select, shutil, socket, time, sys, tempfile, subprocess

from procstat import Warm_up, cpu_seconds, give_to_controller_user, peak_kib, spawn, wake_ups

exe = os.path.abspath(sys.argv[1])
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0

def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port

def drain(fd, until):
    while True:
        left = until - time.monotonic()
        if left <= 0:
            return
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                os.read(fd, 65536)
            except OSError:
                return

def measure(env):
    work = tempfile.mkdtemp(prefix="housectl-bench-")
    give_to_controller_user(work)
    pid, fd = spawn([exe], work, {"HOUSECTL_HARDWARE": "sim", **env})
    drain(fd, time.monotonic() + Warm_up)
    cpu0, sw0, t0 = cpu_seconds(pid)[0], wake_ups(pid), time.monotonic()
    drain(fd, t0 + seconds)
    elapsed = time.monotonic() - t0
    cpu, sw = cpu_seconds(pid)[0] - cpu0, wake_ups(pid) - sw0
    peak = peak_kib(pid)
    os.write(fd, b"\x1b[21~")  # F10
    drain(fd, time.monotonic() + 2)
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass
    shutil.rmtree(work, ignore_errors=True)
    return 100 * cpu / elapsed, sw / elapsed, peak / 1024

broker_exe = shutil.which("mosquitto") or ("/usr/sbin/mosquitto" if os.path.exists("/usr/sbin/mosquitto") else None)
if not broker_exe:
    print("mosquitto is not installed: no bridge figures")
    sys.exit(0)
bdir = tempfile.mkdtemp(prefix="housectl-broker-")
port = free_port()
with open(f"{bdir}/broker.conf", "w") as f:
    f.write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
    if os.getuid() == 0:
        f.write("user root\n")
broker = subprocess.Popen([broker_exe, "-c", f"{bdir}/broker.conf"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(0.5)
try:
    plain = measure({})
    bridged = measure({"HOUSECTL_MQTT": f"mqtt://127.0.0.1:{port}"})
finally:
    broker.terminate()
    broker.wait()
    shutil.rmtree(bdir, ignore_errors=True)

print(f"{'':22}{'no bridge':>12}{'bridge':>12}")
print(f"{'idle cpu share %':22}{plain[0]:12.3f}{bridged[0]:12.3f}   (limit 0.02 % of one core)")
print(f"{'wake-ups per second':22}{plain[1]:12.1f}{bridged[1]:12.1f}   (the bridge adds {bridged[1] - plain[1]:.2f})")
print(f"{'peak resident MiB':22}{plain[2]:12.2f}{bridged[2]:12.2f}   (limit 4.5 MiB without the bridge)")
