#!/usr/bin/env python3
"""Reconnecting while the back end is down, end to end: the real client headless on the fixed
step against the reference back end, which the scenario stops and later starts again on the same
port with the same data.

The player has spun once; the back end stops and the disconnect panel shows. SAMBUNG LAGI while
the back end is still down keeps the last counters on screen behind the panel (no 0 coins, no
0/0 energy, no 0 stars) and the panel counts down to its next try by itself, further apart each
time. Once the back end is back the scene signs in again without another tap, with the player's
counters from the back end.

usage: python3 -m game_e2e.reconnect_e2e NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]
"""
import os
import sys

import narvo_harness as harness

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "sambung_lagi"
PASSWORD = "rahasia1"
PANEL = "GameplayManager/DisconnectPanel"
SERVER_ARGS = ["--seed", "11", "--no-tips", "--no-daily-reward"]


def logged(c, part, since=0):
    return any(part in line for line in c.logs_since(since)[0])


def counters(c):
    return (c.text_of("CoinView/CoinText"), c.text_of("EnergyBarView/SpinText"),
            c.text_of("StarPoin/StarText"))


def signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    c.wait_for(lambda: c.text_of("CoinView/CoinText") != "0", "the player's coins")


def play(binary, server, tmp, artifacts):
    c = Client(binary, write_config(server, tmp), os.path.join(tmp, "data"))
    restarted = None
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        signed_in(c)
        since = c.logs_since(0)[1]
        c.tap("MachineManager/SpinButton")
        c.wait_for(lambda: logged(c, "player game data changed!", since), "the spin's end", 30)
        c.wait(1.5)  # the energy bar's redraw
        if c.active("BajakView/Panel"):
            c.wait(3)
            c.tap("BajakView/CloseButton")
        before = counters(c)
        check(before[1] == "49/50", "one spin spent one energy: %r" % (before,))

        port = server.port
        server.stop()
        c.wait_for(lambda: c.active(PANEL), "the disconnect panel once the back end stops", 20)

        # The tap while the back end is down: the scene comes again, cannot connect, and keeps
        # the last counters behind the panel while it counts down to its next try.
        c.tap(PANEL + "/ReconnectButton")
        c.wait_for(lambda: c.active(PANEL), "the panel again: the back end is still down", 20)
        check(counters(c) == before, "the last counters stay: %r, were %r" % (counters(c), before))
        c.wait_for(lambda: c.text_of(PANEL + "/ReconnectText").startswith("Menyambung lagi dalam "),
                   "the countdown to the next try", 5)
        c.wait(12)  # a few tries, each further apart
        check(c.active(PANEL), "still waiting for the back end")
        check(counters(c) == before, "the counters stay through the tries: %r" % (counters(c),))
        tries = sum(1 for line in c.logs_since(since)[0] if line == "reconnecting")
        check(2 <= tries <= 5, "a few tries, further apart each time: %d" % tries)

        restarted = harness.Server(server.binary, server.data_dir, *SERVER_ARGS,
                                   "--listen", "127.0.0.1:%d" % port).start()
        check(restarted.port == port, "the back end is back on its port")
        c.wait_for(lambda: not c.active(PANEL) and not c.active("LoadingManager/LoadingPanel"),
                   "signed in again by itself", 30)
        c.wait_for(lambda: counters(c) == before, "the player's counters from the back end", 10)
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "reconnected-by-itself.png"))
        print("kept %r while down; signed in by itself after %d tries" % (before, tries))
    finally:
        c.close()
        if restarted:
            restarted.stop()


def main():
    return run_against_server("reconnect", SERVER_ARGS, play)


if __name__ == "__main__":
    sys.exit(main())
