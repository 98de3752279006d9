#!/usr/bin/env python3
# Helpers of bench/run.sh: a timing loop with medians (where hyperfine is
# missing), peak memory, bytes written to an 80x25 pseudo-terminal, and the
# report with its ratios and targets.
import argparse
import fcntl
import json
import os
import pty
import re
import select
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time


def append_json(path, record):
    with open(path, "a", encoding="utf-8") as out:
        out.write(json.dumps(record) + "\n")


def read_json_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines if line.strip()]


def run_shell(command, check):
    result = subprocess.run(["bash", "-c", command], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if check and result.returncode != 0:
        sys.exit(f"bench_tool: command failed ({result.returncode}): {command}")
    return result.returncode


def timed_runs(command, prepare, warmup, runs):
    times = []
    for index in range(warmup + runs):
        if prepare:
            run_shell(prepare, True)
        start = time.perf_counter()
        status = run_shell(command, False)
        elapsed = time.perf_counter() - start
        if status != 0:
            sys.exit(f"bench_tool: command failed ({status}): {command}")
        if index >= warmup:
            times.append(elapsed)
    return times


def summary(times):
    return {
        "runs": len(times),
        "median": statistics.median(times),
        "mean": statistics.fmean(times),
        "stddev": statistics.stdev(times) if len(times) > 1 else 0.0,
        "min": min(times),
        "max": max(times),
    }


def command_time(args):
    # Like hyperfine, the start of the shell that runs the command is taken
    # off every run.
    shell = statistics.median(timed_runs("true", "", 2, max(args.runs, 5)))
    times = timed_runs(args.command, args.prepare, args.warmup, args.runs)
    append_json(args.out, {"name": args.name, "tool": "plain loop",
                           "times": [max(t - shell, 0.0) for t in times]})


def command_hyperfine_result(args):
    with open(args.json, encoding="utf-8") as source:
        result = json.load(source)["results"][0]
    append_json(args.out, {"name": args.name, "tool": "hyperfine", "times": result["times"]})


def peak_rss_with_time(command, stdin_path, cwd):
    # GNU time's own report, written to a file of its own so that the
    # command's output cannot mix in.
    report = os.path.join(cwd, ".time-report")
    with open(stdin_path or os.devnull, "rb") as stdin:
        subprocess.run(["/usr/bin/time", "-v", "-o", report] + command, stdin=stdin,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=cwd,
                       check=False)
    with open(report, encoding="utf-8") as text:
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text.read())
    os.unlink(report)
    if not match:
        sys.exit("bench_tool: no peak memory in the report of /usr/bin/time")
    return int(match.group(1)), "/usr/bin/time -v"


def peak_rss_with_wait4(command, stdin_path, cwd):
    with open(stdin_path or os.devnull, "rb") as stdin:
        child = subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, cwd=cwd)
        _, _, usage = os.wait4(child.pid, 0)
        child.returncode = 0  # reaped here; keeps Popen from waiting again
    return int(usage.ru_maxrss), "wait4 rusage"


def command_rss(args):
    # A rewriting command changes its input: each repeat gets a fresh copy.
    command = [args.zobrix] + args.arguments
    use_time = os.access("/usr/bin/time", os.X_OK) and not os.environ.get("ZOBRIX_BENCH_NO_GNU_TIME")
    measured = []
    for _ in range(args.repeats):
        if args.prepare:
            run_shell(args.prepare, True)
        if use_time:
            kib, tool = peak_rss_with_time(command, args.stdin, args.cwd)
        else:
            kib, tool = peak_rss_with_wait4(command, args.stdin, args.cwd)
        measured.append(kib)
    append_json(args.out, {"name": args.name, "size": args.size,
                           "kib": int(statistics.median(measured)), "all": measured,
                           "repeats": args.repeats, "tool": tool})


def command_tty(args):
    # The command's standard output and error are an 80x25 pseudo-terminal;
    # its keys come from a file, as in `printf 'T' | zobrix l dir`.
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ)
    env["TERM"] = "xterm-256color"
    env.pop("NO_COLOR", None)
    if args.colorterm:
        env["COLORTERM"] = args.colorterm
    else:
        env.pop("COLORTERM", None)
    stdin = open(args.stdin or os.devnull, "rb")
    start = time.perf_counter()
    child = subprocess.Popen([args.zobrix] + args.arguments, stdin=stdin, stdout=slave,
                             stderr=slave, cwd=args.cwd, env=env, start_new_session=True)
    os.close(slave)
    stdin.close()
    received = 0
    deadline = start + args.timeout
    while True:
        remaining = deadline - time.perf_counter()
        if remaining <= 0:
            os.killpg(child.pid, signal.SIGKILL)
            sys.exit(f"bench_tool: {args.name} did not end within {args.timeout} s")
        ready, _, _ = select.select([master], [], [], remaining)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: every writer has closed the terminal
            break
        if not chunk:
            break
        received += len(chunk)
    status = child.wait()
    elapsed = time.perf_counter() - start
    os.close(master)
    if status != 0:
        sys.exit(f"bench_tool: {args.name} ended with {status} on the terminal")
    append_json(args.out, {"name": args.name, "bytes": received, "seconds": elapsed,
                           "colorterm": args.colorterm or ""})


# ---------------------------------------------------------------------------
# The report

TIMING_ROWS = [
    # name, what, the floors it is compared with (the target's first); {big}
    # and the like are the sizes of this run
    ("r_largest", "`r` on the largest accepted headered image ({largest})",
     ("atomic_largest", "copy2_largest")),
    ("r_big_refused", "`r` on {big} + 512 (refused: not an accepted size)", ("copy2",)),
    ("a_big", "`a` on {big}", ("atomic_big", "copy2")),
    ("c_wrong_big", "`c` on {big} in place, wrong checksum (repaired)", ("atomic_big", "copy2")),
    ("c_out_big", "`c` on {big}, wrong checksum, with an output file", ("atomic_out", "copy2")),
    ("c_right_big", "`c` on {big}, right checksum", ("read", "floor_read")),
    ("e_big", "`printf 'NEW TITLE\\r' | zobrix e` on {big}", ("atomic_big", "copy2")),
    ("p_big", "`p` on {big} in place with the patch", ("atomic_big", "copy2")),
    ("p_out_big", "`p` on {big} with the patch and an output file", ("atomic_out", "copy2")),
    ("l_dir", "`printf 'T' | zobrix l` on {count} images", ("heads",)),
    ("l_large", "`printf 'T' | zobrix l` on {large_count} images", ("heads_large",)),
]

FLOOR_ROWS = [
    ("atomic_big", "atomic two-copy floor, in place on the {big} image: copy into a work file, "
                   "copy that into an unnamed file (O_TMPFILE) beside the target, fsync, link "
                   "in, rename over the target, fsync the folder (tools/floor_copy atomic)"),
    ("atomic_largest", "the same atomic floor in place on the {largest} image"),
    ("atomic_out", "the same atomic floor from the {big} image to an output file that the run "
                   "before left"),
    ("copy2", "today's floor: two copies of the {big} image, `dd bs=1M conv=fsync` twice"),
    ("copy2_largest", "today's floor: two copies of the {largest} image, `dd bs=1M conv=fsync` "
                      "twice"),
    ("copy1", "one copy of the {big} image (tools/floor_copy copy)"),
    ("copy1_fsync", "one copy of the {big} image and fsync (tools/floor_copy copy-fsync)"),
    ("read", "one plain read of the {big} image, `cat file > /dev/null`"),
    ("floor_read", "one plain read of the {big} image without a pipe (tools/floor_copy read)"),
    ("heads", "open each of the {count} images and read its first 848 bytes "
              "(tools/read_file_heads, C++)"),
    ("heads_large", "the same on the {large_count} images"),
]

# Targets on the ratio to a command's first floor; the refused `r` and the
# runs with an output file have none.
RATIO_TARGETS = {
    "r_largest": 1.25, "a_big": 1.25, "c_wrong_big": 1.25, "c_right_big": 1.1,
    "e_big": 1.25, "p_big": 1.25, "l_dir": 1.5,
}
# The listing of the large folder against that of the small one: linear
# growth would be large_count / count (12.2 for 100,000 and 8,192).
LISTING_GROWTH_TARGET = 13.0
RSS_LIMIT_KIB = 4096
RSS_GROWTH_LIMIT_KIB = 512
# Measured for the record only.
RSS_INFO_ONLY = {"l": "its records stay in memory until the end, one per image"}
TTY_LIMIT_BYTES = 100_000
LISTING_LIMIT_SECONDS = 1.0
BUFFER_NOTE = ("tools/floor_copy reads and writes 128 KiB at a time through page-aligned "
               "buffers and checks every call")


def milliseconds(seconds):
    return f"{seconds * 1000:.1f} ms"


def verdict(ok):
    return "ok" if ok else "**MISS**"


def ratio(times, name, floor):
    base = times[floor]["median"]
    return times[name]["median"] / base if base > 0 else float("inf")


def timing_lines(times, labels, misses):
    lines = ["| Command | Median | ± stddev | Ratio to the target's floor | Target | | "
             "Other floors |", "|---|---:|---:|---:|---:|---|---|"]
    for name, what, floors in TIMING_ROWS:
        floors = [floor for floor in floors if floor in times]
        if name not in times or not floors:
            continue
        median = times[name]["median"]
        first = ratio(times, name, floors[0])
        target = RATIO_TARGETS.get(name)
        ok = target is None or first <= target
        if name == "l_dir":
            ok = ok and median < LISTING_LIMIT_SECONDS
        if not ok:
            misses.append(f"{name}: {first:.2f}x {floors[0]} ({milliseconds(median)})")
        target_text = f"≤ {target}×" if target else "—"
        others = ", ".join(f"{ratio(times, name, f):.2f}× {f}" for f in floors[1:]) or "—"
        lines.append(f"| {what.format(**labels)} | {milliseconds(median)} "
                     f"| {milliseconds(times[name]['stddev'])} | {first:.2f}× {floors[0]} "
                     f"| {target_text} | {verdict(ok) if target else ''} | {others} |")
    if "l_dir" in times and "l_large" in times:
        growth = ratio(times, "l_large", "l_dir")
        ok = growth <= LISTING_GROWTH_TARGET
        if not ok:
            misses.append(f"listing growth: {growth:.2f}x")
        floor_growth = (f"; its floor grows {ratio(times, 'heads_large', 'heads'):.2f}×"
                        if "heads" in times and "heads_large" in times else "")
        lines += ["", f"Listing growth: {labels['large_count']} images take {growth:.2f}× the "
                  f"time of {labels['count']} (target ≤ {LISTING_GROWTH_TARGET}×: "
                  f"{verdict(ok)}; linear would be "
                  f"{int(labels['large_count']) / int(labels['count']):.1f}×){floor_growth}."]
    return lines


def listing_memory_lines(sizes, labels):
    small = sizes.get(f"{labels['count']} images")
    large = sizes.get(f"{labels['large_count']} images")
    if small is None or large is None:
        return []
    images = int(labels["large_count"]) - int(labels["count"])
    per_image = (large - small) * 1024 / images
    return ["", f"Memory per listed image: ({large} KiB - {small} KiB) / {images:,} = "
            f"{per_image:.0f} bytes (peak of `l` on {labels['large_count']} images less that "
            f"on {labels['count']})."]


def report_lines(args):
    # The rounds of one case are taken together.
    rounds = {}
    for record in read_json_lines(args.times):
        rounds.setdefault(record["name"], []).extend(record["times"])
    times = {name: summary(values) for name, values in rounds.items()}
    rss = read_json_lines(args.rss)
    tty = read_json_lines(args.tty)
    with open(args.machine, encoding="utf-8") as source:
        machine = json.load(source)
    misses = []
    lines = [f"Run of {machine['date']} ({machine['mode']} mode).", ""]
    lines += ["| Machine | |", "|---|---|"]
    for key in ("nproc", "cpu", "kernel", "filesystem", "compiler", "commit", "timing", "load"):
        lines.append(f"| {key} | {machine.get(key, '?')} |")
    lines += ["", f"Inputs: {machine['inputs']}", ""]

    lines += ["Floors, measured in the same run:", "", "| Floor | Median | Runs |",
              "|---|---:|---:|"]
    labels = machine["labels"]
    for name, what in FLOOR_ROWS:
        what = what.format(**labels)
        if name in times:
            lines.append(f"| {what} | {milliseconds(times[name]['median'])} "
                         f"| {times[name]['runs']} |")
    lines += ["", BUFFER_NOTE + ".", ""]
    lines += timing_lines(times, labels, misses)
    lines += ["", f"Peak resident memory, median of "
              f"{rss[0]['repeats'] if rss else 0} runs (target: below {RSS_LIMIT_KIB // 1024} MiB, "
              f"the same for {labels['mid']} and {labels['big']}):", "",
              f"| Command | {labels['mid']} | {labels['big']} | Other inputs | |",
              "|---|---:|---:|---|---|"]
    by_name = {}
    for entry in rss:
        by_name.setdefault(entry["name"], {})[entry["size"]] = entry["kib"]
    for name, sizes in by_name.items():
        mid, big = sizes.get("mid"), sizes.get("big")
        other = {k: v for k, v in sizes.items() if k not in ("mid", "big")}
        if name in RSS_INFO_ONLY:
            ok, mark = True, "no target: " + RSS_INFO_ONLY[name]
        else:
            ok = all(v < RSS_LIMIT_KIB for v in sizes.values())
            # Peak memory varies by a few hundred KiB from run to run of the
            # same command; an image held whole would add megabytes.
            if mid is not None and big is not None and big - mid > RSS_GROWTH_LIMIT_KIB:
                ok = False
            mark = verdict(ok)
        if not ok:
            misses.append(f"peak memory of {name}: {sizes}")
        cells = [f"{mid} KiB" if mid is not None else "—", f"{big} KiB" if big is not None else "—"]
        extra = ", ".join(f"{k}: {v} KiB" for k, v in other.items()) or "—"
        lines.append(f"| {name} | {cells[0]} | {cells[1]} | {extra} | {mark} |")
    if rss:
        lines += ["", f"Measured with {rss[0]['tool']} (maximum resident set size)."]
    lines += listing_memory_lines(by_name.get("l", {}), labels)

    lines += ["", f"Bytes written to an 80x25 pseudo-terminal (target: below "
              f"{TTY_LIMIT_BYTES // 1000} KB):", "",
              "| Run | COLORTERM | Bytes | Wall time | |", "|---|---|---:|---:|---|"]
    for entry in tty:
        ok = entry["bytes"] < TTY_LIMIT_BYTES
        if not ok:
            misses.append(f"terminal bytes of {entry['name']}: {entry['bytes']}")
        lines.append(f"| {entry['name']} | {entry['colorterm'] or '(unset)'} | {entry['bytes']} "
                     f"| {milliseconds(entry['seconds'])} | {verdict(ok)} |")
    lines += ["", "Missed targets: " + ("; ".join(misses) if misses else "none") + "."]
    return lines, misses


def command_report(args):
    lines, misses = report_lines(args)
    text = "\n".join(lines) + "\n"
    with open(args.output, "w", encoding="utf-8") as out:
        out.write(text)
    if args.readme:
        replace_results_section(args.readme, text)
    sys.stdout.write(text)
    if args.strict and misses:
        sys.exit(1)


BEGIN_MARK = "<!-- bench-results:begin -->"
END_MARK = "<!-- bench-results:end -->"


def replace_results_section(readme, text):
    with open(readme, encoding="utf-8") as source:
        content = source.read()
    start = content.find(BEGIN_MARK)
    end = content.find(END_MARK)
    if start < 0 or end < start:
        sys.exit(f"bench_tool: {readme} has no results section to replace")
    content = content[:start + len(BEGIN_MARK)] + "\n" + text + content[end:]
    with open(readme, "w", encoding="utf-8") as out:
        out.write(content)


def first_line(command):
    try:
        output = subprocess.run(command, capture_output=True, text=True, check=False).stdout
    except OSError:
        return "?"
    return output.strip().splitlines()[0] if output.strip() else "?"


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return first_line(["uname", "-p"])


def command_machine(args):
    df = subprocess.run(["df", "-T", args.work], capture_output=True, text=True, check=False)
    rows = df.stdout.strip().splitlines()
    filesystem = rows[-1].split()[1] if len(rows) > 1 else "?"
    commit = first_line(["git", "-C", args.repo, "rev-parse", "--short", "HEAD"])
    dirty = subprocess.run(["git", "-C", args.repo, "status", "--porcelain", "--untracked-files=no"],
                           capture_output=True, text=True, check=False).stdout.strip()
    machine = {
        "date": time.strftime("%Y-%m-%d %H:%M:%S %Z"),
        "mode": args.mode,
        "nproc": os.cpu_count(),
        "cpu": cpu_model(),
        "kernel": " ".join(os.uname()[i] for i in (0, 2)),
        "filesystem": f"{filesystem} (inputs, work files and copies all on it; page cache warm)",
        "compiler": first_line([args.compiler, "--version"]) if args.compiler else "?",
        "commit": commit + (" with local changes" if dirty else ""),
        "timing": args.timing,
        "load": "load average (1, 5, 15 min) %s at the start, %.2f %.2f %.2f at the end; other "
                "work on the machine shows in the spread" % ((args.load_start,) + os.getloadavg()),
        "inputs": args.inputs,
        "labels": dict(label.split("=", 1) for label in args.label),
    }
    with open(args.out, "w", encoding="utf-8") as out:
        json.dump(machine, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    sub = parser.add_subparsers(dest="command", required=True)

    p = sub.add_parser("time")
    p.add_argument("--name", required=True)
    p.add_argument("--prepare", default="")
    p.add_argument("--warmup", type=int, default=3)
    p.add_argument("--runs", type=int, default=30)
    p.add_argument("--out", required=True)
    p.add_argument("command")
    p.set_defaults(run=command_time)

    p = sub.add_parser("hyperfine-result")
    p.add_argument("--name", required=True)
    p.add_argument("--json", required=True)
    p.add_argument("--out", required=True)
    p.set_defaults(run=command_hyperfine_result)

    for name, run in (("rss", command_rss), ("tty", command_tty)):
        p = sub.add_parser(name)
        p.add_argument("--name", required=True)
        p.add_argument("--size", default="")
        p.add_argument("--stdin", default="")
        p.add_argument("--cwd", default=".")
        p.add_argument("--colorterm", default="")
        p.add_argument("--timeout", type=float, default=120.0)
        p.add_argument("--prepare", default="")
        p.add_argument("--repeats", type=int, default=1)
        p.add_argument("--out", required=True)
        p.add_argument("zobrix")
        p.add_argument("arguments", nargs="*")
        p.set_defaults(run=run)

    p = sub.add_parser("machine")
    p.add_argument("--work", required=True)
    p.add_argument("--repo", required=True)
    p.add_argument("--mode", required=True)
    p.add_argument("--compiler", default="")
    p.add_argument("--timing", required=True)
    p.add_argument("--inputs", required=True)
    p.add_argument("--label", action="append", default=[], help="NAME=TEXT")
    p.add_argument("--load-start", default="?")
    p.add_argument("--out", required=True)
    p.set_defaults(run=command_machine)

    p = sub.add_parser("report")
    p.add_argument("--times", required=True)
    p.add_argument("--rss", required=True)
    p.add_argument("--tty", required=True)
    p.add_argument("--machine", required=True)
    p.add_argument("--output", required=True)
    p.add_argument("--readme", default="")
    p.add_argument("--strict", action="store_true")
    p.set_defaults(run=command_report)

    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
