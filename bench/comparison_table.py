#!/usr/bin/env python3
"""Prints the table of run-comparisons.sh from the samples it collected.

    comparison_table.py SAMPLE_DIR

SAMPLE_DIR holds what the measuring programs printed:
  wait.txt                          one line of silent_wait
  exchange-{ours,poplib,raw}.txt    lines "real_us cpu_us" of the exchange programs
  window-{brevikon,zenity}.txt      lines "startup_ms=.. rss_kib=.." of window_start
  machine.txt                       lines "key=value" describing the machine and the run
Prints a markdown table of medians (with the middle half of the samples), ratios and goals.
"""
import os
import random
import statistics
import sys


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0], values[0]
    return tuple(statistics.quantiles(values, n=4, method="inclusive"))


def read_pairs(path):
    with open(path) as lines:
        return [dict(word.split("=", 1) for word in line.split()) for line in lines if line.strip()]


def column(path, index):
    with open(path) as lines:
        return [float(line.split()[index]) for line in lines if line.strip()]


def cell(values, scale, unit, digits):
    q1, median, q3 = (value * scale for value in quartiles(values))
    return "%.*f %s (%.*f–%.*f)" % (digits, median, unit, digits, q1, digits, q3)


def ratio_interval(mine, theirs, resamples=2000):
    """The ratio of the medians and a 95 % bootstrap interval around it."""
    draw = random.Random(1)  # the same samples give the same table
    ratios = sorted(
        statistics.median(draw.choices(mine, k=len(mine)))
        / statistics.median(draw.choices(theirs, k=len(theirs)))
        for _ in range(resamples))
    low, high = ratios[int(0.025 * resamples)], ratios[int(0.975 * resamples) - 1]
    return statistics.median(mine) / statistics.median(theirs), low, high


def ratio_cells(mine, theirs, limit):
    """Ratio with its interval, the goal, and whether the goal is met."""
    ratio, low, high = ratio_interval(mine, theirs)
    text = "%.3f (%.3f–%.3f)" % (ratio, low, high)
    if limit is None:
        return text, "", ""
    # Met when the whole interval is within the goal, missed when the whole interval is beyond
    # it; an interval across the limit means the difference is too small for this run to tell.
    met = "yes" if high <= limit else "**no**" if low > limit else "tie (within noise)"
    return text, "≤ %.2f" % limit, met


def main():
    samples = sys.argv[1]
    path = lambda name: os.path.join(samples, name)
    machine = dict(line.rstrip("\n").split("=", 1) for line in open(path("machine.txt")))
    rows = []

    wait = read_pairs(path("wait.txt"))[0]
    cpu_ms = float(wait["cpu_s"]) * 1000
    waited_fully = wait["found"] == "0" and float(wait["real_s"]) >= float(machine["wait_s"]) - 0.1
    rows.append(("CPU time of one %s s reply wait, silent peer (1 run, real %s s)"
                 % (machine["wait_s"], wait["real_s"]),
                 "%.2f ms" % cpu_ms, "", "", "< 50 ms",
                 "yes" if cpu_ms < 50 and waited_fully else "**no**"))

    real = {name: column(path("exchange-%s.txt" % name), 0) for name in ("ours", "poplib", "raw")}
    cpu = {name: column(path("exchange-%s.txt" % name), 1) for name in real}
    count = len(real["ours"])
    for other, label, limit in (("poplib", "Python poplib", 1.0), ("raw", "raw socket", 1.2)):
        rows.append(("Log-in exchange, real time (%d rounds) vs %s" % (count, label),
                     cell(real["ours"], 1e-3, "ms", 2), cell(real[other], 1e-3, "ms", 2))
                    + ratio_cells(real["ours"], real[other], limit))
    for other, label in (("poplib", "Python poplib"), ("raw", "raw socket")):
        rows.append(("Log-in exchange, client CPU time vs %s" % label,
                     cell(cpu["ours"], 1, "µs", 0), cell(cpu[other], 1, "µs", 0))
                    + ratio_cells(cpu["ours"], cpu[other], None))

    ours = read_pairs(path("window-brevikon.txt"))
    zenity = read_pairs(path("window-zenity.txt"))
    for key, label, scale, unit, digits in (
            ("startup_ms", "Start-up to the mapped dialog", 1, "ms", 0),
            ("rss_kib", "Resident memory, dialog open", 1 / 1024, "MiB", 1)):
        mine = [float(sample[key]) for sample in ours]
        theirs = [float(sample[key]) for sample in zenity]
        rows.append(("%s (%d rounds) vs zenity --password" % (label, len(mine)),
                     cell(mine, scale, unit, digits), cell(theirs, scale, unit, digits))
                    + ratio_cells(mine, theirs, 1.0))

    commit = " at commit %s" % machine["commit"] if machine.get("commit") else ""
    print("Measured %s%s (%s build) on %s (nproc %s, %s), Linux %s; Dovecot %s, Python %s, "
          "zenity %s." % (machine["date"], commit, machine["build_type"], machine["cpu"],
                          machine["nproc"], machine["arch"], machine["kernel"],
                          machine["dovecot"], machine["python"], machine["zenity"]))
    print()
    print("| comparison | Brevikon | other | ratio | goal | met |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print("Medians, with the middle half of the samples in brackets; the ratio is Brevikon's "
          "median over the other's, with a 95 % bootstrap interval in brackets.")


if __name__ == "__main__":
    main()
