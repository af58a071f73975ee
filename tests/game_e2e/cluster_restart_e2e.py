#!/usr/bin/env python3
"""The game through a rolling restart of the back ends behind HAProxy (run-cluster's SIGHUP),
end to end: the real client headless on the fixed step signs in through the balancer and spins
while other players spin beside it. Each process in turn drains and closes its players with
1001 (going away); when the client's own process goes, the disconnect panel shows, its
ReconnectButton signs in again through the balancer on a process that is up, and the game goes
on with every answered spin kept.

usage: python3 -m game_e2e.cluster_restart_e2e NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]
"""
import os
import sys
import threading

import narvo_harness as harness
from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.cluster_e2e import LOAD_PLAYERS, Load, energy as committed_energy, signed_in, spin
from game_e2e.e2e import run_against_cluster

USERNAME = "gugus3"
PASSWORD = "rahasia1"


def play(binary, cluster, tmp, artifacts):
    config = write_config(cluster, tmp)
    tokens = {name: harness.register(cluster, name) for name in LOAD_PLAYERS}
    load = Load(cluster, tokens)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        signed_in(c)
        spin(c)
        check(committed_energy(cluster, USERNAME) == 49, "the first spin is kept (energy %d)" % committed_energy(cluster, USERNAME))
        first_pids = dict(cluster.backends)
        done = {}
        restart = threading.Thread(target=lambda: done.update(ok=cluster.rolling_restart()))
        restart.start()
        # The client's process goes away in its turn: the close is a going-away one.
        c.wait_for(lambda: c.active("GameplayManager/DisconnectPanel"),
                   "the disconnect panel when the client's process drains", 90)
        check(committed_energy(cluster, USERNAME) == 49, "the answered spin is kept (energy %d)" % committed_energy(cluster, USERNAME))
        restart.join(120)
        check(done.get("ok") is True, "every process restarted and back in service")
        check(all(cluster.backends[k][0] != first_pids[k][0] for k in first_pids),
              "every process is a new one")
        c.tap("DisconnectPanel/Window/ReconnectButton")
        signed_in(c)
        spin(c)
        check(committed_energy(cluster, USERNAME) == 48, "the spin after the restart counted (energy %d)" % committed_energy(cluster, USERNAME))
        check(load.spins > 0, "the other players kept spinning")
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "cluster-restarted.png"))
        print("rolling restart of %d processes; signed in again on process %s; %d load spins" %
              (len(first_pids), cluster.landed(USERNAME), load.spins))
    finally:
        load.stop()
        c.close()


if __name__ == "__main__":
    sys.exit(run_against_cluster("cluster-restart", 3, ["--seed", "4", "--no-tips", "--no-daily-reward"], play))
