"""Several back ends on one PostgreSQL behind HAProxy (scripts/run-cluster): players spread over
the processes, a raid between players on two processes moves the coins and notifies both, pushes
survive the loss of the processes' listening connections, coins stay exact when the processes
raid at once, and the back ends count the address each player came from, which HAProxy passes
on."""

import asyncio
import time
import unittest
import urllib.error
import urllib.request

import websockets

import narvo_harness as h
from test_proxy_protocol import register_from


async def spin_until_raid(client, spins, limit=200):
    """Spins until a raid, each answer appended to `spins`; answers the raid."""
    for _ in range(limit):
        await client.send("spin", multiplier=1)
        spin = await client.expect(h.TAG_SPIN_RESULT)
        spins.append(spin)
        if spin["item"] == "steal" and spin["raid"] is not None:
            return spin
    raise AssertionError("no raid within %d spins" % limit)


def coins_paid(spins):
    """What the spins paid out of nothing (a raid only moves coins between players)."""
    return sum(s["amount"] for s in spins if s["item"] == "coin")


async def notifications(client):
    await client.send("fetch-notif")
    return (await client.expect(h.TAG_NOTIF_LOGS))["notifs"]


class ClusterTest(unittest.TestCase):
    def test_players_on_two_processes_raid_each_other(self):
        with h.Cluster(2, "--seed", "3", "--start-energy", "400") as cluster:
            tokens = {name: h.register(cluster, name) for name in ("barat1", "timur1")}
            # The balancer checks each process's health on a port of its own.
            for k, (_, port) in cluster.backends.items():
                with urllib.request.urlopen("http://127.0.0.1:%d/healthz" % port, timeout=10) as res:
                    self.assertEqual((res.status, res.read()), (200, b"ok\n"))

            async def scenario():
                a = await h.connect(cluster, "barat1", tokens["barat1"])
                b = await h.connect(cluster, "timur1", tokens["timur1"])
                landed = {cluster.landed("barat1"), cluster.landed("timur1")}
                self.assertEqual(landed, {1, 2}, "one player on each process")
                before = {"a": await a.game_data(), "b": await b.game_data()}
                spins = []
                # Each raid reaches the raided player on the other process as a push of the
                # new counters and the popup's notice naming the raider, through the database.
                raid_by_a = await spin_until_raid(a, spins)
                pushed_b = await b.expect(h.TAG_PLAYER_GAME_DATA, timeout=10)
                told_b = await b.expect(h.TAG_GLOBAL_SIMPLE_NOTIF, timeout=10)
                self.assertTrue(told_b["message"].startswith("barat1 "), told_b)
                raid_by_b = await spin_until_raid(b, spins)
                pushed_a = await a.expect(h.TAG_PLAYER_GAME_DATA, timeout=10)
                told_a = await a.expect(h.TAG_GLOBAL_SIMPLE_NOTIF, timeout=10)
                self.assertTrue(told_a["message"].startswith("timur1 "), told_a)
                self.assertEqual(pushed_b["coin"], before["b"]["coin"] - raid_by_a["raid"]["amount"])
                self.assertEqual(pushed_a["coin"], (await a.game_data())["coin"])
                seen = {"a": await notifications(a), "b": await notifications(b)}
                after = {"a": await a.game_data(), "b": await b.game_data()}
                await a.ws.close()
                await b.ws.close()
                return before, raid_by_a, raid_by_b, seen, after, spins

            before, raid_by_a, raid_by_b, seen, after, spins = h.run(scenario())
            self.assertEqual(raid_by_a["raid"]["target"], "timur1")
            self.assertEqual(raid_by_b["raid"]["target"], "barat1")
            # Each notification list holds the other's raid, whichever process wrote it.
            for me, other in (("a", "timur1"), ("b", "barat1")):
                self.assertIn(other, [n["username"] for n in seen[me]], seen[me])
            # The raids moved coins between the two players: the sum changed by exactly what
            # the other spins paid.
            total_before = before["a"]["coin"] + before["b"]["coin"]
            total_after = after["a"]["coin"] + after["b"]["coin"]
            self.assertTrue(raid_by_a["raid"]["success"] or raid_by_b["raid"]["success"])
            self.assertEqual(total_after, total_before + coins_paid(spins))

    def test_the_back_end_counts_the_address_the_player_came_from(self):
        # HAProxy passes each player's own address on (a PROXY header): one registration a
        # minute per address is counted per player, not for the balancer as a whole.
        with h.Cluster(1, "--auth-attempts-per-minute", "1") as cluster:
            self.assertTrue(register_from(cluster, "127.0.0.5", b"", "dari_lima"))
            self.assertFalse(register_from(cluster, "127.0.0.5", b"", "dari_lima_lagi"))
            self.assertTrue(register_from(cluster, "127.0.0.6", b"", "dari_enam"))
            self.assertNotIn("PROXY header refused", cluster.log(1))

    def test_a_push_survives_the_loss_of_the_listening_connections(self):
        with h.Cluster(2, "--seed", "3", "--start-energy", "400") as cluster:
            tokens = {name: h.register(cluster, name) for name in ("utara1", "selatan1")}

            async def scenario():
                a = await h.connect(cluster, "utara1", tokens["utara1"])
                b = await h.connect(cluster, "selatan1", tokens["selatan1"])
                self.assertNotEqual(cluster.landed("utara1"), cluster.landed("selatan1"))
                before = await b.game_data()
                ended = cluster.sql("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                    "WHERE application_name = 'narvo-push'")
                self.assertEqual(ended, "2", "each process's listening connection ended")
                raid = await spin_until_raid(a, [])
                expected = before["coin"] - raid["raid"]["amount"]
                # Fresh counters arrive once the links are open again, whatever came first.
                seen = []
                while expected not in seen:
                    seen.append((await b.expect(h.TAG_PLAYER_GAME_DATA, timeout=10))["coin"])
                await a.ws.close()
                await b.ws.close()

            h.run(scenario())
            # The raided player's link came back first; the raider's may follow a moment later.
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and not all(
                    "push link open again" in cluster.log(k) for k in cluster.backends):
                time.sleep(0.1)
            self.assertTrue(all("push link open again" in cluster.log(k) for k in cluster.backends))

    def test_coins_are_conserved_when_processes_raid_at_once(self):
        names = ["serbu%d" % i for i in range(9)]
        spins_each = 40
        with h.Cluster(3, "--seed", "8", "--start-energy", str(spins_each)) as cluster:
            tokens = {name: h.register(cluster, name) for name in names}

            async def play(name):
                c = await h.connect(cluster, name, tokens[name])
                # All the spins at once: the processes run them side by side.
                for _ in range(spins_each):
                    await c.send("spin", multiplier=1)
                answered = []
                while len(answered) < spins_each:
                    tag, fields = await c.frame(timeout=30)
                    if tag == h.TAG_SPIN_RESULT:
                        answered.append(fields)
                await c.ws.close()
                return answered

            async def coins(name):
                c = await h.connect(cluster, name, tokens[name])
                data = await c.game_data()
                await c.ws.close()
                return data["coin"]

            async def scenario():
                before = sum(await asyncio.gather(*(coins(n) for n in names)))
                answered = await asyncio.gather(*(play(n) for n in names))
                after = sum(await asyncio.gather(*(coins(n) for n in names)))
                return before, [s for spins in answered for s in spins], after

            before, spins, after = h.run(scenario())
            self.assertEqual({cluster.landed(n) for n in names}, {1, 2, 3})
            raids = [s for s in spins if s["raid"] is not None and s["raid"]["success"]]
            self.assertGreater(len(raids), 5, "raids between the processes happened")
            self.assertEqual(len(spins), len(names) * spins_each)
            self.assertEqual(after, before + coins_paid(spins))


if __name__ == "__main__":
    unittest.main(argv=[__file__])
