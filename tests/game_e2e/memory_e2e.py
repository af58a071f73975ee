#!/usr/bin/env python3
"""What the game scene holds, end to end: the reference back end and the real client, read
through the automation command memory. After sign-in and a spin every nine-sliced image (frames,
buttons, plates) is drawn from its pieces and none from one picture of its whole size; opening
the settings panel, a framed window of most of the screen, draws it from pieces that hold a
small part of its area (other images' pieces come and go as the scene animates); and the heap answers what it holds.

usage: python3 -m game_e2e.memory_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sys

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

SPIN_DONE = "Play rewarda tadam!!"


def whole_sliced(memory):
    """The largest textures that are a nine-sliced image made as one picture."""
    return [t for t in memory["sprites"]["largest"] if " sliced" in t[0]]


def play(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        register_through_panels(c, "diamdiam", "rahasia1")
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in scene")
        c.send(cmd="step", frames=120)
        _, since = c.logs_since(0)
        c.tap("MachineManager/SpinButton")
        c.wait_for(lambda: any(SPIN_DONE in l for l in c.logs_since(since)[0]), "the spin's end", 30)
        c.send(cmd="step", frames=60)

        scene = c.ok(cmd="memory")
        print("game scene: %d sprite textures, %d bytes; %d nine-slice pieces, %d bytes; heap %s" %
              (scene["sprites"]["textures"], scene["sprites"]["bytes"], scene["sprites"]["pieces"],
               scene["sprites"]["pieceBytes"], scene["heap"]))
        check(scene["sprites"]["pieces"] > 0, "the scene's sliced images are drawn from pieces")
        check(not whole_sliced(scene), "no sliced image made whole: %s" % whole_sliced(scene))
        check(scene["heap"]["inUse"] > 0, "the heap says what it holds: %s" % scene["heap"])

        c.tap("TopBar/SettingButton")
        c.wait(0.6)  # it slides in
        check(c.active("SettingManager/SettingView"), "the gear opens the settings panel")
        window = c.find("SettingView/Window")
        check(window is not None and window["active"], "the settings panel's window is shown")
        w, h = window["rect"][2], window["rect"][3]
        opened = c.ok(cmd="memory")
        # Other images' pieces come and go as the scene animates: the window's own are counted.
        own = opened["sprites"]["piecesBySprite"].get(window["sprite"], 0)
        print("settings window %.0f x %.0f (%s): pieces of %d bytes" % (w, h, window["sprite"], own))
        check(own > 0, "its window is drawn from pieces: %s" % opened["sprites"]["piecesBySprite"])
        check(own < w * h, "its pieces hold less than a quarter of its %.0f x %.0f pixels: %d bytes"
              % (w, h, own))
        check(not whole_sliced(opened), "no sliced image made whole: %s" % whole_sliced(opened))
    finally:
        c.close()


if __name__ == "__main__":
    sys.exit(run_against_server("memory", ["--seed", "11", "--no-tips", "--no-daily-reward"], play))
