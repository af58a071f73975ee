#!/usr/bin/env python3
"""Links out of the game on a machine with no program to open them, end to end: the reference
back end and the real client in a window (SDL's dummy video driver) on the fixed step, with no
opener on its PATH. The settings' Instagram and WhatsApp buttons and the FOLLOW button still
hand their address to the system; the system, having no browser, shows the address in its
notice, which closes with its button.

usage: python3 -m game_e2e.links_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sys

from narvo_client import RealClockClient, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "kapten_tautan"
PASSWORD = "rahasia1"
NOTICE = "UnopenedUrlNotice"


def shown_and_closed(c, url, what):
    c.wait_for(lambda: c.active(NOTICE), "the notice for " + what, 10)
    check(c.text_of(NOTICE + "/UrlText") == url, "%s's address: %r" % (what, c.text_of(NOTICE + "/UrlText")))
    check(c.text_of(NOTICE + "/TitleText") == "Browser tidak ditemukan", "the notice's title")
    check(any(l.startswith("OpenURL: opener not found") for l in c.logs()), "the missing opener is logged")
    c.tap(NOTICE + "/CloseNoticeButton")
    c.wait(0.2)
    check(c.find(NOTICE) is None, "the notice closes")


def play(binary, server, tmp):
    config = write_config(server, tmp)
    empty_path = os.path.join(tmp, "no-programs")
    os.makedirs(empty_path)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", PATH=empty_path)
    c = RealClockClient(binary, config, os.path.join(tmp, "data"), args=("--fixed-step",), env=env)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")

        c.wait_for(lambda: c.active("FollowIGRewardButton"), "the FOLLOW button", 20)
        c.tap("FollowIGRewardButton")
        shown_and_closed(c, "https://instagram.com/x", "FOLLOW")

        c.tap("Deck/SideMenuButton")
        c.wait(0.6)
        c.tap("SettingMenuButton")
        c.wait_for(lambda: c.active("SettingManager/InstagramButton"), "the settings panel", 10)
        c.wait(0.6)
        c.tap("SettingManager/InstagramButton")
        shown_and_closed(c, "https://instagram.com/x", "Instagram")
        c.tap("SettingManager/WAButton")
        shown_and_closed(c, "https://wa.me/1", "WhatsApp")
    finally:
        c.close()


def main():
    return run_against_server("links", ["--seed", "13", "--no-tips", "--no-daily-reward"],
                              lambda binary, server, tmp, artifacts: play(binary, server, tmp))


if __name__ == "__main__":
    sys.exit(main())
