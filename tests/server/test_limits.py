"""narvo-server's limits against one abuser, seen by everybody else: a stranger guessing a
player's password, one account uploading avatars in parallel, and a few addresses holding
connections open."""

import concurrent.futures
import json
import socket
import time
import unittest

import narvo_harness as h
from test_hostile import multipart, raw_exchange, responses

WRONG = "username atau password salah"
TOO_MANY = "terlalu banyak percobaan, coba lagi beberapa menit lagi"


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


if __name__ == "__main__":
    unittest.main(argv=[__file__])
