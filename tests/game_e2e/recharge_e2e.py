#!/usr/bin/env python3
"""The energy countdown, end to end: the real client headless on the fixed step against the
reference back end, whose clock the scenario moves in step with the client's game time.

A player signs in with full energy and waits a minute; the first spin starts the back end's
refill interval, and the badge counts from that moment (05:00 right after the spin, not what is
left of an interval begun at the sign-in). When the count ends the client asks again and the
back end's refill is there: the energy goes up at 00:00, not a minute later.

usage: python3 -m game_e2e.recharge_e2e NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]
"""
import atexit
import os
import shutil
import sys
import tempfile

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import ServerClock, run_against_server

USERNAME = "pengisi_energi"
PASSWORD = "rahasia1"
ENERGY = 20
BADGE = "RechargeManager/CountdownText"
BAR = "EnergyBarView/SpinText"

CLOCK_DIR = tempfile.mkdtemp(prefix="narvo-recharge-clock-")
atexit.register(shutil.rmtree, CLOCK_DIR, True)
CLOCK = ServerClock(CLOCK_DIR)


def logged(c, part, since=0):
    return any(part in line for line in c.logs_since(since)[0])


def play(binary, server, tmp, artifacts):
    c = Client(binary, write_config(server, tmp), os.path.join(tmp, "data"))
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
        c.wait_for(lambda: c.text_of(BAR) == "%d/%d" % (ENERGY, ENERGY), "full energy")

        # A minute at full energy, on both clocks.
        CLOCK.advance(60)
        c.wait(60)

        since = c.logs_since(0)[1]
        c.tap("MachineManager/SpinButton")
        c.wait(1.5)
        badge = c.text_of(BADGE)
        check(badge in ("+5 energy dalam 05:00", "+5 energy dalam 04:59"),
              "the count starts at the spin: %r" % badge)
        c.wait_for(lambda: logged(c, "player game data changed!", since), "the spin's end", 30)
        c.wait_for(lambda: c.text_of(BAR) == "%d/%d" % (ENERGY - 1, ENERGY), "one energy spent")

        # The back end's interval passes; the client's count ends with it.
        CLOCK.advance(300)
        c.wait(295)
        check(c.text_of(BAR) == "%d/%d" % (ENERGY - 1, ENERGY), "no refill before the count ends")
        badge = c.text_of(BADGE)
        check(badge.startswith("+5 energy dalam 00:0"), "the count is near its end: %r" % badge)
        c.wait_for(lambda: c.text_of(BAR) == "%d/%d" % (ENERGY, ENERGY),
                   "the refill as the count ends", 8)
        print("counted from the spin; refilled at 00:00")
    finally:
        c.close()


def main():
    return run_against_server(
        "recharge", ["--seed", "5", "--start-energy", str(ENERGY), "--no-tips",
                     "--no-daily-reward", "--idle-seconds", "600"] + CLOCK.args(), play)


if __name__ == "__main__":
    sys.exit(main())
