#!/usr/bin/env python3
"""Pending and one-time rewards, end to end: the reference back end (granting two welcome
rewards to new players) and the real client headless on the fixed step, driven over its
automation channel. A new player's first day already brings the daily reward behind the welcome
rewards. The reward panel opens by itself; a claim is paid once and the next reward shows at
once; closed, the deck's button brings it back; the last claim closes the panel. The follow
button opens the official account page, and the next focus gain claims the follow reward
exactly once; the announced reward panel it brings closes on a tap anywhere. On a later day
(the server's record of the last login day moved back) the next daily reward shows once and is
paid once; the follow button stays hidden.

usage: python3 -m game_e2e.userrewards_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sqlite3
import sys

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "kapten_hadiah"
PASSWORD = "rahasia1"
PANEL = "UserRewardsManager/UserRewardsView/Panel"
CLAIM = PANEL + "/Window/ClaimButton"
BADGE = "Deck/UserRewardsButton/CountBadge"
FOLLOW = "Deck/OnetimeRewardManager/FollowIGRewardButton"
GLOBAL = "GeneralRewardManager/Panel"
INSTAGRAM = "https://instagram.com/x"  # what write_config sets
WELCOME = [("Hadiah selamat datang 1", "500"), ("Hadiah selamat datang 2", "1.000")]
DAILY = ("Hadiah login harian", "1.000")
FOLLOW_COINS = 2000


def query(server, sql, *args):
    with sqlite3.connect(os.path.join(server.data_dir, "narvo.sqlite3"), timeout=10) as db:
        return db.execute(sql, args).fetchall()


def coins(server):
    return query(server, "SELECT coin FROM players WHERE username = ?", USERNAME)[0][0]


def claimed(server):
    return [r[0] for r in query(server, "SELECT r.detail FROM pending_rewards r JOIN players p "
                                "ON p.id = r.player_id WHERE p.username = ? AND "
                                "r.claimed_at IS NOT NULL ORDER BY r.id", USERNAME)]


def onetime_rows(server):
    return query(server, "SELECT o.name FROM onetime_rewards o JOIN players p ON "
                 "p.id = o.player_id WHERE p.username = ?", USERNAME)


def wait_signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    c.wait_for(lambda: c.text_of("CoinView/CoinText") != "0", "the first counters")


def shown(c):
    return (c.text_of(PANEL + "/Window/RewardText"), c.text_of(PANEL + "/Window/BadgeText"))


def screenshot(c, artifacts, name):
    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
        c.ok(cmd="screenshot", file=os.path.join(artifacts, name))


def amount(badge):
    return int(badge.replace(".", ""))


def shown_coins(value):
    return "{:,}".format(value).replace(",", ".")


def claim_first_day(c, server, start, artifacts):
    c.wait_for(lambda: c.active(PANEL), "the reward panel opens by itself")
    screenshot(c, artifacts, "userrewards_panel.png")
    check(c.text_of(BADGE + "/CountText") == "3", "the two welcome rewards and the daily one")
    check(shown(c) == WELCOME[0], "the oldest reward on show: %r" % (shown(c),))
    c.tap(CLAIM)
    # The next one is there in the frame of the tap, before any answer.
    check(c.active(PANEL) and shown(c) == WELCOME[1], "the next reward shows at once")
    check(c.text_of(BADGE + "/CountText") == "2", "two left")
    paid = start + amount(WELCOME[0][1])
    c.wait_for(lambda: coins(server) == paid, "the claim is paid", 20)
    c.wait_for(lambda: c.text_of("CoinView/CoinText") == shown_coins(paid), "the paid coins", 20)
    # Closed, it waits; the deck's button brings it back.
    c.tap(PANEL + "/Window/CloseButton")
    check(not c.active(PANEL), "the close button hides the panel")
    check(claimed(server) == [WELCOME[0][0]], "one claim: %r" % claimed(server))
    c.tap("Deck/UserRewardsButton")
    check(c.active(PANEL) and shown(c) == WELCOME[1], "the deck button shows the waiting reward")
    c.tap(CLAIM)
    check(c.active(PANEL) and shown(c) == DAILY, "the first day's daily reward shows at once")
    c.tap(CLAIM)
    check(not c.active(PANEL), "the last claim closes the panel")
    check(not c.active(BADGE), "no count once all are claimed")
    paid += amount(WELCOME[1][1]) + amount(DAILY[1])
    c.wait_for(lambda: coins(server) == paid, "all claims are paid", 20)
    c.wait_for(lambda: c.text_of("CoinView/CoinText") == shown_coins(paid), "the paid coins", 20)
    check(claimed(server) == [WELCOME[0][0], WELCOME[1][0], DAILY[0]],
          "each reward claimed once: %r" % claimed(server))
    return paid


def claim_later_day(c, server, start):
    c.wait_for(lambda: c.active(PANEL), "the reward panel on the later day")
    check(c.text_of(BADGE + "/CountText") == "1", "the later day's daily reward, once")
    check(shown(c) == DAILY, "the daily reward: %r" % (shown(c),))
    c.tap(CLAIM)
    check(not c.active(PANEL), "the claim closes the panel")
    check(not c.active(BADGE), "no count once claimed")
    paid = start + amount(DAILY[1])
    c.wait_for(lambda: coins(server) == paid, "the claim is paid", 20)
    c.wait_for(lambda: c.text_of("CoinView/CoinText") == shown_coins(paid), "the paid coins", 20)
    c.wait(1)
    check(claimed(server) == [WELCOME[0][0], WELCOME[1][0], DAILY[0], DAILY[0]],
          "one daily reward a day, each claimed once: %r" % claimed(server))
    check(coins(server) == paid, "nothing paid twice")


def follow(c, server, start, artifacts):
    c.wait_for(lambda: c.active(FOLLOW), "the follow button")
    screenshot(c, artifacts, "userrewards_follow.png")
    c.ok(cmd="focus", gained=True)  # with nothing queued: no claim
    c.tap(FOLLOW)
    check(c.ok(cmd="opened")["urls"] == [INSTAGRAM], "the tap opens the official account page")
    check(not c.active(FOLLOW), "the follow button hides")
    c.ok(cmd="focus", gained=False)
    c.wait(1)
    check(onetime_rows(server) == [], "nothing is claimed while the game has no focus")
    c.ok(cmd="focus", gained=True)
    c.wait_for(lambda: c.active(GLOBAL), "the announced follow reward", 20)
    screenshot(c, artifacts, "userrewards_announced.png")
    check(c.text_of(GLOBAL + "/Window/BadgeText") == "2.000", "the reward panel's amount")
    check(coins(server) == start + FOLLOW_COINS, "the follow reward is paid")
    # A tap anywhere closes it: here on the window itself, not on a button.
    c.ok(cmd="tap", x=360, y=700)
    check(not c.active(GLOBAL), "the tap closes the reward panel")
    # More focus gains claim nothing more.
    c.ok(cmd="focus", gained=False)
    c.ok(cmd="focus", gained=True)
    c.wait(2)
    check(onetime_rows(server) == [("FollowIG",)], "one claim stored: %r" % onetime_rows(server))
    check(coins(server) == start + FOLLOW_COINS, "paid once")
    lines = c.logs()
    check(lines.count("user onetime reward data!") == 2, "fetched and answered once after the claim")
    check(not c.active(FOLLOW), "the follow button stays hidden")


def runs(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    data = os.path.join(tmp, "data")
    c = Client(binary, config, data)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        wait_signed_in(c)
        after = claim_first_day(c, server, coins(server), artifacts)
        follow(c, server, after, artifacts)
        screenshot(c, artifacts, "userrewards_deck.png")
    finally:
        c.close()
    # A later day: the back end's record of the player's last login day moves back one day.
    with sqlite3.connect(os.path.join(server.data_dir, "narvo.sqlite3"), timeout=10) as db:
        db.execute("UPDATE pending_reward_players SET login_day = login_day - 1 WHERE player_id = "
                   "(SELECT id FROM players WHERE username = ?)", (USERNAME,))
    c = Client(binary, config, data)
    try:
        wait_signed_in(c)
        claim_later_day(c, server, coins(server))
        c.wait_for(lambda: c.logs().count("user onetime reward data!") == 1, "the claimed names")
        check(not c.active(FOLLOW), "no follow button once claimed")
    finally:
        c.close()


def main():
    return run_against_server("userrewards", ["--seed", "3", "--no-tips",
                                              "--start-pending-rewards", "2"], runs)


if __name__ == "__main__":
    sys.exit(main())
