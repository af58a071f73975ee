#!/usr/bin/env python3
"""One spin, end to end: the reference back end, and the real client headless on the fixed step,
driven over its automation channel. A new player registers through the panels, reaches the game
scene, taps spin; the reels land on the slot names the server sent and the coin label shows the
server's count, read back over an independent WebSocket connection. A screenshot of the game
scene is kept as a test artifact.

usage: python3 -m game_e2e.game_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sys

import narvo_harness as harness

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

# Reel positions (vertical normalized scroll positions) of the slot items.
REEL_POSITIONS = {"coin": 0.19, "steal": 0.97, "compas": 0.81, "flag": 0.65, "teropong": 0.5, "shield": 0.35}
USERNAME = "bajaklaut7"
PASSWORD = "rahasia1"


def grouped(n):
    """Indonesian digit grouping: 1250000 -> 1.250.000."""
    return "{:,}".format(n).replace(",", ".")




def reel_position(nodes, client, i):
    viewport = client.find("MachineManager/ScrollRect%d" % i, nodes)
    strip = client.find("ScrollRect%d/Strip" % i, nodes)
    check(viewport is not None and strip is not None, "reel %d is in the tree" % i)
    vx, vy, vw, vh = viewport["rect"]
    sx, sy, sw, sh = strip["rect"]
    return 1.0 - (vy - sy) / (sh - vh)


def server_coins(server, token):
    async def fetch():
        ws = await harness.connect(server, USERNAME, token)
        try:
            return (await ws.game_data())["coin"]
        finally:
            await ws.ws.close()
    return harness.run(fetch())


def play(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        c.wait(0.1)
        check(c.scene() in ("StartupScene", "SplashScene"), "the client opens the game: %s" % c.scene())
        # Splash: logo, terms on first launch, then the login panel; register from there.
        register_through_panels(c, USERNAME, PASSWORD)

        # Signed in: the loading indicator goes and the first counters arrive.
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
        c.wait_for(lambda: c.text_of("CoinView/CoinText") == grouped(5000), "the starting coins")
        check(c.text_of("MachineManager/MultiplierText") == "X1", "the multiplier label")

        _, since = c.logs_since(0)
        answer = c.tap("MachineManager/SpinButton")
        check(answer.get("hit", "").endswith("SpinButton"), "the tap reached the spin button: %s" % answer)
        c.wait_for(lambda: "Play rewarda tadam!!" in c.logs_since(since)[0], "the reward after the reels stop", 20)
        lines, _ = c.logs_since(since)
        slots = [l[len("spin slots item : "):] for l in lines if l.startswith("spin slots item : ")]
        check(len(slots) == 3, "three slot names arrived: %r" % slots)
        nodes = c.nodes()
        for i, name in enumerate(slots, 1):
            pos = reel_position(nodes, c, i)
            check(abs(pos - REEL_POSITIONS[name]) < 0.002,
                  "reel %d landed on %s (%.3f, expected %.3f)" % (i, name, pos, REEL_POSITIONS[name]))
        result = [l for l in lines if l.startswith("spin result item : ")]
        check(len(result) == 1, "one spin result: %r" % result)
        item, amount = result[0][len("spin result item : "):].split(" , amount ")
        reward_line = c.text_of("MachineManager/RewardText")

        # The coin label follows the server's count after the reward's fetch-game-data.
        token = harness.login(server, USERNAME, PASSWORD)
        coins = server_coins(server, token)
        c.wait_for(lambda: c.text_of("CoinView/CoinText") == grouped(coins),
                   "the coin label to show the server's %d coins" % coins, 10)
        if item == "coin":
            check(reward_line == "%s coin" % grouped(int(amount)), "reward line %r" % reward_line)
            check(coins == 5000 + int(amount), "the coin reward was paid: %d" % coins)
        c.wait(0.5)
        os.makedirs(artifacts, exist_ok=True)
        c.ok(cmd="screenshot", file=os.path.join(artifacts, "game_scene.png"))
        # The device's back key (an automated key: down and up within one frame) shows the quit
        # panel; its close button hides it again.
        check(not c.active("GameplayManager/QuitPanel"), "no quit panel before the back key")
        c.ok(cmd="key", key="Escape")
        check(c.active("GameplayManager/QuitPanel"), "the back key shows the quit panel")
        c.tap("QuitPanel/Window/CloseButton")
        check(not c.active("GameplayManager/QuitPanel"), "the quit panel's close button hides it")
        print("reels %r, %s; coins %d" % (slots, result[0], coins))
    finally:
        c.close()


def main():
    return run_against_server("game", ["--seed", "11", "--no-tips", "--no-daily-reward"], play)


if __name__ == "__main__":
    sys.exit(main())
