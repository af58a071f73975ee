"""The WebSocket flow of narvo-server through python3-websockets, frames read with the
flatc-generated Python readers."""

import json
import unittest

import websockets

import narvo_harness as h


class WebsocketTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = h.temp_dir()
        cls.server = h.Server(h.server_binary(), cls.dir.name, "--seed", "7").start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.dir.cleanup()

    def test_upgrade_is_refused_without_valid_credentials(self):
        token = h.register(self.server, "wsrefused")
        other = h.register(self.server, "wsother")
        urls = [
            "ws://127.0.0.1:%d/ws" % self.server.port,
            "ws://127.0.0.1:%d/ws?temp=temp&username=wsrefused" % self.server.port,
            "ws://127.0.0.1:%d/ws?temp=temp&username=wsrefused&token=" % self.server.port,
            h.ws_url(self.server, "wsrefused", "0" * 64),
            h.ws_url(self.server, "wsrefused", other),
            h.ws_url(self.server, "nosuchplayer", token),
        ]

        async def attempt(url):
            try:
                ws = await websockets.connect(url, ping_interval=None)
            except websockets.exceptions.InvalidStatusCode as refused:
                return refused.status_code
            await ws.close()
            return 101

        for url in urls:
            with self.subTest(url=url.replace(token, "<token>")):
                self.assertEqual(h.run(attempt(url)), 401)
        self.assertEqual(h.run(attempt(h.ws_url(self.server, "wsrefused", token))), 101)

    def test_first_frame_is_authed_and_game_data_has_the_start_counters(self):
        token = h.register(self.server, "wsfresh")

        async def scenario():
            c = await h.connect(self.server, "WSFRESH", token)
            data = await c.game_data()
            await c.ws.close()
            return data

        self.assertEqual(h.run(scenario()), {"coin": 5000, "energy": 50, "maxEnergy": 50, "shield": 0,
                                             "video": 0, "hammer": 1, "activityPoin": 0})

    def test_spins_until_energy_runs_out(self):
        token = h.register(self.server, "wsspinner")

        async def scenario():
            c = await h.connect(self.server, "wsspinner", token)
            results = []
            for _ in range(50):
                await c.send("spin", multiplier=1)
                results.append(await c.expect(h.TAG_SPIN_RESULT))
            await c.send("spin", multiplier=1)
            refusal = await c.expect(h.TAG_GLOBAL_SIMPLE_NOTIF)
            quiet = await c.silent()
            await c.send("check-recharge")
            countdown = (await c.expect(h.TAG_RECHARGE_ENERGY_DATA))["countdown"]
            data = await c.game_data()
            await c.ws.close()
            return results, refusal, quiet, countdown, data

        results, refusal, quiet, countdown, data = h.run(scenario())
        for r in results:
            self.assertEqual(len(r["slots"]), 3)
            self.assertTrue(set(r["slots"]) <= h.SLOT_ITEMS, r)
            self.assertEqual(r["multiplier"], 1)
            self.assertGreaterEqual(r["amount"], 0)
        self.assertEqual(refusal["message"], "Energi kamu habis. Tunggu isi ulang energi untuk spin lagi.")
        self.assertTrue(quiet, "one refusal, no spin result")
        self.assertTrue(1 <= countdown <= 300, countdown)
        self.assertEqual(data["energy"], 0)
        coins = 5000 + sum(r["amount"] for r in results if r["item"] in ("coin", "steal"))
        self.assertEqual(data["coin"], coins)
        self.assertEqual(data["hammer"], 1 + sum(r["amount"] for r in results if r["item"] == "hammer"))
        self.assertEqual(data["shield"], sum(r["amount"] for r in results if r["item"] == "shield"))

    def test_countdown_at_full_energy_is_the_full_interval(self):
        token = h.register(self.server, "wsfull")

        async def scenario():
            c = await h.connect(self.server, "wsfull", token)
            countdowns = []
            for _ in range(3):
                await c.send("check-recharge")
                countdowns.append((await c.expect(h.TAG_RECHARGE_ENERGY_DATA))["countdown"])
            quiet = await c.silent()
            await c.ws.close()
            return countdowns, quiet

        countdowns, quiet = h.run(scenario())
        self.assertEqual(countdowns, [300, 300, 300])
        self.assertTrue(quiet, "no player data frame when nothing was refilled")

    def test_bad_input_is_ignored_and_the_connection_stays(self):
        token = h.register(self.server, "wsbadinput")
        bad = [
            b"not json",
            b"",
            b"[1,2,3]",
            b'{"data":"{}"}',
            b'{"cid":42,"data":"{}"}',
            b'{"cid":"spin","data":"{not json"}',
            b'{"cid":"no-such-command","data":"{}"}',
            b'{"t":"rpc","id":1,"cid":"spec-battleground","data":"{\\"roomId\\":\\"r1\\"}"}',
            b"\x00\x01\x02\x03",
            "teks".encode("utf-16"),
            b'{"cid":"spin","data":"' + b"x" * (1024 * 1024) + b'"}',
        ]

        async def scenario():
            c = await h.connect(self.server, "wsbadinput", token)
            for message in bad:
                await c.send_raw(message)
            await c.send_raw(b'{"cid":"fetch-game-data","data":"{}"}'.decode())  # a text message too
            data = await c.expect(h.TAG_PLAYER_GAME_DATA)
            quiet = await c.silent()
            await c.ws.close()
            return data, quiet

        data, quiet = h.run(scenario())
        self.assertEqual(data["energy"], 50, "none of the bad messages spun")
        self.assertTrue(quiet)
        self.assertTrue(self.server.alive())

    def test_profile_submit_and_refusals(self):
        token = h.register(self.server, "wsprofile")
        refusals = [
            ({"nickname": "n" * 31, "phone": ""}, "nickname maksimal 30 karakter"),
            ({"nickname": "ok", "phone": "08123abc"}, "nomor telepon hanya boleh angka, maksimal 15 digit"),
            ({"nickname": "ok", "phone": "1" * 16}, "nomor telepon hanya boleh angka, maksimal 15 digit"),
            ({"nickname": "ok", "phone": "+62812"}, "nomor telepon hanya boleh angka, maksimal 15 digit"),
        ]

        async def scenario():
            c = await h.connect(self.server, "wsprofile", token)
            await c.send("fetch-profile")
            before = await c.expect(h.TAG_PLAYER_PROFILE_DATA)
            answers = []
            for data, _ in refusals:
                await c.send("submit-profile", **data)
                answers.append((await c.expect(h.TAG_GLOBAL_SIMPLE_NOTIF))["message"])
            # Thirty non-ASCII characters, sent as \\u escapes as an ASCII-only writer would.
            nickname = "\u00e9" * 30
            await c.send_raw(json.dumps({"cid": "submit-profile",
                                         "data": json.dumps({"nickname": nickname, "phone": "081234567890123"})}))
            submitted = await c.expect(h.TAG_PLAYER_PROFILE_DATA)
            saved = (await c.expect(h.TAG_GLOBAL_SIMPLE_NOTIF))["message"]
            await c.send("fetch-profile")
            after = await c.expect(h.TAG_PLAYER_PROFILE_DATA)
            await c.send("update-fcm", token="push-token-value")
            quiet = await c.silent()
            await c.ws.close()
            return before, answers, nickname, submitted, saved, after, quiet

        before, answers, nickname, submitted, saved, after, quiet = h.run(scenario())
        self.assertEqual(before, {"username": "wsprofile", "nickname": "", "phone": "",
                                  "avatarUrl": self.server.base + "/avatars/wsprofile"})
        self.assertEqual(answers, [message for _, message in refusals])
        self.assertEqual(submitted, after)
        self.assertEqual(saved, "Profil tersimpan.")
        self.assertEqual((after["nickname"], after["phone"]), (nickname, "081234567890123"))
        self.assertTrue(quiet, "update-fcm answers nothing")
        import narvo_sealed
        sealed = h.one(self.dir.name, "SELECT push_token FROM players WHERE username='wsprofile'")
        # Kept sealed: not in the clear, and it opens with the data directory's key.
        self.assertNotIn(b"push-token-value", sealed)
        self.assertEqual(narvo_sealed.open_sealed(self.dir.name, sealed), "push-token-value")


if __name__ == "__main__":
    unittest.main(argv=[__file__])
