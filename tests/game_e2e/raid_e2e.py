#!/usr/bin/env python3
"""A raid between two players, each playing the real client headless on the fixed step against
the reference back end.

The raider buys VIP from its offer popup: the offer gives way to the status panel ("KAMU ANGGOTA
VIP"), with no BELI VIP left on screen. The raider then spins until a raid lands on the other
player; as a VIP member the raid takes half of the victim's coins (twice the normal quarter),
which the raid panel shows with the VIP reward icon. The victim, connected and idle, sees the
coins the raid left on its counter at once and is told who raided it, without a spin of its own.

usage: python3 -m game_e2e.raid_e2e NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]
"""
import json
import os
import sys

from narvo_client import Client, Failure, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

VICTIM = "korban_bajak"
RAIDER = "perompak_vip"
PASSWORD = "rahasia1"
SIGNING_KEY = "28a178fb3124935b1af9379517f78dbead1cf1dd145b7b8afeca5be65f542cf3"
SHEET = "LocalStoreView"
POPUP = "GeneralPopupManager/Panel"
START_COINS = 5000


def shown(n):
    return "{:,}".format(n).replace(",", ".")


def logged(c, part, since=0):
    return any(part in line for line in c.logs_since(since)[0])


def signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    c.wait_for(lambda: c.text_of("CoinView/CoinText") == shown(START_COINS), "the first counters")


def config_with_store(server, directory):
    os.makedirs(directory, exist_ok=True)
    path = write_config(server, directory)
    with open(path) as f:
        config = json.load(f)
    config["localStoreSigningKey"] = SIGNING_KEY
    with open(path, "w") as f:
        json.dump(config, f)
    return path


def buy_vip(c):
    c.wait_for(lambda: logged(c, "Initializing IAP success..."), "the store", 20)
    c.tap("Deck/VIPPopupButton")
    c.wait_for(lambda: c.active("VipPopup"), "the VIP offer")
    c.tap("VipPopup/VipPurchaseButton")
    c.wait_for(lambda: c.active(SHEET), "the confirmation sheet")
    c.tap(SHEET + "/ConfirmPurchaseButton")
    c.wait_for(lambda: c.active("Deck/VIPStatusButton"), "the VIP status icon", 30)
    # The credited purchase is told in the popup, above the panels; it closes first.
    c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the purchase's message", 30)
    check(c.text_of("GeneralPopupManager/Text") == "Pembelian berhasil! Barang sudah masuk ke akunmu.",
          "the purchase is told: %r" % c.text_of("GeneralPopupManager/Text"))
    c.tap("GeneralPopupManager/CloseButton")
    c.wait(0.6)
    check(not c.active("VipPopup"), "the offer with its BELI VIP closes once VIP is active")
    check(c.active("VipStatusPanel"), "the status panel shows the active membership")
    check(c.text_of("VipStatusPanel/Title") == "KAMU ANGGOTA VIP", "the status title")
    c.tap("VipStatusPanel/CloseButton")
    c.wait(0.5)
    check(not c.active("VipStatusPanel"), "the status panel closes")


def spin_until_raid(c):
    """Spins until the raid panel shows; answers its result text once the panel has revealed it."""
    for _ in range(150):
        since = c.logs_since(0)[1]
        c.tap("MachineManager/SpinButton")
        c.wait_for(lambda: logged(c, "player game data changed!", since), "the spin's end", 30)
        if c.active("BajakView/Panel"):
            c.wait(3)  # the raid panel's reveal
            return c.text_of("BajakView/ResultText")
        if c.active(POPUP):
            raise Failure("a popup during the spins: %r" % c.text_of(POPUP + "/Text"))
    raise Failure("no raid within 150 spins")


def play(binary, server, tmp, artifacts):
    victim = Client(binary, write_config(server, tmp), os.path.join(tmp, "victim"))
    raider = None
    try:
        register_through_panels(victim, VICTIM, PASSWORD)
        signed_in(victim)

        raider = Client(binary, config_with_store(server, os.path.join(tmp, "raider-config")),
                        os.path.join(tmp, "raider"))
        register_through_panels(raider, RAIDER, PASSWORD)
        signed_in(raider)
        buy_vip(raider)

        result = spin_until_raid(raider)
        haul = START_COINS // 2
        check(result == "Berhasil membajak\n%s Coin!" % shown(haul),
              "a VIP raid takes half of the victim's coins: %r" % result)
        check(raider.active("BajakView/VipRewardIcon"), "the VIP reward icon shows")

        # The victim has not spun: its counter and the popup come from the back end's push.
        victim.wait_for(lambda: victim.text_of("CoinView/CoinText") == shown(START_COINS - haul),
                        "the victim's counter after the raid", 10)
        victim.wait_for(lambda: victim.active(POPUP), "the victim is told", 10)
        told = victim.text_of(POPUP + "/Text")
        check(told == "%s membajak %s coin darimu!" % (RAIDER, shown(haul)),
              "the victim's popup names the raider and the coins: %r" % told)
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            victim.ok(cmd="screenshot", file=os.path.join(artifacts, "raided-victim.png"))
        print("VIP raid took %d; the victim saw %s" % (haul, victim.text_of("CoinView/CoinText")))
    finally:
        if raider:
            raider.close()
        victim.close()


def main():
    return run_against_server(
        "raid", ["--seed", "3", "--start-energy", "200", "--no-tips", "--no-daily-reward",
                 "--idle-seconds", "600"], play)


if __name__ == "__main__":
    sys.exit(main())
