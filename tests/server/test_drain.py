"""A graceful stop: /healthz says whether the process takes players; SIGTERM makes it answer
503, refuse new WebSockets, close the open ones with 1001 (going away) after answering the
commands already taken, commit them and exit 0."""

import asyncio
import signal
import time
import unittest
import urllib.error
import urllib.request

import websockets

import narvo_harness as h


def health(server, method="GET"):
    req = urllib.request.Request(server.base + "/healthz", method=method)
    try:
        with urllib.request.urlopen(req, timeout=10) as res:
            return res.status, res.read()
    except urllib.error.HTTPError as err:
        return err.code, err.read()


class HealthTest(unittest.TestCase):
    def test_answers_while_serving(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data) as server:
            for method, status, body in [("GET", 200, b"ok\n"), ("HEAD", 200, b""),
                                         ("POST", 405, b"method not allowed\n")]:
                with self.subTest(method=method):
                    self.assertEqual(health(server, method), (status, body))


class DrainTest(unittest.TestCase):
    def test_sigterm_drains_and_keeps_every_answered_spin(self):
        with h.temp_dir() as data:
            server = h.Server(h.server_binary(), data, "--drain-seconds", "2", "--seed", "5")
            server.start()
            try:
                tokens = {name: h.register(server, name) for name in ("tenang", "santai")}

                async def scenario():
                    spinner = await h.connect(server, "tenang", tokens["tenang"])
                    idle = await h.connect(server, "santai", tokens["santai"])
                    # Spins in flight when the stop comes: each is either answered (and then
                    # kept) or never run.
                    for _ in range(30):
                        await spinner.send("spin", multiplier=1)
                    await spinner.expect(h.TAG_SPIN_RESULT)
                    answered = 1
                    server.proc.send_signal(signal.SIGTERM)
                    closes = {}
                    for name, client in (("tenang", spinner), ("santai", idle)):
                        try:
                            while True:
                                tag, fields = await client.frame(timeout=10)
                                if tag == h.TAG_SPIN_RESULT:
                                    answered += 1
                        except websockets.ConnectionClosed as closed:
                            closes[name] = closed.code
                    # Still draining: the balancer's check says so, new sockets are refused,
                    # REST is still answered.
                    self.assertEqual(health(server), (503, b"draining\n"))
                    with self.assertRaises(websockets.InvalidStatusCode) as refused:
                        await websockets.connect(h.ws_url(server, "santai", tokens["santai"]))
                    self.assertEqual(refused.exception.status_code, 503)
                    status, answer = h.request(server, "/public/version", {})
                    self.assertEqual(status, 200, answer)
                    return answered, closes

                started = time.monotonic()
                answered, closes = h.run(scenario())
                self.assertEqual(closes, {"tenang": 1001, "santai": 1001})
                self.assertEqual(server.proc.wait(timeout=20), 0)
                self.assertLess(time.monotonic() - started, 15)
            finally:
                server.stop()

            with h.Server(h.server_binary(), data) as again:
                token = h.login(again, "tenang")

                async def counters():
                    c = await h.connect(again, "tenang", token)
                    data = await c.game_data()
                    await c.ws.close()
                    return data

                self.assertEqual(h.run(counters())["energy"], 50 - answered)


if __name__ == "__main__":
    unittest.main(argv=[__import__("sys").argv[0]])
