#!/usr/bin/env python3
"""Times the shipped program against the echo floor on fresh drives over /mnt,
in rounds that run both at once on one processor (bench/README.md tells how),
in the private mount namespace bench/run.sh starts it in."""
import argparse
import fcntl
import os
import random
import statistics
import subprocess
import sys
import time

# Each contender fills a drive of its own; the program's is drive C (Q under Wine).
CONTENDERS = ("verrant", "echo-floor")
DRIVE = "/mnt/c"
DRIVE_OF = {"verrant": DRIVE, "echo-floor": "/mnt/d"}
TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests")
# Per drive: widths (making, full); mkfs words and size in MiB (making,
# full); the room a filler file leaves on the full one, in KiB (None: none).
DRIVES = {
    "tmpfs": ((10, 10), None, None),
    "ext4": ((6, 10), ((["-b", "1024", "-N", "70000"], 1024), (["-N", "64"], 64)), None),
    "xfs": ((6, 10), (([], 1024), ([], 300)), 512),
    "btrfs": ((6, 10), (([], 1024), (["--mixed"], 128)), 4096),
    "ntfs": ((5, 5), (([], 1024), ([], 16)), 256),
    "wine": ((5, 5), None, None),
}
# Drives whose making ratios have targets; the others, and every full drive,
# are reported only: a full drive's guard is the instruction test, which does
# not drift with the machine (bench/README.md tells why).
TARGET_DRIVES = ("tmpfs", "ext4", "xfs", "btrfs")
TARGET = 0.98


def folders(width):
    return sum(width ** level for level in range(7))


def run(command, **kwargs):
    """Runs command, stopping the benchmark with what it said if it fails."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kwargs)
    if done.returncode != 0:
        sys.exit("%s ended with status %d: %s" % (" ".join(command), done.returncode,
                                                  done.stdout.decode(errors="replace").strip()))


def settle():
    """Drops the caches and compacts free memory: no trial runs on what the last left."""
    for setting, value in (("drop_caches", "3"), ("compact_memory", "1")):
        with open("/proc/sys/vm/" + setting, "w") as f:
            f.write(value)


def mount(args, kind, full, width, names=CONTENDERS):
    """Mounts a fresh drive of the kind for each named contender, then settles."""
    for name in names:
        drive, image = DRIVE_OF[name], work(args, "image", name)
        if DRIVES[kind][1] is None:
            inodes = 30 if full else folders(width) + 1
            run(["mount", "-t", "tmpfs", "-o", "size=8g,nr_inodes=%d" % inodes, "bench", drive])
        else:
            mkfs, megabytes = DRIVES[kind][1][full]
            leave = [str(DRIVES[kind][2])] if full and DRIVES[kind][2] is not None else []
            run(["bash", os.path.join(TESTS, "drive.sh"), "make", image, kind, str(megabytes)] + mkfs)
            # A FUSE driver runs on the contenders' processor, its time counted as theirs.
            run(["bash", os.path.join(TESTS, "drive.sh"), "mount", image, kind, drive] + leave, preexec_fn=pin)
        info = os.statvfs(drive)
        if full and info.f_favail > 64 and info.f_bavail * info.f_frsize > 2 * (DRIVES[kind][2] or 0) * 1024 + (1 << 20):
            sys.exit("the %s drive is not full: %d inodes and %d KiB free" %
                     (kind, info.f_favail, info.f_bavail * info.f_frsize // 1024))
    # What mkfs and the filler left to write goes now, not during the trial.
    os.sync()
    settle()


def unmount(args, kind, names=CONTENDERS):
    for name in names:
        drive = DRIVE_OF[name]
        # The Wine server may still hold the handles of a program just ended.
        for _ in range(100):
            if subprocess.run(["umount", drive], stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.05)
        else:
            run(["umount", drive])
        # ntfs-3g writes the volume out after the unmount; wait for it.
        while kind == "ntfs" and ntfs_driver(args, name):
            time.sleep(0.05)


def work(args, what, name):
    """A contender's image, output or wineprefix, in the work folder."""
    return os.path.join(args.work, "%s-%s" % (what, name))


def used_inodes(drive):
    info = os.statvfs(drive)
    return info.f_files - info.f_ffree


def tree(drive):
    """Every folder on the drive, relative to it, sorted."""
    return sorted(os.path.relpath(os.path.join(top, name), drive)
                  for top, dirs, _ in os.walk(drive) for name in dirs)


def command(args, wine, name, width):
    """The command of the program or its echo floor, natively or under Wine."""
    if wine:
        program = "bench_verrant_w%d.exe" % width if name == "verrant" else "bench_echo_floor.exe"
        return under_wine(work(args, "wineprefix", name), args.wine, os.path.join(args.windows_build, "bench", program)) + \
            ([] if name == "verrant" else [str(width), "Q"])
    if name == "verrant":
        return [program_path(args, width)]
    return [os.path.join(args.build, "bench", "bench_echo_floor"), str(width), "C", DRIVE_OF[name]]


def program_path(args, width):
    return os.path.join(args.build, "bench", "bench_verrant_w%d" % width)


def answers(args, wine):
    return open(os.path.join(args.work, "answers-Q" if wine else "answers-C"), "rb")


def pin():
    """Keeps a process on the last processor, wherever the scheduler would move it."""
    os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})


def ntfs_driver(args, name):
    """The process of the FUSE driver of the contender's NTFS drive, if any."""
    found = subprocess.run(["pgrep", "-f", "^ntfs-3g .*" + work(args, "image", name)], stdout=subprocess.PIPE).stdout.split()
    return int(found[0]) if found else None


def helper_seconds(args, kind, name):
    """Processor seconds so far of a contender's helper: its NTFS driver, its Wine server."""
    pid = ntfs_driver(args, name) if kind == "ntfs" else args.servers.get(name) if kind == "wine" else None
    if pid is None:
        return 0.0
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_contenders(args, kind, width, names):
    """Runs the named contenders at once on one processor, each on its drive; returns
    the processor seconds each took (its helper's included) and the wall seconds."""
    wine = kind == "wine"
    helped = {name: helper_seconds(args, kind, name) for name in names}
    children, seconds = {}, {}
    start = time.perf_counter()
    for name in names:
        with answers(args, wine) as stdin, open(work(args, "output", name), "wb") as stdout:
            children[name] = subprocess.Popen(command(args, wine, name, width), stdin=stdin, stdout=stdout,
                                              preexec_fn=pin)
    # Waited for here, with its usage, and nowhere else.
    for name, child in children.items():
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit("%s failed with status %d" % (name, child.returncode))
        seconds[name] = usage.ru_utime + usage.ru_stime
    wall = time.perf_counter() - start
    for name in names:
        seconds[name] += helper_seconds(args, kind, name) - helped[name]
    return seconds, wall


def walk_transcript(output, wine):
    """The program's transcript from its root folder's line to the end of the walk."""
    start = output.find(b"%s:\\1_100billion\\\r\n\r\n" % (b"Q" if wine else b"C"))
    end = output.find(b"       Congratulations", start)
    return output[start:end] if start >= 0 and end >= 0 else None


def check_floor(args, kind):
    """Stops unless the floor's walk transcript and tree at width 2 are the program's."""
    for full in (False, True):
        mount(args, kind, full, 2)
        run_contenders(args, kind, 2, CONTENDERS)
        program, floor = ((open(work(args, "output", name), "rb").read(), tree(DRIVE_OF[name])) for name in CONTENDERS)
        unmount(args, kind)
        if walk_transcript(program[0], kind == "wine") != floor[0] or program[1] != floor[1]:
            sys.exit("on %s (%s) the echo floor's transcript or tree differs from the program's" %
                     (kind, "full" if full else "making"))


def trials(args, kind, width, full, rounds, shuffle):
    """Each contender's processor seconds by round, after one uncounted run of
    each alone; returns also the program's wall seconds alone, its pace."""
    seconds = {name: [] for name in CONTENDERS}
    alone = None
    for number in range(-1, rounds):
        for names in [(name,) for name in CONTENDERS] if number < 0 else [shuffle.sample(CONTENDERS, 2)]:
            mount(args, kind, full, width, names)
            before = {name: used_inodes(DRIVE_OF[name]) for name in names}
            try:
                took, wall = run_contenders(args, kind, width, names)
                # Counted by the file system where it counts inodes (ntfs-3g's are estimates).
                made = {name: len(tree(DRIVE_OF[name])) if kind in ("btrfs", "ntfs")
                        else used_inodes(DRIVE_OF[name]) - before[name] for name in names}
            finally:
                unmount(args, kind, names)
            for name in names:
                if not full and made[name] != folders(width):
                    sys.exit("%s made %d folders on %s, not %d" % (name, made[name], kind, folders(width)))
                if number >= 0:
                    seconds[name].append(took[name])
            if names == ("verrant",):
                alone = wall
    return alone, seconds["verrant"], seconds["echo-floor"]


def ratios(program, floor):
    """(median of the ratios, range), (fastest against fastest, range leaving out one round)."""
    pairs = [f / p for p, f in zip(program, floor)]
    left_out = [min(floor[:i] + floor[i + 1:]) / min(program[:i] + program[i + 1:])
                for i in range(len(pairs))] if len(pairs) > 1 else [min(floor) / min(program)]
    return ((statistics.median(pairs), min(pairs), max(pairs)),
            (min(floor) / min(program), min(left_out), max(left_out)))


def count_calls(args, kind, width, full):
    """The program's system calls other than writes, per folder, in one run."""
    mount(args, kind, full, width, ("verrant",))
    trace = os.path.join(args.work, "trace")
    try:
        with answers(args, False) as stdin:
            subprocess.run(["strace", "-f", "-c", "-o", trace, program_path(args, width)],
                           stdin=stdin, stdout=subprocess.DEVNULL, check=True)
    finally:
        unmount(args, kind, ("verrant",))
    calls = [line.split() for line in open(trace)]
    return sum(int(f[3]) for f in calls if len(f) >= 5 and f[3].isdigit() and f[-1] not in ("total", "write")) / folders(width)


def peak_private_memory(args, width):
    """Peak private memory in KiB (written pages; with clean file pages), read from
    /proc while the program waits on a narrow pipe, at its high-water mark."""
    mount(args, "tmpfs", False, width, ("verrant",))
    try:
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, 1031, 4096)  # F_SETPIPE_SZ
        with answers(args, False) as stdin:
            child = subprocess.Popen([program_path(args, width)], stdin=stdin, stdout=write_end)
        os.close(write_end)
        written = with_clean = 0
        while os.read(read_end, 65536):
            try:
                if program_path(args, width) in open("/proc/%d/cmdline" % child.pid).read():
                    rollup = open("/proc/%d/smaps_rollup" % child.pid).read().split()
                    kib = {word: int(rollup[i + 1]) for i, word in enumerate(rollup) if word.startswith("Private_")}
                    written = max(written, kib["Private_Dirty:"])
                    with_clean = max(with_clean, kib["Private_Dirty:"] + kib["Private_Clean:"])
            except (OSError, IndexError, KeyError, ValueError):
                pass
        child.wait()
        os.close(read_end)
        return written, with_clean
    finally:
        unmount(args, "tmpfs", ("verrant",))


def under_wine(prefix, *words):
    """The command that runs words under the Wine prefix."""
    return ["bash", os.path.join(TESTS, "wine.sh"), prefix] + list(words)


def prepare_wine(args):
    """A Wine prefix (a copy of the first) and a Wine server on the contenders'
    processor for each contender, its drive Q leading to the contender's drive."""
    first = work(args, "wineprefix", CONTENDERS[0])
    run(under_wine(first, args.wine, "--version"))
    for name in CONTENDERS[1:]:
        run(["cp", "-a", first, work(args, "wineprefix", name)])
    for name in CONTENDERS:
        prefix = work(args, "wineprefix", name)
        os.symlink(DRIVE_OF[name], os.path.join(prefix, "dosdevices", "q:"))
        subprocess.Popen(under_wine(prefix, "wineserver", "-p"), preexec_fn=pin).wait()
        args.servers[name] = wine_server(prefix)


def wine_server(prefix):
    """The process of the Wine server of the prefix, known by its environment."""
    mark = b"WINEPREFIX=" + prefix.encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if b"wineserver" in open("/proc/%s/cmdline" % pid, "rb").read() and \
                    mark in open("/proc/%s/environ" % pid, "rb").read().split(b"\0"):
                return int(pid)
        except OSError:
            pass
    sys.exit("no Wine server runs for " + prefix)


def stop_wine(args):
    for name in CONTENDERS:
        for how in ("-k", "-w"):
            subprocess.run(under_wine(work(args, "wineprefix", name), "wineserver", how), stderr=subprocess.DEVNULL)


def measure(args, kind, shuffle):
    """Both scenarios on one kind of drive; prints and returns their rows."""
    if kind == "wine":
        prepare_wine(args)
    check_floor(args, kind)
    rows = []
    for full in (False, True):
        width = args.width or DRIVES[kind][0][full]
        rounds = args.rounds if kind == "tmpfs" else args.image_rounds
        alone, program, floor = trials(args, kind, width, full, rounds, shuffle)
        calls = None if kind == "wine" else count_calls(args, kind, width, full)
        rows.append((kind, "full" if full else "making", width, folders(width) / alone,
                     ratios(program, floor), calls))
        print("%-6s %-7s %5d %11.0f   %.3f (%.3f-%.3f)   %.3f (%.3f-%.3f)   %s" % (
            rows[-1][:4] + rows[-1][4][0] + rows[-1][4][1] + ("-" if calls is None else "%.5f" % calls,)), flush=True)
    if kind == "wine":
        stop_wine(args)
    return rows


def judge(rows, private):
    """Prints whether each target was met."""
    checks = [("%s, %s: at least %.2f of the echo floor, median and fastest" % (row[0], row[1], TARGET),
               min(row[4][0][0], row[4][1][0]) >= TARGET) for row in rows
              if row[0] in TARGET_DRIVES and row[1] == "making"]
    checks += [("%s, %s: at most 1.02 system calls a folder, writes aside" % row[:2], row[5] <= 1.02)
               for row in rows if row[5] is not None]
    checks += [("private memory at most 256 KiB", max(private.values()) <= 256),
               ("private memory flat: within 64 KiB at both widths",
                max(private.values()) - min(private.values()) <= 64)]
    print()
    for text, met in checks:
        print("%-70s %s" % (text, "met" if met else "NOT met"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="build folder of the Linux programs")
    parser.add_argument("--windows-build", help="build folder of the Windows programs")
    parser.add_argument("--wine", default="wine64", help="Wine's loader for those programs, as tests/wine.sh names it")
    parser.add_argument("--width", type=int, help="one width for every run (default: each drive's own)")
    parser.add_argument("--rounds", type=int, default=9, help="rounds on tmpfs")
    parser.add_argument("--image-rounds", type=int, default=9, help="rounds on the other drives")
    parser.add_argument("--drives", default="tmpfs,ext4,xfs,btrfs,ntfs,wine")
    args = parser.parse_args()
    if os.readlink("/proc/self/ns/mnt") == os.readlink("/proc/%d/ns/mnt" % os.getppid()):
        sys.exit("run.py: refused: not in a mount namespace of its own (bench/run.sh gives it one); "
                 "nothing was mounted")
    args.build = os.path.abspath(args.build)
    args.windows_build = args.windows_build and os.path.abspath(args.windows_build)
    if args.width and not os.path.exists(program_path(args, args.width)):
        sys.exit("run.py: the benchmark builds no program of width %d: %s" % (args.width, " ".join(
            sorted(name for name in os.listdir(os.path.join(args.build, "bench")) if "_w" in name))))
    # The drives' folder, images, outputs and Wine prefix live in memory, so
    # that no trial waits on the machine's own disk writing out what an
    # earlier one left, and vanish with the namespace.
    run(["mount", "-t", "tmpfs", "-o", "size=4g", "bench", "/mnt"])
    args.work, args.servers = "/mnt/work", {}
    for folder in list(DRIVE_OF.values()) + [args.work]:
        os.makedirs(folder)
    try:
        for letter in "CQ":
            with open(os.path.join(args.work, "answers-" + letter), "w") as f:
                f.write("y\n%s\n" % letter.lower())
        print("%d rounds on tmpfs, %d on the others; ratios are the echo floor's processor seconds over "
              "the program's, folders/s the program's alone.\n%-6s %-7s %5s %11s   %-22s %-22s %s" %
              (args.rounds, args.image_rounds, "drive", "phase", "width", "folders/s",
               "median (range)", "fastest (range)", "calls/folder"))
        shuffle = random.Random(1)
        rows = [row for kind in args.drives.split(",") for row in measure(args, kind, shuffle)]
        memory = {width: peak_private_memory(args, width) for width in (2, args.width or 10)}
        print("\nPeak private memory: %s" % ", ".join("%d KiB at width %d (%d with clean pages of files)" %
                                                    (kib[0], width, kib[1]) for width, kib in sorted(memory.items())))
        private = {width: kib[0] for width, kib in memory.items()}
        if args.width:
            print("\nTargets are judged only at each drive's own widths.")
        else:
            judge(rows, private)
    finally:
        # Nothing the namespace started outlives it: a Wine server, a FUSE driver.
        if os.path.isdir(work(args, "wineprefix", CONTENDERS[0])):
            stop_wine(args)
        subprocess.run(["umount", "-R", "/mnt"], stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
