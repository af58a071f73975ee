#!/usr/bin/env python3
"""The game against two back ends on one PostgreSQL behind HAProxy (scripts/run-cluster), end to
end: the real client headless on the fixed step signs in through the balancer and spins; while
other players keep the processes busy, its process is killed with SIGKILL. The disconnect panel
shows; its ReconnectButton signs in again through the balancer, on the other process, with the
answered spin kept, and the next spin works.

usage: python3 -m game_e2e.cluster_e2e NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]
"""
import asyncio
import os
import sys
import threading
import time

import narvo_harness as harness
from narvo_client import Client, Failure, check, register_through_panels, write_config

from game_e2e.e2e import run_against_cluster

USERNAME = "gugus3"
PASSWORD = "rahasia1"
LOAD_PLAYERS = ["ramai1", "ramai2", "ramai3", "ramai4"]


class Load:
    """Players spinning through the balancer on a thread of their own until stopped (or for
    at most two minutes); a connection that ends is opened again."""

    def __init__(self, cluster, tokens):
        self.cluster = cluster
        self.tokens = tokens
        self.stopped = threading.Event()
        self.spins = 0
        self.thread = threading.Thread(target=lambda: asyncio.run(self._run()), daemon=True)
        self.thread.start()

    async def _player(self, name):
        deadline = time.monotonic() + 120
        while not self.stopped.is_set() and time.monotonic() < deadline:
            try:
                c = await harness.connect(self.cluster, name, self.tokens[name])
                while not self.stopped.is_set() and time.monotonic() < deadline:
                    await c.send("spin", multiplier=1)
                    while (await c.frame(timeout=10))[0] != harness.TAG_SPIN_RESULT:
                        pass
                    self.spins += 1
                    await asyncio.sleep(0.02)
                await c.ws.close()
            except Exception:
                await asyncio.sleep(0.2)

    async def _run(self):
        await asyncio.gather(*(self._player(n) for n in self.tokens))

    def stop(self):
        self.stopped.set()
        self.thread.join(30)


def energy(cluster, username=USERNAME):
    """The player's energy as committed (the client's token stays the client's own)."""
    return int(cluster.sql("SELECT energy FROM players WHERE username = '%s'" % username))


def signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    check(not c.active("GameplayManager/DisconnectPanel"), "no disconnect panel while connected")


def spin(c):
    """One spin, as a player would: the load's players raid this one too, and the popup that
    tells of a raid is closed before the tap that the spin button must take."""
    _, since = c.logs_since(0)
    for _ in range(10):
        if c.active("GeneralPopupManager/Panel"):
            c.tap("GeneralPopupManager/Panel/Window/CloseButton")
            c.wait(0.5)
        answer = c.tap("MachineManager/SpinButton")
        if answer.get("hit", "").endswith("SpinButton"):
            break
        c.wait(0.5)
    else:
        raise Failure("the spin button never took the tap: %r" % answer)
    c.wait_for(lambda: "Play rewarda tadam!!" in c.logs_since(since)[0], "the reward of a spin", 20)


def play(binary, cluster, tmp, artifacts):
    config = write_config(cluster, tmp)
    tokens = {name: harness.register(cluster, name) for name in LOAD_PLAYERS}
    load = Load(cluster, tokens)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        signed_in(c)
        spin(c)
        first = cluster.landed(USERNAME)
        check(first is not None, "the client's process is known")
        # Killed under load: nothing of it gets a chance to run any more.
        cluster.kill(first)
        c.wait_for(lambda: c.active("GameplayManager/DisconnectPanel"),
                   "the disconnect panel after the process was killed", 15)
        check(energy(cluster) == 49, "the answered spin is kept (energy %d)" % energy(cluster))

        c.tap("DisconnectPanel/Window/ReconnectButton")
        signed_in(c)
        second = cluster.landed(USERNAME)
        check(second is not None and second != first,
              "signed in again on the other process (%r, was %r)" % (second, first))
        spin(c)
        check(energy(cluster) == 48, "the spin after the reconnect counted (energy %d)" % energy(cluster))
        check(load.spins > 0, "the other players kept spinning")
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "cluster-reconnected.png"))
        print("process %d killed; reconnected on process %d; %d load spins" % (first, second, load.spins))
    finally:
        load.stop()
        c.close()


if __name__ == "__main__":
    sys.exit(run_against_cluster("cluster", 2, ["--seed", "4", "--no-tips", "--no-daily-reward"], play))
