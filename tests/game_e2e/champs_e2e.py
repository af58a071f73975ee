#!/usr/bin/env python3
"""The champs tournament and the event leaderboard, end to end: the reference back end with a
short champs period and the real client headless on the fixed step, driven over its automation
channel. A new player opens the champs panel from its icon: six hero cards in three rows of two,
the countdown, the session number. The dearest hero costs more coins than a new player holds, so
choosing it shows the fixed coin popup; choosing each of the others takes its price from the
coins and counts the bet on its card. Once the period has ended (the back end's clock moved past
its end, no waiting), the next opening shows the
result panel once, with the win panel and the star reward; the claim raises the stars. The
panel's short leaderboard and the event panel's full ranking show the player under the main
prize heading. With the event ended (the back end restarted with one-second events) the event
panel opens the winner panel with the player's claim code: the one the back end answers to the
player's own "/winner" request, which reaches no log line of the client or the back end and is
kept sealed in the back end's database.

usage: python3 -m game_e2e.champs_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import re
import sqlite3
import sys
import tempfile

import narvo_harness as harness

from narvo_client import Client, Failure, check, register_through_panels, write_config

from game_e2e.e2e import ServerClock, arguments

USERNAME = "champs_e2e"
PASSWORD = "rahasia1"
PERIOD_SECONDS = 20
# With this seed the first period's drawn winner is hero 1, one the player bets on.
SEED = "5"
PRICES = {1: 100, 2: 250, 3: 500, 4: 1000, 5: 2500, 6: 10000}
REWARD_OF_HERO_1 = 10


def card(c, hero_id, child):
    return c.text_of("ChampHeroItem#%d/%s" % (hero_id, child))


def own_bets(c, hero_id):
    match = re.search(r"Kamu memilih: (\d+)x", card(c, hero_id, "DetailText"))
    return int(match.group(1)) if match else -1


def open_champs(c):
    c.tap("Deck/ChampIconButton")
    c.wait_for(lambda: c.active("ChampManager/ChampView/Panel"), "the champs panel")
    c.wait_for(lambda: c.find("ChampHeroItem#6") is not None, "the hero cards")
    c.wait(0.8)


def close_champs(c):
    c.tap("ChampView/Panel/CloseButton")
    c.wait_for(lambda: not c.active("ChampManager/ChampView/Panel"), "the champs panel closing")


def first_run(binary, config, data, artifacts, clock):
    c = Client(binary, config, data)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: c.text_of("TopBar/CoinText") == "5.000", "the coins of a new player")
        open_champs(c)
        nodes = c.nodes()
        rows = sorted(n["path"].split("/")[-1] for n in nodes
                      if n["path"].split("/")[-1].startswith("ChampsHeroesListItem#") and n["active"])
        check(rows == ["ChampsHeroesListItem#0", "ChampsHeroesListItem#1", "ChampsHeroesListItem#2"],
              "three rows of cards: %r" % rows)
        for n in nodes:
            name = n["path"].split("/")[-1]
            if name.startswith("ChampHeroItem#") and n["active"]:
                row = n["path"].split("/")[-2]
                hero = int(name.split("#")[1])
                check(row == "ChampsHeroesListItem#%d" % ((hero - 1) // 2),
                      "%s stands in row %s" % (name, row))
        check(c.text_of("ChampView/SessionText") == "session #1", "the session number")
        check(c.text_of("ChampHeroItem#1/HeroNameText") == "Kapten Jangkar", "the first hero's name")
        check(card(c, 1, "DetailText") == "Total dipilih: 0x\nKamu memilih: 0x\nReward: 10 Bintang",
              "the first card's counters: %r" % card(c, 1, "DetailText"))
        check(c.text_of("ChampHeroItem#6/ChooseButton/Label") == "10.000", "the dearest price")
        end = c.text_of("ChampView/SessionEndText")
        check(re.fullmatch(r"Berakhir dalam : 00:(1\d|20)", end) is not None, "the countdown: %r" % end)
        c.wait(2)
        later = c.text_of("ChampView/SessionEndText")
        check(later < end, "the countdown runs: %r then %r" % (end, later))
        c.wait_for(lambda: c.text_of("ChampView/CoinView/CoinText") == "5.000", "the panel's coins")
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "champs_panel.png"))

        # Too few coins for the dearest hero: the fixed popup, nothing spent.
        c.tap("ChampHeroItem#6/ChooseButton")
        c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the coin popup")
        check(c.text_of("GeneralPopupManager/Panel/Text") ==
              "coin kamu tidak cukup. Yuk spin dlu untuk kumpulin coin.", "the fixed coin text")
        c.tap("GeneralPopupManager/Panel/CloseButton")
        c.wait(0.5)
        check(c.text_of("ChampView/CoinView/CoinText") == "5.000", "a refused bet costs nothing")

        coins = 5000
        for hero in (1, 2, 3, 4, 5):
            c.tap("ChampHeroItem#%d/ChooseButton" % hero)
            coins -= PRICES[hero]
            c.wait_for(lambda: own_bets(c, hero) == 1, "the bet counted on card %d" % hero)
            c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the bet's message")
            check(c.text_of("GeneralPopupManager/Panel/Text") ==
                  "Taruhan berhasil! Semoga jagoanmu menang.", "the bet is told")
            c.tap("GeneralPopupManager/Panel/CloseButton")
            c.wait(0.5)
            expected = "{:,}".format(coins).replace(",", ".")
            c.wait_for(lambda: c.text_of("ChampView/CoinView/CoinText") == expected,
                       "coins %s after the bet on hero %d" % (expected, hero))
        check(c.text_of("TopBar/CoinText") == "650", "the top bar follows the coins")
        close_champs(c)

        # The period ends on the back end's clock, moved on past the end the countdown showed;
        # the client only counts down.
        lines = c.logs()
        seconds = [int(l.split()[1]) for l in lines if re.fullmatch(r"detiks -?\d+", l)]
        check(seconds, "the countdown's log line: %r" % lines[-20:])
        clock.advance(max(0, seconds[-1]) + 2)

        stars_before = c.text_of("StarPoin/StarText")
        check(stars_before == "0", "no stars before the claim: %r" % stars_before)
        open_champs(c)
        c.wait_for(lambda: c.active("ChampView/HistoryView/Panel"), "the result panel")
        check(c.text_of("HistoryView/TitleText") == "Pirate King terkuat\nSesi-1", "the title")
        check(c.text_of("HistoryView/HeroWinnerNameText") == "Kapten Jangkar", "the winner's name")
        check(c.active("HistoryView/WinPanel") and not c.active("HistoryView/LosePanel"),
              "the win panel")
        check(c.text_of("HistoryView/StarRewardText") == str(REWARD_OF_HERO_1), "the reward")
        boxes = [n for n in c.nodes()
                 if n["path"].split("/")[-1].startswith("HeroBox#") and n["active"]]
        check(len(boxes) == 5, "a box per hero bet on: %r" % [b["path"] for b in boxes])
        if artifacts:
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "champs_result.png"))
        c.tap("HistoryView/ClaimAndCloseButton")
        c.wait_for(lambda: not c.active("ChampView/HistoryView/Panel"), "the result panel closing")
        c.wait_for(lambda: c.text_of("StarPoin/StarText") == str(REWARD_OF_HERO_1), "the claimed stars")
        c.wait_for(lambda: c.text_of("ChampView/StarView/StarText") == str(REWARD_OF_HERO_1),
                   "the panel's star counter")
        # The new period's cards start from nothing.
        c.wait_for(lambda: c.text_of("ChampView/SessionText") == "session #2", "the next session")
        check(own_bets(c, 1) == 0, "no bets in the new session")
        # The panel's short leaderboard ranks the player.
        c.wait_for(lambda: c.text_of("ChampView/LeaderboardItemView#0/UsernameText") ==
                   "1. " + USERNAME, "the player in the panel's leaderboard")
        check(c.text_of("ChampView/LeaderboardItemView#0/ScoreText") == "10", "the player's score")
        check(c.text_of("ChampView/LeaderboardItemView#1/UsernameText") == "-", "an empty row")
        check(c.text_of("ChampView/HadiahUtamaText") == "Pirate King Mingguan", "the event's name")
        close_champs(c)

        # The result shows once.
        open_champs(c)
        c.wait(1.5)
        check(not c.active("ChampView/HistoryView/Panel"), "the result panel does not show again")
        close_champs(c)

        # The event panel: the whole ranking under its tier heading, no winner yet.
        c.tap("Deck/LeaderboardIconButton")
        c.wait_for(lambda: c.active("LeaderboardManager/LeaderboardPanel"), "the event panel")
        c.wait_for(lambda: c.find("LeaderboardItemView#1") is not None and
                   c.find("LeaderboardManager/LeaderboardItemView#1") is not None, "the ranking")
        check(c.text_of("LeaderboardManager/LeaderboardHeaderItemView#1/DetailText") ==
              "Calon juara hadiah utama", "the main prize heading")
        check(c.active("LeaderboardManager/LeaderboardHeaderItemView#1/Icon"), "its icon")
        check(c.text_of("LeaderboardManager/LeaderboardItemView#1/UsernameText") == USERNAME,
              "the player ranked first")
        check(c.text_of("LeaderboardManager/LeaderboardItemView#1/RankText") == "1", "rank 1")
        # The two row classes of one name are told apart by their namespace.
        check("Leaderboard::LeaderboardItemView" in
              c.find("LeaderboardManager/LeaderboardItemView#1")["components"], "the event row")
        check("Champs::LeaderboardItemView" in
              c.find("ChampView/LeaderboardItemView#0")["components"], "the champs panel's row")
        check(c.text_of("LeaderboardManager/EventNameText") == "Pirate King Mingguan", "the name")
        check(not c.active("LeaderboardPanel/Window/EmptyText"), "no empty line over a ranking")
        c.wait(1.5)
        check(not c.active("LeaderboardManager/WinnerPanel"), "no winner while the event runs")
        if artifacts:
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "champs_leaderboard.png"))
        c.tap("LeaderboardPanel/CloseButton")
        c.wait(0.3)
        check(not c.active("LeaderboardManager/LeaderboardPanel"), "the event panel closes")
    finally:
        c.close()


def second_run(binary, config, data, artifacts):
    """The winner panel's text and what the client logged while showing it."""
    c = Client(binary, config, data)
    try:
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene after the stored login")
        c.wait(1)
        c.tap("Deck/LeaderboardIconButton")
        c.wait_for(lambda: c.active("LeaderboardManager/WinnerPanel"), "the winner panel")
        text = c.text_of("LeaderboardManager/WinnerText")
        check(c.active("WinnerPanel/InstagramButton"), "the button to the official account")
        if artifacts:
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "champs_winner.png"))
        lines = c.logs()
        console = c.recent_stderr(100000)
    finally:
        c.close()
    log_file = os.path.join(data, "narvo.log")
    if os.path.exists(log_file):
        with open(log_file, encoding="utf-8", errors="replace") as f:
            console += f.read()
    return text, lines, console


def answered_code(server):
    """The claim code the back end answers to the player's own "/winner" request."""
    token = harness.login(server, USERNAME, PASSWORD)
    status, answer = harness.request(server, "/winner", {},
                                     headers={"username": USERNAME, "token": token})
    check(status == 200 and answer.get("username") == USERNAME, "the winner answer: %r" % status)
    code = answer.get("code", "")
    check(len(code) >= 8, "a prize code answered")
    return code


def check_sealed_on_disk(server_dir, code):
    """Neither the database nor its WAL holds the code in the clear; the one prize row holds a
    sealed code."""
    needle = code.encode()
    base = os.path.join(server_dir, "narvo.sqlite3")
    for path in (base, base + "-wal"):
        if os.path.exists(path):
            with open(path, "rb") as f:
                check(needle not in f.read(), "the code in the clear in %s" % os.path.basename(path))
    with sqlite3.connect("file:%s?mode=ro" % base, uri=True) as db:
        rows = db.execute("SELECT typeof(sealed_code), length(sealed_code) FROM event_awards")
        rows = rows.fetchall()
    db.close()
    check(len(rows) == 1 and rows[0][0] == "blob" and rows[0][1] > len(code),
          "one sealed prize code: %r" % rows)


def check_winner_panel(text, lines, console, code):
    check(text.startswith("SELAMAT\n\n" + USERNAME + "\n\nkamu menjadi salah satu juara"),
          "the congratulation: %r" % text)
    check("\n\n" + code + "\n\n" in text, "the answered code in the winner panel")
    check(text.endswith("dan claim hadiah kamu lewat DM instagram Narvo. klik tombol dibawah."),
          "the closing words")
    check(any("/winner" in l for l in lines), "the winner request is logged")
    check(any(l.startswith("result ") and '"code":"***"' in l for l in lines),
          "the winner answer is logged masked: %r" % [l for l in lines if "code" in l])
    leaks = [l for l in lines if code in l]
    check(not leaks, "the code in the client's log: %r" % leaks)
    check(code not in console, "the code on the client's console or in its log file")


def main():
    binary, server_binary, artifacts = arguments()
    if artifacts:
        artifacts = os.path.join(artifacts, "champs")
    with tempfile.TemporaryDirectory(prefix="narvo-champs-e2e-") as tmp:
        server_dir = os.path.join(tmp, "server")
        os.makedirs(server_dir)
        data = os.path.join(tmp, "data")
        server_log = os.path.join(tmp, "server.log")
        saved_stderr = sys.stderr
        try:
            # The back end writes its log lines to this file (its stderr).
            sys.stderr = open(server_log, "w")
            # Both runs share the moved clock, so game time never goes back.
            clock = ServerClock(tmp)
            common = ["--seed", SEED, "--no-tips", "--no-daily-reward",
                      "--champs-seconds", str(PERIOD_SECONDS), *clock.args()]
            with harness.Server(server_binary, server_dir, *common) as server:
                config = write_config(server, tmp)
                first_run(binary, config, data, artifacts, clock)
            # One-second events: the week of the player's win has ended.
            with harness.Server(server_binary, server_dir, *common, "--event-seconds", "1") as server:
                config = write_config(server, tmp)
                text, lines, console = second_run(binary, config, data, artifacts)
                code = answered_code(server)
                check(answered_code(server) == code, "the same code answered again")
                check_winner_panel(text, lines, console, code)
                check_sealed_on_disk(server_dir, code)
            check_sealed_on_disk(server_dir, code)
            sys.stderr.close()
            sys.stderr = saved_stderr
            with open(server_log, encoding="utf-8", errors="replace") as f:
                server_lines = f.read()
            check("POST /winner 200" in server_lines, "the back end logged the request")
            check(code not in server_lines, "the code in the back end's log")
        except Failure as failure:
            sys.stderr = saved_stderr
            print("FAIL:", failure)
            try:
                with open(server_log, encoding="utf-8", errors="replace") as f:
                    print(f.read()[-3000:])
            except OSError:
                pass
            return 1
        finally:
            sys.stderr = saved_stderr
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
