#!/usr/bin/env python3
"""What a crash leaves behind, end to end: the reference back end and the real client headless on
the fixed step, driven over its automation channel. A new install accepts the terms, registers,
switches the sound effects off in the settings panel, and is then killed (SIGKILL, no clean
exit). The next start shows no terms panel, signs in with the stored credentials and has the
effects still off. The data directory, made open to others before the first start, is 0700
afterwards and every file the client keeps there is 0600.

usage: python3 -m game_e2e.crash_e2e NARVO_BINARY NARVO_SERVER
"""
import os
import stat
import sys

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "nahkodakilat"
PASSWORD = "rahasia9"
PANEL_SLIDE = 0.7


def sprite_of(c, where):
    n = c.find(where)
    check(n is not None, "no node %s" % where)
    return n.get("sprite")


def signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    c.wait_for(lambda: c.text_of("CoinView/CoinText") != "0", "the first counters")


def open_settings(c):
    c.tap("TopBar/SettingButton")
    c.wait_for(lambda: c.active("SettingManager/SettingView"), "the settings panel")
    c.wait(PANEL_SLIDE)


def play(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    data = os.path.join(tmp, "client")
    os.makedirs(data)
    os.chmod(data, 0o755)  # as `mkdir -p` leaves it

    c = Client(binary, config, data)
    try:
        c.wait_for(lambda: c.active("TosPanel"), "the terms panel of a new install")
        register_through_panels(c, USERNAME, PASSWORD)
        signed_in(c)
        open_settings(c)
        c.tap("SettingView/SfxSwitchButton")
        check(sprite_of(c, "SettingView/SfxSwitchButton") == "game/switch_off", "effects switch off")
        c.wait(0.2)
    finally:
        c.proc.kill()  # SIGKILL: no clean exit, nothing saved on the way out
        c.proc.wait()

    c = Client(binary, config, data)
    try:
        seen_terms = []

        def at_login_or_game():
            if c.active("TosPanel"):
                seen_terms.append(True)
            return c.scene() == "GameScene" or c.active("LoginView")

        c.wait_for(at_login_or_game, "the login panel or the game scene")
        check(not seen_terms, "the terms panel stays away after the crash")
        check(c.scene() == "GameScene" and not c.active("LoginView"),
              "the stored credentials sign in after the crash")
        signed_in(c)
        open_settings(c)
        check(sprite_of(c, "SettingView/SfxSwitchButton") == "game/switch_off",
              "the effects are still off after the crash")
    finally:
        c.close()

    mode = stat.S_IMODE(os.stat(data).st_mode)
    check(mode == 0o700, "the data directory is 0700 (it is %o)" % mode)
    files = [os.path.join(root, f) for root, _, names in os.walk(data) for f in names]
    check(any(f.endswith("narvo.log") for f in files), "the log file is there: %r" % files)
    for f in files:
        mode = stat.S_IMODE(os.stat(f).st_mode)
        check(mode == 0o600, "%s is 0600 (it is %o)" % (os.path.basename(f), mode))


if __name__ == "__main__":
    sys.exit(run_against_server("crash", ["--seed", "7", "--no-tips", "--no-daily-reward"], play))
