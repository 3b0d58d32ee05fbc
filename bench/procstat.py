"""What the idle benchmarks share, so that each measures the same way: a
program started on an 80x25 pseudo-terminal; what they read of a running
process in /proc (CPU time, wake-ups and peak memory); and the user a
housectl started as root becomes, who must be able to write its working
directory."""
import fcntl, glob, os, pty, pwd, signal, struct, termios

Warm_up = 10.0  # start-up, its two seconds of calibration values and the first frames

Clk = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """Time on a CPU: of the process's threads, to the nanosecond, and of the
    children it has waited for, to the clock tick."""
    own = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(stat) as f:
                own += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return [own / 1e9, (int(fields[13]) + int(fields[14])) / Clk]


def wake_ups(pid):
    """Context switches of all the process's threads, voluntary (it slept)
    and involuntary (it was put off the processor to run again later)."""
    n = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        n += int(line.split()[1])
        except OSError:
            pass
    return n


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def give_to_controller_user(path):
    """Started as root, housectl becomes the user HOUSECTL_USER names: the
    benchmark names HOUSECTL_USER, else housectl, else nobody, for the
    programs it starts, and gives it `path`."""
    if os.geteuid() != 0:
        return
    for name in (os.environ.get("HOUSECTL_USER", ""), "housectl", "nobody"):
        try:
            user = pwd.getpwnam(name)
        except KeyError:
            continue
        os.chown(path, user.pw_uid, user.pw_gid)
        os.environ["HOUSECTL_USER"] = name
        return


def spawn(argv, work, env_extra):
    """`argv` started in `work` on a new 80x25 pseudo-terminal: (pid, fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ.update(env_extra)
        # BENCH_TERM=linux: the terminal the service runs on.
        os.environ["TERM"] = os.environ.get("BENCH_TERM", "xterm-256color")
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.kill(pid, signal.SIGWINCH)
    return pid, fd
