"""A client of build/narvo's automation channel: the real game, headless on the fixed step,
driven one JSON command per line. Shared by the end-to-end scripts."""
import json
import os
import sqlite3
import subprocess
import threading


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


def mark_tutorial_seen(data_dir):
    """Stores "tutorial" = 1 in the key-value store of `data_dir` (prefs.sqlite3), keeping every
    other key."""
    os.makedirs(data_dir, exist_ok=True)
    with sqlite3.connect(os.path.join(data_dir, "prefs.sqlite3")) as db:
        db.execute("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID")
        db.execute("INSERT OR REPLACE INTO kv (key, value) VALUES ('tutorial', 1)")
    db.close()


class Client:
    def __init__(self, binary, config_path, data_dir, extra_args=(), first_run_tutorial=False):
        """Unless `first_run_tutorial`, the data directory is one of a device that has seen the
        tutorial (its welcome panel would cover the game scene of a new install). A
        `config_path` of None runs the client without --config (its own choice of file)."""
        if not first_run_tutorial:
            mark_tutorial_seen(data_dir)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        config = ["--config", config_path] if config_path is not None else []
        self.proc = subprocess.Popen(
            [binary, "--headless", "--fixed-step", "--automation", *config,
             "--data-dir", data_dir, *extra_args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=env)
        self._stderr = []
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        # Bytes, decoded with replacement: a line that is not UTF-8 must not end this reader,
        # or the client blocks once the pipe is full.
        for line in iter(self.proc.stderr.readline, b""):
            self._stderr.append(line.decode("utf-8", errors="replace"))

    def recent_stderr(self, n=40):
        return "".join(self._stderr[-n:])

    def send(self, **cmd):
        self.proc.stdin.write((json.dumps(cmd) + "\n").encode("utf-8"))
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise Failure("no answer to %r (exit code %s)\n%s" %
                          (cmd, self.proc.poll(), self.recent_stderr()))
        return json.loads(line.decode("utf-8", errors="replace"))

    def ok(self, **cmd):
        answer = self.send(**cmd)
        check(answer.get("ok") is True, "%s failed: %s" % (cmd, answer))
        return answer

    def nodes(self):
        return self.ok(cmd="tree")["nodes"]

    def find(self, where, nodes=None):
        """The first node named by `where`: "Name", or "Owner/Name" for a node named Name inside
        the subtree of a node named Owner (the scene naming convention). None when absent."""
        want = where.split("/")
        for n in nodes if nodes is not None else self.nodes():
            parts = n["path"].split("/")
            if parts[-1] != want[-1]:
                continue
            i = 0
            for a in parts[:-1]:
                if i < len(want) - 1 and a == want[i]:
                    i += 1
            if i == len(want) - 1:
                return n
        return None

    def active(self, where):
        n = self.find(where)
        return n is not None and n["active"]

    def text_of(self, where):
        n = self.find(where)
        check(n is not None, "no node %s" % where)
        return n["text"]

    def tap(self, where):
        n = self.find(where)
        check(n is not None and n["active"], "%s is not there to tap" % where)
        return self.ok(cmd="tap", path=n["path"])

    def type(self, where, text):
        n = self.find(where)
        check(n is not None and n["active"], "%s is not there to type into" % where)
        return self.ok(cmd="type", path=n["path"], text=text)

    def wait(self, seconds):
        return self.ok(cmd="wait", seconds=seconds)

    def scene(self):
        return self.ok(cmd="scene")["scene"]

    def logs(self):
        """Every log line of the run so far, as texts."""
        return self.logs_since(0)[0]

    def logs_since(self, since):
        """The log lines from index `since` on, and the index to pass next time."""
        answer = self.ok(cmd="logs", since=since)
        return [l["text"] for l in answer["lines"]], answer["next"]

    def wait_for(self, predicate, what, seconds=60.0):
        """Advances game time in small steps until predicate() holds (the network answers on
        its own schedule, so a few frames may pass first). Gives up once `seconds` have passed
        both in game time and on the wall clock: a fixed-step client runs its frames faster than
        real time, while a back end answers in real time."""
        import time

        waited = 0.0
        started = time.monotonic()
        while waited <= seconds or time.monotonic() - started <= seconds:
            if predicate():
                return
            self.wait(0.1)
            waited += 0.1
        raise Failure("timed out waiting for " + what + "\n" + self.recent_stderr())

    def close(self):
        if self.proc.poll() is None:
            try:
                self.send(cmd="quit")
                self.proc.wait(timeout=30)
            except Exception:
                self.proc.kill()
                self.proc.wait()


class RealClockClient(Client):
    """build/narvo on the real clock (no --fixed-step): frames run on by themselves between
    commands. `args` are further flags (--headless, --renderer NAME); `env` the environment
    (by default SDL's dummy video and audio drivers)."""

    def __init__(self, binary, config_path, data_dir, args=(), env=None):  # noqa: not super()
        mark_tutorial_seen(data_dir)
        if env is None:
            env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        self.proc = subprocess.Popen(
            [binary, "--automation", "--config", config_path, "--data-dir", data_dir, *args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self._stderr = []
        threading.Thread(target=self._drain, daemon=True).start()


def write_config(server, directory):
    """A deployment configuration in `directory` that points the client at `server` (a running
    reference back end of narvo_harness); answers its path."""
    config = os.path.join(directory, "config.json")
    with open(config, "w") as f:
        json.dump({"_isDevelopment": True, "_developmentUrl": server.base,
                   "_productionUrl": "https://unused.invalid",
                   "_developmentWSUrl": "ws://127.0.0.1:%d/ws" % server.port,
                   "_productionWSUrl": "wss://unused.invalid/ws",
                   "_startAsServer": False, "_startAsClient": True,
                   "avatarBaseUrl": server.base + "/avatars/", "instagramUrl": "https://instagram.com/x",
                   "whatsAppUrl": "https://wa.me/1", "storeUrl": "https://example.invalid/store",
                   "caFile": None}, f)
    return config


def register_through_panels(c, username, password):
    """From a new install's first frames: the logo, the terms on first launch, then the login panel;
    registers from there as a player would and waits for the game scene."""
    c.wait_for(lambda: c.active("TosPanel") or c.active("LoginView"), "the terms or the login panel")
    if c.active("TosPanel"):
        c.tap("TosPanel/Toogle")
    c.wait_for(lambda: c.active("LoginView"), "the login panel")
    c.tap("LoginView/OpenRegisterButton")
    c.type("RegisterView/UsernameField", username)
    c.type("RegisterView/PasswordField", password)
    c.type("RegisterView/RepeatPasswordField", password)
    c.tap("RegisterView/RegisterButton")
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
