#!/usr/bin/env python3
"""The splash sequence end to end: the real client, headless on the fixed step, driven over its
automation channel against a small REST back end on loopback.

usage: splash_flow.py NARVO_BINARY [CASE...]
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from fake_backend import Answer, FakeBackend  # noqa: E402
from narvo_client import Client, Failure, check  # noqa: E402

CLIENT_VERSION = "1.0.0"
LOGO_WAIT = 2.0
STORE_URL = "https://play.google.com/store/apps/details?id=id.narvo.test"




class Env:
    def __init__(self, binary, tmp, base_url=None):
        self.binary = binary
        self.tmp = tmp
        self.backend = FakeBackend()
        self.data_dir = os.path.join(tmp, "data")
        self.config_path = os.path.join(tmp, "config.json")
        url = base_url or self.backend.base_url
        with open(self.config_path, "w") as f:
            json.dump({"_isDevelopment": True, "_developmentUrl": url,
                       "_productionUrl": "https://unused.invalid",
                       "_developmentWSUrl": "ws://127.0.0.1:1/ws",
                       "_productionWSUrl": "wss://unused.invalid/ws",
                       "_startAsServer": False, "_startAsClient": True,
                       "avatarBaseUrl": url + "/avatars/", "instagramUrl": "https://instagram.com/x",
                       "whatsAppUrl": "https://wa.me/1", "storeUrl": STORE_URL, "caFile": None}, f)

    def launch(self):
        return Client(self.binary, self.config_path, self.data_dir)

    def close(self):
        self.backend.close()


def version(minimum, latest="9.9.9"):
    return Answer(200, {"minimumVersion": minimum, "latestVersion": latest})


def login_answer(success, message="", token="tok-abc"):
    return Answer(200, {"success": success, "message": message, "token": token if success else ""})


def reach_login_panel(c, accept_terms):
    """From launch: waits out the logo, accepts the terms when asked, and waits for the panel."""
    c.wait(LOGO_WAIT + 0.1)
    if accept_terms:
        check(c.active("TosPanel"), "the terms panel is shown on first launch")
        c.tap("TosPanel/Toogle")
    c.wait_for(lambda: c.active("LoginView"), "the login panel")


# --- cases -------------------------------------------------------------------------------------

def case_terms_first_launch_only(env):
    env.backend.answer("/public/version", version("1.0.0"))
    c = env.launch()
    try:
        c.wait(0.5)
        check(not c.active("TosPanel"), "no terms panel during the logo animation")
        check(c.active("TitleLogo"), "the logo shows while animating")
        c.wait(LOGO_WAIT)
        check(c.active("TosPanel"), "terms panel after the logo animation")
        c.wait(1.0)
        check(not env.backend.requests_to("/public/version"), "no version check before the terms")
        c.tap("TosPanel/Toogle")
        check(not c.active("TosPanel"), "accepting hides the terms panel")
        c.wait_for(lambda: c.active("LoginView"), "the login panel after the version check")
        check(len(env.backend.requests_to("/public/version")) == 1, "one version check")
        req = env.backend.requests_to("/public/version")[0]
        check(req["body"] == "", "the version check has an empty body")
        check(req["headers"].get("Content-Type") == "application/json", "JSON content type")
        check("username" not in req["headers"] and "token" not in req["headers"],
              "no credential headers on the version check")
        check(not c.active("TitleLogo"), "the logo hides when the login panel shows")
        check(not c.active("RegisterView"), "the registration panel stays hidden")
        check(any("Show panel login!" in l for l in c.logs()), "logged the login panel")
    finally:
        c.close()
    c = env.launch()
    try:
        c.wait(LOGO_WAIT + 0.1)
        check(not c.active("TosPanel"), "no terms panel once accepted")
        c.wait_for(lambda: c.active("LoginView"), "the login panel on the second launch")
    finally:
        c.close()


def case_forced_update_stops_before_login(env):
    env.backend.answer("/public/version", version("1.0.1"))
    env.backend.answer("/account/login", login_answer(True))
    c = env.launch()
    try:
        reach_terms_and_accept(c)
        c.wait_for(lambda: c.active("ForceUpdatePanel"), "the forced-update panel")
        c.wait(3.0)
        check(not c.active("LoginView"), "no login panel behind a forced update")
        check(c.scene() == "SplashScene", "the splash scene stays")
        check(not env.backend.requests_to("/account/login"), "no login attempted")
        check(any("1.0.0 : 1.0.1 : 9.9.9" in l for l in c.logs()), "version line logged")
        c.tap("ForceUpdatePanel/OpenUrlButton")
        check(STORE_URL in c.ok(cmd="opened")["urls"], "the update button opens the store page")
    finally:
        c.close()


def reach_terms_and_accept(c):
    c.wait(LOGO_WAIT + 0.1)
    if c.active("TosPanel"):
        c.tap("TosPanel/Toogle")


def case_failed_version_check_goes_on(env):
    for answer in [Answer(500, "<html><body>Internal Server Error</body></html>", "text/html"),
                   Answer(200, ""), Answer(200, {"latestVersion": "2.0"}),
                   Answer(200, {"minimumVersion": "versi-baru"})]:
        env.backend.answer("/public/version", answer)
        env.backend.clear_requests()
        c = env.launch()
        try:
            reach_terms_and_accept(c)
            c.wait_for(lambda: c.active("LoginView"), "the login panel after a failed check (%s)" % answer.body)
            check(not c.active("ForceUpdatePanel"), "no forced update on a failed check")
            check(any("something went wrong" in l for l in c.logs()), "the failure is logged")
        finally:
            c.close()


def case_version_client_newer(env):
    env.backend.answer("/public/version", version("0.9.9"))
    c = env.launch()
    try:
        reach_terms_and_accept(c)
        c.wait_for(lambda: c.active("LoginView"), "the login panel")
        check(not c.active("ForceUpdatePanel"), "an older minimum lets the client play")
    finally:
        c.close()


def case_manual_login_and_auto_login(env):
    env.backend.answer("/public/version", version("1.0.0"))

    def login(body):
        req = json.loads(body)
        if req.get("password") == "Rahasia99":
            return login_answer(True, token="tok-secret-123")
        return login_answer(False, "password salah")
    env.backend.answer("/account/login", login)
    c = env.launch()
    try:
        reach_login_panel(c, accept_terms=True)
        # Validation fails locally, without a request.
        c.type("LoginView/UsernameField", "abc")
        c.type("LoginView/PasswordField", "Rahasia99")
        c.tap("LoginView/LoginButton")
        check(c.text_of("LoginView/NotifText") == "username harus lebih dari 3 huruf", "short name")
        check(not c.active("LoadingPanel"), "the loading indicator closed within the click")
        c.type("LoginView/UsernameField", "PlayerOne")
        c.type("LoginView/PasswordField", "abc")
        c.tap("LoginView/LoginButton")
        check(c.text_of("LoginView/NotifText") == "password harus lebih dari 3 huruf", "short password")
        check(not env.backend.requests_to("/account/login"), "no request on a validation failure")
        pw = c.find("LoginView/PasswordField")
        check("abc" not in json.dumps([n["text"] for n in c.nodes()
                                       if n["path"].startswith(pw["path"] + "/")]),
              "the password field shows a mask, not the password")

        # Refused by the back end: its message on the line, the fields keep their texts.
        c.type("LoginView/PasswordField", "salah-sandi")
        c.tap("LoginView/LoginButton")
        c.wait_for(lambda: c.text_of("LoginView/NotifText") == "password salah", "the refusal")
        check(c.scene() == "SplashScene", "a refusal stays on the splash scene")
        check(c.text_of("LoginView/UsernameField") == "PlayerOne", "fields keep their contents")

        # Accepted: lower-case name in the body, the game scene follows.
        c.type("LoginView/PasswordField", "Rahasia99")
        c.tap("LoginView/LoginButton")
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene after login")
        body = env.backend.requests_to("/account/login")[-1]["body"]
        check(body == '{"username":"playerone","password":"Rahasia99"}', "login body: %s" % body)
        check(not any("Rahasia99" in l or "tok-secret-123" in l for l in c.logs()),
              "no password or token in the log")
    finally:
        c.close()
    on_disk = b""
    stores = b""
    for root, _, files in os.walk(env.data_dir):
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
            on_disk += data
            # The log may name the player (the public avatar address carries the user name), and
            # so may the analytics events, which stand for what a platform service is sent; the
            # stores must not hold it in the clear.
            if name not in ("narvo.log", "analytics.jsonl"):
                stores += data
    check(b"Rahasia99" not in on_disk, "the password is sealed on disk")
    check(b"playerone" not in stores, "the user name is sealed on disk")
    check(b"tok-secret-123" not in on_disk, "the token is never persisted")

    # Next launch: the stored pair logs in by itself.
    env.backend.clear_requests()
    c = env.launch()
    try:
        c.wait(LOGO_WAIT + 0.1)
        c.wait_for(lambda: c.scene() == "GameScene", "automatic login")
        reqs = env.backend.requests_to("/account/login")
        check(len(reqs) == 1 and json.loads(reqs[0]["body"]) ==
              {"username": "playerone", "password": "Rahasia99"}, "the stored pair was sent")
    finally:
        c.close()

    # Refused automatic login: the login panel, with an empty message line.
    env.backend.answer("/account/login", login_answer(False, "akun diblokir"))
    c = env.launch()
    try:
        c.wait(LOGO_WAIT + 0.1)
        c.wait_for(lambda: c.active("LoginView"), "the login panel after a refused automatic login")
        check(c.text_of("LoginView/NotifText") == "", "the refusal is not shown on this path")
        check(c.scene() == "SplashScene", "still on the splash scene")
    finally:
        c.close()


def case_registration(env):
    env.backend.answer("/public/version", version("1.0.0"))
    env.backend.answer("/account/register",
                       lambda body: Answer(200, {"success": True, "message": "",
                                                 "username": "ignored", "token": "tok-reg"})
                       if json.loads(body)["username"] != "sudahada"
                       else Answer(200, {"success": False, "message": "username sudah dipakai"}))
    c = env.launch()
    try:
        reach_login_panel(c, accept_terms=True)
        c.tap("LoginView/OpenRegisterButton")
        check(c.active("RegisterView") and not c.active("LoginView"), "switched to registration")
        c.type("RegisterView/UsernameField", "ab")
        c.type("RegisterView/PasswordField", "sandi1")
        c.type("RegisterView/RepeatPasswordField", "sandi2")
        c.tap("RegisterView/RegisterButton")
        check(c.text_of("RegisterView/NotifText") == "username harus lebih dari 3 huruf",
              "only the first failing rule is shown")
        c.type("RegisterView/UsernameField", "PemainBaru")
        c.tap("RegisterView/RegisterButton")
        check(c.text_of("RegisterView/NotifText") == "password tidak sama", "differing passwords")
        check(not env.backend.requests_to("/account/register"), "nothing sent yet")

        c.tap("RegisterView/OpenLoginButton")
        check(c.active("LoginView") and not c.active("RegisterView"), "back to login")
        check(c.text_of("LoginView/NotifText") == "", "opening a panel clears its message")
        c.tap("LoginView/OpenRegisterButton")
        check(c.text_of("RegisterView/NotifText") == "", "the message was cleared on close")

        c.type("RegisterView/UsernameField", "SudahAda")
        c.type("RegisterView/PasswordField", "sandi12")
        c.type("RegisterView/RepeatPasswordField", "sandi12")
        c.tap("RegisterView/RegisterButton")
        c.wait_for(lambda: c.text_of("RegisterView/NotifText") == "username sudah dipakai", "refusal")

        c.type("RegisterView/UsernameField", "PemainBaru")
        c.tap("RegisterView/RegisterButton")
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene after registration")
        body = env.backend.requests_to("/account/register")[-1]["body"]
        check(body == '{"username":"pemainbaru","password":"sandi12"}', "register body: %s" % body)
    finally:
        c.close()
    # The stored name is the typed one in lower case: the next launch logs in with it.
    env.backend.answer("/account/login", login_answer(True))
    c = env.launch()
    try:
        c.wait(LOGO_WAIT + 0.1)
        c.wait_for(lambda: c.scene() == "GameScene", "automatic login after registration")
        check(json.loads(env.backend.requests_to("/account/login")[-1]["body"]) ==
              {"username": "pemainbaru", "password": "sandi12"}, "stored registration pair")
    finally:
        c.close()


def case_no_network(env):
    c = env.launch()
    try:
        reach_terms_and_accept(c)
        c.wait_for(lambda: c.active("LoginView"), "the login panel when the back end is down")
        c.type("LoginView/UsernameField", "pemain")
        c.type("LoginView/PasswordField", "sandi123")
        c.tap("LoginView/LoginButton")
        c.wait_for(lambda: c.text_of("LoginView/NotifText") == "Connection Error", "Connection Error")
        check(not c.active("LoadingPanel"), "the loading indicator closed after the failure")
    finally:
        c.close()


def case_bad_configuration(env):
    """A missing or malformed configuration, or a missing key, stops the client with exit code 2
    and a message naming the problem; it never guesses."""
    with open(env.config_path) as f:
        good = json.load(f)
    missing_key = dict(good)
    del missing_key["_developmentUrl"]
    wrong_type = dict(good, _isDevelopment="ya")
    variants = [("absent.json", None, "absent.json"), ("broken.json", '{"_isDevelopment": tr', "broken.json"),
                ("html.json", "<html></html>", "html.json"),
                ("missing.json", json.dumps(missing_key), "_developmentUrl"),
                ("type.json", json.dumps(wrong_type), "_isDevelopment")]
    for name, text, expected in variants:
        path = os.path.join(env.tmp, name)
        if text is not None:
            with open(path, "w") as f:
                f.write(text)
        proc = subprocess.run([env.binary, "--headless", "--fixed-step", "--frames", "5", "--config", path,
                               "--data-dir", env.data_dir],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120,
                              env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
        check(proc.returncode == 2, "%s: exit code %s" % (name, proc.returncode))
        check(expected in proc.stderr, "%s: the message names the problem: %r" % (name, proc.stderr))


def free_port_url():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()  # nothing listens here any more: connections are refused
    return "http://127.0.0.1:%d" % port


CASES = {
    "terms": (case_terms_first_launch_only, None),
    "forced_update": (case_forced_update_stops_before_login, None),
    "failed_check": (case_failed_version_check_goes_on, None),
    "newer_client": (case_version_client_newer, None),
    "login": (case_manual_login_and_auto_login, None),
    "register": (case_registration, None),
    "no_network": (case_no_network, free_port_url),
    "bad_config": (case_bad_configuration, None),
}


def main():
    binary = sys.argv[1]
    names = sys.argv[2:] or list(CASES)
    failed = []
    for name in names:
        fn, url = CASES[name]
        tmp = tempfile.mkdtemp(prefix="narvo-splash-")
        env = Env(binary, tmp, url() if url else None)
        try:
            fn(env)
            print("ok   %s" % name)
        except Failure as e:
            print("FAIL %s: %s" % (name, e))
            failed.append(name)
        finally:
            env.close()
            shutil.rmtree(tmp, ignore_errors=True)
    if failed:
        sys.exit(1)


if __name__ == "__main__":
    main()
