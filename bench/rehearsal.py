#!/usr/bin/env python3
"""rehearsal.py BUILD_DIR: housesim's figures beside their limits.

A quiet simulated day beside the cycle's own work as house_bench measures it
(BM_cycle_work_quiet, times the cycles of a day); a busy day beside it; the
peak resident memory of one day and of thirty, quiet and busy. Each run in
an empty working directory of its own.

Each quiet day runs between two short runs of the benchmark, all on one
processor, and the ratio is taken day by day against the mean of the two:
on a shared machine both sides then see the same speed, and the median of
the ratios is not moved by one slow or one lucky run.
"""
import json, os, shutil, statistics, subprocess, sys, tempfile, time

build = os.path.abspath(sys.argv[1])
here = os.path.dirname(os.path.abspath(__file__))
Cycles_a_day = 86400 * 18.2065 / 18  # one cycle: a pause of 18 clock ticks
Runs = 11


def write_scenario(kind, days, work):
    script = os.path.join(work, "scenario.txt")
    with open(script, "w") as f:
        subprocess.run([sys.executable, os.path.join(here, "scenario.py"), kind, str(days)], stdout=f, check=True)
    return script


def rehearse(kind, days):
    """Wall seconds, CPU seconds and peak resident KiB of one housesim run."""
    work = tempfile.mkdtemp(prefix="housesim-bench-")
    try:
        script = write_scenario(kind, days, work)
        # Through /usr/bin/time, a small process: the peak it reports is
        # housesim's own, not that of the process that started it.
        began = time.perf_counter()
        out = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", os.path.join(build, "housesim"), script],
                             cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - began
        if out.returncode != 0:
            sys.exit(f"housesim failed on a {kind} scenario of {days} days: {out.stderr.strip()}")
        user, system, peak = out.stderr.strip().splitlines()[-1].split()
        return wall, float(user) + float(system), int(peak)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def quiet_day_seconds():
    """Wall seconds of housesim over a quiet day, started directly: no
    process of the measurement's own between start and exit."""
    work = tempfile.mkdtemp(prefix="housesim-bench-")
    try:
        script = write_scenario("quiet", 1, work)
        began = time.perf_counter()
        out = subprocess.run([os.path.join(build, "housesim"), script],
                             cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - began
        if out.returncode != 0:
            sys.exit(f"housesim failed on a quiet scenario of 1 day: {out.stderr.strip()}")
        return wall
    finally:
        shutil.rmtree(work, ignore_errors=True)


def cycle_work_seconds():
    """A short run of BM_cycle_work_quiet: seconds a cycle, None without house_bench."""
    bench = os.path.join(build, "house_bench")
    if not os.access(bench, os.X_OK):
        return None
    work = tempfile.mkdtemp(prefix="house-bench-")
    try:
        out = subprocess.run([bench, "--benchmark_filter=BM_cycle_work_quiet$", "--benchmark_format=json",
                              "--benchmark_min_time=0.1"],
                             cwd=work, capture_output=True, text=True, check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    b = json.loads(out.stdout)["benchmarks"][0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale


# Each quiet day between two short benchmark runs, all on the last
# processor this process may use; a pair's ratio is the day over the mean
# of the two.
allowed = os.sched_getaffinity(0)
os.sched_setaffinity(0, {max(allowed)})
quiet, works = [], []
work = cycle_work_seconds()
for _ in range(Runs):
    quiet.append(quiet_day_seconds())
    after = cycle_work_seconds()
    works.append(None if work is None else (work + after) / 2)
    work = after
os.sched_setaffinity(0, allowed)
day = statistics.median(quiet)
if work is not None:
    own = statistics.median(works) * Cycles_a_day
    ratio = statistics.median(w / (work * Cycles_a_day) for w, work in zip(quiet, works))
    print(f"cycle's own work      {own / Cycles_a_day * 1e6:.3f} us x {Cycles_a_day:,.0f} cycles = {own:.3f} s "
          f"(median of {Runs})")
    print(f"quiet day             {day:.3f} s median of {Runs}; {ratio:.2f} x the cycle's own work, "
          f"median of the {Runs} pairs (limit 1.1 x, and 0.3 s)")
else:
    print(f"quiet day             {day:.3f} s median of {Runs} (limit 0.3 s; house_bench not built)")
wall, cpu, _ = rehearse("busy", 1)
print(f"busy day              {wall:.3f} s ({cpu:.3f} s of CPU; a sensor change a minute, an alarm every three hours)")
print("peak resident memory (limit 4 MiB each):")
peaks = {}
for kind, days in (("quiet", 1), ("busy", 1), ("quiet", 30), ("busy", 30)):
    peaks[(kind, days)] = rehearse(kind, days)[2]
for (kind, days), peak in peaks.items():
    print(f"  {kind:5s} {days:2d} day{'s' if days > 1 else ' '}  {peak / 1024:.2f} MiB")
