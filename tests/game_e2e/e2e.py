"""What the end-to-end scenarios share besides the automation client (narvo_client): their
command line, the main that runs one against a fresh back end, and the back end's movable
clock."""
import os
import sys
import tempfile

import narvo_harness as harness
from narvo_client import Failure


def arguments():
    """(NARVO, NARVO_SERVER, ARTIFACTS or None) from the command line."""
    if len(sys.argv) < 3:
        sys.exit("usage: python3 -m game_e2e.<name> NARVO_BINARY NARVO_SERVER [ARTIFACT_DIR]")
    return sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None


def _played(play, binary, peer, tmp, artifacts):
    """Runs play(...) and answers the exit code: 1 on a failed check, 0 after "ok"."""
    try:
        play(binary, peer, tmp, artifacts)
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    print("ok")
    return 0


def run_against_server(name, server_args, play):
    """The main of a scenario: starts the reference back end with `server_args` in a temporary
    directory, calls play(binary, server, tmp, artifacts) and answers the exit code (1 on a
    failed check)."""
    binary, server_binary, artifacts = arguments()
    with tempfile.TemporaryDirectory(prefix="narvo-%s-e2e-" % name) as tmp:
        server_dir = os.path.join(tmp, "server")
        os.makedirs(server_dir)
        with harness.Server(server_binary, server_dir, *server_args) as server:
            return _played(play, binary, server, tmp, artifacts)


def run_against_cluster(name, processes, server_args, play):
    """The same with `processes` back ends behind HAProxy (scripts/run-cluster): calls
    play(binary, cluster, tmp, artifacts)."""
    binary, server_binary, artifacts = arguments()
    with tempfile.TemporaryDirectory(prefix="narvo-%s-e2e-" % name) as tmp:
        with harness.Cluster(processes, *server_args, binary=server_binary) as cluster:
            return _played(play, binary, cluster, tmp, artifacts)


def raid_until_landed(server, raider, password):
    """Registers `raider`, who spins until a raid lands (with two players its target is the
    other one); answers the raid, or None after 200 spins."""
    token = harness.register(server, raider, password)

    async def spins():
        ws = await harness.connect(server, raider, token)
        try:
            for _ in range(200):
                await ws.send("spin", multiplier=1)
                spin = await ws.expect(harness.TAG_SPIN_RESULT)
                if spin["raid"] is not None:
                    return spin["raid"]
            return None
        finally:
            await ws.ws.close()

    return harness.run(spins())


class ServerClock:
    """The back end's game time, moved by the scenario: pass `args()` to the back end's command
    line, then `advance(seconds)` moves every game rule's clock on at once (the back end reads
    the offset file at every look at its clock)."""

    def __init__(self, directory):
        self.path = os.path.join(directory, "clock-offset")
        self.seconds = 0
        self._write()

    def args(self):
        return ["--clock-offset-file", self.path]

    def advance(self, seconds):
        self.seconds += int(seconds)
        self._write()

    def _write(self):
        tmp = self.path + ".new"
        with open(tmp, "w") as f:
            f.write("%d\n" % self.seconds)
        os.replace(tmp, self.path)
