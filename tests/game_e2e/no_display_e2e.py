#!/usr/bin/env python3
"""The windowed game on a machine without a display: with no X11 or Wayland display reachable and
no video driver chosen by hand, the game says so on its console and stops with status 1 at once,
before any scene runs, instead of playing frames nobody sees. Chosen by hand (SDL_VIDEODRIVER, as
the tests and the screenshot tools do), the same driver runs.

usage: python3 -m game_e2e.no_display_e2e NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]
"""
import os
import subprocess
import sys
import tempfile

from game_e2e.e2e import arguments


def run(binary, tmp, env):
    return subprocess.run([binary, "--config", "config/development.json", "--data-dir",
                           os.path.join(tmp, "data"), "--frames", "30"],
                          cwd=os.path.join(os.path.dirname(__file__), "..", ".."),
                          env=env, capture_output=True, timeout=60)


def main():
    binary, _, _ = arguments()
    with tempfile.TemporaryDirectory(prefix="narvo-no-display-e2e-") as tmp:
        runtime = os.path.join(tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        # No Wayland socket where a compositor would put one.
        env.update(XDG_RUNTIME_DIR=runtime, SDL_AUDIODRIVER="dummy")
        result = run(binary, tmp, env)
        output = (result.stdout + result.stderr).decode("utf-8", errors="replace")
        failures = []
        if result.returncode != 1:
            failures.append("exit status %d, not 1" % result.returncode)
        if "No display: the window cannot be shown" not in output:
            failures.append("no clear message about the display")
        if "scene StartupScene loaded" in output:
            failures.append("a scene ran without a display")
        chosen = run(binary, tmp, dict(env, SDL_VIDEODRIVER="dummy"))
        if chosen.returncode != 0:
            failures.append("a driver chosen by hand does not run: status %d" % chosen.returncode)
        if failures:
            print("FAIL:", "; ".join(failures))
            print(output)
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
