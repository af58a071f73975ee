"""A server killed with SIGKILL right after answering spins keeps every answered spin."""

import unittest

import narvo_harness as h


class KillRestartTest(unittest.TestCase):
    def test_committed_counters_survive_sigkill(self):
        with h.temp_dir() as data:
            server = h.Server(h.server_binary(), data, "--seed", "11").start()
            try:
                token = h.register(server, "survivor")

                async def spin_then_kill():
                    c = await h.connect(server, "survivor", token)
                    results = []
                    for _ in range(20):
                        await c.send("spin", multiplier=1)
                        results.append(await c.expect(h.TAG_SPIN_RESULT))
                    # Killed the moment the last answer is in: nothing else gets a chance to run.
                    server.kill()
                    return results

                results = h.run(spin_then_kill())
            finally:
                server.stop()

            expected = {
                "coin": 5000 + sum(r["amount"] for r in results if r["item"] == "coin"),
                "energy": 30,
                "maxEnergy": 50,
                "shield": sum(r["amount"] for r in results if r["item"] == "shield"),
                "video": 0,
                "hammer": 1 + sum(r["amount"] for r in results if r["item"] == "hammer"),
                "activityPoin": len(results),  # a star per spin; alone, no raid
            }
            self.assertFalse(any(r["item"] == "steal" for r in results), "alone on the server: nobody to raid")

            with h.Server(h.server_binary(), data, "--seed", "11") as again:
                async def read_back():
                    c = await h.connect(again, "survivor", token)
                    data_frame = await c.game_data()
                    await c.ws.close()
                    return data_frame

                self.assertEqual(h.run(read_back()), expected)
                self.assertTrue(h.login(again, "survivor"))


if __name__ == "__main__":
    unittest.main(argv=[__file__])
