"""narvo-server against hostile peers: oversized and pipelined HTTP, floods of connections and
logins, a WebSocket peer that never reads, picture bombs, and the permissions of its files."""

import base64
import concurrent.futures
import json
import os
import socket
import stat
import struct
import time
import unittest

import narvo_harness as h


def raw_exchange(server, data, source="127.0.0.1", timeout=10, answers=None):
    """Sends `data` on one connection and returns everything read until the peer closes,
    `timeout` passes or (when given) that many complete `answers` have arrived."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind((source, 0))
    sock.settimeout(timeout)
    sock.connect(("127.0.0.1", server.port))
    try:
        sock.sendall(data)
    except (BrokenPipeError, ConnectionResetError):
        pass
    chunks = []
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            chunk = sock.recv(65536)
            if not chunk:
                break
            chunks.append(chunk)
            if answers is not None and len(responses(b"".join(chunks))) >= answers:
                break
    except (socket.timeout, ConnectionResetError):
        pass
    sock.close()
    return b"".join(chunks)


def responses(raw):
    """(status, body) of every HTTP response in `raw`, in order."""
    out = []
    while raw:
        head, sep, rest = raw.partition(b"\r\n\r\n")
        if not sep:
            break
        lines = head.split(b"\r\n")
        status = int(lines[0].split()[1])
        length = 0
        for line in lines[1:]:
            key, _, value = line.partition(b":")
            if key.strip().lower() == b"content-length":
                length = int(value)
        if len(rest) < length:
            break
        out.append((status, rest[:length]))
        raw = rest[length:]
    return out


def post(path, body=b"", extra=b""):
    return (b"POST " + path.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            b"Content-Type: application/json\r\n" + extra +
            b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)


def jpeg_size(data):
    """(width, height) from a JPEG's frame header."""
    i = 2
    while i + 9 < len(data):
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[i + 5:i + 9])
            return width, height
        i += 2 + length
    return None


def with_frame_size(jpeg, width, height):
    """The same JPEG bytes with the frame header claiming another size."""
    data = bytearray(jpeg)
    i = 2
    while i + 9 < len(data):
        marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            data[i + 5:i + 9] = struct.pack(">HH", height, width)
            return bytes(data)
        i += 2 + length
    raise ValueError("no frame header")


def multipart(username, token, data):
    boundary = b"hostileboundary"
    body = (b"--" + boundary + b"\r\nContent-Disposition: form-data; name=\"file\"; "
            b"filename=\"a.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + data +
            b"\r\n--" + boundary + b"--\r\n")
    return body, "multipart/form-data; boundary=" + boundary.decode()


class WsRaw:
    """A WebSocket client on a plain socket, so a test can stop reading on purpose."""

    def __init__(self, server, username, token, rcvbuf=4096):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        self.sock.connect(("127.0.0.1", server.port))
        key = base64.b64encode(os.urandom(16))
        self.sock.sendall(b"GET /ws?temp=temp&username=" + username.encode() + b"&token=" +
                          token.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                          b"Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                          b"Sec-WebSocket-Key: " + key + b"\r\n\r\n")
        answer = b""
        while b"\r\n\r\n" not in answer:
            answer += self.sock.recv(1)
        assert answer.startswith(b"HTTP/1.1 101"), answer

    def frame(self, payload):
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        n = len(payload)
        head = bytes([0x82]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack(">H", n))
        return head + mask + masked


class HostileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = h.temp_dir()
        cls.data = os.path.join(cls.dir.name, "data")
        cls.server = h.Server(h.server_binary(), cls.data, "--max-connections-per-address", "40").start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.dir.cleanup()

    def test_declared_length_over_the_cap_is_refused_with_413(self):
        for path in ["/account/login", "/avatar/change-avatar", "/public/version"]:
            for length in [2 * 1024 * 1024, 1024 * 1024 + 64 * 1024 + 1, 10 ** 12]:
                with self.subTest(path=path, length=length):
                    request = (b"POST " + path.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               b"Content-Length: " + str(length).encode() + b"\r\n\r\n")
                    answers = responses(raw_exchange(self.server, request, timeout=15, answers=1))
                    self.assertEqual(len(answers), 1)
                    self.assertEqual(answers[0][0], 413)
                    self.assertFalse(json.loads(answers[0][1])["success"])

    def test_a_header_block_over_the_limit_is_refused_with_431(self):
        request = post("/public/version", extra=b"X-Filler: " + b"a" * (20 * 1024) + b"\r\n")
        answers = responses(raw_exchange(self.server, request, timeout=15))
        self.assertEqual([a[0] for a in answers], [431])
        self.assertFalse(json.loads(answers[0][1])["success"])

    def test_pipelined_requests_are_all_answered_in_order(self):
        request = (post("/public/version") + post("/account/login", b"not json") +
                   post("/nowhere") + post("/public/version", extra=b"Connection: close\r\n"))
        answers = responses(raw_exchange(self.server, request, timeout=15))
        self.assertEqual([a[0] for a in answers], [200, 400, 404, 200])
        self.assertEqual(json.loads(answers[3][1])["minimumVersion"], "1.0.0")

    def test_a_websocket_peer_that_does_not_read_is_closed(self):
        token = h.register(self.server, "slowreader")
        ws = WsRaw(self.server, "slowreader", token)
        message = ws.frame(h.command("fetch-game-data"))
        ws.sock.settimeout(0.05)
        sent = 0
        deadline = time.monotonic() + 60
        closed = False
        while sent < 200000 and time.monotonic() < deadline and not closed:
            try:
                ws.sock.sendall(message * 200)
                sent += 200
            except socket.timeout:
                time.sleep(0.05)
            except (BrokenPipeError, ConnectionResetError):
                closed = True
        # Drain what the server wrote; a closed connection ends with end-of-file (or a reset),
        # long before the 120 s idle time.
        ws.sock.settimeout(1)
        deadline = time.monotonic() + 20
        while not closed and time.monotonic() < deadline:
            try:
                if not ws.sock.recv(1 << 20):
                    closed = True
            except socket.timeout:
                pass
            except ConnectionResetError:
                closed = True
        ws.sock.close()
        self.assertTrue(closed, "the connection stayed open")
        self.assertEqual(h.request(self.server, "/public/version")[0], 200)

    def test_connections_over_the_per_address_cap_are_refused_at_accept(self):
        held = []
        try:
            for _ in range(60):
                s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                s.bind(("127.0.0.5", 0))
                s.connect(("127.0.0.1", self.server.port))
                held.append(s)
            time.sleep(1)
            refused = 0
            for s in held:
                try:
                    refused += s.recv(1, socket.MSG_DONTWAIT) == b""
                except BlockingIOError:
                    pass
                except ConnectionResetError:
                    refused += 1
            self.assertEqual(refused, 20)
            # Another address is served at once, and so is this one for a new request once one of
            # its connections is gone.
            start = time.monotonic()
            answers = responses(raw_exchange(self.server, post("/public/version", extra=b"Connection: close\r\n"),
                                             source="127.0.0.6"))
            self.assertEqual([a[0] for a in answers], [200])
            self.assertLess(time.monotonic() - start, 2)
        finally:
            for s in held:
                s.close()
        time.sleep(0.5)
        answers = responses(raw_exchange(self.server, post("/public/version", extra=b"Connection: close\r\n"),
                                         source="127.0.0.5"))
        self.assertEqual([a[0] for a in answers], [200])

    def test_login_guessing_is_refused_at_once_per_user_name(self):
        h.register(self.server, "guessme")
        messages = []
        for i in range(15):
            status, answer = h.request(self.server, "/account/login",
                                       {"username": "guessme", "password": "wrong%d" % i})
            self.assertEqual(status, 200)
            self.assertFalse(answer["success"])
            messages.append(answer["message"])
        self.assertEqual(messages[0], "username atau password salah")
        self.assertIn("terlalu banyak percobaan", messages[-1])
        # The right password does not open a name under attack until the limit has passed.
        status, answer = h.request(self.server, "/account/login", {"username": "guessme", "password": "rahasia1"})
        self.assertIn("terlalu banyak percobaan", answer["message"])
        # Other names from the same address are not affected.
        h.register(self.server, "bystander")
        h.login(self.server, "bystander")

    def test_database_file_and_directory_are_private(self):
        h.register(self.server, "permcheck")
        self.assertEqual(stat.S_IMODE(os.stat(self.data).st_mode), 0o700)
        for name in os.listdir(self.data):
            if name.startswith("narvo.sqlite3"):
                with self.subTest(name=name):
                    self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.data, name)).st_mode), 0o600)

    def test_an_avatar_is_stored_and_served_re_encoded_within_bounds(self):
        token = h.register(self.server, "bomber")
        status, default = h.request(self.server, "/avatars/bomber", method="GET")
        self.assertEqual(jpeg_size(default), (128, 128))
        for claimed in [(4096, 4096), (4096, 1000), (1000, 600), (128, 128)]:
            with self.subTest(claimed=claimed):
                body, ctype = multipart("bomber", token, with_frame_size(default, *claimed))
                status, answer = h.request(self.server, "/avatar/change-avatar", raw=body, content_type=ctype,
                                           headers={"username": "bomber", "token": token})
                self.assertTrue(answer["success"], answer)
                status, served = h.request(self.server, "/avatars/bomber", method="GET")
                width, height = jpeg_size(served)
                self.assertLessEqual(max(width, height), 512)
                scale = min(1.0, 512 / max(claimed))
                self.assertEqual((width, height), (max(1, round(claimed[0] * scale)), max(1, round(claimed[1] * scale))))


class HashingFloodTest(unittest.TestCase):
    """With the real argon2id cost, a flood of wrong logins leaves the rest of the server fast."""

    def test_version_and_a_correct_login_stay_fast_during_a_login_flood(self):
        with h.temp_dir() as data:
            server = h.Server(h.server_binary(), data, weak=False)
            with server:
                h.register(server, "realuser")

                def wrong(i):
                    return h.request(server, "/account/login",
                                     {"username": "victim%d" % i, "password": "wrongpass"})[1]["message"]

                with concurrent.futures.ThreadPoolExecutor(max_workers=100) as pool:
                    flood = [pool.submit(wrong, i) for i in range(300)]
                    time.sleep(0.5)
                    start = time.monotonic()
                    self.assertEqual(h.request(server, "/public/version")[0], 200)
                    version_time = time.monotonic() - start
                    messages = [f.result() for f in flood]
                self.assertLess(version_time, 1.0)
                refused = [m for m in messages if m in ("terlalu banyak percobaan, coba lagi beberapa menit lagi",
                                                        "server sedang sibuk, coba lagi sebentar lagi")]
                self.assertGreater(len(refused), 200)
                self.assertEqual(len(messages) - len(refused), messages.count("username atau password salah"))
                # The flood spent the address's attempts; another address logs in at once.
                start = time.monotonic()
                login = post("/account/login", json.dumps({"username": "realuser", "password": "rahasia1"}).encode(),
                             extra=b"Connection: close\r\n")
                answers = responses(raw_exchange(server, login, source="127.0.0.9", timeout=20))
                self.assertTrue(json.loads(answers[0][1])["success"])
                self.assertLess(time.monotonic() - start, 2.0)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
