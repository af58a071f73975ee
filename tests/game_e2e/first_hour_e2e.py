#!/usr/bin/env python3
"""A new player's first minutes, end to end: the reference back end and the real client headless
on the fixed step. Before anybody has scored in the running event the ranking panel is not
blank: it says that nobody is ranked yet and names the event's period, and the list itself holds
no row. Spinning until the energy runs out shows no bubble over the spin button, the spin's
result or the "out of energy" message, and that message's OK button takes the tap.

usage: python3 -m game_e2e.first_hour_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sys

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "kapten_baru"
PASSWORD = "rahasia1"
EMPTY = "LeaderboardManager/LeaderboardPanel/Window/EmptyText"


def play(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
        check(not c.active(EMPTY), "no empty line before the panel has its answer")
        c.tap("Deck/LeaderboardIconButton")
        c.wait_for(lambda: c.active("LeaderboardManager/LeaderboardPanel"), "the event panel")
        c.wait_for(lambda: c.text_of("LeaderboardManager/EventNameText") != "", "the event's answer", 20)
        check(c.find("LeaderboardManager/LeaderboardItemView#1") is None, "nobody is ranked yet")
        check(c.active(EMPTY), "the empty ranking says so")
        lines = c.text_of(EMPTY).split("\n")
        check(lines[0] == "Belum ada pemain di peringkat.", "the empty line: %r" % lines)
        check(len(lines) == 2 and lines[1].startswith("Periode: ") and len(lines[1]) > len("Periode: "),
              "the event's period: %r" % lines)
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "leaderboard_empty.png"))
        c.tap("LeaderboardPanel/CloseButton")
        c.wait(0.5)

        # One spin's energy: the first spin plays, the second is refused with the message.
        _, since = c.logs_since(0)
        answer = c.tap("MachineManager/SpinButton")
        check(answer.get("hit", "").endswith("SpinButton"), "the spin button takes the tap: %s" % answer)
        check(not c.active("TooltipManager/Panel"), "no bubble over the spin button")
        c.wait_for(lambda: "Play rewarda tadam!!" in c.logs_since(since)[0], "the spin's reward", 20)
        check(not c.active("TooltipManager/Panel"), "no bubble over the spin's result")
        c.wait(3)
        if c.active("BajakView"):
            c.wait(3)
            c.tap("BajakView")
            c.wait(1)
        c.wait_for(lambda: c.text_of("EnergyBarView/SpinText").startswith("0/"), "the energy spent", 20)
        c.tap("MachineManager/SpinButton")
        c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the out-of-energy message", 20)
        check(c.text_of("GeneralPopupManager/Text").startswith("Energi kamu habis"),
              "the message: %r" % c.text_of("GeneralPopupManager/Text"))
        check(not c.active("TooltipManager/Panel"), "no bubble over the message")
        answer = c.tap("GeneralPopupManager/CloseButton")
        check(answer.get("hit", "").endswith("CloseButton"), "the OK button takes the tap: %s" % answer)
    finally:
        c.close()


def main():
    return run_against_server("first-hour", ["--seed", "11", "--start-energy", "1", "--no-tips", "--no-daily-reward"], play)


if __name__ == "__main__":
    sys.exit(main())
