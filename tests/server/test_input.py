"""narvo-server against requests that are not what they claim to be: HTTP messages whose framing
cannot be trusted, whole numbers that do not fit, and push tokens that are not text."""

import os
import unittest

import narvo_harness as h
from test_hostile import raw_exchange, responses


class InputTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = h.temp_dir()
        cls.server = h.Server(h.server_binary(), cls.dir.name).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.dir.cleanup()

    def test_broken_framing_is_answered_400(self):
        body = b'{"a":1}'
        cases = {
            "length and chunked": b"POST /public/version HTTP/1.1\r\nHost: x\r\nContent-Length: 7\r\n"
                                  b"Transfer-Encoding: chunked\r\n\r\n7\r\n" + body + b"\r\n0\r\n\r\n",
            "two lengths": b"POST /public/version HTTP/1.1\r\nHost: x\r\nContent-Length: 7\r\n"
                           b"Content-Length: 9\r\n\r\n" + body,
            "two equal lengths": b"POST /public/version HTTP/1.1\r\nHost: x\r\nContent-Length: 7\r\n"
                                 b"Content-Length: 7\r\n\r\n" + body,
            "negative length": b"POST /public/version HTTP/1.1\r\nHost: x\r\nContent-Length: -7\r\n\r\n" + body,
            "bare LF lines": b"POST /public/version HTTP/1.1\nHost: x\nContent-Length: 7\n\n" + body,
            "bad chunk size": b"POST /public/version HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                              b"zz\r\n" + body + b"\r\n0\r\n\r\n",
        }
        for name, data in cases.items():
            with self.subTest(name):
                got = responses(raw_exchange(self.server, data, timeout=5, answers=1))
                self.assertEqual(len(got), 1, got)
                status, answer = got[0]
                self.assertEqual(status, 400)
                self.assertEqual(h.json.loads(answer),
                                 {"success": False, "message": "permintaan HTTP tidak valid"})
        # The server goes on serving.
        self.assertEqual(h.request(self.server, "/public/version")[0], 200)

    def test_whole_numbers_out_of_range_are_refused(self):
        token = h.register(self.server, "angka_besar")
        me = {"username": "angka_besar", "token": token}
        cases = [
            ("/champs/choose", b'{"heroId":1e30}', "heroId"),
            ("/champs/choose", b'{"heroId":-1e300}', "heroId"),
            ("/champs/choose", b'{"heroId":18446744073709551615}', "heroId"),
            ("/champs/choose", b'{"heroId":9223372036854775808}', "heroId"),
            ("/champs/check-history", b'{"prevCheckedId":1e19}', "prevCheckedId"),
            ("/champs/claim-reward", b'{"rewardId":-9.3e18}', "rewardId"),
        ]
        for path, body, key in cases:
            with self.subTest(body=body):
                status, answer = h.request(self.server, path, raw=body, headers=me)
                self.assertEqual((status, answer), (400, {"success": False, "message": key + " di luar jangkauan"}))
        # Whole numbers written as floats inside the range still count.
        status, answer = h.request(self.server, "/champs/choose", raw=b'{"heroId":1.0}', headers=me)
        self.assertEqual((status, answer["success"]), (200, True), answer)
        status, answer = h.request(self.server, "/champs/choose", raw=b'{"heroId":9223372036854775807}', headers=me)
        self.assertEqual((status, answer["message"]), (200, "hero tidak ditemukan"))

    def test_push_token_is_replaced_only_by_text(self):
        token = h.register(self.server, "token_dorong")

        def stored():
            """The player's whole row: whatever column holds the push token."""
            return h.rows(self.dir.name, "SELECT * FROM players WHERE username='token_dorong'")

        async def send(*tokens):
            c = await h.connect(self.server, "token_dorong", token)
            for value in tokens:
                await c.send_raw(h.json.dumps({"cid": "update-fcm", "data": h.json.dumps(value)}).encode())
            # Commands of one connection run in order: the profile answer comes after them.
            await c.send("fetch-profile")
            await c.expect(h.TAG_PLAYER_PROFILE_DATA)
            await c.ws.close()

        before = stored()
        h.run(send({"token": "token-perangkat-1"}))
        first = stored()
        self.assertNotEqual(first, before, "a text token is stored")
        h.run(send({"token": 12345}, {"token": None}, {"token": ["a"]}, {"token": {"x": 1}}, {}))
        self.assertEqual(stored(), first)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
