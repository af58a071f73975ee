"""The client's address through a load balancer: narvo-server reads the PROXY protocol header
(version 2 binary, version 1 text) at the start of a connection from a trusted peer
(--proxy-protocol-from) and counts the connection, its logins and its log lines under the client
the header names. A trusted peer's connection without a valid header is closed; anyone else's
header is never read as one. The peers are real sockets bound to loopback addresses: 127.0.0.2
is the balancer, 127.0.0.1 a stranger."""

import ipaddress
import json
import os
import subprocess
import socket
import struct
import time
import unittest

import narvo_harness as h
from test_hostile import responses

BALANCER = "127.0.0.2"
STRANGER = "127.0.0.1"
SIGNATURE = b"\r\n\r\n\x00\r\nQUIT\n"
HEALTH = b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def v2(command=1, family=1, transport=1, addresses=b"", length=None, version=2, signature=SIGNATURE):
    body = addresses
    return (signature + bytes([(version << 4) | command, (family << 4) | transport]) +
            struct.pack(">H", len(body) if length is None else length) + body)


def tcp4(source, destination="10.9.9.9", sport=40000, dport=8088, tlvs=b""):
    return v2(family=1, addresses=ipaddress.IPv4Address(source).packed +
              ipaddress.IPv4Address(destination).packed + struct.pack(">HH", sport, dport) + tlvs)


def tcp6(source, destination="2001:db8::99", sport=40000, dport=8088):
    return v2(family=2, addresses=ipaddress.IPv6Address(source).packed +
              ipaddress.IPv6Address(destination).packed + struct.pack(">HH", sport, dport))


def v1(text):
    return b"PROXY " + text.encode() + b"\r\n"


def connect_from(server, source, timeout=10):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind((source, 0))
    sock.settimeout(timeout)
    sock.connect(("127.0.0.1", server.port))
    return sock


def read_all(sock, seconds):
    """Everything until the server closes (or `seconds` pass, or one whole answer is in)."""
    chunks = []
    deadline = time.monotonic() + seconds
    try:
        while time.monotonic() < deadline:
            chunk = sock.recv(65536)
            if not chunk:
                break
            chunks.append(chunk)
            if responses(b"".join(chunks)):
                break
    except (socket.timeout, ConnectionResetError):
        pass
    return b"".join(chunks)


def exchange(server, source, data, seconds=10, end=False):
    """The server's answer to `data` sent on one connection from `source`: its status, or
    "closed" when it closed the connection without one. `end` half-closes after sending."""
    sock = connect_from(server, source, seconds)
    try:
        sock.sendall(data)
        if end:
            sock.shutdown(socket.SHUT_WR)
        got = responses(read_all(sock, seconds))
        return got[0][0] if got else "closed"
    finally:
        sock.close()


def register_from(server, source, header, username):
    body = json.dumps({"username": username, "password": "rahasia1"}).encode()
    raw = (header + b"POST /account/register HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           b"Content-Type: application/json\r\nContent-Length: " + str(len(body)).encode() +
           b"\r\n\r\n" + body)
    sock = connect_from(server, source, 30)
    try:
        sock.sendall(raw)
        got = responses(read_all(sock, 30))
    finally:
        sock.close()
    assert got and got[0][0] == 200, got
    return json.loads(got[0][1])["success"]


def server(data, *extra):
    return h.Server(h.server_binary(), data, "--proxy-protocol-from", BALANCER, "--idle-seconds", "2",
                    *extra, log=os.path.join(data, "server.log"))


class HeaderTableTest(unittest.TestCase):
    def test_headers_from_the_balancer_and_from_a_stranger(self):
        long_v1 = v1("TCP4 10.0.0.1 10.0.0.2 1 2" + " " * 100)
        cases = [
            # (what, from, bytes before the request, the answer)
            ("v2 TCP4", BALANCER, tcp4("10.1.0.1"), 200),
            ("v2 TCP6", BALANCER, tcp6("2001:db8::1"), 200),
            ("v2 TCP4 with extensions", BALANCER, tcp4("10.1.0.2", tlvs=b"\x04\x00\x02hi"), 200),
            ("v2 LOCAL (the balancer's health check)", BALANCER, v2(command=0), 200),
            ("v2 without an address family", BALANCER, v2(family=0, transport=0), 200),
            ("v1 TCP4", BALANCER, v1("TCP4 10.1.0.3 10.9.9.9 40000 8088"), 200),
            ("v1 TCP6", BALANCER, v1("TCP6 2001:db8::2 2001:db8::99 40000 8088"), 200),
            ("v1 UNKNOWN", BALANCER, v1("UNKNOWN"), 200),
            ("v1 UNKNOWN with addresses", BALANCER, v1("UNKNOWN ffff::1 ffff::2 1 2"), 200),
            ("no header", BALANCER, b"", "closed"),
            ("bad signature", BALANCER, v2(signature=SIGNATURE[:6] + b"X" + SIGNATURE[7:]), "closed"),
            ("v2 of version 3", BALANCER, v2(version=3, addresses=bytes(12)), "closed"),
            ("v2 unknown command", BALANCER, v2(command=5, addresses=bytes(12)), "closed"),
            ("v2 unknown family", BALANCER, v2(family=7, addresses=bytes(12)), "closed"),
            ("v2 TCP4 too short for its addresses", BALANCER, v2(addresses=bytes(8)), "closed"),
            ("v2 too long", BALANCER, v2(addresses=bytes(12), length=4000), "closed"),
            ("v1 too long", BALANCER, long_v1, "closed"),
            ("v1 bad address", BALANCER, v1("TCP4 10.0.0.300 10.9.9.9 40000 8088"), "closed"),
            ("v1 TCP4 naming IPv6", BALANCER, v1("TCP4 2001:db8::2 10.9.9.9 40000 8088"), "closed"),
            ("v1 bad port", BALANCER, v1("TCP4 10.0.0.3 10.9.9.9 40000 70000"), "closed"),
            ("v1 ended by LF alone", BALANCER, b"PROXY TCP4 10.0.0.3 10.9.9.9 1 2\n", "closed"),
            # A stranger's header is the start of its request, and no request at all.
            ("v2 TCP4 from a stranger", STRANGER, tcp4("10.1.0.4"), 400),
            ("v1 TCP4 from a stranger", STRANGER, v1("TCP4 10.1.0.5 10.9.9.9 40000 8088"), 400),
            ("no header from a stranger", STRANGER, b"", 200),
        ]
        with h.temp_dir() as data, server(data) as s:
            for what, source, header, answer in cases:
                with self.subTest(what):
                    self.assertEqual(exchange(s, source, header + HEALTH), answer)
            # A header cut short: the connection waits for the rest, then is closed when its
            # sender ends or the idle time runs out; nothing is answered.
            cut = tcp4("10.1.0.6")[:20]
            self.assertEqual(exchange(s, BALANCER, cut, end=True), "closed")
            started = time.monotonic()
            self.assertEqual(exchange(s, BALANCER, cut, seconds=10), "closed")
            self.assertLess(time.monotonic() - started, 8, "closed after the idle time")
            # Every refusal is logged with the balancer's address and what was wrong, never
            # with the header's bytes.
            log = s.log_text()
            self.assertIn("client addresses from the PROXY header of connections from 127.0.0.2", log)
            self.assertIn("connection from 127.0.0.2 closed: PROXY header refused (header too long)", log)
            self.assertIn("PROXY header refused (no whole header in time)", log)
            self.assertIn("PROXY header refused (no header from a peer that must send one)", log)
            self.assertTrue(s.alive())

    def test_an_address_list_that_is_not_one_is_refused(self):
        with h.temp_dir() as data:
            for text in ("127.0.0.1,", "localhost", "127.0.0.1;::1", "10.0.0.0/8"):
                done = subprocess.run([h.server_binary(), "--data-dir", data,
                                         "--proxy-protocol-from", text],
                                      capture_output=True, text=True, timeout=30)
                self.assertNotEqual(done.returncode, 0, text)
                self.assertIn("--proxy-protocol-from needs addresses separated by commas",
                              done.stderr, text)


def hold(server, source, header):
    """A connection from `source` with `header`, kept open once the server has answered a request
    on it (so it is counted before the next one comes)."""
    sock = connect_from(server, source)
    sock.sendall(header + HEALTH)
    got = responses(read_all(sock, 10))
    assert got and got[0][0] == 200, got
    return sock


def served_once_free(server, source, data, seconds=10):
    """The answer to `data` once a connection just closed has given its place back."""
    deadline = time.monotonic() + seconds
    while True:
        answer = exchange(server, source, data)
        if answer != "closed" or time.monotonic() > deadline:
            return answer
        time.sleep(0.1)


class ClientAddressTest(unittest.TestCase):
    def test_connections_and_log_count_the_client_the_header_names(self):
        with h.temp_dir() as data, server(data, "--max-connections-per-address", "1",
                                          "--idle-seconds", "20") as s:
            # One connection held open for client 10.2.0.1: its second one is refused at
            # accept (closed, not answered), another client's is served.
            held = hold(s, BALANCER, tcp4("10.2.0.1"))
            self.assertEqual(exchange(s, BALANCER, tcp4("10.2.0.1") + HEALTH), "closed")
            self.assertEqual(exchange(s, BALANCER, tcp4("10.2.0.2") + HEALTH), 200)
            self.assertEqual(exchange(s, BALANCER, v1("TCP4 10.2.0.1 10.9.9.9 1 2") + HEALTH),
                             "closed")
            held.close()
            self.assertEqual(served_once_free(s, BALANCER, tcp4("10.2.0.1") + HEALTH), 200)
            self.assertIn("connection from 10.2.0.1 refused", s.log_text())

            # The balancer's own connections (health checks, LOCAL) count as its own.
            held = hold(s, BALANCER, v2(command=0))
            self.assertEqual(exchange(s, BALANCER, v2(command=0) + HEALTH), "closed")
            self.assertEqual(exchange(s, BALANCER, tcp4("10.2.0.3") + HEALTH), 200)
            held.close()

            # A stranger's connections count as the stranger's, whatever its bytes say.
            held = hold(s, STRANGER, b"")
            self.assertEqual(exchange(s, STRANGER, tcp4("10.2.0.4") + HEALTH), "closed")
            held.close()

    def test_registrations_count_the_client_the_header_names(self):
        with h.temp_dir() as data, server(data, "--auth-attempts-per-minute", "1") as s:
            # One a minute per client address.
            self.assertTrue(register_from(s, BALANCER, tcp4("10.3.0.1"), "jauh_satu"))
            self.assertFalse(register_from(s, BALANCER, tcp4("10.3.0.1"), "jauh_dua"))
            self.assertTrue(register_from(s, BALANCER, tcp6("2001:db8::3"), "jauh_tiga"))
            self.assertTrue(register_from(s, BALANCER, tcp4("10.3.0.2"), "jauh_empat"))


if __name__ == "__main__":
    unittest.main(argv=[__file__])
