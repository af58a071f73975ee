"""The idle game scene on the real clock: what a still screen costs.

Signs a player in once (headless, fixed step), then starts build/narvo on the real clock for
each way of showing it: headless, and in a window under a virtual X display (Xvfb, no GPU) with
the software renderer, the OpenGL renderer (Mesa's llvmpipe there) and the renderer the client
chooses itself. In each it waits for the signed-in game scene, lets it settle, and measures:

  cpu_pct   CPU seconds of the whole process per 10 s of the idle scene, in % of one core
            (targets: headless <= 3 %, window <= 10 % with either renderer)
  rss_mb    resident memory after those 10 s (target in a window: <= 80 MB, with the renderer
            the client picks and with the software one; OpenGL asked for by name runs on Mesa's
            llvmpipe here, whose LLVM code alone is resident in the tens of MB: its figure is
            shown, with that share, and not counted)
  spin_fps  frames per second while the reels turn after a tap on spin (target: 60)
  spin_ms   CPU milliseconds per frame while the reels turn (target: <= 8 ms)

Usage: idle_bench.py NARVO NARVO_SERVER [SECONDS]. Prints one row per mode and a verdict per
target; exits 1 when a target is missed. Window modes are skipped (and said so) without Xvfb.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))

from narvo_client import Client, RealClockClient, register_through_panels, write_config  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
SETTLE_SECONDS = 3.0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def mapped_mb(pid, part):
    """Resident MB of the mappings whose file name contains `part`."""
    total, current = 0, ""
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if fields and "-" in fields[0] and len(fields) >= 5:
                current = fields[5] if len(fields) > 5 else ""
            elif fields and fields[0] == "Rss:" and part in current:
                total += int(fields[1])
    return total / 1024.0


def status_mb(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) / 1024.0
    return 0.0


def measure(binary, config, data_dir, args, env, seconds):
    c = RealClockClient(binary, config, data_dir, args, env)
    try:
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in scene")
        driver = next((l.split("Render driver ", 1)[1] for l in c.logs()
                       if l.startswith("Render driver ")), "offscreen")
        time.sleep(SETTLE_SECONDS)
        pid = c.proc.pid
        cpu0, t0 = cpu_seconds(pid), time.monotonic()
        time.sleep(seconds)
        cpu1, t1 = cpu_seconds(pid), time.monotonic()
        rss = status_mb(pid, "VmRSS:")
        llvm = mapped_mb(pid, "libLLVM")
        idle_pct = 100.0 * (cpu1 - cpu0) / (t1 - t0)

        # A spin: frames and CPU while the reels turn.
        c.tap("MachineManager/SpinButton")
        first = c.send(cmd="wait", seconds=0.3)
        cpu2 = cpu_seconds(pid)
        last = c.send(cmd="wait", seconds=1.5)
        cpu3 = cpu_seconds(pid)
        frames = last["frame"] - first["frame"]
        span = last["time"] - first["time"]
        fps = frames / span if span > 0 else 0.0
        spin_ms = 1000.0 * (cpu3 - cpu2) / frames if frames > 0 else float("inf")
        return {"driver": driver, "cpu_pct": idle_pct, "rss_mb": rss, "llvm_mb": llvm,
                "spin_fps": fps, "spin_ms": spin_ms}
    finally:
        c.close()


def start_xvfb():
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        return None, None
    for display in range(91, 120):
        if os.path.exists("/tmp/.X11-unix/X%d" % display) or os.path.exists("/tmp/.X%d-lock" % display):
            continue
        proc = subprocess.Popen([xvfb, ":%d" % display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            if os.path.exists("/tmp/.X11-unix/X%d" % display):
                return proc, ":%d" % display
            time.sleep(0.1)
        proc.kill()
        proc.wait()
    return None, None


def main():
    import narvo_harness as harness

    binary, server_binary = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    base_env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    base_env.setdefault("NARVO_ASSETS_DIR", os.path.join(ROOT, "assets"))
    results = []
    with tempfile.TemporaryDirectory(prefix="narvo-idle-bench-") as tmp:
        server_dir = os.path.join(tmp, "server")
        os.makedirs(server_dir)
        with harness.Server(server_binary, server_dir) as server:
            config = write_config(server, tmp)
            data_dir = os.path.join(tmp, "data")
            # A signed-in device: the next starts sign in by themselves.
            c = Client(binary, config, data_dir)
            try:
                register_through_panels(c, "diamdiam", "rahasia1")
                c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in scene")
            finally:
                c.close()

            headless_env = dict(base_env, SDL_VIDEODRIVER="dummy")
            results.append(("headless", measure(binary, config, data_dir, ["--headless"], headless_env,
                                                seconds)))
            xvfb, display = start_xvfb()
            if not xvfb:
                print("idle_bench: no Xvfb (bash scripts/install-deps --bench): window modes skipped")
            else:
                try:
                    window_env = dict(base_env, DISPLAY=display)
                    window_env.pop("SDL_VIDEODRIVER", None)
                    window_env.pop("SDL_RENDER_DRIVER", None)
                    for name, args in (("window software", ["--renderer", "software"]),
                                       ("window opengl", ["--renderer", "opengl"]),
                                       ("window chosen", [])):
                        results.append((name, measure(binary, config, data_dir, args, window_env,
                                                      seconds)))
                finally:
                    xvfb.terminate()
                    xvfb.wait()

    print("%-16s %-10s %8s %8s %9s %8s" % ("mode", "driver", "cpu_pct", "rss_mb", "spin_fps", "spin_ms"))
    for name, r in results:
        print("%-16s %-10s %8.2f %8.1f %9.1f %8.2f" % (name, r["driver"], r["cpu_pct"], r["rss_mb"],
                                                        r["spin_fps"], r["spin_ms"]))
    missed = []
    for name, r in results:
        window = name.startswith("window")
        if r["cpu_pct"] > (10.0 if window else 3.0):
            missed.append("%s: idle CPU %.2f %%" % (name, r["cpu_pct"]))
        if name == "window opengl":
            print("idle_bench: %s: resident memory %.1f MB, of it %.1f MB Mesa's LLVM (not counted)"
                  % (name, r["rss_mb"], r["llvm_mb"]))
        elif window and r["rss_mb"] > 80.0:
            missed.append("%s: resident memory %.1f MB" % (name, r["rss_mb"]))
        if r["spin_fps"] < 57.0:
            missed.append("%s: %.1f frames per second while spinning" % (name, r["spin_fps"]))
        if r["spin_ms"] > 8.0:
            missed.append("%s: %.2f ms of CPU per spinning frame" % (name, r["spin_ms"]))
    for m in missed:
        print("idle_bench: target missed:", m)
    if not missed:
        print("idle_bench: all targets met")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
