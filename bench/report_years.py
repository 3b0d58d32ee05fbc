#!/usr/bin/env python3
"""report_years.py BUILD_DIR [HOUSEREPORT_BEFORE] [RUNS]: housereport over a
house that has run for years, beside its first year.

The records are rehearsed once by housesim (scenario.py owner 365, owner
3650, busy 365 and busy 3650: an owner's year and ten of them, a busy year
and ten of them) and kept in BUILD_DIR/report-records/ for the next run
(REPORT_RECORDS names another place; the ten busy years take about four
minutes and 90 MB).

For each record, each housereport (this build's, and HOUSEREPORT_BEFORE,
another build's, where given) is run RUNS times (default 5) through
/usr/bin/time, its page written to a directory in memory: its peak resident
memory (min / median / max), the main page's size and that of the pages
beside it, and the peak beside the same program's over the year of the
same kind. Then the main pages are drawn by headless Chromium at a phone's
width (390 x 844, a screenshot, a fresh profile each time): each ten-year
page in turn with this build's one-year page of the same kind, RUNS pairs
(at least 7), the whole process timed from outside, and the ratio of each
pair. Limits, for the owner's ten years by this build: a page of 3 MB,
1.5 x the one-year page's time to draw, 1.5 x the one-year peak memory.
"""
import hashlib, os, shutil, statistics, subprocess, sys, tempfile, time

from housesim_run import in_memory

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1])
before = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else None
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
store = os.environ.get("REPORT_RECORDS", os.path.join(build, "report-records"))
Year, Years, Busy_year, Busy = ("owner", 365), ("owner", 3650), ("busy", 365), ("busy", 3650)
Year_of = {Year: Year, Years: Year, Busy_year: Busy_year, Busy: Busy_year}
Records = (Year, Years, Busy_year, Busy)
Limits = {"page_MB": 3.0, "draw": 1.5, "memory": 1.5}


def record(kind, days):
    """The working directory housesim leaves after scenario.py KIND DAYS,
    rehearsed in memory the first time and kept in `store`."""
    script = subprocess.run([sys.executable, os.path.join(here, "scenario.py"), kind, str(days)],
                            capture_output=True, text=True, check=True).stdout
    stamp = hashlib.sha256(script.encode()).hexdigest()
    path = os.path.join(store, f"{kind}-{days}")
    made = os.path.join(path, ".scenario-sha256")
    if os.path.exists(made) and open(made).read() == stamp:
        return path
    print(f"rehearsing scenario.py {kind} {days} once, into {path} ...", flush=True)
    work = tempfile.mkdtemp(prefix="report-record-", dir=in_memory())
    try:
        # From a file, which housesim reads a step at a time.
        scenario = os.path.join(work, "scenario.txt")
        with open(scenario, "w") as f:
            f.write(script)
        subprocess.run([os.path.join(build, "housesim"), scenario], cwd=work, stdout=subprocess.DEVNULL, check=True)
        os.remove(scenario)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(store, exist_ok=True)
        shutil.copytree(work, path)
        with open(made, "w") as f:
            f.write(stamp)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return path


def report(program, rec, out):
    """Peak KiB of one run of `program` on `rec`; the pages it wrote in `out`."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    r = subprocess.run(["/usr/bin/time", "-f", "%M", program, rec, "-o", os.path.join(out, "house-report.html")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit(f"{program} failed on {rec}: {r.stderr.strip()}")
    return int(r.stderr.strip().splitlines()[-1])


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("no chromium to draw the pages with")


def draw(browser, page, work):
    """Wall seconds of headless Chromium drawing `page` at a phone's width."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    shot = os.path.join(work, "shot.png")
    args = [browser, "--headless", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", "--window-size=390,844", f"--screenshot={shot}", "file://" + page]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    began = time.perf_counter()
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - began
    shutil.rmtree(profile, ignore_errors=True)
    return wall


def spread(values, fmt="{:.2f}"):
    return " / ".join(fmt.format(v) for v in (min(values), statistics.median(values), max(values)))


def name(rec):
    kind, days = rec
    return f"{'an owner' if kind == 'owner' else 'busy'}, {days // 365} year{'s' if days > 365 else ''}"


records = {r: record(*r) for r in Records}
programs = {"this build": os.path.join(build, "housereport")}
if before:
    programs["before"] = before
work = tempfile.mkdtemp(prefix="report-years-", dir=in_memory())
try:
    pages, peaks = {}, {}
    print(f"housereport, peak resident memory (MiB, min / median / max of {runs}) and pages:")
    for who, program in programs.items():
        for rec in Records:
            out = os.path.join(work, f"{who.replace(' ', '-')}-{rec[0]}-{rec[1]}")
            peaks[who, rec] = [report(program, records[rec], out) / 1024 for _ in range(runs)]
            main = os.path.join(out, "house-report.html")
            beside = [f for f in os.listdir(out) if f != "house-report.html"]
            pages[who, rec] = main
            size = os.path.getsize(main) / 1e6
            line = (f"  {who:10s} {name(rec):18s} {spread(peaks[who, rec])} MiB"
                    f" ({statistics.median(peaks[who, rec]) / statistics.median(peaks[who, Year_of[rec]]):.2f} x"
                    f" its year); page {size:.2f} MB")
            if beside:
                line += f", {len(beside)} pages beside it ({sum(os.path.getsize(os.path.join(out, f)) for f in beside) / 1e6:.1f} MB)"
            print(line, flush=True)

    browser = chromium()
    pairs = max(runs, 7)
    print(f"headless Chromium at 390 px, whole process, {pairs} pairs each beside this build's one-year page"
          " of the same kind (s, min / median / max; ratio of each pair):")
    draw(browser, pages["this build", Year], work)  # the first start fills the caches
    for who in programs:
        for rec in (Years, Busy):
            ratios, walls, years = [], [], []
            for _ in range(pairs):
                wall, year = draw(browser, pages[who, rec], work), draw(browser, pages["this build", Year_of[rec]], work)
                walls.append(wall), years.append(year), ratios.append(wall / year)
            print(f"  {who:10s} {name(rec):18s} {spread(walls)} s beside {spread(years)} s: {spread(ratios)} x", flush=True)

    ours = ("this build", Years)
    print(f"limits for an owner's ten years: page {Limits['page_MB']:g} MB, draw {Limits['draw']:g} x, memory"
          f" {Limits['memory']:g} x the year's ({statistics.median(peaks[ours]) / statistics.median(peaks['this build', Year]):.2f} x)")
finally:
    shutil.rmtree(work, ignore_errors=True)
