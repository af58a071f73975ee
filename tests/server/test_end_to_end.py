"""A player's whole visit: register, sign in on the WebSocket the way the client does, spin,
and read counters that agree with every spin result."""

import unittest

import narvo_harness as h


class EndToEndTest(unittest.TestCase):
    def test_register_connect_spin_and_read_consistent_counters(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data, "--seed", "2024") as server:
            status, version = h.request(server, "/public/version")
            self.assertEqual(version["minimumVersion"], "1.0.0")
            token = h.register(server, "Pemain01")
            token = h.login(server, "pemain01")

            async def visit():
                c = await h.connect(server, "pemain01", token)
                # What the machine manager sends once signed in.
                await c.send("fetch-game-data")
                start = await c.expect(h.TAG_PLAYER_GAME_DATA)
                await c.send("check-recharge")
                countdown = (await c.expect(h.TAG_RECHARGE_ENERGY_DATA))["countdown"]
                rounds = []
                for _ in range(12):
                    await c.send("spin", multiplier=1)
                    spin = await c.expect(h.TAG_SPIN_RESULT)
                    # After each reward display the client asks for fresh counters.
                    await c.send("fetch-game-data")
                    rounds.append((spin, await c.expect(h.TAG_PLAYER_GAME_DATA)))
                await c.ws.close()
                return start, countdown, rounds

            start, countdown, rounds = h.run(visit())
            self.assertEqual(countdown, 300)
            previous = start
            for spin, counters in rounds:
                with self.subTest(spin=spin):
                    self.assertEqual(counters["energy"], previous["energy"] - 1)
                    gained = {k: counters[k] - previous[k] for k in ("coin", "shield", "hammer")}
                    expect = {"coin": 0, "shield": 0, "hammer": 0}
                    expect[spin["item"]] = spin["amount"]
                    self.assertEqual(gained, expect)
                    jackpot = spin["slots"][0] == spin["slots"][1] == spin["slots"][2]
                    if spin["item"] == "coin" and jackpot and spin["slots"][0] == "coin":
                        self.assertEqual(spin["amount"], 5000)
                previous = counters
            self.assertEqual(previous["energy"], 38)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
