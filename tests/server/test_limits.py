"""narvo-server's limits against one abuser, seen by everybody else: a stranger guessing a
player's password, one account uploading avatars in parallel, and a few addresses holding
connections open."""

import json
import socket
import struct
import threading
import time
import unittest

import narvo_harness as h
from test_hostile import multipart, raw_exchange, responses

WRONG = "username atau password salah"
TOO_MANY = "terlalu banyak percobaan, coba lagi beberapa menit lagi"


def flat_jpeg(width, height):
    """A real baseline JPEG of three channels of one shade each: every 8x8 block is 'no change,
    end of block' (two one-bit codes), so a large picture is small on the wire but costs a full
    decode."""
    def segment(marker, payload):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload
    # One code of length one in each table: DC category 0 is "0", AC end of block is "0".
    table = bytes([1] + [0] * 15)
    blocks = 3 * ((width + 7) // 8) * ((height + 7) // 8)
    components = b"".join(bytes([c, 0x11, 0]) for c in (1, 2, 3))
    return (b"\xff\xd8" +
            segment(0xDB, b"\x00" + bytes([1] * 64)) +
            segment(0xC0, b"\x08" + struct.pack(">HH", height, width) + b"\x03" + components) +
            segment(0xC4, b"\x00" + table + b"\x00") +
            segment(0xC4, b"\x10" + table + b"\x00") +
            segment(0xDA, b"\x03" + b"".join(bytes([c, 0]) for c in (1, 2, 3)) + b"\x00\x3f\x00") +
            bytes((blocks * 2 + 7) // 8) + b"\xff\xd9")


def post_from(server, source, path, body, headers=b""):
    """(status, JSON answer) of one POST sent from the loopback address `source`."""
    data = json.dumps(body).encode() if not isinstance(body, bytes) else body
    raw = (b"POST " + path.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           b"Content-Type: application/json\r\n" + headers +
           b"Content-Length: " + str(len(data)).encode() + b"\r\n\r\n" + data)
    got = responses(raw_exchange(server, raw, source=source, timeout=30, answers=1))
    assert got, "no answer"
    return got[0][0], json.loads(got[0][1])


def login_from(server, source, password, username="pemilik_akun"):
    status, answer = post_from(server, source, "/account/login",
                               {"username": username, "password": password})
    assert status == 200, status
    return answer["message"] if not answer["success"] else "ok"


class LoginLimitTest(unittest.TestCase):
    def test_a_strangers_guesses_do_not_lock_the_owner_out(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data, "--login-failures-per-name", "3") as server:
            h.register(server, "pemilik_akun", "rahasia1")
            # One stranger: three guesses, then that address is refused for this name, even
            # with the right password.
            self.assertEqual([login_from(server, "127.0.0.2", "salah%d" % i) for i in range(4)],
                             [WRONG, WRONG, WRONG, TOO_MANY])
            self.assertEqual(login_from(server, "127.0.0.2", "rahasia1"), TOO_MANY)
            self.assertEqual(login_from(server, "127.0.0.1", "rahasia1"), "ok")
            # Strangers on many addresses use up the name's own limit (ten times three): an
            # address that has failed at the name is refused at once, one that has not is let
            # through, so the owner still signs in from home and from anywhere new.
            for n in range(3, 12):
                for i in range(3):
                    self.assertEqual(login_from(server, "127.0.0.%d" % n, "tebak%d" % i), WRONG)
            self.assertEqual(login_from(server, "127.0.0.20", "tebakan"), WRONG)
            self.assertEqual(login_from(server, "127.0.0.20", "tebakan lagi"), TOO_MANY)
            self.assertEqual(login_from(server, "127.0.0.3", "rahasia1"), TOO_MANY)
            self.assertEqual(login_from(server, "127.0.0.1", "rahasia1"), "ok")
            self.assertEqual(login_from(server, "127.0.0.30", "rahasia1"), "ok")



class AvatarLimitTest(unittest.TestCase):
    def test_one_accounts_uploads_do_not_hold_up_other_requests(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data) as server:
            token = h.register(server, "pengunggah")
            other = h.register(server, "pemain_lain")
            picture = flat_jpeg(4096, 4096)
            body, ctype = multipart("pengunggah", token, picture)
            # The picture is one the back end takes.
            status, answer = h.request(server, "/avatar/change-avatar", raw=body, content_type=ctype,
                                       headers={"username": "pengunggah", "token": token})
            self.assertEqual((status, answer["message"]), (200, "Avatar berhasil diganti"))

            request = (b"POST /avatar/change-avatar HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                       b"username: pengunggah\r\ntoken: " + token.encode() + b"\r\nContent-Type: " +
                       ctype.encode() + b"\r\nContent-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
            sent = threading.Barrier(17)
            done = []  # (status, answer, when) of each upload

            def upload():
                sock = socket.create_connection(("127.0.0.1", server.port), timeout=60)
                sock.sendall(request)
                sent.wait()
                raw = b""
                while not responses(raw):
                    chunk = sock.recv(65536)
                    if not chunk:
                        break
                    raw += chunk
                when = time.monotonic()
                sock.close()
                status, answer = responses(raw)[0]
                done.append((status, json.loads(answer), when))

            threads = [threading.Thread(target=upload) for _ in range(16)]
            for t in threads:
                t.start()
            # Every upload is on the wire; then another player asks something.
            sent.wait()
            status, _ = h.request(server, "/champs", {}, headers={"username": "pemain_lain", "token": other})
            answered = time.monotonic()
            for t in threads:
                t.join()
            self.assertEqual(status, 200)
            accepted = [when for s, a, when in done if s == 200 and a["success"]]
            refused = [a for s, a, _ in done if s == 429]
            self.assertEqual(len(accepted) + len(refused), 16, done)
            self.assertGreaterEqual(len(accepted), 1)
            self.assertGreaterEqual(len(refused), 1)
            for a in refused:
                self.assertEqual(a, {"success": False, "imageUrl": "",
                                     "message": "unggahan avatar sebelumnya masih diproses, coba lagi sebentar lagi"})
            # The other player's answer did not wait for the pictures being decoded.
            self.assertLess(answered, min(accepted))



def open_idle(source, port):
    """A connection from `source` that sends nothing."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind((source, 0))
    sock.settimeout(10)
    sock.connect(("127.0.0.1", port))
    return sock


def dropped(sock, within):
    """True when the server closes `sock` within `within` seconds."""
    sock.settimeout(within)
    try:
        return sock.recv(1) == b""
    except socket.timeout:
        return False
    except ConnectionResetError:
        return True


class ConnectionShareTest(unittest.TestCase):
    """The connection table at a small scale: 200 places, 32 per address, the last 100 kept for
    addresses with fewer than four connections, a header due within 2 s, two WebSockets per
    account."""

    OPTIONS = ("--max-connections", "200", "--max-connections-per-address", "32",
               "--reserved-connections", "100", "--idle-seconds", "2", "--websockets-per-account", "2")

    def test_a_few_addresses_cannot_fill_the_table(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data, *self.OPTIONS) as server:
            # Seventeen addresses try 32 connections each (544 for 200 places).
            held = []
            for n in range(2, 19):
                for _ in range(32):
                    held.append(open_idle("127.0.0.%d" % n, server.port))
            time.sleep(0.3)
            kept = [s for s in held if not dropped(s, 0.01)]
            print("connections of the seventeen addresses kept open: %d of %d" % (len(kept), len(held)))
            self.assertLess(len(kept), 200)
            # A new player on a new address signs up and plays while they are held.
            status, answer = post_from(server, "127.0.0.40", "/account/register",
                                       {"username": "pemain_baru", "password": "rahasia1"})
            self.assertTrue(answer["success"], answer)

            async def play():
                ws = await h.websockets.connect(h.ws_url(server, "pemain_baru", answer["token"]),
                                                local_addr=("127.0.0.40", 0), ping_interval=None)
                c = h.Client(ws)
                await c.expect(h.TAG_WEBSOCKET_AUTHED)
                data = await c.game_data()
                await ws.close()
                return data

            self.assertEqual(h.run(play())["coin"], 5000)
            # Connections that never send a request are let go.
            self.assertTrue(all(dropped(s, 10) for s in kept))
            for s in held:
                s.close()

    def test_a_crowded_table_waits_less_for_headers(self):
        options = list(self.OPTIONS)
        options[options.index("--idle-seconds") + 1] = "12"
        with h.temp_dir() as data, h.Server(h.server_binary(), data, *options) as server:
            held = [open_idle("127.0.0.%d" % n, server.port) for n in range(2, 19) for _ in range(32)]
            time.sleep(0.3)
            early = held[0]
            # Taken in while the table is into its reserved places: a sixth of the 12 s.
            late = open_idle("127.0.0.60", server.port)
            started = time.monotonic()
            self.assertTrue(dropped(late, 8))
            waited = time.monotonic() - started
            self.assertFalse(dropped(early, 0.01), "a connection taken in earlier has its 12 s")
            self.assertTrue(1 < waited < 8, "taken in, then let go after its wait: %.1f s" % waited)
            for s in held + [late]:
                s.close()

    def test_one_account_keeps_only_its_newest_websockets(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data, *self.OPTIONS) as server:
            token = h.register(server, "banyak_koneksi")

            async def scenario():
                clients = [await h.connect(server, "banyak_koneksi", token) for _ in range(5)]
                states = []
                for c in clients:
                    try:
                        await c.send("fetch-game-data")
                        await c.expect(h.TAG_PLAYER_GAME_DATA, timeout=5)
                        states.append("open")
                    except h.websockets.ConnectionClosed:
                        states.append("closed")
                for c in clients:
                    await c.ws.close()
                return states

            self.assertEqual(h.run(scenario()), ["closed", "closed", "closed", "open", "open"])


if __name__ == "__main__":
    unittest.main(argv=[__file__])
