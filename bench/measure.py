#!/usr/bin/env python3
"""Run a command; print its wall time and peak resident memory."""
import resource, subprocess, sys, time
t0 = time.monotonic()
# Through a small shell that execs the command, so the peak is the
# command's and not that of a copy of this interpreter.
subprocess.run(["/bin/sh", "-c", 'exec "$@"', "sh"] + sys.argv[2:], check=True, stdout=subprocess.DEVNULL)
wall = time.monotonic() - t0
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"{sys.argv[1]}: wall {wall:.2f} s, peak {peak / 1024:.2f} MiB")
