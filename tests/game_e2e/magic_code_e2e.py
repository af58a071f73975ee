#!/usr/bin/env python3
"""The magic pot's announcement shows a claim code only for a prize that has one, end to end:
the reference back end (three hammers, the first pot paying magic cash) and the real client
headless on the fixed step, driven over its automation channel. Magic cash shows its code on
its plate, drawn over the falling confetti (later in the drawing order and across the confetti's
area); a prize without a code (coins, energy, a shield or a hammer) shows no code plate at all.

usage: python3 -m game_e2e.magic_code_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import re
import sys

from narvo_client import Client, Failure, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "pemburu_pot"
PASSWORD = "rahasia1"
HAMMERS = 3


def index_of(nodes, suffix):
    for i, n in enumerate(nodes):
        if n["path"].endswith(suffix):
            return i
    raise Failure("no node %s" % suffix)


def open_pot(c, pot):
    c.tap("MagicCashView/HammerButton")
    c.wait_for(lambda: c.active("MagicCashView/PickPotsPanel"), "the pots")
    c.tap("MagicPotBtn#%d" % pot)
    c.wait_for(lambda: c.active("MagicCashRewardView/Panel"), "the announcement")
    c.wait(0.5)
    return c.text_of("MagicCashRewardView/RewardText")


def close_announcement(c):
    c.tap("MagicCashRewardView/CloseButton")
    c.wait_for(lambda: not c.active("MagicCashRewardView/Panel"), "the announcement closes")
    c.wait(0.5)


def runs(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
        c.tap("MagicCashManager/MagicCashIconButton")
        c.wait_for(lambda: c.text_of("MagicCashView/HammerText") == str(HAMMERS), "the hammers")

        reward = open_pot(c, 3)
        check("Magic Cash" in reward, "the first pot pays magic cash: %r" % reward)
        code = c.text_of("MagicCashRewardView/SecretCodeText")
        check(re.fullmatch(r"MC-[A-Z2-9]{8}", code) is not None, "a claim code: %r" % code)
        check(c.active("MagicCashRewardView/CodePlate"), "the code's plate shows")
        check(c.active("MagicCashRewardView/Confetti"), "the confetti falls")
        nodes = c.nodes()
        plate = nodes[index_of(nodes, "/CodePlate")]
        confetti = nodes[index_of(nodes, "/Confetti")]
        check(index_of(nodes, "/CodePlate") > index_of(nodes, "/Confetti"),
              "the code is drawn after the confetti")
        px, py, pw, ph = plate["rect"]
        cx, cy, cw, ch = confetti["rect"]
        check(cx <= px and px + pw <= cx + cw and cy <= py and py + ph <= cy + ch,
              "the confetti falls across the code's place: %r in %r" % (plate["rect"],
                                                                     confetti["rect"]))
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "magic_code_cash.png"))
        close_announcement(c)

        for pot in (7, 11):
            reward = open_pot(c, pot)
            if "Magic Cash" in reward:
                close_announcement(c)
                continue
            check(c.text_of("MagicCashRewardView/SecretCodeText") == "",
                  "no code for %r" % reward)
            check(not c.active("MagicCashRewardView/CodePlate"),
                  "no code plate for %r" % reward)
            if artifacts:
                c.ok(cmd="screenshot", file=os.path.join(artifacts, "magic_code_other.png"))
            print("a prize without a code: %r" % reward)
            close_announcement(c)
            return
        raise Failure("every pot paid magic cash")
    finally:
        c.close()


def main():
    return run_against_server("magic_code", ["--seed", "3", "--no-tips", "--no-daily-reward",
                                             "--first-pot-magic-cash", "--start-hammers",
                                             str(HAMMERS)], runs)


if __name__ == "__main__":
    sys.exit(main())
