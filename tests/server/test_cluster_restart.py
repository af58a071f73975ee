"""A rolling restart of every back end behind HAProxy (run-cluster's SIGHUP) while players spin
and raid each other through the balancer: each process drains, closes its players with 1001,
and comes back on its port before the next one stops. The players reconnect on the close and
carry on; at the end the database holds exactly what the answers said, player by player."""

import asyncio
import time
import unittest

import websockets

import narvo_harness as h

START_ENERGY = 2000
# Well below the start energy, so no player runs dry and no refill (a day apart) comes due.
MAX_SPINS = 1500


class Player:
    def __init__(self, name, token):
        self.name = name
        self.token = token
        self.spins = []       # every answered spin
        self.unanswered = 0   # spins sent whose connection closed before their answer
        self.closes = []      # the close codes of the connections the server ended
        self.after_restart = 0


async def spin_once(c):
    """Sends a spin and reads frames up to its answer (pushes of raids in between are passed
    over); None when the connection closes first."""
    await c.send("spin", multiplier=1)
    while True:
        tag, fields = await c.frame(timeout=30)
        if tag == h.TAG_SPIN_RESULT:
            return fields


async def play(cluster, player, restarted, deadline):
    """Spins until a few answers after the restart (or the deadline), connecting again whenever
    the server closes the connection."""
    while time.monotonic() < deadline and len(player.spins) < MAX_SPINS:
        if restarted.is_set() and player.after_restart >= 5:
            return
        try:
            c = await h.connect(cluster, player.name, player.token)
        except (OSError, AssertionError, asyncio.TimeoutError,
                websockets.exceptions.WebSocketException):
            await asyncio.sleep(0.1)  # between a process's drain and HAProxy's notice
            continue
        try:
            while time.monotonic() < deadline and len(player.spins) < MAX_SPINS:
                if restarted.is_set() and player.after_restart >= 5:
                    break
                try:
                    spin = await spin_once(c)
                except websockets.exceptions.ConnectionClosed as closed:
                    player.unanswered += 1
                    player.closes.append(closed.rcvd.code if closed.rcvd else None)
                    break
                player.spins.append(spin)
                if restarted.is_set():
                    player.after_restart += 1
                await asyncio.sleep(0.05)
        finally:
            await c.ws.close()


def expected_coins(players, start):
    """Each player's coins as the answers tell them: the start, what its spins paid, what its
    raids took, less what the others' raids took from it."""
    coins = dict(start)
    for p in players:
        for s in p.spins:
            if s["item"] == "coin":
                coins[p.name] += s["amount"]
            raid = s["raid"]
            if raid is not None and raid["success"]:
                coins[p.name] += raid["amount"]
                coins[raid["target"]] -= raid["amount"]
    return coins


class RollingRestartTest(unittest.TestCase):
    def test_no_answered_spin_is_lost_across_a_rolling_restart(self):
        names = ["giliran%d" % i for i in range(9)]
        with h.Cluster(3, "--seed", "11", "--start-energy", str(START_ENERGY),
                       "--recharge-seconds", "86400") as cluster:
            players = [Player(n, h.register(cluster, n)) for n in names]
            start = {n: int(c) for n, c in (row.split("|") for row in cluster.sql(
                "SELECT username, coin FROM players").splitlines())}
            first_pids = {k: pid for k, (pid, _) in cluster.backends.items()}

            async def scenario():
                restarted = asyncio.Event()
                deadline = time.monotonic() + 150
                load = asyncio.gather(*(play(cluster, p, restarted, deadline) for p in players))
                # Everyone is playing before the first process stops.
                while min(len(p.spins) for p in players) < 3:
                    await asyncio.sleep(0.05)
                done = await asyncio.get_running_loop().run_in_executor(
                    None, cluster.rolling_restart)
                restarted.set()
                await load
                return done

            done = h.run(scenario())
            self.assertTrue(done, "the rolling restart ended with every process in service")
            for k, (pid, _) in cluster.backends.items():
                self.assertNotEqual(pid, first_pids[k], "process %d was started again" % k)
                self.assertIn("stopping: draining", cluster.log(k))
            for p in players:
                # Every player's process went away under it with a going-away close, and the
                # player carried on through the balancer afterwards.
                self.assertIn(1001, p.closes, p.name)
                self.assertTrue(all(code == 1001 for code in p.closes), (p.name, p.closes))
                self.assertGreaterEqual(p.after_restart, 5, p.name)
            self.assertGreater(sum(1 for p in players for s in p.spins
                                   if s["raid"] is not None and s["raid"]["success"]), 5,
                               "the players raided each other")

            stored = {n: (int(c), int(e)) for n, c, e in (row.split("|") for row in cluster.sql(
                "SELECT username, coin, energy FROM players").splitlines())}
            coins = expected_coins(players, start)
            for p in players:
                # A spin whose connection closed before its answer was never run: the drain
                # answers every command it took before its close.
                self.assertEqual(stored[p.name], (coins[p.name], START_ENERGY - len(p.spins)),
                                 "%s: %d spins answered, %d unanswered" %
                                 (p.name, len(p.spins), p.unanswered))
            paid = sum(s["amount"] for p in players for s in p.spins if s["item"] == "coin")
            self.assertEqual(sum(c for c, _ in stored.values()), sum(start.values()) + paid)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
