#!/usr/bin/env python3
"""Renders the demo scene headless and compares it with the checked-in reference.

usage: demo_screenshot.py NARVO PNG_COMPARE REFERENCE CONFIG [--update]
With --update the reference is replaced by the new screenshot.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    narvo, compare, reference, config = sys.argv[1:5]
    update = "--update" in sys.argv[5:]
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "demo.png")
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", NARVO_SCENE="DemoScene")
        run = subprocess.run([narvo, "--headless", "--fixed-step", "--frames", "60", "--screenshot", shot,
                              "--config", config, "--data-dir", os.path.join(tmp, "data")],
                             env=env, stdin=subprocess.DEVNULL, timeout=120)
        if run.returncode != 0 or not os.path.exists(shot):
            raise SystemExit("narvo exited with %d and wrote no screenshot" % run.returncode)
        if update:
            shutil.copyfile(shot, reference)
            print("reference updated:", reference)
            return
        result = subprocess.run([compare, shot, reference])
        if result.returncode != 0:
            kept = os.path.join(os.getcwd(), "demo_screenshot_actual.png")
            shutil.copyfile(shot, kept)
            raise SystemExit("the demo scene differs from the reference; actual frame kept at " + kept)
    print("demo screenshot matches the reference")


if __name__ == "__main__":
    main()
