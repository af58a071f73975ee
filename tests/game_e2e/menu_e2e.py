#!/usr/bin/env python3
"""The side menu, the notification list and the tooltip, end to end: the reference back end and
the real client headless on the fixed step, driven over its automation channel. A new player
registers through the panels and opens the side menu: it slides in and out in half a second and
ignores taps while it slides. Another player raids them over an independent WebSocket
connection; the player's notification list then shows the server's row naming the raider, and
opening it again adds no duplicate. A tap on the coin counter shows its tooltip and the next tap
hides it.

usage: python3 -m game_e2e.menu_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sqlite3
import sys

import narvo_harness as harness

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server, raid_until_landed

USERNAME = "kapten_menu"
PASSWORD = "rahasia1"
RAIDER = "perompak9"
OPEN_X, CLOSED_X = -10, -600


def panel_x(c):
    n = c.find("SidemenuManager/SidemenuPanel")
    check(n is not None, "the side menu panel is in the tree")
    return n["rect"][0]


def notification_rows(c):
    return [n for n in c.nodes()
            if n["path"].split("/")[-1].startswith("NotificationListItem#") and n["active"]]


def report_from_row(c, server, row):
    """Touching the row opens the raider's bubble; its report button and a reason send a report
    that the server stores."""
    c.tap(row + "/Text")
    c.wait(0.3)
    check(c.active("OtherProfileManager/OtherProfileView/Panel"), "the row opens the raider's bubble")
    check(c.text_of("OtherProfileView/Panel/Container/UsernameText") == RAIDER, "the bubble names the raider")
    c.tap("OtherProfileView/ReportButton")
    c.wait(0.3)
    c.tap("ReportPlayerView/Panel/Window/ChooseReportReasonButton#0")
    c.wait_for(lambda: c.active("GeneralPopupManager/Panel") and
               c.text_of("GeneralPopupManager/Panel/Window/Text") == "The report has been sent.",
               "the report's popup", 10)
    with sqlite3.connect(os.path.join(server.data_dir, "narvo.sqlite3"), timeout=10) as db:
        reports = db.execute("SELECT p.username, r.target_username FROM reports r "
                             "JOIN players p ON p.id = r.reporter_id").fetchall()
    check(reports == [(USERNAME, RAIDER)], "the server stored the report: %r" % reports)
    c.tap("GeneralPopupManager/Panel/Window/CloseButton")
    c.wait(0.3)

    # A player the back end no longer knows (renamed behind its back): the refusal is shown as
    # the back end words it, not as sent, and nothing is stored.
    db_file = os.path.join(server.data_dir, "narvo.sqlite3")
    with sqlite3.connect(db_file, timeout=10) as db:
        db.execute("UPDATE players SET username = 'hilang' WHERE username = ?", (RAIDER,))
    try:
        c.tap(row + "/Text")
        c.wait(0.3)
        c.tap("OtherProfileView/ReportButton")
        c.wait(0.3)
        c.tap("ReportPlayerView/Panel/Window/ChooseReportReasonButton#0")
        c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the refused report's popup", 10)
        told = c.text_of("GeneralPopupManager/Panel/Window/Text")
        check(told == "pemain tidak ditemukan", "the refusal is told as such: %r" % told)
        with sqlite3.connect(db_file, timeout=10) as db:
            count = db.execute("SELECT count(*) FROM reports").fetchone()[0]
        check(count == 1, "the refused report stored nothing: %d reports" % count)
        c.tap("GeneralPopupManager/Panel/Window/CloseButton")
    finally:
        with sqlite3.connect(db_file, timeout=10) as db:
            db.execute("UPDATE players SET username = ? WHERE username = 'hilang'", (RAIDER,))


def open_menu(c):
    c.tap("Deck/SideMenuButton")
    c.wait(0.5)
    check(c.active("SidemenuManager/FullLayerButton"), "the side menu is open")


def play(binary, server, tmp):
    config = write_config(server, tmp)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")

        # The side menu slides in over half a second; a second tap on the menu button and a tap
        # on an entry while it slides are ignored.
        check(panel_x(c) == CLOSED_X, "the side menu starts closed: %s" % panel_x(c))
        _, since = c.logs_since(0)
        c.tap("Deck/SideMenuButton")
        c.tap("Deck/SideMenuButton")
        c.wait(0.2)
        c.tap("SidemenuManager/SidemenuPanel/ShopMenuButton")
        c.wait(0.2)
        check(not c.active("SidemenuManager/FullLayerButton"), "still sliding in after 0.43 s")
        check(CLOSED_X < panel_x(c) < OPEN_X, "the panel is on its way: %s" % panel_x(c))
        c.wait(0.1)
        check(c.active("SidemenuManager/FullLayerButton"), "open after 0.5 s")
        check(panel_x(c) == OPEN_X, "the panel is in: %s" % panel_x(c))
        lines, since = c.logs_since(since)
        check(lines.count("open side panel") == 1, "opened once: %r" % lines)
        check("close side panel" not in lines, "the taps during the slide did nothing: %r" % lines)

        # A tap beside the panel closes it, over half a second.
        answer = c.ok(cmd="tap", x=660, y=640)
        check(answer["hit"].endswith("FullLayerButton"), "the tap beside the panel: %s" % answer)
        check(not c.active("SidemenuManager/FullLayerButton"), "the layer goes at once")
        c.wait(0.3)
        check(CLOSED_X < panel_x(c) < OPEN_X, "sliding out: %s" % panel_x(c))
        c.wait(0.2)
        check(panel_x(c) == CLOSED_X, "the panel is out: %s" % panel_x(c))
        lines, since = c.logs_since(since)
        check(lines.count("close side panel") == 1, "closed once: %r" % lines)

        # The open panel covers the menu button; a second tap at its place hits the panel's close
        # control there and closes the menu.
        c.tap("Deck/SideMenuButton")
        c.wait(0.5)
        check(c.active("SidemenuManager/FullLayerButton"), "open again")
        answer = c.tap("Deck/SideMenuButton")
        check(answer["hit"].endswith("SidemenuPanel/CloseButton"), "the second tap: %s" % answer)
        check(not c.active("SidemenuManager/FullLayerButton"), "closing")
        c.wait(0.5)
        check(panel_x(c) == CLOSED_X, "the panel is out again: %s" % panel_x(c))
        lines, since = c.logs_since(since)
        check(lines.count("close side panel") == 1, "closed from its button: %r" % lines)

        # Before any raid the list is empty.
        open_menu(c)
        c.tap("SidemenuPanel/NotificationMenuButton")
        c.wait_for(lambda: "notiflogs!" in c.logs_since(since)[0], "the notification list")
        check(c.active("NotificationManager/NotificationView/Panel"), "the notification panel opened")
        check(notification_rows(c) == [], "no notifications yet")
        c.wait(0.6)
        c.tap("NotificationView/CloseButton")
        c.wait(0.6)
        check(not c.active("NotificationView/Panel"), "the close button hides the panel")

        raid = raid_until_landed(server, RAIDER, PASSWORD)
        check(raid is not None and raid["target"] == USERNAME, "the raider raided the player: %r" % raid)
        # The connected player is told at once; the popup closes before the menu is used.
        c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the raided player's popup", 10)
        told = c.text_of("GeneralPopupManager/Panel/Window/Text")
        check(told.startswith(RAIDER + " membajak "), "the popup names the raider: %r" % told)
        c.tap("GeneralPopupManager/Panel/Window/CloseButton")
        c.wait(0.5)

        # The server's row names the raider; a second opening adds no duplicate.
        for attempt in range(2):
            _, since = c.logs_since(since)
            open_menu(c)
            c.tap("SidemenuPanel/NotificationMenuButton")
            c.wait_for(lambda: "notiflogs!" in c.logs_since(since)[0], "the notification list")
            c.wait(0.6)
            rows = notification_rows(c)
            check(len(rows) == 1, "one row for the one raid (opening %d): %r" %
                  (attempt + 1, [r["path"] for r in rows]))
            text = c.text_of(rows[0]["path"].split("/")[-1] + "/Text")
            check(RAIDER in text, "the row names the raider: %r" % text)
            if attempt == 1:
                report_from_row(c, server, rows[0]["path"].split("/")[-1])
            c.tap("NotificationView/CloseButton")
            c.wait(0.6)

        # The coin counter explains itself; the next touch elsewhere hides the tooltip, and a
        # press on the spin button spins with no bubble over the button or its result.
        c.tap("TopBar/CoinView")
        check(c.active("TooltipManager/Panel"), "the coin counter's tooltip shows")
        check(c.text_of("TooltipManager/ContentText").startswith("Koin"), "the coin tooltip's text")
        c.wait(1)
        check(c.active("TooltipManager/Panel"), "the tooltip stays until the next touch")
        answer = c.ok(cmd="tap", x=360, y=1135)  # the deck between its two rows
        check(answer["hit"].endswith("Deck"), "a touch on the deck: %s" % answer)
        check(not c.active("TooltipManager/Panel"), "the touch elsewhere hides the tooltip")
        _, since = c.logs_since(since)
        c.tap("TopBar/CoinView")
        check(c.active("TooltipManager/Panel"), "the coin tooltip again")
        answer = c.tap("MachineManager/SpinButton")
        check(answer.get("hit", "").endswith("SpinButton"), "the tap reached the spin button: %s" % answer)
        check(not c.active("TooltipManager/Panel"), "a spin shows no bubble over the button")
        c.wait_for(lambda: "Play rewarda tadam!!" in c.logs_since(since)[0], "the spin's reward", 20)
        check(not c.active("TooltipManager/Panel"), "no bubble over the spin's result")
        print("raid %r; row %r" % (raid, text))
    finally:
        c.close()


def main():
    return run_against_server(
        "menu", ["--seed", "3", "--start-energy", "200", "--no-tips", "--no-daily-reward"],
        lambda binary, server, tmp, artifacts: play(binary, server, tmp))


if __name__ == "__main__":
    sys.exit(main())
