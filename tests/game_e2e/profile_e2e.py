#!/usr/bin/env python3
"""The player's profile, end to end: the reference back end, and the real client headless on the
fixed step, driven over its automation channel. A new player opens their profile by tapping their
avatar and sees the server's profile; a submit changes it on the server; a picture from the
pictures folder (after the consent panel) is uploaded as a JPEG that the server then serves.

usage: python3 -m game_e2e.profile_e2e NARVO_BINARY NARVO_SERVER
"""
import os
import struct
import sys
import urllib.request
import zlib

import narvo_harness as harness

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "kaptenhook"
PASSWORD = "rahasia1"


def write_png(path, width, height):
    """A valid RGB PNG: a diagonal gradient."""
    rows = b"".join(b"\x00" + b"".join(bytes((x * 255 // width, y * 255 // height, 90))
                                         for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows)))
        f.write(chunk(b"IEND", b""))


def jpeg_size(data):
    """(width, height) from a JPEG's start-of-frame marker, or None."""
    if data[:2] != b"\xff\xd8":
        return None
    i = 2
    while i + 4 <= len(data):
        if data[i] != 0xFF:
            return None
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[i + 5:i + 9])
            return width, height
        i += 2 + length
    return None


def avatar_bytes(server, username):
    with urllib.request.urlopen(server.base + "/avatars/" + username, timeout=30) as res:
        return res.read()


def server_profile(server):
    token = harness.login(server, USERNAME, PASSWORD)

    async def fetch():
        ws = await harness.connect(server, USERNAME, token)
        try:
            await ws.send("fetch-profile")
            return await ws.expect(harness.TAG_PLAYER_PROFILE_DATA)
        finally:
            await ws.ws.close()
    return harness.run(fetch())


def play(binary, server, tmp):
    config = write_config(server, tmp)
    pictures = os.path.join(tmp, "pictures")
    os.makedirs(pictures)
    write_png(os.path.join(pictures, "kapal.png"), 320, 200)
    with open(os.path.join(pictures, "catatan.txt"), "w") as f:
        f.write("not a picture")
    default_avatar = None

    c = Client(binary, config, os.path.join(tmp, "data"), ["--pictures", pictures])
    try:
        c.wait(0.1)
        register_through_panels(c, USERNAME, PASSWORD)
        c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
        default_avatar = avatar_bytes(server, USERNAME)

        # Tapping one's own avatar opens the profile, filled from the server's profile frame.
        check(not c.active("ProfileView/Panel"), "no profile panel before the tap")
        c.tap("TopBar/OpenProfileButton")
        check(c.active("ProfileView/Panel"), "the avatar opens the profile panel")
        c.wait_for(lambda: c.text_of("ProfileView/UsernameText") == USERNAME, "the server's user name")
        c.wait(0.6)  # the panel's slide-in

        # A submit changes the profile on the server; the panel shows what the server answers.
        c.type("ProfileView/NameField", "Kapten Hook")
        c.type("ProfileView/PhoneField", "081234567890")
        _, since = c.logs_since(0)
        c.tap("ProfileView/SubmitButton")
        c.wait_for(lambda: "MessageTag 5" in c.logs_since(since)[0], "the server's answer", 10)
        check(c.text_of("ProfileView/NameField") == "Kapten Hook"
              and c.text_of("ProfileView/PhoneField") == "081234567890",
              "the panel shows the server's answer")
        c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the saved profile's message", 10)
        check(c.text_of("GeneralPopupManager/Text") == "Profil tersimpan.", "the save is told")
        c.tap("GeneralPopupManager/CloseButton")
        c.wait(0.6)

        # Closed with an unsaved edit and opened again: the fetch refills it from the server.
        c.type("ProfileView/NameField", "belum disimpan")
        c.tap("ProfileView/CloseButton")
        c.wait(0.6)
        check(not c.active("ProfileView/Panel"), "the close button hides the profile")
        c.tap("TopBar/OpenProfileButton")
        c.wait_for(lambda: c.text_of("ProfileView/NameField") == "Kapten Hook",
                   "the server's display name after opening again", 10)
        c.wait(0.6)

        # The avatar: a new install asks for consent first; a refusal says so and the next
        # change asks again; once allowed, the folder's pictures are listed.
        c.tap("ProfileView/AvatarButton")
        check(c.active("GalleryPicker/ConsentPanel"), "the consent panel on a new install")
        c.tap("ConsentPanel/DenyPermissionButton")
        check(not c.active("GalleryPicker/PickerPanel"), "no pictures after a refusal")
        check(c.text_of("GeneralPopupManager/Text") == "Read storage permission denied",
              "the refusal is told")
        c.tap("GeneralPopupManager/CloseButton")
        c.wait(0.6)
        c.tap("ProfileView/AvatarButton")
        check(c.active("GalleryPicker/ConsentPanel"), "the consent panel again after a refusal")
        c.tap("ConsentPanel/AllowPermissionButton")
        check(not c.active("GalleryPicker/ConsentPanel"), "the consent panel closes")
        check(c.active("GalleryPicker/PickerPanel"), "the picture panel opens once allowed")
        check(c.active("Grid/PictureButton#0"), "the PNG is listed")
        check(c.find("Grid/PictureButton#1") is None, "only the picture is listed")
        _, since = c.logs_since(0)
        c.tap("Grid/PictureButton#0")
        check(not c.active("GalleryPicker/PickerPanel"), "choosing a picture closes the panel")
        c.wait_for(lambda: c.active("GeneralPopupManager/Panel"), "the upload's answer in the popup", 30)
        check(c.text_of("GeneralPopupManager/Text") == "Avatar berhasil diganti",
              "the server's message: %r" % c.text_of("GeneralPopupManager/Text"))
        lines, _ = c.logs_since(since)
        check(any(l.endswith("kapal.png") and l.startswith("Image path: ") for l in lines),
              "the picked path was logged: %r" % lines)
        served = avatar_bytes(server, USERNAME)
        check(served != default_avatar, "the server serves the new avatar")
        check(jpeg_size(served) == (256, 160), "a 256 px JPEG: %r" % (jpeg_size(served),))
        c.tap("GeneralPopupManager/CloseButton")

        # Once allowed, the next avatar change goes straight to the pictures; closing uploads
        # nothing.
        c.tap("ProfileView/AvatarButton")
        check(not c.active("GalleryPicker/ConsentPanel"), "the decision is kept")
        check(c.active("GalleryPicker/PickerPanel"), "the picture panel opens")
        c.tap("PickerPanel/ClosePickerButton")
        c.wait(0.5)
        check(not c.active("GeneralPopupManager/Panel"), "a cancelled pick shows nothing")
    finally:
        c.close()

    profile = server_profile(server)
    check(profile["nickname"] == "Kapten Hook" and profile["phone"] == "081234567890",
          "the server keeps the submitted profile: %r" % profile)
    print("profile %r" % profile)


def main():
    return run_against_server(
        "profile", ["--seed", "5", "--weak-password-hash", "--no-tips", "--no-daily-reward"],
        lambda binary, server, tmp, artifacts: play(binary, server, tmp))


if __name__ == "__main__":
    sys.exit(main())
