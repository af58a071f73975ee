#!/usr/bin/env python3
"""The shop end to end: the reference back end and the real client headless on the fixed step,
driven over its automation channel. The shop opens from the side menu with its cards and
prices and without hammer cards; a coin pack bought through the store's confirmation sheet
arrives in the coin counter; a cancelled purchase sends nothing; the starter pack's icon hides
once the pack is bought; VIP shows its status icon and expiry. A client killed while its
purchase is being validated (the back end waits before answering) hands the purchase over
again on its next start: validated once, credited once. No receipt or purchase token reaches a
log line.

usage: python3 -m game_e2e.shop_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import glob
import json
import os
import re
import stat
import sys

import narvo_harness as harness

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "kapten_toko"
PASSWORD = "rahasia1"
SIGNING_KEY = "28a178fb3124935b1af9379517f78dbead1cf1dd145b7b8afeca5be65f542cf3"
CARD = "ShopItemView#"
SHEET = "LocalStoreView"


def config_with_store(server, tmp):
    path = write_config(server, tmp)
    with open(path) as f:
        config = json.load(f)
    config["localStoreSigningKey"] = SIGNING_KEY
    with open(path, "w") as f:
        json.dump(config, f)
    return path


def db(server, sql, *args):
    return harness.rows(server.data_dir, sql, args)


def coins(server):
    return db(server, "SELECT coin FROM players WHERE username = ?", USERNAME)[0][0]


def purchases(server):
    return db(server, "SELECT product_id, purchase_digest FROM iap_purchases")


def shown(n):
    return "{:,}".format(n).replace(",", ".")


def wait_signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    c.wait_for(lambda: c.text_of("CoinView/CoinText") != "0", "the first counters")


def open_shop(c):
    c.tap("Deck/SideMenuButton")
    c.wait(0.6)
    c.tap("SidemenuManager/SidemenuPanel/ShopMenuButton")
    c.wait_for(lambda: c.active("ShopManager/ShopView"), "the shop panel")
    c.wait_for(lambda: c.active(CARD + "koin_25k"), "the cards", 20)
    c.wait(0.6)  # the panel's slide-in


def close_shop(c):
    c.tap("ShopView/CloseButton")
    c.wait(0.7)
    check(not c.active("ShopManager/ShopView"), "the shop closes")


def buy(c, tap_path, confirm=True):
    c.tap(tap_path)
    c.wait_for(lambda: c.active(SHEET), "the confirmation sheet")
    c.tap(SHEET + ("/ConfirmPurchaseButton" if confirm else "/CancelPurchaseButton"))
    c.wait(0.1)
    check(not c.active(SHEET), "the sheet closes")


def told_credited(c):
    """The credited purchase's popup, read and closed."""
    c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the purchase's message", 30)
    check(c.text_of("GeneralPopupManager/Text") == "Pembelian berhasil! Barang sudah masuk ke akunmu.",
          "the purchase is told: %r" % c.text_of("GeneralPopupManager/Text"))
    c.tap("GeneralPopupManager/CloseButton")
    c.wait(0.6)


def first_run(binary, server, config, data):
    c = Client(binary, config, data)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        wait_signed_in(c)
        start = coins(server)
        open_shop(c)
        nodes = c.nodes()
        names = [n["path"].split("/")[-1] for n in nodes]
        cards = [name[len(CARD):] for name in names if name.startswith(CARD)]
        check(cards == ["koin_25k", "koin_60k", "koin_200k", "energi_50", "energi_150",
                        "max_energy_100", "vip_member"], "the listed cards: %r" % cards)
        check(not any("palu" in card for card in cards), "no hammer card")
        check(c.text_of(CARD + "koin_60k/PriceText") == "Rp 20.000", "the price in rupiah")
        check(c.text_of(CARD + "koin_60k/LabelText") == "TERLARIS", "the label")
        check(c.text_of(CARD + "koin_60k/ItemNameText") == "Peti Koin", "the name")

        # A coin pack through the confirmation sheet.
        c.tap(CARD + "koin_25k/BuyButton")
        c.wait_for(lambda: c.active(SHEET), "the confirmation sheet")
        check(c.text_of(SHEET + "/PriceText") == "Rp 10.000", "the sheet shows the price")
        check(c.text_of(SHEET + "/ProductTitleText") == "Kantong Koin", "the sheet shows the name")
        c.tap(SHEET + "/ConfirmPurchaseButton")
        c.wait_for(lambda: c.text_of("CoinView/CoinText") == shown(start + 25000),
                   "the coin counter grows by the pack", 30)
        check(coins(server) == start + 25000, "credited once")
        told_credited(c)

        # Cancelled: nothing is sent, nothing credited.
        before = len(purchases(server))
        _, since = c.logs_since(0)
        buy(c, CARD + "koin_60k/BuyButton", confirm=False)
        c.wait(2)
        lines, _ = c.logs_since(since)
        check(any("UserCancelled" in l for l in lines), "the cancel is reported by the store")
        check(not any("Handling process purchase" in l for l in lines), "no purchase to process")
        check(len(purchases(server)) == before and coins(server) == start + 25000,
              "a cancelled purchase sends nothing")
        close_shop(c)

        # The starter pack from its offer panel; its icon hides.
        check(c.active("Deck/PaketPemulaHematIconButton"), "the starter pack icon is offered")
        c.tap("Deck/PaketPemulaHematIconButton")
        c.wait_for(lambda: c.active("PaketPemulaHematPanel"), "the offer panel")
        buy(c, "PaketPemulaHematPanel/PaketPemulaHematButton")
        c.wait_for(lambda: not c.active("Deck/PaketPemulaHematIconButton"), "the icon hides", 30)
        told_credited(c)
        c.tap("PaketPemulaHematPanel/CloseButton")

        # VIP from its popup: the status icon and the expiry show.
        check(c.active("Deck/VIPPopupButton") and not c.active("Deck/VIPStatusButton"), "not a member yet")
        c.tap("Deck/VIPPopupButton")
        c.wait_for(lambda: c.active("VipPopup"), "the VIP offer")
        buy(c, "VipPopup/VipPurchaseButton")
        c.wait_for(lambda: c.active("Deck/VIPStatusButton"), "the VIP status icon", 30)
        told_credited(c)
        check(not c.active("Deck/VIPPopupButton"), "the offer icon hides")
        check(c.text_of("Deck/VipExpiredText").startswith("Berlaku sampai "),
              "the expiry: %r" % c.text_of("Deck/VipExpiredText"))
        check(sorted(p for p, _ in purchases(server)) == ["koin_25k", "paket_pemula_20k", "vip_member"],
              "three purchases credited: %r" % purchases(server))
        return c.logs()
    finally:
        c.close()


def killed_run(binary, server, config, data):
    """Buys a pack and dies while the back end is still validating it."""
    c = Client(binary, config, data)
    try:
        wait_signed_in(c)
        open_shop(c)
        _, since = c.logs_since(0)
        buy(c, CARD + "koin_200k/BuyButton")
        c.wait_for(lambda: any("Handling process purchase" in l for l in c.logs_since(since)[0]),
                   "the purchase goes to validation")
        lines = c.logs()
    finally:
        c.proc.kill()
        c.proc.wait()
    return lines


def restarted_run(binary, server, config, data):
    c = Client(binary, config, data)
    try:
        wait_signed_in(c)
        c.wait_for(lambda: any("Google iap validation success" in l for l in c.logs()),
                   "the kept purchase is validated after the restart", 40)
        return c.logs()
    finally:
        c.close()


def logged_files(data):
    text = ""
    for path in glob.glob(os.path.join(data, "**", "*.log*"), recursive=True):
        with open(path, errors="replace") as f:
            text += f.read()
    return text


def runs(binary, server, tmp, artifacts):
    data = os.path.join(tmp, "data")
    lines = first_run(binary, server, config_with_store(server, tmp), data)
    start = coins(server)

    # The same back end data, now answering each validation only after 5 seconds.
    server.stop()
    with harness.Server(server.binary, server.data_dir, "--no-tips", "--no-daily-reward",
                        "--iap-validate-delay-ms", "5000") as slow:
        config = config_with_store(slow, tmp)
        lines += killed_run(binary, slow, config, data)
        pending = os.path.join(data, "store_pending.bin")
        check(os.path.exists(pending), "the purchase is kept by the store")
        check(stat.S_IMODE(os.stat(pending).st_mode) == 0o600, "the pending file is private")
        # The back end finishes the request of the dead client on its own.
        for _ in range(100):
            if len(purchases(slow)) == 4:
                break
            harness.time.sleep(0.1)
        check(len(purchases(slow)) == 4, "the purchase was credited by the first request")
        lines += restarted_run(binary, slow, config, data)
        check(coins(slow) == start + 200000, "credited once: %d" % (coins(slow) - start))
        check([p for p, _ in purchases(slow)].count("koin_200k") == 1, "one record of the token")
        check(any("pembelian sudah diproses" in l for l in lines),
              "the second validation answers success without crediting")

        # The back end keeps only keyed digests of the tokens; the local store's tokens are 64
        # hex digits, so no such run may show in the pending file or a log line.
        check(all(isinstance(d, bytes) and len(d) == 32 for _, d in purchases(slow)),
              "the back end keeps digests of the tokens")
        with open(pending, "rb") as f:
            sealed = f.read()
        check(not re.search(rb"[0-9a-f]{64}", sealed), "no token in the clear on disk")
        every_line = "\n".join(lines) + logged_files(data)
        check(not re.search(r"[0-9a-f]{64}", every_line), "a purchase token reached a log line")
        for marker in ('"signature"', "GooglePlay", "purchaseToken"):
            check(marker not in every_line, "receipt content in a log line: %s" % marker)


def main():
    return run_against_server("shop", ["--seed", "5", "--no-tips", "--no-daily-reward"], runs)


if __name__ == "__main__":
    sys.exit(main())
