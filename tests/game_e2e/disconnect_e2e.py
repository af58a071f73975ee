#!/usr/bin/env python3
"""A lost connection, end to end: the real client headless on the fixed step against the
reference back end, its game connection running through a small WebSocket relay on loopback that
can end it the way a proxy or a draining back end does. The client's liveness intervals come from
the deployment configuration (a 1 s ping, a 1 s answer bound).

  1. The relay closes the game connection with 1000 (a normal close, not asked for by the
     client): the disconnect panel shows; its ReconnectButton opens the game scene again over a
     new connection, signed in, with the player's counters.
  2. The relay goes silent (no data, no FIN, the client's pings unanswered): within the liveness
     bound the disconnect panel shows; ReconnectButton reconnects again and a spin works.

usage: python3 -m game_e2e.disconnect_e2e NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]
"""
import asyncio
import json
import os
import struct
import sys
import threading
import time

from narvo_client import Client, check, register_through_panels

from game_e2e.e2e import run_against_server

USERNAME = "putus7"
PASSWORD = "rahasia1"


class Relay:
    """Relays WebSocket connections from the client to the back end, frame by frame from the
    back end's side (so a close frame of its own goes in between two frames). Each connection can
    be closed (a close frame with a status to the client, then the relay ends both TCP
    connections) or silenced (nothing more goes either way, and TCP stays open)."""

    def __init__(self, upstream_port):
        self.upstream_port = upstream_port
        self.loop = asyncio.new_event_loop()
        self.connections = []
        self.port = None
        started = threading.Event()

        def run():
            asyncio.set_event_loop(self.loop)
            server = self.loop.run_until_complete(
                asyncio.start_server(self._handle, "127.0.0.1", 0))
            self.port = server.sockets[0].getsockname()[1]
            started.set()
            self.loop.run_forever()

        threading.Thread(target=run, daemon=True).start()
        started.wait(10)

    async def _handle(self, client_r, client_w):
        up_r, up_w = await asyncio.open_connection("127.0.0.1", self.upstream_port)
        conn = {"mode": "pass", "client_w": client_w, "up_w": up_w}
        self.connections.append(conn)

        async def upward():
            try:
                while True:
                    data = await client_r.read(65536)
                    if not data:
                        break
                    if conn["mode"] == "pass":
                        up_w.write(data)
                        await up_w.drain()
            except (ConnectionError, OSError):
                pass
            if conn["mode"] == "pass":
                up_w.close()

        async def downward():
            try:
                client_w.write(await up_r.readuntil(b"\r\n\r\n"))  # the upgrade answer
                while True:
                    head = await up_r.readexactly(2)
                    n = head[1] & 0x7F
                    extra = await up_r.readexactly(2 if n == 126 else 8 if n == 127 else 0)
                    if n == 126:
                        n = struct.unpack("!H", extra)[0]
                    elif n == 127:
                        n = struct.unpack("!Q", extra)[0]
                    payload = await up_r.readexactly(n)
                    if conn["mode"] == "pass":
                        client_w.write(head + extra + payload)  # one write: one whole frame
                        await client_w.drain()
            except (asyncio.IncompleteReadError, ConnectionError, OSError):
                pass

        await asyncio.gather(upward(), downward())

    def _call(self, coro):
        return asyncio.run_coroutine_threadsafe(coro, self.loop).result(10)

    def close_latest(self, code):
        async def close():
            conn = self.connections[-1]
            conn["mode"] = "closing"
            conn["client_w"].write(bytes([0x88, 2]) + struct.pack("!H", code))
            await asyncio.sleep(0.3)  # the client's answering close frame
            for w in (conn["client_w"], conn["up_w"]):
                w.close()
        self._call(close())

    def silence_latest(self):
        async def silence():
            self.connections[-1]["mode"] = "silent"
        self._call(silence())


def write_config(server, relay, directory):
    config = os.path.join(directory, "config.json")
    with open(config, "w") as f:
        json.dump({"_isDevelopment": True, "_developmentUrl": server.base,
                   "_productionUrl": "https://unused.invalid",
                   "_developmentWSUrl": "ws://127.0.0.1:%d/ws" % relay.port,
                   "_productionWSUrl": "wss://unused.invalid/ws",
                   "_startAsServer": False, "_startAsClient": True,
                   "avatarBaseUrl": server.base + "/avatars/",
                   "instagramUrl": "https://instagram.com/x", "whatsAppUrl": "https://wa.me/1",
                   "storeUrl": "https://example.invalid/store", "caFile": None,
                   "websocketPingSeconds": 1, "websocketPongTimeoutSeconds": 1}, f)
    return config


def signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    c.wait_for(lambda: c.text_of("CoinView/CoinText") == "5.000", "the player's coins")
    check(not c.active("GameplayManager/DisconnectPanel"), "no disconnect panel while connected")


def reconnect(c, relay, connections_before):
    c.tap("DisconnectPanel/Window/ReconnectButton")
    signed_in(c)
    check(len(relay.connections) == connections_before + 1,
          "ReconnectButton opened one new connection (%d, were %d)" % (
              len(relay.connections), connections_before))


def play(binary, server, tmp, artifacts):
    relay = Relay(server.port)
    config = write_config(server, relay, tmp)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        signed_in(c)
        # Idle pings are answered by the back end through the relay: the connection stays up
        # (the pings run on the real clock, the frames on the fixed step).
        c.wait(3.0)
        time.sleep(2.5)
        c.wait(0.5)
        check(not c.active("GameplayManager/DisconnectPanel"),
              "an idle connection whose pings are answered stays up")

        # 1. A normal close that the client did not ask for.
        _, since = c.logs_since(0)
        relay.close_latest(1000)
        c.wait_for(lambda: c.active("GameplayManager/DisconnectPanel"),
                   "the disconnect panel after the back end's close with 1000", 10)
        check("Connection closed!" in c.logs_since(since)[0], "the close is logged")
        reconnect(c, relay, 1)

        # 2. A connection that goes silent without ending.
        _, since = c.logs_since(0)
        relay.silence_latest()
        c.wait_for(lambda: c.active("GameplayManager/DisconnectPanel"),
                   "the disconnect panel after the silent connection's liveness bound", 15)
        lines = c.logs_since(since)[0]
        check(any("no answer within 1000 ms of a ping" in l for l in lines),
              "the cut is logged with its reason")
        reconnect(c, relay, 2)

        # The new connection carries commands: a spin ends with its reward.
        _, since = c.logs_since(0)
        c.tap("MachineManager/SpinButton")
        c.wait_for(lambda: "Play rewarda tadam!!" in c.logs_since(since)[0],
                   "the reward of a spin over the new connection", 20)
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            c.ok(cmd="screenshot", file=os.path.join(artifacts, "reconnected.png"))
        print("closed with 1000 and silenced; reconnected twice")
    finally:
        c.close()


def main():
    return run_against_server("disconnect", ["--seed", "11", "--no-tips", "--no-daily-reward"],
                              play)


if __name__ == "__main__":
    sys.exit(main())
