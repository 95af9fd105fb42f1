#!/usr/bin/env python3
"""Prints the table of run-comparisons.sh from the samples it collected.

    comparison_table.py SAMPLE_DIR

SAMPLE_DIR holds what the measuring programs printed:
  wait.txt                          one line of silent_wait
  exchange-{ours,poplib,raw}.txt    lines "real_us cpu_us" of the exchange programs
  window-PROGRAM.txt                lines "startup_ms=.. rss_kib=.." of window_start, for
                                    PROGRAM brevikon, floor, same, zenity and yad
  okbox-{brevikon,floor}-SERVER.txt lines "cpu_ms=.. stat_ms=.. real_ms=.. rest_cpu_ms=..
                                    rest_ms=.." of ok_to_box, for SERVER dovecot, flood (the
                                    peer with lines before its greeting) and instant (the same
                                    peer without them)
  okbox-brevikon-field.txt          the same, Enter in the password field instead of on OK
  window-brevikon-stored.txt        window_start's lines for Brevikon with its stored profile
  batch-CLIENT.txt                  lines "wall_ms=.. status=.." of process_wall, for CLIENT
                                    brevikon (key in the keyring), brevikon-keyfile (key in
                                    the key file), mpop-keyring (password in the keyring), mpop
                                    (password in its file) and raw
  okbox-{brevikon,floor}-tls.txt    with --tls: ok_to_box's lines over POP3S, each program's TLS
                                    build against the Dovecot that speaks it
  batch-CLIENT.txt, with --tls      also for CLIENT brevikon-tls, brevikon-tls-keyfile,
                                    mpop-tls-keyring and mpop-tls, against that Dovecot
  silent-{brevikon,floor}.txt       lines "cpu_ms=.. wakeups=.. start_ms=.. ..." of silent_login
  machine.txt                       lines "key=value" describing the machine and the run
Prints a markdown table of medians (with the middle half of the samples), ratios and goals, and
whether each goal is met: "yes" when the whole 95 % interval is within the goal, "**no**" when
it is wholly beyond, "tie" when the interval holds the goal, so that this run cannot tell.
"""
import os
import random
import statistics
import sys

RESAMPLES = 2000
# What the rework of the log-in exchange is to reach.
OK_TO_BOX_LIMIT = 1.5  # times the floor's CPU from OK to the box
OK_TO_REST_LIMIT = 2.0  # times the floor's CPU from OK until the program rests, box up
REST_AFTER_BOX_LIMIT_MS = 50.0  # from the box's map to the program's last work
FIELD_ENTER_LIMIT_MS = 60.0  # Enter in a field to the box, beyond Enter on OK
STORED_START_LIMIT = 1.05  # start-up with the stored profile, times the empty one's
BATCH_LIMIT = 1.0  # brevikon --batch, times mpop --auth-only
FLOOD_LIMIT = 3.0  # times the floor's extra CPU for the lines before the greeting
SILENT_CPU_LIMIT_MS = 4.0
SILENT_WAKEUP_LIMIT = 24
LOOK_LIMIT = 1.05  # start-up and memory, times the same dialog built directly
HANDOVER_LIMIT = 1.02  # start-up through the command, times the dialog program's started directly


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0], values[0]
    return tuple(statistics.quantiles(values, n=4, method="inclusive"))


def read_pairs(path):
    with open(path) as lines:
        return [dict(word.split("=", 1) for word in line.split()) for line in lines if line.strip()]


def field(path, key):
    return [float(sample[key]) for sample in read_pairs(path)]


def column(path, index):
    with open(path) as lines:
        return [float(line.split()[index]) for line in lines if line.strip()]


def cell(values, scale, unit, digits):
    q1, median, q3 = (value * scale for value in quartiles(values))
    return "%.*f%s (%.*f–%.*f)" % (digits, median, " " + unit if unit else "", digits, q1,
                                   digits, q3)


def interval(statistic, samples):
    """The statistic of the samples and a 95 % bootstrap interval around it."""
    draw = random.Random(1)  # the same samples give the same table
    values = sorted(statistic(*(draw.choices(s, k=len(s)) for s in samples))
                    for _ in range(RESAMPLES))
    return statistic(*samples), values[int(0.025 * RESAMPLES)], values[int(0.975 * RESAMPLES) - 1]


def verdict(low, high, limit):
    if limit is None:
        return ""
    return "yes" if high <= limit else "**no**" if low > limit else "tie (within noise)"


def ratio_cells(mine, theirs, limit):
    """Ratio of the medians with its interval, the goal, and whether it is met."""
    ratio, low, high = interval(lambda a, b: statistics.median(a) / statistics.median(b),
                                (mine, theirs))
    text = "%.2f (%.2f–%.2f)" % (ratio, low, high)
    return text, "≤ %.2f" % limit if limit else "", verdict(low, high, limit)


def absolute_cells(mine, limit, unit, digits):
    """Brevikon's median against a goal of its own: the interval of the median decides."""
    _, low, high = interval(statistics.median, (mine,))
    return "", "≤ %g%s" % (limit, " " + unit if unit else ""), verdict(low, high, limit) + (
        " (95 %%: %.*f–%.*f)" % (digits, low, digits, high))


def library_rows(path, machine):
    rows = []
    wait = read_pairs(path("wait.txt"))[0]
    cpu_ms = float(wait["cpu_s"]) * 1000
    waited_fully = wait["found"] == "0" and float(wait["real_s"]) >= float(machine["wait_s"]) - 0.1
    rows.append(("Library: CPU time of one %s s reply wait of CPop3Connection, silent peer "
                 "(1 run, real %s s)" % (machine["wait_s"], wait["real_s"]),
                 "%.2f ms" % cpu_ms, "", "", "< 50 ms",
                 "yes" if cpu_ms < 50 and waited_fully else "**no**"))
    real = {name: column(path("exchange-%s.txt" % name), 0) for name in ("ours", "poplib", "raw")}
    cpu = {name: column(path("exchange-%s.txt" % name), 1) for name in real}
    count = len(real["ours"])
    for other, label, limit in (("poplib", "Python poplib", 1.0), ("raw", "raw socket", 1.2)):
        rows.append(("Library: log-in exchange with Dovecot, real time (%d rounds), vs %s"
                     % (count, label),
                     cell(real["ours"], 1e-3, "ms", 2), cell(real[other], 1e-3, "ms", 2))
                    + ratio_cells(real["ours"], real[other], limit))
    for other, label in (("poplib", "Python poplib"), ("raw", "raw socket")):
        rows.append(("Library: the same, client CPU time, vs %s" % label,
                     cell(cpu["ours"], 1, "µs", 0), cell(cpu[other], 1, "µs", 0))
                    + ratio_cells(cpu["ours"], cpu[other], None))
    return rows


def look_rows(path):
    rows = []
    window = {name: read_pairs(path("window-%s.txt" % name))
              for name in ("brevikon", "same", "floor", "zenity", "yad")}
    others = (("same", "the same dialog built directly with wxWidgets", LOOK_LIMIT),
              ("floor", "the bare wxWidgets floor", None),
              ("zenity", "`zenity --password --username`", None),
              ("yad", "a `yad --form` of the same fields", None))
    for key, label, scale, unit, digits in (
            ("startup_ms", "Start-up to the visible dialog", 1, "ms", 0),
            ("rss_kib", "Resident memory, dialog open", 1 / 1024, "MiB", 1)):
        mine = [float(sample[key]) for sample in window["brevikon"]]
        for other, other_label, limit in others:
            theirs = [float(sample[key]) for sample in window[other]]
            rows.append(("%s (%d rounds), vs %s" % (label, len(mine), other_label),
                         cell(mine, scale, unit, digits), cell(theirs, scale, unit, digits))
                        + ratio_cells(mine, theirs, limit))
    if os.path.exists(path("window-direct.txt")):
        mine = field(path("window-brevikon.txt"), "startup_ms")
        theirs = field(path("window-direct.txt"), "startup_ms")
        rows.append(("Start-up to the visible dialog through the command `brevikon` (%d rounds), "
                     "vs the dialog program started directly" % len(mine),
                     cell(mine, 1, "ms", 0), cell(theirs, 1, "ms", 0))
                    + ratio_cells(mine, theirs, HANDOVER_LIMIT))
    return rows


def login_rows(path, machine):
    rows = []
    okbox = {(name, server): field(path("okbox-%s-%s.txt" % (name, server)), "cpu_ms")
             for name in ("brevikon", "floor") for server in ("dovecot", "flood", "instant")}
    mine, theirs = okbox["brevikon", "dovecot"], okbox["floor", "dovecot"]
    rows.append(("CPU time of the whole process from OK to the \"Success\" box, local Dovecot "
                 "(%d rounds), vs the floor" % len(mine),
                 cell(mine, 1, "ms", 2), cell(theirs, 1, "ms", 2))
                + ratio_cells(mine, theirs, OK_TO_BOX_LIMIT))

    okrest = {name: field(path("okbox-%s-dovecot.txt" % name), "rest_cpu_ms")
              for name in ("brevikon", "floor")}
    rows.append(("CPU time of the whole process from OK until it rests with the box up (%d rounds), "
                 "vs the floor" % len(okrest["brevikon"]),
                 cell(okrest["brevikon"], 1, "ms", 2), cell(okrest["floor"], 1, "ms", 2))
                + ratio_cells(okrest["brevikon"], okrest["floor"], OK_TO_REST_LIMIT))
    after = {}
    for name in ("brevikon", "floor"):
        lines = read_pairs(path("okbox-%s-dovecot.txt" % name))
        after[name] = [float(x["rest_ms"]) - float(x["real_ms"]) for x in lines]
    rows.append(("Time from the box's appearance to the program's last work, floor for reference",
                 cell(after["brevikon"], 1, "ms", 1), cell(after["floor"], 1, "ms", 1))
                + absolute_cells(after["brevikon"], REST_AFTER_BOX_LIMIT_MS, "ms", 1))

    def delay(a, b):
        return statistics.median(a) - statistics.median(b)

    field_real = field(path("okbox-brevikon-field.txt"), "real_ms")
    ok_real = field(path("okbox-brevikon-dovecot.txt"), "real_ms")
    value, low, high = interval(delay, (field_real, ok_real))
    rows.append(("Real time from Enter in the password field to the box, beyond Enter on OK "
                 "(median minus median, %d rounds)" % len(field_real),
                 "%+.1f ms (%.1f–%.1f)" % (value, low, high), "", "",
                 "≤ %g ms" % FIELD_ENTER_LIMIT_MS, verdict(low, high, FIELD_ENTER_LIMIT_MS)))

    def extra(flood, plain):
        return statistics.median(flood) - statistics.median(plain)

    # Against the same peer without the lines, not against Dovecot, which answers some 25 ms
    # later and with replies of its own: against Dovecot the floor took 0.1 to 2.1 ms more from
    # OK to the box than against the peer without lines (in four runs), as much as its whole
    # extra, which that took off its lines' cost.
    samples = (okbox["brevikon", "flood"], okbox["brevikon", "instant"],
               okbox["floor", "flood"], okbox["floor", "instant"])
    # Where the floor's extra comes out as nothing in a resample, the ratio has no upper bound;
    # it is shown, but the goal (Brevikon's extra at most FLOOD_LIMIT times the floor's) is judged
    # by the interval of Brevikon's extra less FLOOD_LIMIT times the floor's. The floor's extra is
    # a few milliseconds at most, within the spread of a whole process's CPU time from OK to the
    # box from one start to the next, so that the ratio's interval often reaches infinity, and
    # then could not show the goal met however small Brevikon's extra; the difference has no
    # such pole.
    ratio, low, high = interval(
        lambda a, b, c, d: extra(a, b) / extra(c, d) if extra(c, d) > 0 else float("inf"),
        samples)
    _, excess_low, excess_high = interval(
        lambda a, b, c, d: extra(a, b) - FLOOD_LIMIT * extra(c, d), samples)
    _, mine_low, mine_high = interval(extra, samples[:2])
    _, floor_low, floor_high = interval(extra, samples[2:])
    rows.append(("Extra CPU time from OK to the box for %s lines before the greeting "
                 "(median OK to box with them minus without, same peer; 95 %% intervals)"
                 % f"{int(machine['flood_lines']):,}",
                 "%.2f ms (%.2f–%.2f)" % (extra(*samples[:2]), mine_low, mine_high),
                 "%.2f ms (%.2f–%.2f)" % (extra(*samples[2:]), floor_low, floor_high),
                 "%s (%s–%s)" % tuple("∞" if value == float("inf") else "%.1f" % value
                                      for value in (ratio, low, high)),
                 "≤ %.2f" % FLOOD_LIMIT,
                 verdict(excess_low, excess_high, 0.0)
                 + " (95 %%: Brevikon's extra less %g times the floor's, %.2f–%.2f ms)"
                 % (FLOOD_LIMIT, excess_low, excess_high)))

    silent = {name: read_pairs(path("silent-%s.txt" % name)) for name in ("brevikon", "floor")}
    span = "%s s of the 20-second reply wait from %.0f s after the connection, silent server" % (
        machine["silent_window_s"], float(machine["silent_after_ms"]) / 1000)
    for key, label, limit, unit, digits in (("cpu_ms", "CPU time", SILENT_CPU_LIMIT_MS, "ms", 2),
                                            ("wakeups", "Wake-ups", SILENT_WAKEUP_LIMIT, "", 0)):
        mine = [float(sample[key]) for sample in silent["brevikon"]]
        theirs = [float(sample[key]) for sample in silent["floor"]]
        rows.append(("%s over %s (%d rounds), floor for reference" % (label, span, len(mine)),
                     cell(mine, 1, unit, digits), cell(theirs, 1, unit, digits))
                    + absolute_cells(mine, limit, unit, digits))
    mine = [float(sample["start_ms"]) for sample in silent["brevikon"]]
    theirs = [float(sample["start_ms"]) for sample in silent["floor"]]
    rows.append(("CPU time from OK to %.0f s after the connection, silent server (no goal)"
                 % (float(machine["silent_after_ms"]) / 1000),
                 cell(mine, 1, "ms", 2), cell(theirs, 1, "ms", 2))
                + ratio_cells(mine, theirs, None))
    return rows


def profile_rows(path):
    rows = []
    stored = field(path("window-brevikon-stored.txt"), "startup_ms")
    empty = field(path("window-brevikon.txt"), "startup_ms")
    rows.append(("Brevikon's start-up to the visible dialog with its stored profile (%d rounds), "
                 "vs an empty profile" % len(stored),
                 cell(stored, 1, "ms", 0), cell(empty, 1, "ms", 0))
                + ratio_cells(stored, empty, STORED_START_LIMIT))
    # Like against like: each client's secret in the session's keyring, then each in a file of
    # its own. The keyring's lookup alone (a bus connection and an encrypted session) takes
    # longer than mpop's whole run with its password in its file: that row has no goal.
    return rows + batch_rows(path, "`brevikon --batch`, real time from start to end, peer "
                             "answering at once", (
        ("brevikon", "mpop-keyring", "key in the keyring, vs `mpop --auth-only` with its "
         "password in the same keyring", BATCH_LIMIT),
        ("brevikon-keyfile", "mpop", "key in its key file (no session bus), vs "
         "`mpop --auth-only` with its password in its configuration file", BATCH_LIMIT),
        ("brevikon", "mpop", "key in the keyring, vs `mpop --auth-only` with its password "
         "in its configuration file (no goal)", None),
        ("brevikon-keyfile", "raw", "key in its key file, vs the raw-socket client", None)))


def batch_rows(path, heading, pairs):
    """Rows of process_wall's real times: (client, other client, label, goal) each."""
    rows = []
    for mine, other, label, limit in pairs:
        wall = [field(path("batch-%s.txt" % name), "wall_ms") for name in (mine, other)]
        rows.append(("%s (%d rounds), %s" % (heading, len(wall[0]), label),
                     cell(wall[0], 1, "ms", 2), cell(wall[1], 1, "ms", 2))
                    + ratio_cells(wall[0], wall[1], limit))
    return rows


def tls_rows(path):
    """The rows over POP3S, where the run had them (--tls)."""
    if not os.path.exists(path("okbox-brevikon-tls.txt")):
        return []
    rows = []
    mine = field(path("okbox-brevikon-tls.txt"), "cpu_ms")
    theirs = field(path("okbox-floor-tls.txt"), "cpu_ms")
    rows.append(("TLS (POP3S): CPU time of the whole process from OK to the \"Success\" box, "
                 "local Dovecot (%d rounds), vs the floor with the same TLS (GnuTLS)" % len(mine),
                 cell(mine, 1, "ms", 2), cell(theirs, 1, "ms", 2))
                + ratio_cells(mine, theirs, OK_TO_BOX_LIMIT))
    return rows + batch_rows(path, "TLS (POP3S): `brevikon --batch`, real time from start to "
                             "end, local Dovecot", (
        ("brevikon-tls", "mpop-tls-keyring", "key in the keyring, vs `mpop --auth-only` with TLS "
         "and its password in the same keyring", BATCH_LIMIT),
        ("brevikon-tls-keyfile", "mpop-tls", "key in its key file (no session bus), vs "
         "`mpop --auth-only` with TLS and its password in its configuration file", BATCH_LIMIT)))


def main():
    samples = sys.argv[1]
    path = lambda name: os.path.join(samples, name)
    machine = dict(line.rstrip("\n").split("=", 1) for line in open(path("machine.txt")))
    rows = (library_rows(path, machine) + look_rows(path) + login_rows(path, machine)
            + profile_rows(path) + tls_rows(path))

    commit = " at commit %s" % machine["commit"] if machine.get("commit") else ""
    other = " (Brevikon: %s)" % machine["brevikon"] if machine.get("brevikon") else ""
    print("Measured %s%s%s (%s build) on %s (nproc %s, %s), Linux %s; wxWidgets %s, Dovecot %s, "
          "Python %s, zenity %s, yad %s, openbox %s, mpop %s."
          % (machine["date"], commit, other, machine["build_type"], machine["cpu"],
             machine["nproc"], machine["arch"], machine["kernel"], machine["wxwidgets"],
             machine["dovecot"], machine["python"], machine["zenity"], machine["yad"],
             machine["openbox"], machine.get("mpop", "unknown")))
    if machine.get("gnutls"):
        print("With TLS: GnuTLS %s, the system's trust (with the run's own test root)."
              % machine["gnutls"])
    print()
    print("| comparison | Brevikon | other | ratio | goal | met |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print("Medians, with the middle half of the samples in brackets; the ratio is Brevikon's "
          "median over the other's, with a 95 % bootstrap interval in brackets. A goal is met "
          "when the whole interval is within it.")


if __name__ == "__main__":
    main()
