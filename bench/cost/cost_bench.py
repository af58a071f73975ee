"""What the client costs a player's device: CPU per spin, resident memory and start-up.

Runs build/narvo on the real clock against a reference back end on loopback and measures from
outside the process (/proc/PID/stat and /proc/PID/status):

  cpu_per_spin_ms   CPU (utime + stime) of the whole client process over 25 spins, each from
                    the tap on spin to the reels landed and the reward told, divided by 25:
                    headless (target <= 150 ms) and in a software window under a virtual X
                    display (target <= 200 ms)
  rss_spins_mb      resident memory after register + 5 spins, headless (target <= 48 MB)
  rss_idle_mb       resident memory of the idle game scene in a software window (<= 60 MB)
  first_frame_ms    start of the process to the end of its first frame, headless, on a
                    signed-in device; min / median / max of 9 starts (target: median <= 60 ms)

With each resident figure it prints where that memory goes (from /proc/PID/smaps and the
client's automation command memory): the heap, other anonymous mappings, pages of mapped files
(the shared libraries, how many), and of those the sprite textures, sound samples and the heap
blocks in use.

Usage: cost_bench.py [--only cpu] NARVO NARVO_SERVER. `--only cpu` measures and prints the two
CPU-per-spin figures alone (no start-up runs, no memory figures). Prints the figures and a
verdict per target; exits 1
when a target is missed. The window figures are skipped (and said so) without Xvfb.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
sys.path.insert(0, os.path.join(ROOT, "bench", "idle"))

from narvo_client import Failure, RealClockClient, mark_tutorial_seen, register_through_panels, write_config  # noqa: E402
from idle_bench import cpu_seconds, start_xvfb, status_mb  # noqa: E402

SPINS = 25
SPIN_DONE = "Play rewarda tadam!!"
SPIN_TIMEOUT = 30.0
SPIN_GAVE_UP = "spin result not received in time"
MAX_ATTEMPTS = SPINS + 10
STARTS = 9


def spin(c, since):
    """Taps spin and waits on the wall clock (the game runs its own frames) until the reels
    have landed and the reward is told. Answers the log index to pass next time and whether the
    spin ended so (False when the client gave up waiting for the back end's answer)."""
    deadline = time.monotonic() + SPIN_TIMEOUT
    c.tap("MachineManager/SpinButton")
    while time.monotonic() < deadline:
        time.sleep(0.05)
        lines, since = c.logs_since(since)
        if any(SPIN_DONE in l for l in lines):
            return since, True
        if any(SPIN_GAVE_UP in l for l in lines):
            return since, False
    raise Failure("a spin did not end within %.0f s\n%s" % (SPIN_TIMEOUT, c.recent_stderr()))


def where_it_goes(c):
    """Where the client's resident memory is, in MB: the heap, other anonymous mappings, mapped
    files (and how many shared libraries), and what the client says it holds."""
    heap = anon = files = 0
    libraries, current = set(), ""
    with open("/proc/%d/smaps" % c.proc.pid) as f:
        for line in f:
            fields = line.split()
            if fields and "-" in fields[0] and not fields[0].endswith(":"):
                current = fields[5] if len(fields) > 5 else ""
                if ".so" in current:
                    libraries.add(current)
            elif fields and fields[0] == "Rss:":
                kb = int(fields[1])
                if current == "[heap]":
                    heap += kb
                elif current.startswith("/"):
                    files += kb
                else:
                    anon += kb
    held = c.send(cmd="memory")
    mb = lambda v: v / 1048576.0  # noqa: E731
    return ("heap %.1f, other anonymous %.1f, mapped files %.1f (%d libraries); sprite textures %.1f "
            "(%d, nine-slice pieces %.2f), sound samples %.1f and device copies %.1f, heap in use %.1f" %
            (heap / 1024.0, anon / 1024.0, files / 1024.0, len(libraries),
             mb(held.get("sprites", {}).get("bytes", 0)), held.get("sprites", {}).get("textures", 0),
             mb(held.get("sprites", {}).get("pieceBytes", 0)), mb(held.get("sounds", {}).get("samples", 0)),
             mb(held.get("sounds", {}).get("device", 0)), mb(held.get("heap", {}).get("inUse", 0))))


def wait_ready(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in scene")
    time.sleep(2.0)  # the first counters and images arrive


def spins(c, rss_after=None):
    """SPINS spins; answers CPU ms per spin and the resident MB after `rss_after` spins. A spin
    whose answer the client gave up waiting for is tapped again and its CPU not counted (the
    figure is of spins that landed); how many there were is printed."""
    pid = c.proc.pid
    _, since = c.logs_since(0)
    cpu, landed, attempts, rss = 0.0, 0, 0, None
    spins.where = None
    while landed < SPINS:
        attempts += 1
        if attempts > MAX_ATTEMPTS:
            raise Failure("%d of %d spins landed" % (landed, attempts - 1))
        cpu0 = cpu_seconds(pid)
        since, ok = spin(c, since)
        if not ok:
            continue
        cpu += cpu_seconds(pid) - cpu0
        landed += 1
        if rss_after is not None and landed == rss_after:
            rss = status_mb(pid, "VmRSS:")
            spins.where = where_it_goes(c)
    if attempts > landed:
        print("cost_bench: %d spins without an answer in time, tapped again" % (attempts - landed))
    return 1000.0 * cpu / SPINS, rss


def first_frame_ms(binary, config, data_dir, env):
    """Wall time from the start of the process to the answer of a one-frame step sent at once."""
    started = time.monotonic()
    proc = subprocess.Popen([binary, "--automation", "--headless", "--config", config, "--data-dir", data_dir],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    try:
        proc.stdin.write(b'{"cmd":"step","frames":1}\n')
        proc.stdin.flush()
        line = proc.stdout.readline()
        elapsed = 1000.0 * (time.monotonic() - started)
        if not json.loads(line or b"{}").get("ok"):
            raise Failure("no answer to the first step: %r" % line)
        proc.stdin.write(b'{"cmd":"quit"}\n')
        proc.stdin.flush()
        proc.wait(timeout=30)
        return elapsed
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    import narvo_harness as harness

    import argparse
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", choices=["cpu"], help="measure only these figures")
    parser.add_argument("binary")
    parser.add_argument("server_binary")
    args = parser.parse_args()
    cpu_only = args.only == "cpu"
    binary, server_binary = os.path.abspath(args.binary), os.path.abspath(args.server_binary)
    base_env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    base_env.setdefault("NARVO_ASSETS_DIR", os.path.join(ROOT, "assets"))
    headless_env = dict(base_env, SDL_VIDEODRIVER="dummy")
    figures, where = {}, {}
    with tempfile.TemporaryDirectory(prefix="narvo-cost-bench-") as tmp:
        base_env["XDG_CACHE_HOME"] = headless_env["XDG_CACHE_HOME"] = os.path.join(tmp, "cache")
        server_dir = os.path.join(tmp, "server")
        os.makedirs(server_dir)
        with harness.Server(server_binary, server_dir, "--seed", "11", "--no-tips", "--no-daily-reward",
                            "--start-energy", "500") as server:
            config = write_config(server, tmp)
            data_dir = os.path.join(tmp, "data")
            mark_tutorial_seen(data_dir)

            # Headless: a new install registers, spins 25 times (resident memory after 5).
            c = RealClockClient(binary, config, data_dir, ["--headless"], headless_env)
            try:
                register_through_panels(c, "diamdiam", "rahasia1")
                wait_ready(c)
                figures["cpu_per_spin_ms headless"], figures["rss_spins_mb headless"] = spins(c, rss_after=5)
                where["rss_spins_mb headless"] = spins.where
            finally:
                c.close()

            if cpu_only:
                del figures["rss_spins_mb headless"]
                del where["rss_spins_mb headless"]
                starts = []
            else:
                starts = sorted(first_frame_ms(binary, config, data_dir, headless_env) for _ in range(STARTS))
                figures["first_frame_ms"] = statistics.median(starts)

            xvfb, display = start_xvfb()
            if not xvfb:
                print("cost_bench: no Xvfb (bash scripts/install-deps --bench): window figures skipped")
            else:
                try:
                    window_env = dict(base_env, DISPLAY=display)
                    window_env.pop("SDL_VIDEODRIVER", None)
                    window_env.pop("SDL_RENDER_DRIVER", None)
                    c = RealClockClient(binary, config, data_dir, ["--renderer", "software"], window_env)
                    try:
                        wait_ready(c)
                        time.sleep(3.0)
                        if not cpu_only:
                            figures["rss_idle_mb window"] = status_mb(c.proc.pid, "VmRSS:")
                            where["rss_idle_mb window"] = where_it_goes(c)
                        figures["cpu_per_spin_ms window"], _ = spins(c)
                    finally:
                        c.close()
                finally:
                    xvfb.terminate()
                    xvfb.wait()

    targets = {"cpu_per_spin_ms headless": 150.0, "cpu_per_spin_ms window": 200.0,
               "rss_spins_mb headless": 48.0, "rss_idle_mb window": 60.0, "first_frame_ms": 60.0}
    load = os.getloadavg()[0]
    print("cost_bench: load %.1f" % load)
    print("%-28s %10s %10s" % ("figure", "value", "target"))
    for name, value in figures.items():
        print("%-28s %10.1f %10.1f" % (name, value, targets[name]))
    for name, text in where.items():
        print("%s, MB: %s" % (name, text))
    if starts:
        print("first_frame_ms of %d starts: min %.1f median %.1f max %.1f" %
              (STARTS, starts[0], statistics.median(starts), starts[-1]))
    missed = [n for n, v in figures.items() if v > targets[n]]
    for n in missed:
        print("cost_bench: target missed: %s %.1f > %.1f" % (n, figures[n], targets[n]))
    if not missed:
        print("cost_bench: all targets met")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
