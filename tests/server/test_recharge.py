"""Energy refill over the WebSocket, with a two-second refill interval."""

import time
import unittest

import narvo_harness as h


class RechargeTest(unittest.TestCase):
    def test_refill_adds_five_up_to_the_maximum_and_the_countdown_is_never_zero(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data, "--recharge-seconds", "2") as server:
            token = h.register(server, "recharger")

            async def scenario():
                c = await h.connect(server, "recharger", token)
                for _ in range(7):
                    await c.send("spin", multiplier=1)
                    await c.expect(h.TAG_SPIN_RESULT)
                await c.send("check-recharge")
                first = await c.expect(h.TAG_RECHARGE_ENERGY_DATA)
                quiet = await c.silent(0.1)
                time.sleep(2.3)
                await c.send("check-recharge")
                second = await c.expect(h.TAG_RECHARGE_ENERGY_DATA)
                refilled = await c.expect(h.TAG_PLAYER_GAME_DATA)
                time.sleep(2.3)
                await c.send("check-recharge")
                third = await c.expect(h.TAG_RECHARGE_ENERGY_DATA)
                full = await c.expect(h.TAG_PLAYER_GAME_DATA)
                await c.send("check-recharge")
                at_full = await c.expect(h.TAG_RECHARGE_ENERGY_DATA)
                quiet_at_full = await c.silent()
                await c.ws.close()
                return first, quiet, second, refilled, third, full, at_full, quiet_at_full

            first, quiet, second, refilled, third, full, at_full, quiet_at_full = h.run(scenario())
            self.assertTrue(1 <= first["countdown"] <= 2, first)
            self.assertTrue(quiet, "no refill yet, so no player data frame")
            self.assertTrue(1 <= second["countdown"] <= 2, second)
            self.assertEqual(refilled["energy"], 43 + 5)
            self.assertEqual(full["energy"], 50, "capped at the maximum")
            self.assertEqual(full["maxEnergy"], 50)
            self.assertTrue(1 <= third["countdown"] <= 2, third)
            self.assertEqual(at_full["countdown"], 2, "the full interval at full energy")
            self.assertTrue(quiet_at_full)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
