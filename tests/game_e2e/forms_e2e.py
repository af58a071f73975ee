#!/usr/bin/env python3
"""The login and registration panels with a keyboard, end to end: the reference back end and the
real client headless on the fixed step. Tab moves the focus through a panel's fields (around the
end, and to the first field when none has it), Enter in a field submits the panel as its button
would (a validation message, the back end's refusal, a registration that opens the game), and
typing again clears the message line.

usage: python3 -m game_e2e.forms_e2e NARVO_BINARY NARVO_SERVER ARTIFACT_DIR
"""
import os
import sys

from narvo_client import Client, check, write_config

from game_e2e.e2e import run_against_server

USERNAME = "kapten_kunci"
PASSWORD = "rahasia1"


def focused(c, where):
    n = c.find(where)
    return n is not None and n.get("focused") is True


def key(c, name):
    c.ok(cmd="key", key=name)


def play(binary, server, tmp):
    config = write_config(server, tmp)
    c = Client(binary, config, os.path.join(tmp, "data"))
    try:
        c.wait_for(lambda: c.active("TosPanel") or c.active("LoginView"), "the terms or the login panel")
        if c.active("TosPanel"):
            c.tap("TosPanel/Toogle")
        c.wait_for(lambda: c.active("LoginView"), "the login panel")

        # Tab with no field focused starts at the first field, then walks the fields around.
        key(c, "Tab")
        check(focused(c, "LoginView/UsernameField"), "Tab focuses the user name first")
        key(c, "Tab")
        check(focused(c, "LoginView/PasswordField"), "Tab moves on to the password")
        check(not focused(c, "LoginView/UsernameField"), "one field has the focus")
        key(c, "Tab")
        check(focused(c, "LoginView/UsernameField"), "Tab goes around to the user name")

        # Enter in a field submits: the validation's message, which typing clears again.
        c.type("LoginView/UsernameField", "abc")
        key(c, "Tab")
        c.type("LoginView/PasswordField", PASSWORD)
        key(c, "Enter")
        check(c.text_of("LoginView/NotifText") == "username harus lebih dari 3 huruf",
              "Enter submits the login: %r" % c.text_of("LoginView/NotifText"))
        check(not focused(c, "LoginView/PasswordField"), "the submit ends the editing")
        c.type("LoginView/UsernameField", USERNAME)
        check(c.text_of("LoginView/NotifText") == "", "typing clears the message line")

        # The back end's refusal through Enter: nobody of that name yet.
        key(c, "Tab")
        check(focused(c, "LoginView/PasswordField"), "Tab from the user name")
        key(c, "Enter")
        c.wait_for(lambda: c.text_of("LoginView/NotifText") != "", "the back end's answer", 20)
        check(c.scene() == "SplashScene", "a refused login stays on the panel")
        refusal = c.text_of("LoginView/NotifText")
        c.type("LoginView/PasswordField", PASSWORD + "x")
        check(c.text_of("LoginView/NotifText") == "", "typing clears the refusal %r" % refusal)

        # Registration: Tab walks its three fields; Enter in the last registers and plays.
        c.tap("LoginView/OpenRegisterButton")
        check(c.active("RegisterView"), "the registration panel")
        c.type("RegisterView/UsernameField", USERNAME)
        key(c, "Tab")
        check(focused(c, "RegisterView/PasswordField"), "Tab to the password")
        c.type("RegisterView/PasswordField", PASSWORD)
        key(c, "Tab")
        check(focused(c, "RegisterView/RepeatPasswordField"), "Tab to the repeated password")
        c.type("RegisterView/RepeatPasswordField", PASSWORD + "2")
        key(c, "Enter")
        check(c.text_of("RegisterView/NotifText") == "password tidak sama", "Enter submits the registration")
        key(c, "Tab")
        check(focused(c, "RegisterView/UsernameField"), "Tab goes around the three fields")
        c.type("RegisterView/RepeatPasswordField", PASSWORD)
        check(c.text_of("RegisterView/NotifText") == "", "typing clears the registration's message")
        key(c, "Enter")
        c.wait_for(lambda: c.scene() == "GameScene", "the game scene after Enter registers")
    finally:
        c.close()


def main():
    return run_against_server("forms", ["--seed", "7", "--no-tips", "--no-daily-reward"],
                              lambda binary, server, tmp, artifacts: play(binary, server, tmp))


if __name__ == "__main__":
    sys.exit(main())
