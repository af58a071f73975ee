#!/usr/bin/env python3
"""The tip of the day, the star owners and the star counter, end to end: the reference back end
and the real client headless on the fixed step, driven over its automation channel. A new player
registers through the panels; the tips panel opens once its picture has loaded, and the run asks
for the tip once. The star counter shows the server's stars with thousands separators and
follows them as the player spins. The side menu's "para-bintang" opens the star owners, which
list "pirta" once however often it opens. A second start of the client shows the tip again.

usage: python3 -m game_e2e.stars_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sys

import narvo_harness as harness

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "bintang_e2e"
PASSWORD = "rahasia1"
START_STARS = 1234567


def tips_requests(lines):
    return [line for line in lines if line.endswith("/public/tips")]


def wait_for_tip(c):
    c.wait_for(lambda: c.active("TipsManager/TipsPanel"), "the tips panel")
    lines, _ = c.logs_since(0)
    check(len(tips_requests(lines)) == 1, "the tip is asked for once: %r" % tips_requests(lines))
    check(not any(line.startswith("Load image, Got error") or line.startswith("error fetch tips")
                  for line in lines), "no tip errors: %r" % lines)
    c.tap("TipsPanel/Window/CloseButton")
    c.wait(0.2)
    check(not c.active("TipsManager/TipsPanel"), "the tips panel closes")


def star_owner_rows(c):
    return [n for n in c.nodes()
            if n["path"].split("/")[-1].startswith("StarOwnerListItem#") and n["active"]]


def first_run(binary, config, data):
    c = Client(binary, config, data)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        wait_for_tip(c)

        # The counter shows the server's stars, grouped the Indonesian way.
        c.wait_for(lambda: c.text_of("StarPoin/StarText") == "1.234.567", "the first stars")
        # Every spin earns a star; the client reads its counters after the reels stop.
        c.tap("MachineManager/SpinButton")
        c.wait_for(lambda: c.text_of("StarPoin/StarText") in ("1.234.568", "1.234.573"),
                   "the star earned by the spin", 30)

        for opening in range(3):
            c.tap("Deck/SideMenuButton")
            c.wait(0.6)
            c.tap("SidemenuPanel/ParaBintangMenuButton")
            c.wait(0.6)
            check(c.active("StarManager/StarOwnerView/Panel"), "the star owners open (%d)" % opening)
            rows = star_owner_rows(c)
            check(len(rows) == 1, "one star owner (opening %d): %r" %
                  (opening + 1, [r["path"] for r in rows]))
            check(c.text_of("StarOwnerListItem#pirta/UsernameText") == "pirta", "the owner's name")
            c.tap("StarOwnerView/CloseButton")
            c.wait(0.6)
            check(not c.active("StarManager/StarOwnerView/Panel"), "the star owners close")

        # Once shown, the run asks for no other tip.
        c.wait(2)
        lines, _ = c.logs_since(0)
        check(len(tips_requests(lines)) == 1, "still one tip request: %r" % tips_requests(lines))
        check(not c.active("TipsManager/TipsPanel"), "the tip stays closed")
    finally:
        c.close()


def second_run(binary, config, data):
    c = Client(binary, config, data)
    try:
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
        wait_for_tip(c)
    finally:
        c.close()


def runs(binary, server, tmp, artifacts):
    # The back end names a picture it serves itself, without credentials.
    status, answer = harness.request(server, "/public/tips")
    url = answer.get("imageUrl", "") if isinstance(answer, dict) else ""
    check(status == 200 and url.endswith(".jpg"), "the tip: %r %r" % (status, answer))
    status, picture = harness.request(server, url[len(server.base):], method="GET")
    check(status == 200 and picture[:2] == b"\xff\xd8", "the tip picture is a JPEG")
    config = write_config(server, tmp)
    data = os.path.join(tmp, "data")
    first_run(binary, config, data)
    second_run(binary, config, data)


def main():
    return run_against_server("stars", ["--seed", "5", "--start-energy", "50", "--start-stars",
                                        str(START_STARS), "--no-daily-reward"], runs)


if __name__ == "__main__":
    sys.exit(main())
