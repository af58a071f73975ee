#!/usr/bin/env python3
"""The game's sound, end to end: the reference back end and the real client headless on the fixed
step, driven over its automation channel. A new player registers and reaches the game scene with
the main theme playing; a spin plays the spin button's sound, the reel sounds in their order and
a reward sound. The settings panel (opened from the top bar's gear) switches the effects off, and
the next spin is silent; the music switch stops and restarts the theme. After a restart of the
client on the same data directory the effects are still off.

usage: python3 -m game_e2e.sound_e2e NARVO_BINARY NARVO_SERVER
"""
import os
import sys

from narvo_client import Client, check, register_through_panels, write_config

from game_e2e.e2e import run_against_server

USERNAME = "juraganbunyi"
PASSWORD = "rahasia1"
# The sounds a spin's reward may end with: coins, jackpot, shield, or the raid panel's.
REWARD_SOUNDS = {"simpleCoinSfx", "jackpotSfx", "shieldRewardSfx", "wooshSfx", "drumRoll",
                 "winSfx", "lsoeSfx"}
PANEL_SLIDE = 0.7  # the general panel slides in and out in 0.5 s


def sounds_since(c, since):
    answer = c.ok(cmd="sounds", since=since)
    return answer["sounds"], answer["next"]


def effects(records):
    return [s["clip"] for s in records if not s["music"]]


def music(records):
    return [s["clip"] for s in records if s["music"]]


def sprite_of(c, where):
    n = c.find(where)
    check(n is not None, "no node %s" % where)
    return n.get("sprite")


def wait_signed_in(c):
    c.wait_for(lambda: c.scene() == "GameScene", "the game scene")
    c.wait_for(lambda: not c.active("LoadingManager/LoadingPanel"), "the signed-in connection")
    c.wait_for(lambda: c.text_of("CoinView/CoinText") != "0", "the first counters")


def spin(c):
    """Taps spin and waits for the reward and its sound; answers the effects played since the tap
    and the spin's reward item."""
    _, log_since = c.logs_since(0)
    _, since = sounds_since(c, 0)
    answer = c.tap("MachineManager/SpinButton")
    check(answer.get("hit", "").endswith("SpinButton"), "the tap reached the spin button: %s" % answer)
    c.wait_for(lambda: "Play rewarda tadam!!" in c.logs_since(log_since)[0],
               "the reward after the reels stop", 20)
    # The reward's sound follows the reward (the raid panel plays its own in its sequence).
    c.wait(3.0)
    lines, _ = c.logs_since(log_since)
    result = [l for l in lines if l.startswith("spin result item : ")]
    check(len(result) == 1, "one spin result: %r" % result)
    item = result[0][len("spin result item : "):].split(" , amount ")[0]
    records, _ = sounds_since(c, since)
    # The raid panel waits for its close button; the animated reward closes itself.
    if c.active("BajakView/Panel"):
        c.wait_for(lambda: c.tap("BajakView/CloseButton") and not c.active("BajakView/Panel"),
                   "the raid panel to close", 20)
    c.wait_for(lambda: not c.active("GeneralAnimateRewardManager/Panel"), "the reward panel to close", 20)
    return effects(records), item


def check_spin_sounds(clips, item):
    check(clips and clips[0] == "spinBtnClip", "the spin starts with the button sound: %r" % clips)
    check(clips.count("wheelFinishClip") == 3, "each reel lands with its sound: %r" % clips)
    check("wheelFinishEndingClip" in clips, "the last reel's ending sound: %r" % clips)
    ending = clips.index("wheelFinishEndingClip")
    last_landing = max(i for i, clip in enumerate(clips) if clip == "wheelFinishClip")
    check(last_landing < ending, "the ending follows the landings: %r" % clips)
    ticks = [i for i, clip in enumerate(clips) if clip == "wheelClip"]
    check(ticks and 0 < ticks[0] and ticks[-1] < ending, "the reels tick while they turn: %r" % clips)
    rewards = [clip for clip in clips[ending + 1:] if clip in REWARD_SOUNDS]
    check(rewards, "a reward sound after the reels (%s): %r" % (item, clips))


def open_settings(c):
    c.tap("TopBar/SettingButton")
    c.wait(PANEL_SLIDE)
    check(c.active("SettingManager/SettingView"), "the gear opens the settings panel")


def close_settings(c):
    c.tap("SettingView/CloseButton")
    c.wait(PANEL_SLIDE)
    check(not c.active("SettingManager/SettingView"), "the close button hides the settings panel")


def first_run(binary, config, data):
    c = Client(binary, config, data)
    try:
        register_through_panels(c, USERNAME, PASSWORD)
        wait_signed_in(c)
        records, _ = sounds_since(c, 0)
        check(music(records) == ["mainBGM"], "the main theme plays from start-up on: %r" % music(records))

        clips, item = spin(c)
        check_spin_sounds(clips, item)
        print("first spin (%s): %r" % (item, clips))

        _, since = sounds_since(c, 0)
        open_settings(c)
        records, since = sounds_since(c, since)
        check(effects(records) == ["clickClip"], "the gear clicks: %r" % records)
        check(sprite_of(c, "SettingView/SfxSwitchButton") == "game/switch_on", "effects show on")
        check(sprite_of(c, "SettingView/BgmSwitchButton") == "game/switch_on", "music shows on")
        c.tap("SettingView/SfxSwitchButton")
        check(sprite_of(c, "SettingView/SfxSwitchButton") == "game/switch_off", "effects switch off")
        check(sprite_of(c, "SettingView/SfxIcon") == "game/sfx_off", "the effects icon shows off")

        # The music switch stops the theme and, switched on again, restarts it at once.
        c.tap("SettingView/BgmSwitchButton")
        check(sprite_of(c, "SettingView/BgmIcon") == "game/bgm_off", "the music icon shows off")
        _, since = sounds_since(c, 0)
        c.tap("SettingView/BgmSwitchButton")
        check(sprite_of(c, "SettingView/BgmIcon") == "game/bgm_on", "the music icon shows on")
        records, _ = sounds_since(c, since)
        check(music(records) == ["mainBGM"], "the theme plays again in the game scene: %r" % records)
        close_settings(c)

        clips, item = spin(c)
        check(clips == [], "with the effects off the spin is silent (%s): %r" % (item, clips))
    finally:
        c.close()


def second_run(binary, config, data):
    c = Client(binary, config, data)
    try:
        wait_signed_in(c)  # the stored credentials sign in without the panels
        records, _ = sounds_since(c, 0)
        check(music(records) == ["mainBGM"], "the music is still on: %r" % records)
        check(effects(records) == [], "no effect sounds: %r" % records)
        open_settings(c)
        check(sprite_of(c, "SettingView/SfxSwitchButton") == "game/switch_off",
              "the effects are still off after the restart")
        check(sprite_of(c, "SettingView/BgmSwitchButton") == "game/switch_on", "the music still on")
        close_settings(c)
        clips, item = spin(c)
        check(clips == [], "the spin after the restart is silent (%s): %r" % (item, clips))

        # Switched on again, the effects come back with the next spin.
        open_settings(c)
        c.tap("SettingView/SfxSwitchButton")
        close_settings(c)
        clips, item = spin(c)
        check_spin_sounds(clips, item)
    finally:
        c.close()


def runs(binary, server, tmp, artifacts):
    config = write_config(server, tmp)
    data = os.path.join(tmp, "data")
    first_run(binary, config, data)
    second_run(binary, config, data)


def main():
    return run_against_server("sound", ["--seed", "11", "--no-tips", "--no-daily-reward"], runs)


if __name__ == "__main__":
    sys.exit(main())
