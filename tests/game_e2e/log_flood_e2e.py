#!/usr/bin/env python3
"""The log under a frame flood, end to end: the real client headless on the fixed step signs in at
the reference back end, and its game scene's WebSocket is served by a peer that floods it with
200,000 player data frames, then one signed-in frame. The per-frame lines go on being logged
(the automation record has them), but the log files on disk stay small: each repeated line is
written up to its limit and the rest are counted in "dropped N repeats of this line: ..." lines,
which account for every frame.

usage: python3 -m game_e2e.log_flood_e2e NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]
"""
import asyncio
import glob
import json
import os
import re
import struct
import sys
import threading

import flatbuffers
import websockets
from NetworkMessage import PlayerGameData, WebsocketAuthed

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

FRAMES = 200000
TAG_PLAYER_GAME_DATA = 4
TAG_WEBSOCKET_AUTHED = 3


def player_data_frame():
    b = flatbuffers.Builder(64)
    PlayerGameData.Start(b)
    PlayerGameData.AddCoin(b, 4321)
    PlayerGameData.AddEnergy(b, 40)
    PlayerGameData.AddMaxEnergy(b, 50)
    b.Finish(PlayerGameData.End(b))
    return struct.pack("<i", TAG_PLAYER_GAME_DATA) + bytes(b.Output())


def authed_frame():
    b = flatbuffers.Builder(64)
    text = b.CreateString("ok")
    WebsocketAuthed.Start(b)
    WebsocketAuthed.AddMessage(b, text)
    b.Finish(WebsocketAuthed.End(b))
    return struct.pack("<i", TAG_WEBSOCKET_AUTHED) + bytes(b.Output())


class FloodPeer:
    """A WebSocket peer on loopback, in a thread of its own: each connection gets the flood."""

    def __init__(self):
        self.port = None
        self.sent = threading.Event()
        self._ready = threading.Event()
        self._loop = asyncio.new_event_loop()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        check(self._ready.wait(20), "the flood peer listens")

    def _run(self):
        asyncio.set_event_loop(self._loop)
        self._loop.run_until_complete(self._serve())

    async def _serve(self):
        async def flood(ws, path=None):
            frame = player_data_frame()
            for _ in range(FRAMES):
                await ws.send(frame)
            await ws.send(authed_frame())
            self.sent.set()
            await ws.wait_closed()

        self._stop = asyncio.Future()
        async with websockets.serve(flood, "127.0.0.1", 0, max_size=2 ** 20) as server:
            self.port = server.sockets[0].getsockname()[1]
            self._ready.set()
            await self._stop

    def close(self):
        self._loop.call_soon_threadsafe(self._stop.set_result, None)
        self._thread.join(20)


def log_files(data):
    text = ""
    paths = sorted(glob.glob(os.path.join(data, "narvo*.log")))
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            text += f.read()
    return paths, text


def runs(binary, server, tmp, artifacts):
    data = os.path.join(tmp, "data")
    c = Client(binary, write_config(server, tmp), data)
    try:
        register_through_panels(c, "kapten_banjir", "rahasia1")
    finally:
        c.close()
    for path in log_files(data)[0]:  # only the flooded run's lines are counted
        os.remove(path)

    peer = FloodPeer()
    try:
        config = write_config(server, tmp)
        with open(config) as f:
            settings = json.load(f)
        settings["_developmentWSUrl"] = "ws://127.0.0.1:%d/ws" % peer.port
        with open(config, "w") as f:
            json.dump(settings, f)
        c = Client(binary, config, data)
        try:
            c.wait_for(lambda: c.scene() == "GameScene", "the game scene (signed in again)")
            c.wait_for(lambda: peer.sent.is_set(), "the flood sent", 120)
            c.wait_for(lambda: any(l == "Connection Authed" for l in c.logs()),
                       "the last frame handled", 120)
            record = c.logs()
            check(record.count("MessageTag 4") > 500,
                  "the per-frame lines are logged: %d in the record" % record.count("MessageTag 4"))
        finally:
            c.close()
    finally:
        peer.close()

    paths, text = log_files(data)
    size = sum(os.path.getsize(p) for p in paths)
    check(size < 2 * 1024 * 1024, "the log files stay small: %d bytes in %r" % (size, paths))
    for line in ("MessageTag 4", "trimmerd length %d" % (len(player_data_frame()) - 4)):
        written = text.count("] [info] %s\n" % line)
        dropped = sum(int(n) for n in re.findall(
            r"\] \[info\] dropped ([0-9]+) repeats of this line: %s\n" % re.escape(line), text))
        check(written > 0 and dropped > 0, "%r: %d written, %d dropped" % (line, written, dropped))
        check(written + dropped == FRAMES,
              "%r: every frame's line written or counted: %d + %d" % (line, written, dropped))


def main():
    return run_against_server("log-flood", ["--seed", "3", "--no-tips", "--no-daily-reward"], runs)


if __name__ == "__main__":
    sys.exit(main())
