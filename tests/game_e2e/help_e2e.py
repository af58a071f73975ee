#!/usr/bin/env python3
"""Help and the first-run tutorial, end to end: the reference back end and the real client
headless on the fixed step, driven over its automation channel. On a new install the game scene
opens with the welcome panel; a tap on it opens the help pages at 1 / 7, next pages through to the
last page (the pages tell what the reels, pots, raids, stars and shop of this game do), and next
there closes the pages and shows the closing panel, which a tap hides. A
second start on the same data directory shows no welcome panel. Help from the side menu opens at
page 1 and wraps both ways; its close button hides it.

usage: python3 -m game_e2e.help_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sqlite3
import sys

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "murid_baru"
PASSWORD = "rahasia1"
PAGES = 7


def counter(c):
    return c.text_of("HelpView/IndexText")


def page(c):
    """The counter, the picture and the caption of the page shown."""
    n = c.find("HelpView/Image")
    check(n is not None, "the page picture is in the tree")
    return counter(c), n.get("sprite"), c.text_of("HelpView/CaptionText")


def stored_tutorial(data):
    with sqlite3.connect(os.path.join(data, "prefs.sqlite3"), timeout=10) as db:
        row = db.execute("SELECT value FROM kv WHERE key = 'tutorial'").fetchone()
    return row[0] if row else None


def first_run(binary, config, data):
    c = Client(binary, config, data, first_run_tutorial=True)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
        check(c.active("HelpManager/TutorialStartPanel"), "a new install is welcomed")
        check(not c.active("HelpManager/HelpView"), "the pages wait for the tap")
        answer = c.tap("TutorialStartPanel/Window")
        check(answer["hit"] is not None and "TutorialStartPanel" in answer["hit"],
              "the tap lands on the welcome panel: %s" % answer)
        c.wait(0.6)
        check(not c.active("HelpManager/TutorialStartPanel"), "the tap hides the welcome panel")
        check(c.active("HelpManager/HelpView"), "and opens the pages")
        seen = []
        for n in range(1, PAGES + 1):
            shown = page(c)
            check(shown[0] == "%d / %d" % (n, PAGES), "page %d's counter: %r" % (n, shown))
            check(shown[2] != "", "page %d has a caption" % n)
            seen.append(shown)
            if n < PAGES:
                c.tap("HelpView/NextButton")
        check(len({s[1] for s in seen}) == PAGES, "every page its own picture: %r" % seen)
        check(len({s[2] for s in seen}) == PAGES, "every page its own caption")
        # The pages are about this game: the reels' six pictures, hammers opening pots, raids,
        # shields, energy, stars and the shop; no village to build.
        words = " ".join(s[2] for s in seen).lower()
        for word in ("bendera", "kompas", "perisai", "teropong", "tengkorak", "koin", "palu",
                     "pot ajaib", "membajak", "energi", "bintang", "champs", "event", "toko"):
            check(word in words, "the pages tell of %r: %r" % (word, words))
        for word in ("desa", "bangun", "kantong koin"):
            check(word not in words, "no %r on the pages" % word)
        # Previous wraps during the tutorial too; back on the last page, next ends the tutorial.
        c.tap("HelpView/PrevButton")
        check(counter(c) == "%d / %d" % (PAGES - 1, PAGES), "previous: %s" % counter(c))
        c.tap("HelpView/NextButton")
        c.tap("HelpView/NextButton")
        check(not c.active("HelpManager/HelpView"), "next on the last page closes the pages")
        check(c.active("HelpManager/TutorialEndPanel"), "and shows the closing panel")
        c.tap("TutorialEndPanel/Window")
        check(not c.active("HelpManager/TutorialEndPanel"), "a tap hides the closing panel")
        print("pages %r" % [s[1] for s in seen])
    finally:
        c.close()
    check(stored_tutorial(data) == 1, "the store holds tutorial = 1: %r" % stored_tutorial(data))


def second_run(binary, config, data):
    c = Client(binary, config, data, first_run_tutorial=True)
    try:
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
        c.wait(1)
        check(not c.active("HelpManager/TutorialStartPanel"), "no welcome panel the second time")

        # Help from the side menu: page 1, next wraps past the last page, previous past the first.
        c.tap("Deck/SideMenuButton")
        c.wait(0.5)
        c.tap("SidemenuPanel/HelpMenuButton")
        c.wait(0.6)
        check(c.active("HelpManager/HelpView"), "the side menu opens help")
        check(counter(c) == "1 / %d" % PAGES, "help opens at page 1: %s" % counter(c))
        c.tap("HelpView/PrevButton")
        check(counter(c) == "%d / %d" % (PAGES, PAGES), "previous on page 1: %s" % counter(c))
        c.tap("HelpView/NextButton")
        check(counter(c) == "1 / %d" % PAGES, "next on the last page: %s" % counter(c))
        for _ in range(PAGES):
            c.tap("HelpView/NextButton")
        check(counter(c) == "1 / %d" % PAGES, "a full round: %s" % counter(c))
        check(not c.active("HelpManager/TutorialEndPanel"), "help from the menu ends no tutorial")
        c.tap("HelpView/CloseButton")
        c.wait(0.6)
        check(not c.active("HelpManager/HelpView"), "the close button hides the pages")
    finally:
        c.close()


def runs(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    data = os.path.join(tmp, "data")
    first_run(binary, config, data)
    second_run(binary, config, data)


def main():
    return run_against_server("help", ["--seed", "5", "--no-daily-reward"], runs)


if __name__ == "__main__":
    sys.exit(main())
