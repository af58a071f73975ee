#!/usr/bin/env python3
"""The two Debian packages as a player and an operator get them. CPack builds them from the
build tree; dpkg-deb unpacks them into a temporary root (nothing is installed on the machine);
the validators check the desktop entry, the AppStream data, the packages and the service unit;
then the unpacked game and back end run from that root: the game finds its assets and the
production configuration beside its own binary, the back end reads the shipped server.conf, and
a player registered through the panels spins once against it, with the game pointed at it by a
user configuration file.

usage: packaging_test.py CPACK BUILD_DIR VERSION [ARTIFACT_DIR]
"""
import gzip
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import zlib

import narvo_harness as harness

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from narvo_client import Client, Failure, check, register_through_panels  # noqa: E402

APP_ID = "id.narvo.slot"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
STEP_TIMEOUT = 300  # seconds for any one tool run


def run(args, what, ok_codes=(0,), **kw):
    try:
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=STEP_TIMEOUT, **kw)
    except subprocess.TimeoutExpired:
        raise Failure("%s took longer than %d s" % (what, STEP_TIMEOUT))
    out = done.stdout.decode("utf-8", "replace")
    err = done.stderr.decode("utf-8", "replace")
    check(done.returncode in ok_codes,
          "%s: exit code %d\n%s%s" % (what, done.returncode, out, err))
    return out, err


# --- PNG pictures --------------------------------------------------------------------------------

def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA PNG without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is a PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    check(depth == 8 and colour in (2, 6) and interlace == 0,
          "%s: 8-bit RGB(A), not interlaced (%r)" % (path, header))
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line) if channels == 4 else
                    b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3)))
        prev = line
    return width, height, rows


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", "%s is a PNG" % path)
    return struct.unpack(">II", head[16:24])


def differing_share(a, b):
    """The share of pixels whose colour differs by more than a little between two pictures of
    the same size."""
    (wa, ha, ra), (wb, hb, rb) = a, b
    check((wa, ha) == (wb, hb), "pictures of one size: %dx%d and %dx%d" % (wa, ha, wb, hb))
    differ = 0
    for row_a, row_b in zip(ra, rb):
        for i in range(0, len(row_a), 4):
            if max(abs(row_a[i + k] - row_b[i + k]) for k in range(3)) > 8:
                differ += 1
    return differ / float(wa * ha)


def colours(picture, step=7):
    _, _, rows = picture
    return len({row[i:i + 3] for row in rows[::step] for i in range(0, len(row), 4 * step)})


# --- The packages --------------------------------------------------------------------------------

def build_packages(cpack, build_dir, out):
    run([cpack, "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out],
        "cpack", cwd=build_dir)
    debs = {}
    for name in os.listdir(out):
        if name.endswith(".deb"):
            debs[name.split("_")[0]] = os.path.join(out, name)
    check(set(debs) == {"narvo", "narvo-server"}, "two packages were built: %r" % sorted(debs))
    return debs


def control(deb, field):
    out, _ = run(["dpkg-deb", "-f", deb, field], "dpkg-deb -f %s" % field)
    return out.strip()


def check_control(debs, version, tmp):
    expected = {
        # package: (section, a dependency read from the binaries, a hand-written one or None)
        "narvo": ("games", "libsdl2-2.0-0", "fonts-dejavu-core"),
        "narvo-server": ("net", "libsqlite3-0", None),
    }
    for name, (section, derived, listed) in expected.items():
        deb = debs[name]
        check(control(deb, "Package") == name, "%s: package name" % name)
        check(control(deb, "Version") == version, "%s: version %s" % (name, version))
        check(control(deb, "Section") == section, "%s: section %s" % (name, section))
        depends = [d.strip().split(" ")[0] for d in control(deb, "Depends").split(",")]
        check(derived in depends and "libc6" in depends,
              "%s: dependencies derived from its binary: %r" % (name, depends))
        if listed:
            check(listed in depends, "%s depends on %s: %r" % (name, listed, depends))
    ctrl = os.path.join(tmp, "server-control")
    run(["dpkg-deb", "-e", debs["narvo-server"], ctrl], "dpkg-deb -e")
    with open(os.path.join(ctrl, "conffiles")) as f:
        check(f.read().split() == ["/etc/narvo/server.conf"], "server.conf is a conffile")


def unpack(debs, root):
    files = {}
    for name, deb in debs.items():
        run(["dpkg-deb", "-x", deb, root], "dpkg-deb -x %s" % name)
        out, _ = run(["dpkg-deb", "-c", deb], "dpkg-deb -c %s" % name)
        files[name] = [line.split()[-1].lstrip(".") for line in out.splitlines()
                       if not line.startswith("d")]
    return files


def check_layout(root, files):
    share = os.path.join(root, "usr/share")
    expected = {
        "narvo": ["/usr/games/narvo", "/usr/share/narvo/assets/shell/logo.svg",
                  "/usr/share/narvo/config/production.json",
                  "/usr/share/applications/%s.desktop" % APP_ID,
                  "/usr/share/metainfo/%s.metainfo.xml" % APP_ID,
                  "/usr/share/doc/narvo/copyright", "/usr/share/doc/narvo/changelog.gz",
                  "/usr/share/man/man6/narvo.6.gz"] +
                 ["/usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID)
                  for s in ICON_SIZES],
        "narvo-server": ["/usr/bin/narvo-server", "/etc/narvo/server.conf",
                         "/lib/systemd/system/narvo-server.service",
                         "/usr/share/man/man8/narvo-server.8.gz",
                         "/usr/share/doc/narvo-server/copyright",
                         "/usr/share/doc/narvo-server/changelog.gz"],
    }
    for name, paths in expected.items():
        for path in paths:
            check(path in files[name], "%s ships %s" % (name, path))
        for path in files[name]:
            check(path.startswith(("/usr/", "/etc/narvo/", "/lib/systemd/system/")),
                  "%s installs only into the usual places: %s" % (name, path))
        with gzip.open(os.path.join(share, "doc", name, "changelog.gz"), "rt") as f:
            check(f.readline().startswith("%s (" % name), "%s: its own changelog" % name)
    for size in ICON_SIZES:
        got = png_size(os.path.join(share, "icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID)))
        check(got == (size, size), "the %d px icon is %dx%d" % (size, got[0], got[1]))
    # The metainfo's screenshots are the pictures the package ships, taken by the game itself.
    with open(os.path.join(share, "metainfo/%s.metainfo.xml" % APP_ID)) as f:
        metainfo = f.read()
    shots = re.findall(r"<image[^>]*>([^<]+)</image>", metainfo)
    check(len(shots) >= 1, "the metainfo names screenshots")
    for url in shots:
        check(url.startswith("https://"), "a web address: %s" % url)
        path = os.path.join(share, "narvo/screenshots", url.rsplit("/", 1)[1])
        check(os.path.isfile(path), "the package ships %s" % path)
        check(png_size(path) == (720, 1280), "%s is a full screen" % path)
    check('<content_attribute id="money-gambling">mild</content_attribute>' in metainfo,
          "the content rating names gambling with in-game coins")


def validate(root, debs, tmp):
    share = os.path.join(root, "usr/share")
    run(["desktop-file-validate", os.path.join(share, "applications/%s.desktop" % APP_ID)],
        "desktop-file-validate")
    run(["appstreamcli", "validate", "--no-net", "--explain",
         os.path.join(share, "metainfo/%s.metainfo.xml" % APP_ID)], "appstreamcli validate")
    out, err = run(["lintian", "--fail-on", "error", "--no-tag-display-limit",
                    debs["narvo"], debs["narvo-server"]], "lintian")
    check(not re.search(r"^E: ", out, re.M), "lintian reports no error:\n" + out)
    print(out.strip() or "lintian: nothing to report")
    # The unit against the system's own units, in a root of its own: the shipped files on top
    # of a copy of the host's unit directory.
    units_root = os.path.join(tmp, "units-root")
    shutil.copytree(root, units_root, symlinks=True)
    host_units = "/lib/systemd/system"
    shutil.copytree(host_units, os.path.join(units_root, "lib/systemd/system"),
                    symlinks=True, dirs_exist_ok=True)
    shutil.copy(os.path.join(root, "lib/systemd/system/narvo-server.service"),
                os.path.join(units_root, "lib/systemd/system/narvo-server.service"))
    out, err = run(["systemd-analyze", "verify", "--root=" + units_root, "narvo-server.service"],
                   "systemd-analyze verify")
    check((out + err).strip() == "", "systemd-analyze verify has nothing to say:\n" + out + err)
    # Exposure 2.0 or less ("OK") with the hardening options of the unit.
    run(["systemd-analyze", "security", "--offline=true", "--root=" + units_root,
         "--threshold=20", "narvo-server.service"], "systemd-analyze security")


# --- The unpacked binaries -----------------------------------------------------------------------

def first_line(proc, seconds=20):
    ready, _, _ = select.select([proc.stdout], [], [], seconds)
    return proc.stdout.readline().decode().strip() if ready else ""


def check_server(root, version, tmp):
    server = os.path.join(root, "usr/bin/narvo-server")
    out, _ = run([server, "--version"], "narvo-server --version")
    check(out == "narvo-server %s\n" % version, "narvo-server --version: %r" % out)
    # Broken configuration files stop the start with the file and line named.
    bad = [("tips = on\n", ":1: unknown argument: --tips"),
           ("no-tips = maybe\n", "no-tips takes true or false"),
           ("# the port\nlisten\n", ":2: listen needs a value"),
           ("config = /etc/other.conf\n", "not an option: config"),
           ("seed = many\n", ":1: --seed needs a number")]
    for i, (text, message) in enumerate(bad):
        conf = os.path.join(tmp, "bad%d.conf" % i)
        with open(conf, "w") as f:
            f.write(text)
        done = subprocess.run([server, "--config", conf], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30)
        err = done.stderr.decode()
        check(done.returncode == 2 and message in err,
              "%r is refused with %r: %d %s" % (text, message, done.returncode, err))
    missing = subprocess.run([server, "--config", os.path.join(tmp, "none.conf")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    check(missing.returncode == 2 and b"cannot read" in missing.stderr, "a missing file is named")
    # The shipped file, with the command line after it taking over its address and directory.
    data = os.path.join(tmp, "shipped-conf-data")
    proc = subprocess.Popen([server, "--config", os.path.join(root, "etc/narvo/server.conf"),
                             "--listen", "127.0.0.1:0", "--data-dir", data, "--weak-password-hash"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        line = first_line(proc)
        check(re.fullmatch(r"listening on 127\.0\.0\.1:\d+", line) and not line.endswith(":8088"),
              "the command line overrides the shipped listen address: %r" % line)
        check(os.path.isfile(os.path.join(data, "narvo.sqlite3")), "the database is in --data-dir")
    finally:
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=30)


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("NARVO_")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", **extra)
    return env


def check_client_alone(root, version, tmp, artifacts):
    """The unpacked game with no configuration of the player's: the production one it ships,
    its assets from the unpacked tree (the first start's terms, as in the shipped screenshot)."""
    narvo = os.path.join(root, "usr/games/narvo")
    out, _ = run([narvo, "--version"], "narvo --version")
    check(out == "narvo %s\n" % version, "narvo --version: %r" % out)
    shot = os.path.join(tmp, "unpacked-terms.png")
    data = os.path.join(tmp, "client-alone")
    xdg = os.path.join(tmp, "no-user-config")
    os.makedirs(xdg)
    # Run from an empty directory: nothing of the source tree is near.
    cwd = os.path.join(tmp, "elsewhere")
    os.makedirs(cwd)
    out, err = run([narvo, "--headless", "--fixed-step", "--frames", "300", "--data-dir", data,
                    "--screenshot", shot], "the unpacked game, headless", cwd=cwd,
                   env=clean_env(XDG_CONFIG_HOME=xdg))
    log = out + err
    production = os.path.join(root, "usr/share/narvo/config/production.json")
    check("Configuration %s" % production in log, "the production configuration is chosen:\n" + log)
    check("Sprite not found" not in log and "Sprite could not" not in log,
          "every sprite is found:\n" + log)
    picture = read_png(shot)
    shipped = read_png(os.path.join(root, "usr/share/narvo/screenshots/terms.png"))
    check(colours(picture) > 50, "the unpacked game draws a picture")
    share = differing_share(picture, shipped)
    check(share < 0.01, "the unpacked game draws what the build tree drew: %.3f differ" % share)
    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
        shutil.copy(shot, os.path.join(artifacts, "unpacked_terms.png"))


def check_user_config_errors(root, build_dir, tmp):
    """A broken file of the player's stops the installed game's start with its name (exit code
    2); with --config, and in the build tree, the player's file is not read at all."""
    installed = os.path.join(root, "usr/games/narvo")
    built = os.path.join(build_dir, "narvo")
    xdg = os.path.join(tmp, "broken-user-config")
    os.makedirs(os.path.join(xdg, "narvo"))
    user = os.path.join(xdg, "narvo", "config.json")
    production = os.path.join(root, "usr/share/narvo/config/production.json")
    cases = [  # (binary, text of the player's file, extra arguments, exit code, text in the error)
        (installed, "{\"_productionUrl\": ", [], 2, user + ": not a JSON object"),
        (installed, "[1, 2]", [], 2, user + ": not a JSON object"),
        (installed, "{\"_productionUrl\": 5}", [], 2, user + " over " + production),
        (installed, "{\"_productionUrl\": 5}", ["--config", production], 0, None),
        (built, "{\"_productionUrl\": 5}", [], 0, None),
    ]
    for binary, text, extra, code, message in cases:
        with open(user, "w") as f:
            f.write(text)
        done = subprocess.run([binary, "--headless", "--frames", "0", "--data-dir",
                               os.path.join(tmp, "broken-data"), *extra],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                              env=clean_env(XDG_CONFIG_HOME=xdg), cwd=build_dir)
        log = (done.stdout + done.stderr).decode("utf-8", "replace")
        check(done.returncode == code and (message is None or message in log),
              "%s, player's file %r, %r: exit %d (expected %d)\n%s" %
              (binary, text, extra, done.returncode, code, log))
        if code == 0:
            check("Configuration " + user not in log, "the player's file is not read:\n" + log)


def play_spin(root, tmp, artifacts):
    """The back end from the unpacked root with its own configuration file, the game pointed
    at it by the player's configuration file, one spin through the panels."""
    server_dir = os.path.join(tmp, "server")
    conf = os.path.join(tmp, "server.conf")
    with open(conf, "w") as f:
        f.write("# a test back end\nlisten = 127.0.0.1:0\ndata-dir = %s\nseed = 11\n"
                "weak-password-hash\nno-tips = true\nno-daily-reward\nfirst-pot-magic-cash = false\n"
                % server_dir)
    xdg = os.path.join(tmp, "xdg-config")
    with harness.Server(os.path.join(root, "usr/bin/narvo-server"), server_dir, "--config", conf,
                        weak=False) as server:
        # The player's file holds only what differs from the installed production
        # configuration: the addresses of this back end.
        os.makedirs(os.path.join(xdg, "narvo"))
        user_config = os.path.join(xdg, "narvo", "config.json")
        with open(user_config, "w") as f:
            json.dump({"_productionUrl": server.base,
                       "_productionWSUrl": "ws://127.0.0.1:%d/ws" % server.port,
                       "avatarBaseUrl": server.base + "/avatars/"}, f)
        saved = dict(os.environ)
        os.environ.clear()
        os.environ.update(clean_env(XDG_CONFIG_HOME=xdg))
        try:
            c = Client(os.path.join(root, "usr/games/narvo"), None, os.path.join(tmp, "player"))
        finally:
            os.environ.clear()
            os.environ.update(saved)
        try:
            c.wait(0.1)
            lines = [l for l in c.logs() if l.startswith("Configuration ")]
            production = os.path.join(root, "usr/share/narvo/config/production.json")
            check(lines == ["Configuration " + production, "Configuration " + user_config],
                  "the player's file over the installed configuration: %r" % lines)
            register_through_panels(c, "pemainpaket", "rahasia1")
            c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
            _, since = c.logs_since(0)
            answer = c.tap("MachineManager/SpinButton")
            check(answer.get("hit", "").endswith("SpinButton"), "the tap reached the spin button")
            c.wait_for(lambda: "Play rewarda tadam!!" in c.logs_since(since)[0],
                       "the reward after the reels stop", 20)
            lines, _ = c.logs_since(since)
            slots = [l.split(" : ", 1)[1] for l in lines if l.startswith("spin slots item : ")]
            check(len(slots) == 3 and set(slots) <= harness.SLOT_ITEMS,
                  "three slot names from the back end: %r" % slots)
            if artifacts:
                os.makedirs(artifacts, exist_ok=True)
                c.ok(cmd="screenshot", file=os.path.join(artifacts, "unpacked_game_scene.png"))
            print("spin from the unpacked packages: %r" % slots)
        finally:
            c.close()


def main():
    cpack, build_dir, version = sys.argv[1:4]
    artifacts = sys.argv[4] if len(sys.argv) > 4 else None
    with tempfile.TemporaryDirectory(prefix="narvo-packaging-") as tmp:
        try:
            debs = build_packages(cpack, build_dir, os.path.join(tmp, "packages"))
            check_control(debs, version, tmp)
            root = os.path.join(tmp, "root")
            files = unpack(debs, root)
            check_layout(root, files)
            validate(root, debs, tmp)
            check_server(root, version, tmp)
            check_client_alone(root, version, tmp, artifacts)
            check_user_config_errors(root, build_dir, tmp)
            play_spin(root, tmp, artifacts)
        except Failure as failure:
            print("FAIL:", failure)
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
