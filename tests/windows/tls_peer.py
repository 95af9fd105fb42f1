#!/usr/bin/python3
"""The servers a TLS client must refuse, and three it accepts, each on a port of its own on
127.0.0.1, for the Windows build's TLS tests. Every listener serves connection after connection
until the peer is killed; the certificates are those of $BREVIKON_TEST_PKI. Once all listen it
prints one line "<kind>=<port> ..." on standard output.

Each connection's lines that the client sent in the clear, before TLS or inside it, go to
<dir>/<kind>.log, so that a test can tell that no USER ever reached a server, and after them
how a session the client took up ended: "-- close notice", or "-- cut" where the connection
closed without one; the server name each client indicated (or "-" for none) goes to
<dir>/<kind>.sni, a line each.

Kinds: trusted (server-chain.pem, the one the client accepts), byte-records (the same, but
every byte it sends after the handshake a record of its own, so that many arrive at once),
close-notify (the same, but after "+OK bye" it ends TLS with a close notice and keeps the
connection open),
long-chain (server.pem with the test root 200 times behind it, some 85 KB of certificates: more
than one record and more than the client's 64 KB area; accepted too), self-signed, expired,
wrong-name, unknown-root, tls11 (server.pem, but TLS 1.1 at most), huge-chain (the root a
thousand times, some 300 KB), plain (a POP3 greeting in the clear on the TLS port), stall (reads
the client's hello, then says nothing), trickle (the start of a handshake record, then a byte
every 200 ms), garbage (10 MB of random bytes instead of a handshake), cut (closes the
connection after the client's hello).

With --stls each connection first goes through POP3's switch to TLS in the clear: a greeting,
STLS answered +OK, then what the kind does; two kinds more then: refuse-stls (STLS answered -ERR,
then silence) and injected (plain bytes right behind the +OK, before any handshake).

Usage: tls_peer.py [--stls] <dir>"""
import os
import socket
import ssl
import sys
import threading
import time
import warnings

import pop3_recorder

CERTIFICATES = {
    "trusted": "server-chain.pem",
    "byte-records": "server-chain.pem",
    "close-notify": "server-chain.pem",
    "self-signed": "self-signed.pem",
    "expired": "expired.pem",
    "wrong-name": "wrong-name.pem",
    "unknown-root": "unknown-root.pem",
    "tls11": "server.pem",
    "long-chain": "long-chain.pem",
    "huge-chain": "huge-chain.pem",
}
COPIES_OF_ROOT = {"long-chain": 200, "huge-chain": 1000}
RAW = ("plain", "stall", "trickle", "garbage", "cut")
STLS_ONLY = ("refuse-stls", "injected")
GARBAGE_SIZE = 10 * 1024 * 1024


class Log:
    """The lines one kind's clients sent, appended as they come."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        open(path, "wb").close()

    def add(self, data):
        with self.lock, open(self.path, "ab") as out:
            out.write(data)


def context_for(kind, directory):
    pki = os.environ["BREVIKON_TEST_PKI"]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    # A connection closed without a close notice is told from one with it.
    context.options &= ~ssl.OP_IGNORE_UNEXPECTED_EOF
    if kind == "tls11":
        warnings.simplefilter("ignore", DeprecationWarning)  # TLS 1.1 is the point
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        context.minimum_version = ssl.TLSVersion.TLSv1
        context.maximum_version = ssl.TLSVersion.TLSv1_1
    chain = f"{pki}/{CERTIFICATES[kind]}"
    if kind in COPIES_OF_ROOT:
        chain = f"{directory}/{kind}.pem"
        with open(f"{pki}/server.pem", "rb") as leaf, open(f"{pki}/ca.pem", "rb") as root:
            certificates = leaf.read() + root.read() * COPIES_OF_ROOT[kind]
        with open(chain, "wb") as out:
            out.write(certificates)
    context.load_cert_chain(chain, f"{pki}/server-key.pem")
    return context


class ByteRecords:
    """A TLS connection that sends each byte in a record of its own."""

    def __init__(self, tls):
        self.tls = tls

    def sendall(self, data):
        for byte in data:
            self.tls.sendall(bytes([byte]))

    def recv(self, size):
        return self.tls.recv(size)


def switch_to_tls(kind, client, log):
    """POP3's STLS in the clear; true once the client asked and got its +OK."""
    client.sendall(b"+OK POP3 ready\r\n")
    line = b""
    while not line.endswith(b"\n"):
        data = client.recv(1)
        if not data:
            return False
        line += data
    log.add(line)
    if kind == "refuse-stls":
        client.sendall(b"-ERR TLS not available\r\n")
        while data := client.recv(4096):
            log.add(data)
        return False
    if not line.upper().startswith(b"STLS"):
        return False
    reply = b"+OK Begin TLS negotiation now.\r\n"
    if kind == "injected":
        client.sendall(reply + b"+OK ready\r\n")
        time.sleep(30)
        return False
    client.sendall(reply)
    return True


def raw(kind, client):
    if kind == "plain":
        client.sendall(b"+OK Dovecot ready.\r\n")
        time.sleep(30)
    elif kind == "stall":
        client.recv(4096)
        time.sleep(30)
    elif kind == "trickle":
        client.recv(4096)
        client.sendall(b"\x16\x03\x03\x40\x00")
        for _ in range(150):
            client.sendall(b"\x02")
            time.sleep(0.2)
    elif kind == "garbage":
        client.recv(4096)
        client.sendall(os.urandom(GARBAGE_SIZE))
    elif kind == "cut":
        client.recv(4096)


def serve(kind, client, log, stls, context):
    with client:
        try:
            if stls and not switch_to_tls(kind, client, log):
                return
            if kind in RAW:
                raw(kind, client)
                return
            with context.wrap_socket(client, server_side=True, suppress_ragged_eofs=False) as tls:
                if kind == "close-notify":
                    tls.sendall(b"+OK bye\r\n")
                    tls.unwrap()
                    time.sleep(30)
                    return
                try:
                    pop3_recorder.answer(ByteRecords(tls) if kind == "byte-records" else tls,
                                         log.add)
                    log.add(b"-- close notice\n")
                except ssl.SSLEOFError:
                    log.add(b"-- cut\n")
        except (OSError, ssl.SSLError):
            pass  # the client gave up, as it should


def listen(kind, directory, stls):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    log = Log(f"{directory}/{kind}.log")
    context = context_for(kind, directory) if kind in CERTIFICATES else None
    if context:
        names = Log(f"{directory}/{kind}.sni")

        def indicated(_socket, name, _context):
            names.add(f"{name or '-'}\n".encode())

        context.sni_callback = indicated

    def accept():
        while True:
            client, _ = listener.accept()
            arguments = (kind, client, log, stls, context)
            threading.Thread(target=serve, args=arguments, daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def main():
    arguments = sys.argv[1:]
    stls = bool(arguments) and arguments[0] == "--stls"
    if stls:
        arguments = arguments[1:]
    if len(arguments) != 1:
        sys.exit("usage: tls_peer.py [--stls] <dir>")
    kinds = (*CERTIFICATES, *RAW, *(STLS_ONLY if stls else ()))
    ports = [f"{kind}={listen(kind, arguments[0], stls)}" for kind in kinds]
    print(" ".join(ports), flush=True)
    threading.Event().wait()


main()
