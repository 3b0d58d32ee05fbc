"""housesim run as the benchmarks run it: a scenario of scenario.py in a new
working directory of its own, timed from outside."""
import os, shutil, subprocess, sys, tempfile, time

here = os.path.dirname(os.path.abspath(__file__))


def in_memory():
    """A directory in memory for the working directory, or None."""
    shm = "/dev/shm"
    return shm if os.path.isdir(shm) and os.access(shm, os.W_OK | os.X_OK) else None


def write_scenario(kind, days, work):
    """scenario.py KIND DAYS written to a file in `work`; its path."""
    script = os.path.join(work, f"scenario-{kind}-{days}.txt")
    with open(script, "w") as f:
        subprocess.run([sys.executable, os.path.join(here, "scenario.py"), kind, str(days)], stdout=f, check=True)
    return script


def run(build, script, where=None, accounted=True):
    """Wall seconds, CPU seconds and peak resident KiB of housesim over
    `script` (a file: housesim reads it twice and keeps none of it) in a new
    directory under `where` (the temporary directory without one).
    Not `accounted`: housesim started directly, no process of the
    measurement's own between start and exit, and the wall time alone."""
    work = tempfile.mkdtemp(prefix="housesim-bench-", dir=where)
    try:
        # Through /usr/bin/time, a small process: the peak it reports is
        # housesim's own, not that of the process that started it.
        timer = ["/usr/bin/time", "-f", "%U %S %M"] if accounted else []
        began = time.perf_counter()
        out = subprocess.run(timer + [os.path.join(build, "housesim"), script],
                             cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - began
        if out.returncode != 0:
            sys.exit(f"housesim failed on {os.path.basename(script)}: {out.stderr.strip()}")
        if not accounted:
            return wall, None, None
        user, system, peak = out.stderr.strip().splitlines()[-1].split()
        return wall, float(user) + float(system), int(peak)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def rehearse(build, kind, days, where=None, accounted=True):
    """run() over scenario.py KIND DAYS, written beside the run."""
    work = tempfile.mkdtemp(prefix="housesim-scenario-", dir=where)
    try:
        return run(build, write_scenario(kind, days, work), where, accounted)
    finally:
        shutil.rmtree(work, ignore_errors=True)
