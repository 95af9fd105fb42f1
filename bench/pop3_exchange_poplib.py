#!/usr/bin/env python3
"""Times the log-in's POP3 exchange (greeting, USER, PASS, QUIT) done with Python's poplib.

    pop3_exchange_poplib.py HOST PORT COUNT

The counterpart of pop3_exchange (same account variables, same warm-up, same output): the
account comes from POP3_BENCH_USER and POP3_BENCH_PASSWORD; one unmeasured exchange, then COUNT
timed ones, each from before the connect to after the close, printed as real time and the
client's own CPU time (user + system) in microseconds.
"""
import os
import poplib
import resource
import sys
import time


def exchange(host, port, user, password):
    # POP3() reads the greeting; user() and pass_() raise on anything but "+OK".
    client = poplib.POP3(host, port)  # blocking socket, as poplib has it by default
    client.user(user)
    client.pass_(password)
    client.quit()  # reads the reply and closes the socket


def cpu_microseconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return (usage.ru_utime + usage.ru_stime) * 1e6


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: pop3_exchange_poplib.py HOST PORT COUNT")
    host, port, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    user = os.environ["POP3_BENCH_USER"]
    password = os.environ["POP3_BENCH_PASSWORD"]
    exchange(host, port, user, password)
    lines = []
    for _ in range(count):
        cpu_start = cpu_microseconds()
        start = time.perf_counter()
        exchange(host, port, user, password)
        took = (time.perf_counter() - start) * 1e6
        lines.append("%.1f %.0f" % (took, cpu_microseconds() - cpu_start))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
