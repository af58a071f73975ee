#!/usr/bin/env python3
"""Drives the client over its automation channel, as QA scripts do: taps the demo scene's
toggle, types into its name field, reads both back from the tree, takes a screenshot, and checks
that bad commands are answered without stopping the game.

usage: automation_roundtrip.py NARVO_BINARY
"""
import json
import os
import subprocess
import sys
import tempfile
import time


class Client:
    def __init__(self, binary, config, data_dir, fixed_step=True):
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", NARVO_SCENE="DemoScene")
        step = ["--fixed-step"] if fixed_step else []
        self.proc = subprocess.Popen(
            [binary, "--headless"] + step + ["--automation", "--config", config, "--data-dir", data_dir],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            env=env, text=True, bufsize=1)

    def raw(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise SystemExit("no answer to %r (exit code %s)" % (line, self.proc.poll()))
        return json.loads(answer)

    def send(self, **cmd):
        return self.raw(json.dumps(cmd))

    def ok(self, **cmd):
        answer = self.send(**cmd)
        if answer.get("ok") is not True:
            raise SystemExit("%s failed: %s" % (cmd, answer))
        return answer


def node(tree, name):
    for n in tree["nodes"]:
        if n["name"] == name:
            return n
    raise SystemExit("no node %s in the tree" % name)


def check(cond, message):
    if not cond:
        raise SystemExit("FAILED: " + message)


def main():
    binary, config = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as tmp:
        c = Client(binary, config, os.path.join(tmp, "data"))
        try:
            c.ok(cmd="step", frames=2)
            scene = c.ok(cmd="scene")["scene"]
            tree = c.ok(cmd="tree")
            check(tree["scene"] == scene, "tree names the active scene")
            for n in tree["nodes"]:
                check(set(n) >= {"path", "name", "active", "components", "text", "sprite", "rect",
                                 "interactable"}, "node fields: %s" % n)
                check(len(n["rect"]) == 4, "rect is [x,y,w,h]")
            toggle = node(tree, "SoundToggle")
            check("Toggle" in toggle["components"], "the toggle lists its component")
            before = toggle.get("isOn")

            # Under the fixed step nothing runs between commands: reading the game, and real time
            # passing, leave the frame where it was.
            now = c.ok(cmd="step", frames=0)
            frame = now["frame"]
            for cmd in ({"cmd": "tree"}, {"cmd": "scene"}, {"cmd": "logs"}, {"cmd": "sounds"}):
                c.ok(**cmd)
            time.sleep(0.3)
            check(c.ok(cmd="step", frames=0)["frame"] == frame, "the game waits for commands")

            sounds_from = c.ok(cmd="sounds")["next"]
            tap = c.ok(cmd="tap", name="SoundToggle")
            check(tap["hit"].endswith("SoundToggle"), "the toggle took the tap: %s" % tap)
            check(c.ok(cmd="step", frames=0)["frame"] == frame + 1, "a tap runs one frame")
            after = node(c.ok(cmd="tree"), "SoundToggle")
            check(after.get("isOn") == (not before), "tap changes the toggle: %s -> %s" % (before, after))
            played = c.ok(cmd="sounds", since=sounds_from)["sounds"]
            check([(s["clip"], s["volume"]) for s in played] == [("clickClip", 1.0 if after["isOn"] else 0.5)],
                  "the toggle plays its click: %s" % played)
            check(abs(played[0]["time"] - now["time"]) < 1e-9, "a sound carries the game time of its play")

            # A plain field holds and shows its text exactly as typed, tags included; a password
            # field shows its mask and the secret appears nowhere in the tree.
            typed = "pemain_satu <color=red>01</color>"
            answer = c.ok(cmd="type", name="NameField", text=typed)
            check(answer["text"] == typed, "type answers the text: %r" % answer)
            secret = "rahasia123"
            answer = c.ok(cmd="type", path=scene + "/DemoPanel/PasswordField", text=secret)
            check(secret not in json.dumps(answer), "type answers a password masked: %s" % answer)
            tree = c.ok(cmd="tree")
            field = node(tree, "NameField")
            check(field["text"] == typed, "the field holds the typed text: %r" % field["text"])
            shown = [n["text"] for n in tree["nodes"] if n["path"] == field["path"] + "/Text"]
            check(shown == [typed], "the field shows the typed text: %r" % shown)
            password = node(tree, "PasswordField")
            check(password["text"] == "*" * len(secret), "the password field is masked: %r" % password["text"])
            check(secret not in json.dumps(tree), "the password is not in the tree")
            check(not any(secret in l["text"] for l in c.ok(cmd="logs")["lines"]), "nor in the logs")
            placeholder = node(tree, "Placeholder")
            check(placeholder["active"] is False, "a filled field hides its placeholder")
            answer = c.send(cmd="tap", path=placeholder["path"])
            check(answer["ok"] is False and "not active" in answer["error"], "tap on an inactive node: %s" % answer)

            logs_from = c.ok(cmd="logs")["next"]
            check(c.ok(cmd="tap", name="PlayButton")["hit"].endswith("PlayButton"), "the play button")
            check(c.ok(cmd="tap", name="CloseButton")["hit"].endswith("CloseButton"), "a disabled button")
            clicked = [l["text"] for l in c.ok(cmd="logs", since=logs_from)["lines"] if "clicked" in l["text"]]
            check(clicked == ["PlayButton clicked"], "only the interactable button clicks: %s" % clicked)

            step = c.ok(cmd="step", frames=30)
            check(isinstance(step["frame"], int) and step["time"] > 0, "step answers frame and time")
            waited = c.ok(cmd="wait", seconds=0.5)
            check(abs(waited["time"] - step["time"] - 0.5) < 1e-6, "wait advances game time")
            check(waited["frame"] == step["frame"] + 30, "wait runs 60 frames a second")

            shot = os.path.join(tmp, "shot.png")
            c.ok(cmd="screenshot", file=shot)
            with open(shot, "rb") as f:
                check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the screenshot is a PNG")

            logs = c.ok(cmd="logs", since=0)
            check(isinstance(logs["lines"], list) and logs["next"] >= len(logs["lines"]), "logs")
            check(all(set(l) >= {"i", "level", "text"} for l in logs["lines"]), "log line fields")
            check(c.ok(cmd="logs", since=logs["next"])["lines"] == [], "logs since next are new only")
            sounds = c.ok(cmd="sounds", since=0)
            check(isinstance(sounds["sounds"], list) and sounds["next"] >= 2, "sounds")
            check(isinstance(c.ok(cmd="opened")["urls"], list), "opened")
            frame = c.ok(cmd="step", frames=0)["frame"]
            c.ok(cmd="focus", gained=False)
            c.ok(cmd="focus", gained=True)
            c.ok(cmd="key", key="Escape")
            check(c.ok(cmd="step", frames=0)["frame"] == frame + 3, "focus and key run one frame each")

            for line, error in [("{not json", "bad JSON"), ('{"cmd":"fly"}', "unknown command"),
                                ('{"cmd":"tap","name":"NoSuchNode"}', "NoSuchNode"),
                                ('{"cmd":"type","name":"SoundToggle","text":"x"}', "not an input field"),
                                ('{"cmd":"key","key":"NoSuchKey"}', "unknown key"),
                                ('{"cmd":"step","frames":"x"}', "frames"), ("[1,2]", "bad JSON"),
                                ('{"frames":1}', "cmd"),
                                # Every number is range-checked before it is used.
                                ('{"cmd":"step","frames":1e12}', "frames"),
                                ('{"cmd":"step","frames":216001}', "from 0 to 216000"),
                                ('{"cmd":"step","frames":18446744073709551615}', "frames"),
                                ('{"cmd":"step","frames":-1}', "frames"),
                                ('{"cmd":"step","frames":1.5}', "frames"),
                                ('{"cmd":"wait","seconds":1e308}', "from 0 to 3600"),
                                ('{"cmd":"wait","seconds":-0.5}', "seconds"),
                                ('{"cmd":"logs","since":1e30}', "since"),
                                ('{"cmd":"logs","since":-3}', "since"),
                                ('{"cmd":"sounds","since":1e30}', "since"),
                                ('{"cmd":"tap","x":1e308,"y":1}', "\"x\" and \"y\""),
                                ('{"cmd":"tap","x":1,"y":-1e39}', "\"x\" and \"y\"")]:
                answer = c.raw(line)
                check(answer.get("ok") is False and error in answer.get("error", ""),
                      "%s answers an error: %s" % (line, answer))
            check(c.ok(cmd="scene")["scene"] == scene, "the game runs on after errors")
            check(c.ok(cmd="step", frames=1)["frame"] == frame + 4, "and still steps")

            c.ok(cmd="quit")
            check(c.proc.wait(timeout=30) == 0, "quit ends the process cleanly")
        finally:
            if c.proc.poll() is None:
                c.proc.kill()
                c.proc.wait()
        # A long step or wait ends with its input: closing stdin stops it at once and ends the
        # process, on the fixed step and on the real clock.
        for fixed_step, cmd in ((True, {"cmd": "step", "frames": 216000}),
                                (True, {"cmd": "wait", "seconds": 3600}),
                                (False, {"cmd": "wait", "seconds": 3600})):
            c = Client(binary, config, os.path.join(tmp, "data"), fixed_step)
            try:
                start = c.ok(cmd="step", frames=0)["frame"]
                c.proc.stdin.write(json.dumps(cmd) + "\n")
                c.proc.stdin.close()
                check(c.proc.wait(timeout=60) == 0, "%s: the process ends with its input" % cmd)
                answer = json.loads(c.proc.stdout.readline())
                check(answer.get("ok") is False and "input closed" in answer.get("error", ""),
                      "%s answers that its input closed: %s" % (cmd, answer))
                check(answer["frame"] - start < 600, "%s stopped early: %s" % (cmd, answer))
            finally:
                if c.proc.poll() is None:
                    c.proc.kill()
                    c.proc.wait()
    print("automation round trip passed")


if __name__ == "__main__":
    main()
