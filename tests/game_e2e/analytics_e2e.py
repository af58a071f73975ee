#!/usr/bin/env python3
"""Analytics events and social links, end to end: a new player registers, opens the settings,
profile and notification panels, and taps the settings panel's Instagram and WhatsApp buttons,
which hand their configured addresses to the system opener (recorded headless). The data
directory's analytics file then holds the registration and the three menu openings, one JSON
object per line with the parameter keys in their order and no password or token. A restart signs
in with the stored credentials and adds the login event.

usage: python3 -m game_e2e.analytics_e2e NARVO_BINARY NARVO_SERVER
"""
import json
import os
import sys

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "pelautanalitik"
PASSWORD = "rahasia7"
PANEL_SLIDE = 0.7  # the general panel slides in and out in 0.5 s


def events(data):
    path = os.path.join(data, "analytics.jsonl")
    check(os.path.exists(path), "the analytics file exists")
    with open(path, "rb") as f:
        raw = f.read()
    check(PASSWORD.encode() not in raw, "no password in the analytics file")
    lines = [l for l in raw.decode("utf-8").splitlines() if l]
    out = []
    for line in lines:
        obj = json.loads(line, object_pairs_hook=lambda pairs: pairs)
        check([k for k, _ in obj] == ["event", "params"], "event and params: %s" % line)
        params = obj[1][1]
        out.append((obj[0][1], [k for k, _ in params], dict(params)))
    return out


def signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")


def first_run(binary, config, data):
    c = Client(binary, config, data)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        signed_in(c)

        c.tap("TopBar/SettingButton")
        c.wait(PANEL_SLIDE)
        check(c.active("SettingManager/SettingView"), "the gear opens the settings panel")
        c.tap("SettingView/InstagramButton")
        c.tap("SettingView/WAButton")
        c.tap("SettingView/InstagramButton")
        urls = c.ok(cmd="opened")["urls"]
        check(urls == ["https://instagram.com/x", "https://wa.me/1", "https://instagram.com/x"],
              "the link buttons hand their addresses to the opener: %r" % urls)
        c.tap("SettingView/CloseButton")
        c.wait(PANEL_SLIDE)

        c.tap("TopBar/OpenProfileButton")
        c.wait(PANEL_SLIDE)
        check(c.active("ProfileView/Panel"), "the avatar opens the profile panel")
        c.tap("ProfileView/CloseButton")
        c.wait(PANEL_SLIDE)

        c.tap("Deck/SideMenuButton")
        c.wait(0.5)
        c.tap("SidemenuPanel/NotificationMenuButton")
        c.wait(PANEL_SLIDE)
        check(c.active("NotificationManager/NotificationView/Panel"), "the notification panel")
        activations = [l for l in c.logs() if l == "Social platform: app activated"]
        check(len(activations) == 1, "the social platform starts once per run: %r" % activations)
    finally:
        c.close()
    got = events(data)
    names = [(name, keys) for name, keys, _ in got]
    menu = ["menuName", "time_sll"]
    check(names == [("register", ["username"]), ("access_menu", menu), ("access_menu", menu),
                    ("access_menu", menu)], "the first run's events: %r" % (got,))
    check(got[0][2]["username"] == USERNAME, "the new player's name: %r" % (got[0],))
    check([p["menuName"] for _, _, p in got[1:]] ==
          ["Menu Settings", "Menu Profile", "Menu Notification"], "the menus: %r" % (got,))
    check(all(isinstance(p["time_sll"], float) and p["time_sll"] > 0 for _, _, p in got[1:]),
          "the time since the scene loaded: %r" % (got,))


def second_run(binary, config, data):
    c = Client(binary, config, data)
    try:
        signed_in(c)  # the stored credentials sign in without the panels
    finally:
        c.close()
    got = events(data)
    check(len(got) == 5 and got[4][:2] == ("login", ["username"]) and
          got[4][2]["username"] == USERNAME, "the automatic login is written: %r" % (got,))


def runs(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    data = os.path.join(tmp, "data")
    first_run(binary, config, data)
    second_run(binary, config, data)


def main():
    return run_against_server("analytics", ["--seed", "17", "--no-tips", "--no-daily-reward"],
                              runs)


if __name__ == "__main__":
    sys.exit(main())
