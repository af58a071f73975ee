"""The champs and prize event endpoints of narvo-server through a real HTTP client (urllib):
credentials, bodies that are not what they should be, a whole period with its claim, and the
claim code kept once drawn."""

import os
import sqlite3
import time
import unittest

import narvo_harness as h


class ChampsRestTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Seed 5 draws hero 1 as the first period's winner (the tests run in name order, so the
        # period test settles the first period).
        cls.dir = h.temp_dir()
        cls.server = h.Server(h.server_binary(), cls.dir.name, "--champs-seconds", "2",
                              "--seed", "5").start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.dir.cleanup()

    def post(self, path, body=None, token=None, username=None):
        headers = {}
        if token is not None:
            headers = {"username": username, "token": token}
        return h.request(self.server, path, body, headers=headers)

    def test_credentials(self):
        token = h.register(self.server, "pintu_kredensial")
        for path in ("/champs", "/champs/choose", "/champs/check-history", "/champs/claim-reward",
                     "/winner"):
            for headers in ({}, {"username": "pintu_kredensial", "token": "0" * 64},
                            {"username": "orang_lain", "token": token}):
                status, answer = h.request(self.server, path, {}, headers=headers)
                self.assertEqual((path, status), (path, 401))
                self.assertEqual(answer["message"], "sesi tidak valid, silakan login ulang")
        for path in ("/public/leaderboard", "/public/leaderboards"):
            status, answer = h.request(self.server, path)
            self.assertEqual(status, 200)
            self.assertEqual(answer["eventName"], "Pirate King Mingguan")
            self.assertIsInstance(answer["leaderboards"], list)

    def test_bodies_that_do_not_fit(self):
        token = h.register(self.server, "badan_aneh")
        me = dict(token=token, username="badan_aneh")
        status, _ = h.request(self.server, "/champs/choose", raw=b"{not json",
                              headers={"username": "badan_aneh", "token": token})
        self.assertEqual(status, 400)
        for body in ({}, {"heroId": "1"}, {"heroId": 1.5}, {"heroId": None}, {"heroId": 99}):
            status, answer = self.post("/champs/choose", body, **me)
            self.assertEqual(status, 200)
            self.assertFalse(answer["success"], body)
        for body in ({}, {"rewardId": -1}, {"rewardId": 2 ** 62}):
            status, answer = self.post("/champs/claim-reward", body, **me)
            self.assertFalse(answer["success"], body)
        status, answer = self.post("/champs/check-history", {"prevCheckedId": "x"}, **me)
        self.assertEqual((status, answer["checkedId"]), (200, 0))
        coin = h.one(self.dir.name, "SELECT coin FROM players WHERE username = 'badan_aneh'")
        self.assertEqual(coin, 5000)

    def test_a_period_with_its_claim(self):
        token = h.register(self.server, "satu_periode")
        me = dict(token=token, username="satu_periode")
        for hero in (1, 2, 3, 4, 5):
            self.assertTrue(self.post("/champs/choose", {"heroId": hero}, **me)[1]["success"])
        refused = self.post("/champs/choose", {"heroId": 6}, **me)[1]
        self.assertEqual(refused, {"success": False, "message": "coin kamu tidak mencukupi"})
        current = self.post("/champs", {"reason": "no reason"}, **me)[1]
        self.assertTrue(current["endDate"].endswith("Z"))
        self.assertEqual([c["playerBetCounter"] for c in current["champs"]], [1, 1, 1, 1, 1, 0])
        time.sleep(2.2)
        result = self.post("/champs/check-history", {"prevCheckedId": 0}, **me)[1]
        self.assertGreater(result["checkedId"], 0)
        self.assertEqual(len(result["bets"]), 5)
        reward = result["reward"]
        self.assertIsNotNone(reward, result)
        claim = self.post("/champs/claim-reward", {"rewardId": reward["rewardId"]}, **me)[1]
        self.assertTrue(claim["success"])
        again = self.post("/champs/claim-reward", {"rewardId": reward["rewardId"]}, **me)[1]
        self.assertEqual(again, {"success": False, "message": "hadiah sudah diklaim"})
        stars = h.one(self.dir.name, "SELECT activity_poin FROM players WHERE username = 'satu_periode'")
        self.assertEqual(stars, reward["quantity"])
        board = h.request(self.server, "/public/leaderboards")[1]
        self.assertIn({"username": "satu_periode", "score": str(reward["quantity"])},
                      board["leaderboards"])
        self.assertLessEqual(len(h.request(self.server, "/public/leaderboard")[1]["leaderboards"]), 5)
        # The week runs: no code yet.
        self.assertEqual(self.post("/winner", None, **me)[1]["code"], "")


@unittest.skipIf(h.on_postgres(), "an SQLite file as an older server left it")
class OlderDatabaseTest(unittest.TestCase):
    """A database from before the prize event codes were sealed: the back end starts, seals the
    clear codes and keeps no clear copy in the file."""

    def test_clear_codes_are_sealed_on_start(self):
        with h.temp_dir() as data:
            with h.Server(h.server_binary(), data) as server:
                h.register(server, "pemain_lama")
            server.proc.stdout.close()
            path = os.path.join(data, "narvo.sqlite3")
            code = "ZXCVBNMKLP"
            with sqlite3.connect(path) as db:
                # Such a file had no event_awards and no record of schema steps.
                db.execute("DROP TABLE event_awards")
                db.execute("DROP TABLE schema_version")
                db.execute("CREATE TABLE event_prizes (event_index INTEGER NOT NULL, player_id "
                           "INTEGER NOT NULL REFERENCES players(id), rank INTEGER NOT NULL, "
                           "code TEXT NOT NULL, detail TEXT NOT NULL, "
                           "PRIMARY KEY (event_index, player_id))")
                db.execute("INSERT INTO event_prizes SELECT 3, id, 1, ?, 'lama' FROM players",
                           (code,))
            db.close()
            with h.Server(h.server_binary(), data) as server:
                self.assertTrue(server.alive())
                status, _ = h.request(server, "/public/leaderboard")
                self.assertEqual(status, 200)
            server.proc.stdout.close()
            with sqlite3.connect(path) as db:
                tables = {r[0] for r in db.execute("SELECT name FROM sqlite_master")}
                rows = db.execute("SELECT event_index, rank, typeof(sealed_code), detail "
                                  "FROM event_awards").fetchall()
            db.close()
            self.assertNotIn("event_prizes", tables)
            self.assertEqual(rows, [(3, 1, "blob", "lama")])
            with open(path, "rb") as f:
                self.assertNotIn(code.encode(), f.read())


if __name__ == "__main__":
    unittest.main()
