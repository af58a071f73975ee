"""Raids through the wire with a fixed seed: the outcome in the spin result, the coins moved,
a notification for both players, and the connected victim's fresh counters and notice pushed to
it at once."""

import unittest

import narvo_harness as h


class RaidTest(unittest.TestCase):
    def test_raid_takes_coins_and_notifies_both_players(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data, "--seed", "3", "--start-energy", "200") as server:
            raider = h.register(server, "raider1")
            victim = h.register(server, "victim1")

            async def scenario():
                a = await h.connect(server, "raider1", raider)
                b = await h.connect(server, "victim1", victim)
                before = await b.game_data()
                spins = []
                for _ in range(200):
                    await a.send("spin", multiplier=1)
                    spins.append(await a.expect(h.TAG_SPIN_RESULT))
                    if spins[-1]["item"] == "steal":
                        break
                # The raided player is sent the new counters and told, without asking.
                pushed = await b.expect(h.TAG_PLAYER_GAME_DATA)
                told = await b.expect(h.TAG_GLOBAL_SIMPLE_NOTIF)
                after = await b.game_data()
                self.assertEqual(pushed, after)
                await a.send("fetch-notif")
                raider_notifs = (await a.expect(h.TAG_NOTIF_LOGS))["notifs"]
                await b.send("fetch-notif")
                victim_notifs = (await b.expect(h.TAG_NOTIF_LOGS))["notifs"]
                await b.send("fetch-notif")
                victim_again = (await b.expect(h.TAG_NOTIF_LOGS))["notifs"]
                await a.ws.close()
                await b.ws.close()
                return before, spins, after, raider_notifs, victim_notifs, victim_again, pushed, told

            (before, spins, after, raider_notifs, victim_notifs, victim_again, pushed,
             told) = h.run(scenario())
            raid = spins[-1]
            self.assertEqual(raid["item"], "steal", "a raid within 200 spins")
            self.assertEqual(raid["slots"], ["steal"] * 3)
            self.assertEqual(raid["raid"]["target"], "victim1")
            self.assertTrue(raid["raid"]["success"])
            self.assertEqual(raid["raid"]["amount"], before["coin"] // 4)
            self.assertEqual(raid["amount"], raid["raid"]["amount"])
            self.assertEqual(after["coin"], before["coin"] - raid["raid"]["amount"])
            self.assertTrue(all(s["raid"] is None for s in spins[:-1]))
            self.assertEqual(pushed, after, "the victim got its counters without asking")
            self.assertEqual(told["message"], "raider1 membajak %s coin darimu!"
                             % "{:,}".format(raid["raid"]["amount"]).replace(",", "."))

            self.assertEqual(len(raider_notifs), 1)
            self.assertEqual(raider_notifs[0]["username"], "victim1")
            self.assertIn(str(raid["raid"]["amount"]), raider_notifs[0]["content"])
            self.assertEqual(len(victim_notifs), 1)
            self.assertEqual(victim_notifs[0]["username"], "raider1")
            self.assertNotEqual(victim_notifs[0]["id"], raider_notifs[0]["id"])
            self.assertEqual(victim_again, victim_notifs, "ids are stable")


if __name__ == "__main__":
    unittest.main(argv=[__file__])
