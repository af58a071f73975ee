#!/usr/bin/env python3
"""Every text of the game scene fits its box, end to end: the reference back end and the real
client headless on the fixed step, driven over its automation channel. The scenario opens every
screen a player reaches (the deck, the side menu and each of its panels, every help page, the
shop with its cards and the store's sheet, the starter pack's offer, VIP, champs with the hero
cards, the event leaderboard, magic cash and Hadiahku, missions, the pending rewards, another
player's bubble and the report panel) and checks the scene tree on each one: no text laid out
in its box is wider or taller than the box, and no text of a window runs under that window's
close button. Energy above the maximum (bought packs) keeps the energy bar inside its frame,
clear of the lightning icon.

usage: python3 -m game_e2e.text_fit_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import json
import os
import sys

import narvo_harness as harness

from narvo_client import Client, Failure, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server, raid_until_landed

USERNAME = "pelaut_baru"
PASSWORD = "rahasia1"
RAIDER = "perompak_kiri"
SIGNING_KEY = "28a178fb3124935b1af9379517f78dbead1cf1dd145b7b8afeca5be65f542cf3"
SHEET = "LocalStoreView"
CARD = "ShopItemView#"
# A button at most this big is a button; a bigger "CloseButton" is a dismissing layer.
BUTTON_MAX = 300
# Measuring and placing round to whole pixels.
SLACK = 1.5
# How far a text keeps from the sides of the picture it is drawn on (a card's or a button's
# border).
FRAME_INSET = 8


def glyph_box(n):
    """The part of the node's rect that its laid-out text covers, by its alignment."""
    x, y, w, h = n["rect"]
    tw, th = n["textSize"]
    column, row = n["alignment"] % 3, n["alignment"] // 3
    return (x + (w - tw) * column / 2.0, y + (h - th) * row / 2.0, tw, th)


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def inside(box, rect, inset):
    """Side to side only: a line's height includes its leading, so the top and bottom of the
    laid-out box say little about where the letters are."""
    return box[0] >= rect[0] + inset - SLACK and box[0] + box[2] <= rect[0] + rect[2] - inset + SLACK


def framing(n, by_path):
    """The nearest ancestor that draws a picture behind the text (a card, a pill, a window), or
    None."""
    path = n["path"]
    while "/" in path:
        path = path.rsplit("/", 1)[0]
        a = by_path.get(path)
        if a is not None and a.get("sprite") and a["rect"][2] > 0 and a["rect"][3] > 0:
            return a
    return None


def misfits(nodes):
    """The active texts that do not fit: (path, text, what)."""
    closers = [n for n in nodes if n["active"] and n["name"] == "CloseButton"
               and n["rect"][2] <= BUTTON_MAX and n["rect"][3] <= BUTTON_MAX]
    by_path = {n["path"]: n for n in nodes}
    found = []
    for n in nodes:
        if not n["active"] or not n.get("text") or "textSize" not in n:
            continue
        if "InputField" in n["components"]:
            continue
        x, y, w, h = n["rect"]
        tw, th = n["textSize"]
        if tw > w + SLACK:
            found.append((n["path"], n["text"], "width %.0f in a box of %.0f" % (tw, w)))
        if th > h + SLACK:
            found.append((n["path"], n["text"], "height %.0f in a box of %.0f" % (th, h)))
        box = glyph_box(n)
        frame = framing(n, by_path)
        if frame is not None and not inside(box, frame["rect"], FRAME_INSET):
            found.append((n["path"], n["text"], "runs onto the frame of %s" % frame["path"]))
        for closer in closers:
            window = closer["path"].rsplit("/", 1)[0] + "/"
            if not n["path"].startswith(window) or n["path"].startswith(closer["path"] + "/"):
                continue
            if n["path"] == closer["path"]:
                continue
            if overlaps(box, closer["rect"]):
                found.append((n["path"], n["text"], "under the close button"))
    return found


class Screens:
    """Checks each screen as it is reached and keeps the failures for the end, so one run names
    every text that does not fit."""

    def __init__(self, c, artifacts):
        self.c = c
        self.artifacts = artifacts
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
        self.failures = []
        self.seen = []

    def check(self, name):
        nodes = self.c.nodes()
        bad = misfits(nodes)
        texts = sum(1 for n in nodes if n["active"] and n.get("text") and "textSize" in n)
        check(texts > 0, "%s: texts are measured" % name)
        self.seen.append((name, texts))
        for path, text, what in bad:
            self.failures.append("%s: %s %r: %s" % (name, path, text, what))
        if self.artifacts:
            self.c.ok(cmd="screenshot",
                      file=os.path.join(self.artifacts, "fit_%s.png" % name.replace(" ", "_")))


def config_with_store(server, tmp):
    path = write_config(server, tmp)
    with open(path) as f:
        config = json.load(f)
    config["localStoreSigningKey"] = SIGNING_KEY
    with open(path, "w") as f:
        json.dump(config, f)
    return path


def close_buttons(c, owner):
    return [n for n in c.nodes() if n["active"] and n["name"] == "CloseButton"
            and ("/%s/" % owner) in n["path"] and n["rect"][2] <= BUTTON_MAX]


def opened(c, owner, what):
    c.wait_for(lambda: close_buttons(c, owner), what, 20)
    c.wait(0.8)  # the opening animation


def close(c, owner):
    for _ in range(10):
        buttons = close_buttons(c, owner)
        if not buttons:
            return
        c.ok(cmd="tap", path=buttons[-1]["path"])
        c.wait(0.8)
    raise Failure("%s stays open" % owner)


def side_menu(c, entry):
    c.tap("Deck/SideMenuButton")
    c.wait(0.6)
    c.tap("SidemenuPanel/%s" % entry)
    c.wait(0.2)


def play(c, server, screens):
    # The pending rewards open by themselves at the start; taking them all keeps them shut.
    opened(c, "UserRewardsManager", "the pending rewards")
    screens.check("pending rewards")
    for _ in range(10):
        if not close_buttons(c, "UserRewardsManager"):
            break
        c.tap("UserRewardsManager/ClaimButton")
        c.wait(1.5)
    check(not close_buttons(c, "UserRewardsManager"), "the pending rewards are taken")
    screens.check("game")

    c.tap("Deck/SideMenuButton")
    c.wait(0.6)
    screens.check("side menu")
    c.tap("SidemenuManager/SidemenuPanel/CloseButton")
    c.wait(0.6)

    side_menu(c, "HelpMenuButton")
    opened(c, "HelpView", "the help pages")
    pages = c.text_of("HelpView/IndexText").split(" / ")[1]
    for n in range(int(pages)):
        screens.check("help page %d" % (n + 1))
        c.tap("HelpView/NextButton")
    close(c, "HelpManager")

    for entry, owner in (("ProfileMenuButton", "UserProfileManager"),
                         ("SettingMenuButton", "SettingManager"),
                         ("NotificationMenuButton", "NotificationManager"),
                         ("ParaBintangMenuButton", None)):
        before = {n["path"] for n in c.nodes() if n["active"] and n["name"] == "CloseButton"}
        side_menu(c, entry)
        c.wait(1.0)
        screens.check(entry)
        after = [n for n in c.nodes() if n["active"] and n["name"] == "CloseButton"
                 and n["path"] not in before and n["rect"][2] <= BUTTON_MAX]
        check(after, "%s opens a panel with a close button" % entry)
        c.ok(cmd="tap", path=after[-1]["path"])
        c.wait(0.8)

    side_menu(c, "ShopMenuButton")
    c.wait_for(lambda: c.active(CARD + "koin_25k"), "the shop's cards", 20)
    c.wait(0.8)
    screens.check("shop")
    c.tap(CARD + "energi_150/BuyButton")
    c.wait_for(lambda: c.active(SHEET), "the confirmation sheet")
    screens.check("store sheet")
    c.tap(SHEET + "/ConfirmPurchaseButton")

    def above_maximum():
        energy, maximum = c.text_of("EnergyBarView/SpinText").split("/")
        return int(energy) > int(maximum)

    c.wait_for(above_maximum, "energy above the maximum", 30)
    # The credited purchase is told in the popup, which covers the shop until it is closed.
    c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the purchase's message", 30)
    screens.check("purchase credited")
    c.tap("GeneralPopupManager/CloseButton")
    c.wait(0.6)
    close(c, "ShopManager")
    c.wait(1.2)  # the bar's tween
    bar = c.find("EnergyBarView")["rect"]
    used = c.find("EnergyBarView/SpinBar")["rect"]
    icon = c.find("EnergyIcon")["rect"]
    if not (used[0] >= bar[0] - SLACK and used[0] + used[2] <= bar[0] + bar[2] + SLACK):
        screens.failures.append("the energy bar leaves its frame: %r in %r" % (used, bar))
    if overlaps(used, icon) and used[2] >= SLACK:
        screens.failures.append("the energy bar covers the icon: %r" % used)
    screens.check("energy above the maximum")

    c.tap("Deck/PaketPemulaHematIconButton")
    opened(c, "PaketPemulaHematPanel", "the starter pack's offer")
    screens.check("starter pack")
    close(c, "PaketPemulaHematPanel")

    c.tap("Deck/VIPPopupButton")
    opened(c, "VipPopup", "the VIP offer")
    screens.check("vip")
    close(c, "VipPopup")

    c.tap("Deck/ChampIconButton")
    opened(c, "ChampView", "the champs panel")
    c.wait_for(lambda: c.find("ChampHeroesContainer") is not None and any(
        n["active"] and n["name"] == "HeroNameText" and n["text"] for n in c.nodes()),
        "the hero cards", 20)
    names = [n["text"] for n in c.nodes() if n["active"] and n["name"] == "HeroNameText"]
    screens.check("champs")
    print("heroes %r" % names)
    close(c, "ChampView")

    for button, owner in (("LeaderboardIconButton", "LeaderboardManager"),
                          ("MagicCashIconButton", "MagicCashView"),
                          ("MissionIconButton", "MissionView")):
        c.tap(button)
        opened(c, owner, button)
        screens.check(button)
        if owner == "MagicCashView":
            c.tap("MagicCashView/HadiahkuButton")
            c.wait(1.0)
            screens.check("hadiahku")
        close(c, owner)

    # Another player's bubble and the report panel, reached from the raid's notice.
    raid = raid_until_landed(server, RAIDER, PASSWORD)
    check(raid is not None and raid["target"] == USERNAME, "the raider raided the player: %r" % raid)
    # The connected player is told at once, in the popup: a screen of its own.
    c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the raided player's popup", 10)
    screens.check("raided popup")
    c.tap("GeneralPopupManager/Panel/Window/CloseButton")
    c.wait(0.5)
    side_menu(c, "NotificationMenuButton")
    c.wait_for(lambda: any(n["active"] and n["name"].startswith("NotificationListItem#")
                           for n in c.nodes()), "the raid's notice", 20)
    c.wait(0.8)
    screens.check("notifications with a notice")
    row = [n for n in c.nodes() if n["active"] and n["name"].startswith("NotificationListItem#")][0]
    c.ok(cmd="tap", path=row["path"])
    c.wait_for(lambda: c.active("OtherProfileManager/OtherProfileView/Panel"), "the bubble")
    c.wait(0.5)
    screens.check("other player")
    c.tap("OtherProfileView/ReportButton")
    c.wait_for(lambda: c.active("ReportPlayerView/Panel"), "the report panel")
    c.wait(0.8)
    screens.check("report")
    close(c, "ReportPlayerView")


def runs(binary, server, tmp, artifacts):
    config = config_with_store(server, tmp)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
        c.wait_for(lambda: c.text_of("CoinView/CoinText") != "0", "the first counters")
        c.wait(1)
        screens = Screens(c, artifacts)
        play(c, server, screens)
        print("screens %r" % screens.seen)
        check(not screens.failures, "texts that do not fit:\n  " + "\n  ".join(screens.failures))
    finally:
        c.close()


def main():
    return run_against_server("text_fit", ["--seed", "7", "--no-tips", "--no-daily-reward",
                                                  "--start-pending-rewards", "2"], runs)


if __name__ == "__main__":
    sys.exit(main())
