"""Paired rounds of commands timed side by side, for the benchmarks.

Each round runs every command once, in an order that alternates from round
to round (forwards, then backwards), so that the machine's drift falls on all
of them alike. A ratio is taken within each round, against the reference,
and the median over the rounds is given with its spread (the lowest and the
highest round): a figure whose spread is wide says the machine was not
quiet, not that the code changed. Beside each command's wall seconds, its
user and system seconds (from wait4) and its peak memory.
"""

import os
import statistics
import subprocess
import time


def run(argv):
    """Wall, user and system seconds and peak KiB of one run of argv."""
    with open(os.devnull, "wb") as null:
        start = time.monotonic()
        process = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise SystemExit("failed (%d): %s" % (process.returncode, " ".join(argv)))
    return wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss


def paired(commands, rounds, warmup=1):
    """commands: [(name, argv)]; the first is the reference. Returns per name
    a list of (wall, user, sys, peak) per round."""
    for _ in range(warmup):
        for _, argv in commands:
            run(argv)
    results = {name: [] for name, _ in commands}
    for r in range(rounds):
        order = commands if r % 2 == 0 else list(reversed(commands))
        for name, argv in order:
            results[name].append(run(argv))
    return results


def spread(values):
    return "%.3f (%.3f-%.3f)" % (statistics.median(values), min(values), max(values))


def report(results, title=""):
    """Prints the table and the ratios; returns {name: median ratio}."""
    names = list(results)
    reference = names[0]
    rounds = len(results[reference])
    if title:
        print(title)
    print("%d paired rounds, order alternating; medians (lowest-highest round)" % rounds)
    print("  %-24s %-24s %8s %8s %10s" % ("", "wall s", "user s", "sys s", "peak MiB"))
    for name in names:
        rows = results[name]
        print("  %-24s %-24s %8.3f %8.3f %10.1f" % (
            name, spread([w for w, _, _, _ in rows]), statistics.median(u for _, u, _, _ in rows),
            statistics.median(s for _, _, s, _ in rows), max(p for _, _, _, p in rows) / 1024))
    ratios = {}
    for name in names[1:]:
        per_round = [a[0] / b[0] for a, b in zip(results[name], results[reference])]
        ratios[name] = statistics.median(per_round)
        print("  %s / %s: %s" % (name, reference, spread(per_round)))
    return ratios
