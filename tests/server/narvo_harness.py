"""Shared helpers of the back end's end-to-end tests: start narvo-server on a free port with a
temporary data directory, call REST with urllib, talk WebSocket with python3-websockets and
decode frames with the FlatBuffers Python code that flatc generated from our schema."""

import asyncio
import hashlib
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

import websockets

from NetworkMessage.GlobalSimpleNotif import GlobalSimpleNotif
from NetworkMessage.NotifLogs import NotifLogs
from NetworkMessage.PlayerGameData import PlayerGameData
from NetworkMessage.PlayerProfileData import PlayerProfileData
from NetworkMessage.RechargeEnergyData import RechargeEnergyData
from NetworkMessage.SpinResult import SpinResult
from NetworkMessage.WebsocketAuthed import WebsocketAuthed

TAG_SPIN_RESULT = 2
TAG_WEBSOCKET_AUTHED = 3
TAG_PLAYER_GAME_DATA = 4
TAG_PLAYER_PROFILE_DATA = 5
TAG_RECHARGE_ENERGY_DATA = 6
TAG_GLOBAL_SIMPLE_NOTIF = 7
TAG_NOTIF_LOGS = 8

SLOT_ITEMS = {"coin", "steal", "compas", "flag", "teropong", "shield"}


def postgres_handle():
    """The directory scripts/pg-test-server wrote for this run, when the tests run on
    PostgreSQL (NARVO_TEST_POSTGRES); None on the SQLite file."""
    return os.environ.get("NARVO_TEST_POSTGRES") or None


def on_postgres():
    return postgres_handle() is not None


_created_databases = set()


def database_url(data_dir):
    """On PostgreSQL: the URL of the database that belongs to `data_dir`: a schema of its own in
    the tests' database "narvo" (one per data directory, made on first use, so a restart on the
    same directory finds its data)."""
    handle = postgres_handle()
    if handle is None:
        return None
    with open(os.path.join(handle, "host")) as f:
        host = f.read().strip()
    with open(os.path.join(handle, "bindir")) as f:
        bindir = f.read().strip()
    name = "t_" + hashlib.sha1(os.path.abspath(data_dir).encode()).hexdigest()[:24]
    if name not in _created_databases:
        subprocess.run([os.path.join(bindir, "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                        "postgresql:///narvo?host=%s&user=narvo" % host,
                        "-c", "CREATE SCHEMA IF NOT EXISTS " + name], capture_output=True, check=True)
        _created_databases.add(name)
    return "postgresql:///narvo?host=%s&user=narvo&options=-csearch_path%%3D%s" % (host, name)


def server_env(data_dir):
    """The environment of a back end on `data_dir`: on PostgreSQL it names that directory's
    database (NARVO_DATABASE_URL); its claim-code key stays in the data directory."""
    env = dict(os.environ)
    url = database_url(data_dir)
    if url:
        env["NARVO_DATABASE_URL"] = url
    return env


def _literal(value):
    if isinstance(value, int):
        return str(value)
    if isinstance(value, (bytes, bytearray)):
        return "'\\x" + bytes(value).hex() + "'::bytea"
    return "'" + str(value).replace("'", "''") + "'"


def _pg_value(text):
    if text == "\x01null":
        return None
    if text.startswith("\\x"):
        return bytes.fromhex(text[2:])
    if text.lstrip("-").isdigit():
        return int(text)
    return text


def rows(data_dir, sql, params=()):
    """The rows of a statement on the database of the back end on `data_dir`, whichever engine it
    is on: the SQLite file, or that directory's PostgreSQL database (read with psql; the
    parameters, test constants, written in as literals). Whole numbers come back as int, bytes
    as bytes."""
    if not on_postgres():
        import sqlite3
        with sqlite3.connect(os.path.join(data_dir, "narvo.sqlite3"), timeout=10) as db:
            return [tuple(row) for row in db.execute(sql, params).fetchall()]
    parts = sql.split("?")
    assert len(parts) == len(params) + 1, "one parameter per ?"
    text = parts[0] + "".join(_literal(p) + rest for p, rest in zip(params, parts[1:]))
    url = database_url(data_dir)
    handle = postgres_handle()
    with open(os.path.join(handle, "bindir")) as f:
        psql = os.path.join(f.read().strip(), "psql")
    done = subprocess.run([psql, "-X", "-q", "-A", "-t", "-F", "\x1f", "-R", "\x1e", "-P", "null=\\x01null",
                           "-v", "ON_ERROR_STOP=1", "-d", url, "-c", text], capture_output=True, check=True)
    out = done.stdout.decode()
    if out.endswith("\n"):
        out = out[:-1]
    return [tuple(_pg_value(v) for v in record.split("\x1f")) for record in out.split("\x1e") if record != ""]


def one(data_dir, sql, params=()):
    """The first column of the first row of `rows`."""
    found = rows(data_dir, sql, params)
    return found[0][0] if found else None


def first_line(proc, seconds):
    """The first line `proc` writes on stdout, stripped; empty when it exits or `seconds` pass
    first."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([proc.stdout], [], [], 0.5)
        if ready:
            return proc.stdout.readline().decode().strip()
        if proc.poll() is not None:
            break
    return ""


class Server:
    """narvo-server as a subprocess. It prints "listening on HOST:PORT" on stdout once bound."""

    def __init__(self, binary, data_dir, *extra, weak=True, log=None):
        self.binary = binary
        self.weak = weak
        self.log = log  # a file for the server's log; None: this process's stderr
        self.data_dir = data_dir
        self.extra = list(extra)
        self.proc = None
        self.port = None

    def start(self):
        args = [self.binary, "--listen", "127.0.0.1:0", "--data-dir", self.data_dir]
        args += ["--weak-password-hash"] if self.weak else []
        args += self.extra
        self.log_file = open(self.log, "ab") if self.log else None
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE,
                                     stderr=self.log_file or sys.stderr,
                                     env=server_env(self.data_dir))
        text = first_line(self.proc, 20)
        if not text.startswith("listening on "):
            self.proc.kill()
            raise RuntimeError("server did not start: %r" % text)
        self.port = int(text.rsplit(":", 1)[1])
        return self

    def kill(self):
        """SIGKILL: no chance to flush anything that was not committed."""
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=20)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc and self.proc.stdout:
            self.proc.stdout.close()
        if getattr(self, "log_file", None):
            self.log_file.close()
            self.log_file = None

    def alive(self):
        return self.proc.poll() is None

    def log_text(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.port

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def temp_dir():
    return tempfile.TemporaryDirectory(prefix="narvo-server-test-")


def request(server, path, body=None, headers=None, method="POST", raw=None, content_type="application/json"):
    """(status, parsed JSON or raw bytes) for one request; any status is returned, not raised."""
    data = raw if raw is not None else (json.dumps(body).encode() if body is not None else b"")
    req = urllib.request.Request(server.base + path, data=data if method != "GET" else None, method=method)
    req.add_header("Accept", "application/json")
    req.add_header("Content-Type", content_type)
    for key, value in (headers or {}).items():
        req.add_header(key, value)
    try:
        with urllib.request.urlopen(req, timeout=30) as res:
            status, payload, ctype = res.status, res.read(), res.headers.get("Content-Type", "")
    except urllib.error.HTTPError as err:
        status, payload, ctype = err.code, err.read(), err.headers.get("Content-Type", "")
    if ctype.startswith("application/json"):
        return status, json.loads(payload.decode())
    return status, payload


def register(server, username, password="rahasia1"):
    status, answer = request(server, "/account/register", {"username": username, "password": password})
    assert status == 200 and answer["success"], answer
    return answer["token"]


def login(server, username, password="rahasia1"):
    status, answer = request(server, "/account/login", {"username": username, "password": password})
    assert status == 200 and answer["success"], answer
    return answer["token"]


def ws_url(server, username, token):
    return "ws://127.0.0.1:%d/ws?temp=temp&username=%s&token=%s" % (server.port, username, token)


def command(cid, **data):
    """The client's envelope: data is the JSON text of the arguments."""
    return json.dumps({"cid": cid, "data": json.dumps(data, separators=(",", ":"))},
                      separators=(",", ":")).encode("ascii")


def split(message):
    tag = int.from_bytes(message[:4], "little", signed=True)
    return tag, bytearray(message[4:])


def text(value):
    return None if value is None else value.decode("utf-8")


def decode(message):
    """The frame as (tag, dict of its fields)."""
    tag, payload = split(message)
    if tag == TAG_WEBSOCKET_AUTHED:
        t = WebsocketAuthed.GetRootAs(payload, 0)
        return tag, {"message": text(t.Message())}
    if tag == TAG_PLAYER_GAME_DATA:
        t = PlayerGameData.GetRootAs(payload, 0)
        return tag, {"coin": t.Coin(), "energy": t.Energy(), "maxEnergy": t.MaxEnergy(), "shield": t.Shield(),
                     "video": t.VideoCount(), "hammer": t.Hammer(), "activityPoin": t.ActivityPoin()}
    if tag == TAG_SPIN_RESULT:
        t = SpinResult.GetRootAs(payload, 0)
        raid = t.BajakResult()
        return tag, {"item": text(t.ItemName()), "amount": t.Amount(),
                     "slots": [text(t.Slot(j)) for j in range(t.SlotLength())],
                     "multiplier": t.Multiplier(),
                     "raid": None if raid is None else {"target": text(raid.TargetUsername()),
                                                        "amount": raid.Amount(),
                                                        "success": raid.IsSuccess()}}
    if tag == TAG_RECHARGE_ENERGY_DATA:
        return tag, {"countdown": RechargeEnergyData.GetRootAs(payload, 0).Countdown()}
    if tag == TAG_GLOBAL_SIMPLE_NOTIF:
        return tag, {"message": text(GlobalSimpleNotif.GetRootAs(payload, 0).Message())}
    if tag == TAG_PLAYER_PROFILE_DATA:
        t = PlayerProfileData.GetRootAs(payload, 0)
        return tag, {"username": text(t.Username()), "nickname": text(t.Nickname()), "phone": text(t.Phone()),
                     "avatarUrl": text(t.AvatarUrl())}
    if tag == TAG_NOTIF_LOGS:
        t = NotifLogs.GetRootAs(payload, 0)
        return tag, {"notifs": [{"id": t.Notifs(j).Id(), "icon": text(t.Notifs(j).IconName()),
                                 "content": text(t.Notifs(j).Content()), "username": text(t.Notifs(j).Username())}
                                for j in range(t.NotifsLength())]}
    return tag, {}


class Client:
    """One signed-in WebSocket connection."""

    def __init__(self, ws):
        self.ws = ws

    async def send(self, cid, **data):
        await self.ws.send(command(cid, **data))

    async def send_raw(self, data):
        await self.ws.send(data)

    async def frame(self, timeout=20):
        message = await asyncio.wait_for(self.ws.recv(), timeout)
        assert isinstance(message, bytes), "frames are binary"
        return decode(message)

    async def expect(self, tag, timeout=20):
        got, fields = await self.frame(timeout)
        assert got == tag, "expected tag %d, got %d %r" % (tag, got, fields)
        if tag == TAG_SPIN_RESULT:
            # An accepted spin is answered with the refill countdown right after its result.
            got, recharge = await self.frame(timeout)
            assert got == TAG_RECHARGE_ENERGY_DATA, \
                "expected the countdown after a spin, got %d %r" % (got, recharge)
            fields = dict(fields, countdown=recharge["countdown"])
        return fields

    async def game_data(self):
        await self.send("fetch-game-data")
        return await self.expect(TAG_PLAYER_GAME_DATA)

    async def silent(self, seconds=0.3):
        """True when no frame arrives within `seconds`."""
        try:
            await asyncio.wait_for(self.ws.recv(), seconds)
            return False
        except asyncio.TimeoutError:
            return True


async def connect(server, username, token):
    ws = await websockets.connect(ws_url(server, username, token), max_size=None, ping_interval=None)
    client = Client(ws)
    await client.expect(TAG_WEBSOCKET_AUTHED)
    return client


def run(coroutine):
    return asyncio.run(coroutine)


def server_binary():
    return os.environ.get("NARVO_SERVER") or sys.argv[1]


class Cluster:
    """scripts/run-cluster as a subprocess: N back ends on a private PostgreSQL behind HAProxy.
    `port` is the balancer's; `backends` maps each process's number to (pid, port); `landed(name)`
    answers the number of the process that took `name`'s latest WebSocket (from its log)."""

    def __init__(self, count, *server_args, binary=None):
        self.count = count
        self.binary = binary
        self.server_args = ["--weak-password-hash"] + list(server_args)
        self.tmp = tempfile.TemporaryDirectory(prefix="narvo-cluster-test-")
        self.dir = self.tmp.name
        self.proc = None
        self.port = None
        self.backends = {}

    def start(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                              "run-cluster")
        env = dict(os.environ)
        env["NARVO_SERVER"] = self.binary or server_binary()
        env.pop("NARVO_DATABASE_URL", None)
        self.proc = subprocess.Popen(["bash", script, str(self.count), "--port", "0", "--dir", self.dir,
                                      "--"] + self.server_args,
                                     stdout=subprocess.PIPE, stderr=sys.stderr, env=env,
                                     start_new_session=True)
        text = first_line(self.proc, 90)
        if not text.startswith("cluster listening on "):
            self.stop()
            raise RuntimeError("cluster did not start: %r" % text)
        self.port = int(text.rsplit(":", 1)[1])
        self._read_backends()
        return self

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.port

    def log(self, k):
        with open(os.path.join(self.dir, "backend-%d.log" % k), errors="replace") as f:
            return f.read()

    def landed(self, username):
        """The process whose log last names `username`'s WebSocket as connected."""
        needle = "WS /ws 101 %s connected" % username
        latest = None
        for k in self.backends:
            for line in self.log(k).splitlines():
                if line.endswith(needle):
                    stamp = line[1:24]
                    if latest is None or stamp >= latest[0]:
                        latest = (stamp, k)
        return None if latest is None else latest[1]

    def kill(self, k):
        os.kill(self.backends[k][0], signal.SIGKILL)

    def _read_backends(self):
        self.backends = {}
        with open(os.path.join(self.dir, "backends")) as f:
            for row in f:
                k, pid, port = row.split()
                self.backends[int(k)] = (int(pid), int(port))

    def rolling_restart(self, seconds=120):
        """Restarts every process one at a time (run-cluster's SIGHUP) and waits for the end;
        True once all of them are back in service."""
        self.proc.send_signal(signal.SIGHUP)
        text = first_line(self.proc, seconds)
        self._read_backends()
        return text == "rolling restart done"

    def sql(self, query):
        """The answer of one query to the cluster's database, as psql's unaligned text."""
        with open(os.path.join(self.dir, "pg", "host")) as f:
            host = f.read().strip()
        with open(os.path.join(self.dir, "pg", "bindir")) as f:
            psql = os.path.join(f.read().strip(), "psql")
        done = subprocess.run([psql, "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d",
                               "postgresql:///narvo?host=%s&user=narvo" % host, "-c", query],
                              capture_output=True, check=True, text=True)
        return done.stdout.strip()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
                # The database server runs in a session of its own.
                script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                      "scripts", "pg-test-server")
                subprocess.run(["bash", script, "stop", os.path.join(self.dir, "pg")])
        if self.proc and self.proc.stdout:
            self.proc.stdout.close()
        self.tmp.cleanup()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
