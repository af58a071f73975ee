#!/usr/bin/env python3
"""Magic cash and the daily missions, end to end: the reference back end (small mission targets,
the first pot yielding magic cash) and the real client headless on the fixed step, driven over
its automation channel.

A new player opens the magic cash panel from its icon and sees the pool; the hammer button
offers the 16 pots; a pot takes the one hammer and the announcement shows the magic cash with
its claim code, the money rain, confetti and the fanfare; the panel refreshes with the player as
the latest winner. Hadiahku lists the prize with the same code, its date and status. Without a
hammer the button only shows the popup. The mission panel refuses a claim before the raid and
spin missions are done, counts the player's spins and raid, and pays its prize once. The claim
code appears in no log line of either side and in no file of either data directory.

usage: python3 -m game_e2e.magic_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import json
import os
import re
import sys
import tempfile

import narvo_harness as harness

from narvo_client import Client, Failure, check, register_through_panels, write_config

from game_e2e.e2e import arguments

USERNAME = "kapten_pot"
TARGET = "korban_pot"
PASSWORD = "rahasia1"
SPIN_MAX = 3
RAID_MAX = 1
SERVER_ARGS = ["--seed", "3", "--start-hammers", "1", "--first-pot-magic-cash", "--no-tips",
               "--no-daily-reward", "--mission-spin-max", str(SPIN_MAX), "--mission-raid-max", str(RAID_MAX)]
MONTHS = ("Januari|Februari|Maret|April|Mei|Juni|Juli|Agustus|September|Oktober|November|"
          "Desember")


def grouped(n):
    return "{:,}".format(n).replace(",", ".")


def popup_text(c):
    return c.text_of("GeneralPopupManager/Panel/Window/Text")


def close_popup(c):
    c.tap("GeneralPopupManager/Panel/Window/CloseButton")
    c.wait(0.2)
    check(not c.active("GeneralPopupManager/Panel"), "the popup closes")


def sounds_since(c, since):
    answer = c.ok(cmd="sounds", since=since)
    return answer["sounds"], answer["next"]


def magic_cash(c, artifacts):
    """Answers the claim code the pot paid."""
    c.tap("MagicCashManager/MagicCashIconButton")
    c.wait_for(lambda: c.text_of("MagicCashView/MagicCashText") == "1.000.000", "the pool")
    check(c.active("MagicCashView/Panel"), "the magic cash panel opens")
    check(c.text_of("MagicCashView/HammerText") == "1", "one hammer")
    check(c.active("MagicCashView/WinnersEmptyText"), "no winner yet")

    c.tap("MagicCashView/HammerButton")
    c.wait(0.2)
    check(c.active("MagicCashView/PickPotsPanel"), "the pots are offered")
    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
        c.ok(cmd="screenshot", file=os.path.join(artifacts, "magic_cash_pots.png"))
    pots = [n for n in c.nodes() if re.search(r"/MagicPotBtn#\d+$", n["path"])]
    check(sorted(int(n["path"].rsplit("#", 1)[1]) for n in pots) == list(range(16)),
          "16 pots: %r" % [n["path"] for n in pots])

    _, since = sounds_since(c, 0)
    log_since = c.logs_since(0)[1]
    c.tap("MagicPotBtn#5")
    check(not c.active("MagicCashView/PickPotsPanel"), "the picking closes with the click")
    c.wait_for(lambda: c.active("MagicCashRewardView/Panel"), "the announcement")
    code = c.text_of("MagicCashRewardView/SecretCodeText")
    check(re.fullmatch(r"MC-[A-Z2-9]{8}", code) is not None, "a claim code: %r" % code)
    reward = c.text_of("MagicCashRewardView/RewardText")
    m = re.fullmatch(r"Selamat! Kamu mendapatkan Magic Cash Rp ([\d.]+)", reward)
    check(m is not None, "the prize text: %r" % reward)
    amount = int(m.group(1).replace(".", ""))
    for part in ("MoneyRain", "Confetti", "WinnerDetailInfo"):
        check(c.active("MagicCashRewardView/" + part), part + " shows for magic cash")
    c.wait(1.0)
    sounds, _ = sounds_since(c, since)
    clips = [s["clip"] for s in sounds if not s["music"] and s["clip"] != "clickClip"]
    check(clips[:3] == ["poofSfx", "rewardMagicCashSfx", "hooraySfx"],
          "the poof and the two-part fanfare: %r" % clips)
    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
        c.ok(cmd="screenshot", file=os.path.join(artifacts, "magic_cash_reward.png"))

    # The panel is refreshed behind the announcement: the player is the latest winner.
    pool = 1000000 + 1000 - amount
    c.wait_for(lambda: c.text_of("MagicCashView/MagicCashText") == grouped(pool), "the new pool")
    detail = c.text_of("MagicCashView/HighlightWinnerDetailText")
    check(detail == "WOW!\nNarvoers: <color=yellow>%s</color>\nMendapatkan" % USERNAME,
          "the highlight: %r" % detail)
    check(c.text_of("MagicCashView/HighlightWinnerAmountText") == grouped(amount),
          "the highlighted amount")
    check(c.text_of("MagicCashWinnerItem#0/ContentText") == "Mendapatkan " + grouped(amount),
          "the winner row")
    check(c.text_of("MagicCashWinnerItem#0/UsernameText") == USERNAME, "the winner's name")
    check(USERNAME in c.text_of("MagicCashNotifItem#0/ContentText"), "the notice of the pot")
    c.wait_for(lambda: c.text_of("MagicCashView/HammerText") == "0", "the hammer is spent")
    lines, _ = c.logs_since(log_since)
    check(any(line.startswith("Open magic pot result: MagicCash %d " % amount) for line in lines),
          "the result's log line names the item and amount: %r" % lines)

    c.tap("MagicCashRewardView/CloseButton")
    c.wait(0.2)
    check(not c.active("MagicCashRewardView/Panel"), "the announcement closes")
    check(not c.find("MagicCashRewardView/MoneyRain")["active"], "the money rain stops")

    c.tap("MagicCashView/HadiahkuButton")
    c.wait_for(lambda: c.find("HadiahkuListItem#0") is not None, "the Hadiahku list")
    c.wait(0.6)
    check(c.active("MagicCashView/HadiahkuPanel"), "Hadiahku opens")
    check(c.text_of("HadiahkuListItem#0/CodeText") == code, "the prize's code in Hadiahku")
    check(c.text_of("HadiahkuListItem#0/TitleText") == "Magic Cash Rp " + grouped(amount),
          "the prize's title")
    check(c.text_of("HadiahkuListItem#0/StatusText") == "baru", "a new prize")
    date = c.text_of("HadiahkuListItem#0/DateText")
    check(re.fullmatch(r"\d{1,2} (%s) \d{4}" % MONTHS, date) is not None, "the date: %r" % date)
    if artifacts:
        c.ok(cmd="screenshot", file=os.path.join(artifacts, "magic_cash_hadiahku.png"))
    c.tap("HadiahkuPanel/CloseButton")
    c.wait(0.6)

    # No hammer left: the button only shows the popup.
    c.tap("MagicCashView/HammerButton")
    c.wait(0.2)
    check(c.active("GeneralPopupManager/Panel"), "the no-hammer popup")
    check(popup_text(c) == "Diperlukan 1 Palu untuk membuka Magic Pot", "its text")
    check(not c.active("MagicCashView/PickPotsPanel"), "no pots without a hammer")
    close_popup(c)
    if artifacts:
        c.ok(cmd="screenshot", file=os.path.join(artifacts, "magic_cash_panel.png"))
    c.tap("MagicCashView/Panel/PanelContainer/Window/CloseButton")
    c.wait(0.6)
    check(not c.active("MagicCashView/Panel"), "the magic cash panel closes")
    return code


def mission_counts(c):
    since = c.logs_since(0)[1]
    answer = c.tap("MissionManager/MissionIconButton")
    check(answer["hit"].endswith("MissionIconButton"), "the mission icon takes the tap: %r" % answer)
    c.wait_for(lambda: "player missions!" in c.logs_since(since)[0] or
               c.active("MissionView/Panel"), "the mission panel")
    c.wait(0.6)
    counts = {name: c.text_of("MissionView/%sMission/CounterText" % name)
              for name in ("Video", "Bajak", "Spin")}
    return counts


def close_missions(c):
    c.tap("MissionView/CloseButton")
    c.wait(0.6)


def spin_once(c):
    """One spin, with its raid panel closed once it has shown the outcome."""
    since = c.logs_since(0)[1]
    c.tap("MachineManager/SpinButton")
    c.wait_for(lambda: "player game data changed!" in c.logs_since(since)[0], "the spin's end", 30)
    for _ in range(40):
        if not c.active("BajakView/Panel"):
            return
        c.tap("BajakView/CloseButton")
        c.wait(0.5)
    raise Failure("the raid panel stays")


def missions(c, artifacts):
    counts = mission_counts(c)
    check(counts == {"Video": "0/3", "Bajak": "0/%d" % RAID_MAX, "Spin": "0/%d" % SPIN_MAX},
          "fresh missions: %r" % counts)
    c.tap("MissionView/ClaimButton")
    c.wait(0.2)
    check(popup_text(c) == "Selesaikan semua misi diatas terlebih dahulu untuk claim",
          "the claim waits for the missions")
    close_popup(c)
    close_missions(c)

    for spin in range(60):
        spin_once(c)
        counts = mission_counts(c)
        if counts["Bajak"] == "%d/%d" % (RAID_MAX, RAID_MAX):
            break
        close_missions(c)
    check(counts["Bajak"] == "%d/%d" % (RAID_MAX, RAID_MAX), "a raid was counted: %r" % counts)
    check(counts["Spin"] == "%d/%d" % (SPIN_MAX, SPIN_MAX) or int(counts["Spin"].split("/")[0]) <
          SPIN_MAX, "the spins stop at their target: %r" % counts)
    while counts["Spin"] != "%d/%d" % (SPIN_MAX, SPIN_MAX):
        close_missions(c)
        spin_once(c)
        counts = mission_counts(c)
    bar = c.find("SpinMission/Bar")
    back = c.find("SpinMission/BarBack")
    check(bar["rect"][2] > back["rect"][2] - 20, "the full spin bar: %r %r" % (bar, back))
    if artifacts:
        c.ok(cmd="screenshot", file=os.path.join(artifacts, "missions_complete.png"))

    c.tap("MissionView/ClaimButton")
    c.wait_for(lambda: c.active("GeneralRewardManager/Panel"), "the mission prize")
    c.wait(0.5)
    check(not c.active("MissionView/ClaimButton"), "a claimed set hides the claim button")
    check(c.text_of("MagicCashView/HammerText") == "1", "the prize's hammer arrives")
    close_missions(c)


def menu_events(data):
    """The menu names of the "access_menu" events in the analytics file, in order."""
    names = []
    with open(os.path.join(data, "analytics.jsonl")) as f:
        for line in f:
            if line.strip():
                event = json.loads(line)
                if event["event"] == "access_menu":
                    names.append(event["params"]["menuName"])
    return names


def scan_for(code, directory):
    found = []
    for root, _, files in os.walk(directory):
        for name in files:
            path = os.path.join(root, name)
            try:
                with open(path, "rb") as f:
                    if code.encode() in f.read():
                        found.append(path)
            except OSError:
                pass
    return found


def main():
    binary, server_binary, artifacts = arguments()
    with tempfile.TemporaryDirectory(prefix="narvo-magic-e2e-") as tmp:
        server_dir = os.path.join(tmp, "server")
        os.makedirs(server_dir)
        server_log = os.path.join(tmp, "server.log")
        # The server writes its log to our stderr; here it goes to a file that is searched too.
        saved = sys.stderr
        with open(server_log, "w") as log:
            sys.stderr = log
            try:
                server = harness.Server(server_binary, server_dir, *SERVER_ARGS).start()
            finally:
                sys.stderr = saved
        try:
            harness.register(server, TARGET)
            config = write_config(server, tmp)
            data = os.path.join(tmp, "data")
            c = Client(binary, config, data)
            try:
                register_through_panels(c, USERNAME, PASSWORD)
                c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "signed in")
                code = magic_cash(c, artifacts)
                missions(c, artifacts)
                lines = c.logs()
            finally:
                c.close()
            server.stop()
            menus = menu_events(data)
            check(menus[:2] == ["Menu MagicCash", "Menu Hadiahku"] and len(menus) > 3 and
                  set(menus[2:]) == {"Menu Mission"}, "the menu events: %r" % menus)
            check(not [line for line in lines if code in line], "the code in no client log line")
            with open(server_log) as f:
                check(code not in f.read(), "the code in no server log line")
            for directory in (data, server_dir):
                found = scan_for(code, directory)
                check(not found, "the code in the clear on disk: %r" % found)
        except Failure as failure:
            print("FAIL:", failure)
            return 1
        finally:
            server.stop()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
