#!/usr/bin/env python3
"""A still game scene costs little, end to end: the reference back end and the real client. On
the fixed step the signed-in game scene, left alone, draws a frame only when something it shows
moves (the slowly turning wheel, the chasing lamps), and those frames draw only the changed parts
of the canvas; an automation screenshot always draws a fresh frame. On the real clock the same
scene lets the loop sleep between frames.

usage: python3 -m game_e2e.idle_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sys
import time

from narvo_client import Client, RealClockClient, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

IDLE_FRAMES = 600  # 10 s of game time


def play(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    data = os.path.join(tmp, "data")
    c = Client(binary, config, data)
    try:
        register_through_panels(c, "diamdiam", "rahasia1")
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in scene")
        c.send(cmd="step", frames=300)  # panels slide in, pictures arrive
        before = c.ok(cmd="drawing")
        c.send(cmd="step", frames=IDLE_FRAMES)
        after = c.ok(cmd="drawing")
        draws = after["draws"] - before["draws"]
        partial = after["partial"] - before["partial"]
        presents = after["presents"] - before["presents"]
        print("idle on the fixed step: %d frames, %d drawn (%d partly), %d shown"
              % (IDLE_FRAMES, draws, partial, presents))
        # The lamps step every 0.3 s and the wheel's rim moves a pixel about 12 times a second.
        check(draws >= IDLE_FRAMES / 60 * 3, "the moving lamps and wheel are drawn: %d" % draws)
        check(draws <= IDLE_FRAMES / 2, "a still scene is not drawn in every frame: %d" % draws)
        check(presents == draws, "what is drawn is shown, nothing else: %d, %d" % (presents, draws))
        check(partial >= 0.9 * draws, "the idle frames draw only changed parts: %d of %d"
              % (partial, draws))
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
        shot = os.path.join(artifacts or tmp, "idle_scene.png")
        c.ok(cmd="screenshot", file=shot)
        fresh = c.ok(cmd="drawing")
        check(fresh["draws"] == after["draws"] + 1, "a screenshot draws a fresh frame: %s" % fresh)
        check(os.path.getsize(shot) > 0, "the screenshot is written")
    finally:
        c.close()

    # The real clock: the signed-in device starts by itself into the game scene.
    r = RealClockClient(binary, config, data, ["--headless"])
    try:
        r.wait_for(lambda: r.scene() == "GameScene", "the game scene on the real clock")
        r.wait_for(lambda: not r.active("LoadingManager/LoadingPanel"), "the signed-in scene")
        time.sleep(2.0)
        first = r.ok(cmd="drawing")
        start = r.send(cmd="wait", seconds=0)
        time.sleep(2.0)
        last = r.ok(cmd="drawing")
        end = r.send(cmd="wait", seconds=0)
        frames = end["frame"] - start["frame"]
        waits = last["idleWaits"] - first["idleWaits"]
        print("idle on the real clock: %d frames in %.1f s, %d of them followed by a sleep"
              % (frames, end["time"] - start["time"], waits))
        check(waits >= 20, "the loop sleeps while the scene is still: %d waits" % waits)
        check(frames < 0.9 * 60 * (end["time"] - start["time"]),
              "fewer frames than the frame rate: %d" % frames)
    finally:
        r.close()


if __name__ == "__main__":
    sys.exit(run_against_server("idle", [], play))
