#!/usr/bin/env python3
"""A first look at the back end behind HAProxy (scripts/run-cluster): committed spins per second
with C signed-in clients spinning for S seconds at N processes, and the time from a raid's
answer to the raided player's pushed counters on another process (two players alone, before
the load). Python clients: at high
client counts the clients themselves are the limit, which the figures say.

usage: cluster_probe.py NARVO_SERVER [--processes 1,2] [--clients 50] [--seconds 5] [--raids 30]
(PYTHONPATH: build/tests/server/py and tests/server)
"""
import argparse
import asyncio
import statistics
import sys
import time

import narvo_harness as h


async def spinner(cluster, name, token, until, counts, latencies):
    c = await h.connect(cluster, name, token)
    while time.monotonic() < until:
        sent = time.monotonic()
        await c.send("spin", multiplier=1)
        while (await c.frame(timeout=30))[0] != h.TAG_SPIN_RESULT:
            pass
        latencies.append(time.monotonic() - sent)
        counts[0] += 1
    await c.ws.close()


async def push_times(cluster, tokens, raids):
    a = await h.connect(cluster, "dorong0", tokens["dorong0"])
    b = await h.connect(cluster, "dorong1", tokens["dorong1"])
    if cluster.landed("dorong0") == cluster.landed("dorong1"):
        return None
    times = []
    for _ in range(raids * 20):
        if len(times) >= raids:
            break
        await a.send("spin", multiplier=1)
        while True:
            tag, fields = await a.frame()
            if tag == h.TAG_SPIN_RESULT:
                break
        answered = time.monotonic()
        if fields["raid"] is None or fields["raid"]["target"] != "dorong1":
            continue
        # The raided player's counters; the notice of the raid may come first.
        while (await b.frame(timeout=10))[0] != h.TAG_PLAYER_GAME_DATA:
            pass
        times.append(time.monotonic() - answered)
    await a.ws.close()
    await b.ws.close()
    return times


def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p / 100 * len(values)))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("server")
    ap.add_argument("--processes", default="1,2")
    ap.add_argument("--clients", type=int, default=50)
    ap.add_argument("--seconds", type=float, default=5)
    ap.add_argument("--raids", type=int, default=30)
    args = ap.parse_args()
    print("processes  clients  spins/s  p50 ms  p99 ms  push p50 ms  push p99 ms")
    for n in [int(x) for x in args.processes.split(",")]:
        with h.Cluster(n, "--start-energy", "100000000", binary=args.server) as cluster:
            # The two players of the push timing alone first: each raid is on the other.
            tokens = {name: h.register(cluster, name) for name in ("dorong0", "dorong1")}
            pushes = asyncio.run(push_times(cluster, tokens, args.raids)) if n > 1 else None
            names = ["beban%d" % i for i in range(args.clients)]
            tokens.update({name: h.register(cluster, name) for name in names})
            counts, latencies = [0], []

            async def load():
                until = time.monotonic() + args.seconds
                await asyncio.gather(*(spinner(cluster, m, tokens[m], until, counts, latencies)
                                       for m in names))

            start = time.monotonic()
            asyncio.run(load())
            elapsed = time.monotonic() - start
            push = ("%11.1f  %11.1f" % (1000 * statistics.median(pushes), 1000 * pct(pushes, 99))
                    if pushes else "%11s  %11s" % ("-", "-"))
            print("%9d  %7d  %7.0f  %6.1f  %6.1f  %s" % (
                n, args.clients, counts[0] / elapsed, 1000 * pct(latencies, 50),
                1000 * pct(latencies, 99), push), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
