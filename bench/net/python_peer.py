"""The realtime channel's consumer as a Python client writes it, for bench_channel to compare
with: python3-websockets reads the frames, each PlayerGameData table is read through the
FlatBuffers Python code generated from the schema, its seven counters are stored in a dict and
one change listener is told per frame. No log line is written (the client's own figure is with
its lines on), so the comparison leans towards Python.

usage: python_peer.py URL COUNT  -> prints "ready" once connected, then "<frames/s>" once COUNT
frames were handled (timed from the first frame to the last).
"""
import asyncio
import sys
import time

import websockets
from NetworkMessage.PlayerGameData import PlayerGameData

KEYS = ("coin", "energy", "maxEnergy", "shield", "video", "hammer", "activityPoin")


async def run(url: str, count: int) -> float:
    model = {}
    heard = [0]

    def changed(keys):
        heard[0] += 1

    async with websockets.connect(url, max_size=1 << 20, compression=None) as ws:
        print("ready", flush=True)
        first = None
        for _ in range(count):
            message = await ws.recv()
            if first is None:
                first = time.perf_counter()
            if int.from_bytes(message[:4], "little") != 4:
                continue
            data = PlayerGameData.GetRootAs(message, 4)
            values = (data.Coin(), data.Energy(), data.MaxEnergy(), data.Shield(),
                      data.VideoCount(), data.Hammer(), data.ActivityPoin())
            for key, value in zip(KEYS, values):
                model[key] = value
            changed(KEYS)
        elapsed = time.perf_counter() - first
    if heard[0] != count:
        raise SystemExit(f"heard {heard[0]} of {count} frames")
    return count / elapsed if elapsed > 0 else 0.0


def main() -> None:
    url, count = sys.argv[1], int(sys.argv[2])
    fps = asyncio.run(asyncio.wait_for(run(url, count), timeout=120))
    print(f"{fps:.1f}", flush=True)


if __name__ == "__main__":
    main()
