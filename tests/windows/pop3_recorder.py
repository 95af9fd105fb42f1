#!/usr/bin/python3
"""A POP3 peer that answers every command with "+OK" and records, per connection, every byte the
client sends: <dir>/connection-<n>.bin. It prints its port on standard output once it listens
on 127.0.0.1 and serves until it is killed. With a number of seconds after the directory, it greets
each connection that much later.

Usage: pop3_recorder.py <dir> [greeting delay in seconds]"""
import socket
import sys
import threading
import time


def answer(client, record):
    """Greets, then answers every line with "+OK" until the client closes;
    `record` takes every byte received."""
    client.sendall(b"+OK ready\r\n")
    pending = b""
    while True:
        data = client.recv(4096)
        if not data:
            break
        record(data)
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            client.sendall(b"+OK\r\n")
            if line.startswith(b"QUIT"):
                break


def serve(client, path, delay):
    received = []
    with client:
        time.sleep(delay)
        answer(client, received.append)
    with open(path, "wb") as out:
        out.write(b"".join(received))


def main():
    directory = sys.argv[1]
    delay = float(sys.argv[2]) if len(sys.argv) > 2 else 0.0
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print(listener.getsockname()[1], flush=True)
    count = 0
    while True:
        client, _ = listener.accept()
        count += 1
        threading.Thread(target=serve, args=(client, f"{directory}/connection-{count}.bin", delay),
                         daemon=True).start()


if __name__ == "__main__":
    main()
