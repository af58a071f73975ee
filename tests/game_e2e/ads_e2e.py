#!/usr/bin/env python3
"""Rewarded videos and the push token, end to end: the reference back end and the real client
headless on the fixed step, driven over its automation channel. A new player's video button
becomes usable; an ad watched to the end (the countdown waited out, then closed) is claimed once
and its reward arrives; a skipped ad claims nothing and the button comes back, so the next one
is watched and claimed; at 20 videos the button hides. The device's
push token reaches the back end once after sign-in, and the same token again in a second run.

usage: python3 -m game_e2e.ads_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sys

from narvo_client import Client, check, register_through_panels, write_config
import narvo_harness as harness
import narvo_sealed

from game_e2e.e2e import run_against_server

USERNAME = "kapten_video"
PASSWORD = "rahasia1"
BUTTON = "Deck/VideoAdsManager/ShowAdButton"
REWARD = 500
LIMIT = 20


def db_row(server, sql):
    found = harness.rows(server.data_dir, sql, (USERNAME,))
    return found[0] if found else None


def counters(server):
    return db_row(server, "SELECT video_count, coin FROM players WHERE username = ?")


def stored_token(server):
    """The push token the back end keeps (sealed at rest)."""
    return narvo_sealed.open_sealed(server.data_dir,
                                    db_row(server, "SELECT push_token FROM players WHERE username = ?")[0])


def set_stored_token(server, value):
    harness.rows(server.data_dir, "UPDATE players SET push_token = ? WHERE username = ?",
                 (narvo_sealed.seal(server.data_dir, value), USERNAME))


def button_usable(c):
    n = c.find(BUTTON)
    return n is not None and n["active"] and n.get("interactable", True)


def kept_token(data):
    with open(os.path.join(data, "push_token")) as f:
        return f.read().strip()


def wait_signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    c.wait_for(lambda: c.text_of("CoinView/CoinText") != "0", "the first counters")


def watch(c):
    c.wait_for(lambda: button_usable(c), "the video button becomes usable", 30)
    c.tap(BUTTON)
    check(c.active("LocalAdView"), "the ad covers the screen")
    check(not c.active("LocalAdView/CloseAdButton"), "no close button during the countdown")
    c.wait(5.1)
    check(c.active("LocalAdView/CloseAdButton"), "the close button after the countdown")
    c.tap("LocalAdView/CloseAdButton")
    # The reward is told in words; the popup closes before the next tap.
    c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the reward's message", 20)
    check(c.text_of("GeneralPopupManager/Text") == "Terima kasih sudah menonton! +500 koin",
          "the reward's message: %r" % c.text_of("GeneralPopupManager/Text"))
    c.tap("GeneralPopupManager/CloseButton")
    c.wait(0.6)


def first_run(binary, server, config, data):
    c = Client(binary, config, data)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        wait_signed_in(c)
        token = kept_token(data)
        check(len(token) == 64, "a token is kept in the data directory")
        c.wait_for(lambda: stored_token(server) == token, "the push token reaches the back end", 20)
        check(all(token not in line for line in c.logs()), "the token is in no log line")
        # Sent once: a token changed on the server side stays as it is.
        set_stored_token(server, "marker")

        video, coin = counters(server)
        check(video == 0, "a new player has watched no video: %d" % video)
        watch(c)
        c.wait_for(lambda: counters(server) == (1, coin + REWARD), "the claim of the watched ad", 20)
        c.wait_for(lambda: c.text_of("CoinView/CoinText") != "%d" % coin, "the reward arrives", 20)

        # A skipped ad claims nothing; the unused video is offered again, and watching it then
        # is claimed as usual.
        c.wait_for(lambda: button_usable(c), "the next ad loads", 30)
        c.tap(BUTTON)
        c.tap("LocalAdView/SkipAdButton")
        check(not c.active("LocalAdView"), "the skipped ad is gone")
        check(not button_usable(c), "the button is off right after the skip")
        c.wait(2)
        check(counters(server) == (1, coin + REWARD), "a skipped ad claims nothing: %r" % (counters(server),))
        watch(c)
        c.wait_for(lambda: counters(server) == (2, coin + 2 * REWARD), "the claim of the ad watched after a skip", 20)
        check(stored_token(server) == "marker", "the push token was sent once")
        return token
    finally:
        c.close()


def second_run(binary, server, config, data, token):
    c = Client(binary, config, data)
    try:
        wait_signed_in(c)
        c.wait_for(lambda: stored_token(server) == token, "the same token in the second run", 20)
        # Up to the limit: the button hides at 20.
        video, _ = counters(server)
        while video < LIMIT:
            watch(c)
            video += 1
            c.wait_for(lambda: counters(server)[0] == video, "claim %d" % video, 20)
        c.wait_for(lambda: not c.active(BUTTON), "the video button hides at %d" % LIMIT, 20)
        lines = c.logs()
        check("video count: %d" % LIMIT in lines, "the count reached the client")
    finally:
        c.close()


def runs(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    data = os.path.join(tmp, "data")
    token = first_run(binary, server, config, data)
    second_run(binary, server, config, data, token)


def main():
    return run_against_server("ads", ["--seed", "5", "--no-tips", "--no-daily-reward"], runs)


if __name__ == "__main__":
    sys.exit(main())
