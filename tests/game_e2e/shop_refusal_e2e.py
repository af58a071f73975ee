#!/usr/bin/env python3
"""Purchases the back end answers without crediting them, end to end: the reference back end and
the real client headless on the fixed step, driven over its automation channel.

A starter pack bought a second time (from its offer panel, still open after the first) never
reaches the store's sheet once the back end has said it is bought: the player sees the refusal
in a popup, nothing is paid or sent, and the next start sends nothing. A purchase whose validation is cut (the back end dies while
validating it) is not refused: nothing is shown, it stays with the store, and the next start
against a back end that answers has it validated and credited once.

usage: python3 -m game_e2e.shop_refusal_e2e NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]
"""
import json
import os
import sys

import narvo_harness as harness

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "kapten_tolak"
PASSWORD = "rahasia1"
SIGNING_KEY = "28a178fb3124935b1af9379517f78dbead1cf1dd145b7b8afeca5be65f542cf3"
SHEET = "LocalStoreView"
POPUP = "GeneralPopupManager/Panel"
REFUSED = "Pembelian ditolak: paket pemula sudah pernah dibeli"
SERVER_ARGS = ("--no-tips", "--no-daily-reward")


def config_with_store(server, tmp):
    path = write_config(server, tmp)
    with open(path) as f:
        config = json.load(f)
    config["localStoreSigningKey"] = SIGNING_KEY
    with open(path, "w") as f:
        json.dump(config, f)
    return path


def coin_text(c):
    return c.text_of("CoinView/CoinText")


def logged(c, part, since=0):
    return any(part in line for line in c.logs_since(since)[0])


def signed_in_with_store(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    c.wait_for(lambda: coin_text(c) != "0", "the first counters")
    c.wait_for(lambda: logged(c, "Initializing IAP success..."), "the store", 20)


def buy(c, tap_path):
    c.tap(tap_path)
    c.wait_for(lambda: c.active(SHEET), "the confirmation sheet")
    c.tap(SHEET + "/ConfirmPurchaseButton")
    c.wait(0.1)
    check(not c.active(SHEET), "the sheet closes")


def refused_run(binary, config, data):
    c = Client(binary, config, data)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        signed_in_with_store(c)
        c.tap("Deck/PaketPemulaHematIconButton")
        c.wait_for(lambda: c.active("PaketPemulaHematPanel"), "the offer panel")
        buy(c, "PaketPemulaHematPanel/PaketPemulaHematButton")
        c.wait_for(lambda: logged(c, "Google iap validation success"), "the first is credited", 30)
        c.wait_for(lambda: not c.active("Deck/PaketPemulaHematIconButton"), "the icon hides", 30)
        check(c.active(POPUP) and c.text_of(POPUP + "/Text") ==
              "Pembelian berhasil! Barang sudah masuk ke akunmu.", "a credited purchase is told")
        c.tap(POPUP + "/CloseButton")
        c.wait(0.6)
        c.wait(3)  # the counters and rewards asked for after the purchase
        coins = coin_text(c)

        # The back end has said the pack is bought: a second try never reaches the store's
        # sheet, so nothing can be paid, and the player is told why at once.
        _, since = c.logs_since(0)
        check(c.active("PaketPemulaHematPanel"), "the offer panel is still open")
        c.tap("PaketPemulaHematPanel/PaketPemulaHematButton")
        c.wait(0.5)
        check(not c.active(SHEET), "no confirmation sheet for a pack already bought")
        check(c.active(POPUP), "the refusal popup")
        check(c.text_of(POPUP + "/Text") == REFUSED,
              "the popup says why: %r" % c.text_of(POPUP + "/Text"))
        c.wait(3)
        check(not logged(c, "Handling process purchase", since), "no purchase made")
        check(not logged(c, "/iap/validate", since), "nothing sent for validation")
        check(coin_text(c) == coins, "nothing credited: %s -> %s" % (coins, coin_text(c)))
        c.tap(POPUP + "/CloseButton")
        c.wait(0.5)
        check(not c.active(POPUP), "the popup closes")
    finally:
        c.close()


def run_after_refusal(binary, config, data):
    c = Client(binary, config, data)
    try:
        signed_in_with_store(c)
        c.wait(5)  # time enough for a kept purchase to be handed over and sent
        check(not logged(c, "Handling process purchase"), "no purchase handed over again")
        check(not logged(c, "/iap/validate"), "nothing sent for validation")
        check(not c.active(POPUP), "no popup at the start")
    finally:
        c.close()


def cut_run(binary, server, config, data):
    """Buys a coin pack and kills the back end while it validates: the request fails."""
    c = Client(binary, config, data)
    try:
        signed_in_with_store(c)
        coins = coin_text(c)
        c.tap("Deck/SideMenuButton")
        c.wait(0.6)
        c.tap("SidemenuManager/SidemenuPanel/ShopMenuButton")
        c.wait_for(lambda: c.active("ShopItemView#koin_25k"), "the cards", 20)
        c.wait(0.6)
        _, since = c.logs_since(0)
        buy(c, "ShopItemView#koin_25k/BuyButton")
        c.wait_for(lambda: logged(c, "Handling process purchase", since), "the validation starts")
        c.wait(0.5)
        server.kill()
        c.wait_for(lambda: logged(c, "Google iap validation error with errMessage", since),
                   "the cut validation", 30)
        c.wait(1)
        check(not logged(c, "refused for good", since), "a cut validation is no refusal")
        check(not (c.active(POPUP) and c.text_of(POPUP + "/Text").startswith("Pembelian ditolak")),
              "no refusal popup for a cut validation")
        return coins
    finally:
        c.close()


def run_after_cut(binary, config, data, coins_before):
    c = Client(binary, config, data)
    try:
        signed_in_with_store(c)
        c.wait_for(lambda: logged(c, "Google iap validation success"),
                   "the kept purchase is validated at the next start", 40)
        expected = "{:,}".format(int(coins_before.replace(".", "")) + 25000).replace(",", ".")
        c.wait_for(lambda: coin_text(c) == expected, "the pack is credited once", 30)
        c.wait(3)
        check(coin_text(c) == expected, "credited once: %s" % coin_text(c))
    finally:
        c.close()


def runs(binary, server, tmp, artifacts):
    data = os.path.join(tmp, "data")
    config = config_with_store(server, tmp)
    refused_run(binary, config, data)
    run_after_refusal(binary, config, data)

    # The same back end data, now validating slowly, killed during a validation.
    server.stop()
    slow = harness.Server(server.binary, server.data_dir, *SERVER_ARGS,
                          "--iap-validate-delay-ms", "4000").start()
    try:
        coins = cut_run(binary, slow, config_with_store(slow, tmp), data)
    finally:
        slow.stop()
    with harness.Server(server.binary, server.data_dir, *SERVER_ARGS) as again:
        run_after_cut(binary, config_with_store(again, tmp), data, coins)


def main():
    return run_against_server("shop-refusal", ["--seed", "5"] + list(SERVER_ARGS), runs)


if __name__ == "__main__":
    sys.exit(main())
