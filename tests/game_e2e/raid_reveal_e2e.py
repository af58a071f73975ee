#!/usr/bin/env python3
"""A raid's haul reaches the coin counter only once the raid panel reveals it, end to end: the
reference back end with a second player to raid and the real client headless on the fixed step,
driven over its automation channel. The player spins until a raid takes coins; while the raid
panel's cards and title come in and its result strip is still on its way, the coin counter keeps
showing the coins from before the spin; after the strip has shown the amount, the counter shows
the coins from before plus the haul.

usage: python3 -m game_e2e.raid_reveal_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import re
import sys

import narvo_harness as harness

from narvo_client import Client, Failure, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "kapten_kilat"
PASSWORD = "rahasia1"
TARGET = "saudagar_kaya"
# The raid panel's sequence ends 2.6 s after it opens; sampled well past that.
SAMPLE_SECONDS = 4.0
SAMPLE_STEP = 0.1


def coins(c):
    return int(c.text_of("CoinView/CoinText").replace(".", ""))


def strip_y(c):
    return c.find("BajakView/Panel/BottomPanel")["rect"][1]


def spin_until_raid(c):
    """Spins until the raid panel opens for a raid that took coins; answers the coins shown
    just before that spin. Other spins' panels are closed on the way."""
    for _ in range(60):
        c.wait_for(lambda: c.find("MachineManager/SpinButton")["interactable"], "the spin button")
        c.wait(0.5)  # the last spin's counters
        before = coins(c)
        _, since = c.logs_since(0)
        c.tap("MachineManager/SpinButton")
        c.wait_for(lambda: "Play rewarda tadam!!" in c.logs_since(since)[0], "the reward", 30)
        if c.active("BajakView/Panel"):
            return before
        c.wait_for(lambda: "player game data changed!" in c.logs_since(since)[0],
                   "the spin's counters", 30)
    raise Failure("no raid in 60 spins")


def close_raid_panel(c):
    for _ in range(40):
        if not c.active("BajakView/Panel"):
            return
        c.tap("BajakView/CloseButton")
        c.wait(0.5)
    raise Failure("the raid panel stays")


def runs(binary, server, tmp, artifacts):
    harness.register(server, TARGET, PASSWORD)
    config = write_config(server, tmp)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
        c.wait_for(lambda: c.text_of("CoinView/CoinText") != "0", "the first counters")
        for attempt in range(10):
            before = spin_until_raid(c)
            samples = []
            t = 0.0
            while t < SAMPLE_SECONDS:
                samples.append((t, coins(c), strip_y(c), c.text_of("BajakView/ResultText")))
                c.wait(SAMPLE_STEP)
                t += SAMPLE_STEP
            result = samples[-1][3]
            if not result.startswith("Berhasil membajak"):
                close_raid_panel(c)  # a shield stopped it: nothing to reveal, spin again
                continue
            haul = int(re.search(r"([\d.]+) Coin!", result).group(1).replace(".", ""))
            rest = samples[-1][2]
            moving = [s for s in samples if abs(s[2] - rest) > 1]
            check(moving, "the strip comes in while the panel plays: %r" % samples[:5])
            check(all(s[1] == before for s in moving),
                  "the counter keeps %d until the strip shows the haul: %r" % (before, moving))
            c.wait_for(lambda: coins(c) == before + haul,
                       "the counter shows the haul after the reveal (%d + %d)" % (before, haul), 10)
            if artifacts:
                os.makedirs(artifacts, exist_ok=True)
                c.ok(cmd="screenshot", file=os.path.join(artifacts, "raid_reveal.png"))
            print("raid of %d coins revealed after %.1f s" % (haul, moving[-1][0]))
            close_raid_panel(c)
            return
        raise Failure("no raid took coins")
    finally:
        c.close()


def main():
    return run_against_server("raid_reveal", ["--seed", "11", "--no-tips", "--no-daily-reward"],
                              runs)


if __name__ == "__main__":
    sys.exit(main())
