"""Builds FlatBuffers payloads of every NetworkMessage table with the official Python runtime.

Usage: build_frames.py <dir with flatc --python output> <output dir>

For each table T it writes T.full.bin (every field set, values by the rule below) and T.empty.bin
(no field set), plus a few special payloads. The C++ interop test applies the same rule.

Rule: int = 1000 + 10 * field_id + len(table name); short = -1; bool = True; float = field_id + 0.5;
string = "<table>.<field>-\u00e9"; [string] = ["s0", "", "s2-\u00e9"]; [table X] = [full X, empty X];
table X = full X; Vec2 = (X = 1.5 + field_id, Y = -2.25).
"""
import importlib
import os
import sys

sys.path.insert(0, sys.argv[1])
out_dir = sys.argv[2]

import flatbuffers  # noqa: E402

S, I, SH, B, F = "string", "int", "short", "bool", "float"

TABLES = {
    "SimpleMessage": [("msg", S), ("some_number", SH)],
    "WebsocketAuthed": [("message", S)],
    "PlayerGameData": [(n, I) for n in ("coin", "energy", "max_energy", "shield", "video_count", "hammer", "activity_poin")],
    "PlayerProfileData": [(n, S) for n in ("username", "nickname", "phone", "avatar_url")],
    "RechargeEnergyData": [("countdown", I)],
    "BajakResult": [("target_username", S), ("amount", I), ("is_success", B)],
    "SpinResult": [("item_name", S), ("amount", I), ("slot", "[string]"), ("bajak_result", "BajakResult"), ("multiplier", I)],
    "PlayerMissionData": [(n, I) for n in ("video_count", "video_max", "spin_count", "spin_max", "bajak_count", "bajak_max")] + [("claimed", B)],
    "GlobalReward": [("item_name", S), ("amount", I), ("detail", S)],
    "GlobalSimpleNotif": [("message", S)],
    "NotifLog": [("id", I), ("icon_name", S), ("content", S), ("username", S)],
    "NotifLogs": [("notifs", "[NotifLog]")],
    "MagicCashNotif": [("content", S), ("icon_name", S), ("username", S)],
    "MagicCashWinnerLogs": [("username", S), ("detail", S)],
    "MagicCashData": [("total_amount", I), ("notifs", "[MagicCashNotif]"), ("winners", "[MagicCashWinnerLogs]")],
    "OpenMagicPotResult": [("item_name", S), ("amount", I), ("code", S), ("detail", S)],
    "Hadiahku": [(n, S) for n in ("username", "detail", "code", "date", "status")],
    "HadiahkuData": [("hadiahs", "[Hadiahku]")],
    "UserShopData": [("already_purchase_paket_pemula_hemat", B), ("already_max_full_energy", B)],
    "UserOnetimeRewardData": [("claimed_rewards_name", "[string]")],
    "UserPublicProfileData": [("username", S), ("avatar_url", S)],
    "UserReward": [("id", I), ("item_name", S), ("amount", I), ("detail", S), ("some_id", I)],
    "UserRewardsData": [("rewards", "[UserReward]")],
    "UserVIPMemberData": [("is_active", B), ("expired_at", S)],
    "UserWinnerData": [(n, S) for n in ("username", "detail", "secret_code", "status")],
    "BattlegroundSpawnPlayer": [("health", I), ("stage", I)],
    "BattlegroundSpawnEnemy": [("net_id", I), ("health", I)],
    "BattlegroundKillEnemy": [("net_id", I), ("star", I)],
    "BattlegroundPlayerData": [(n, I) for n in ("coin", "progression", "ammo", "health")],
    "BattlegroundAmmoData": [("ammo", I)],
    "BattlegroundPlayerHealth": [("health", I)],
    "BattlegroundResult": [("is_win", B), ("message", S), ("star_collected", I), ("enemy_killed", I)],
    "BattlegroundAddBuff": [("buff_name", S)],
    "BattlegroundPlayerPositionData": [("x", F), ("y", F)],
    "BattlegroundEnemyPositionData": [("network_id", I), ("x", F), ("y", F)],
    "SpectatorPlayerData": [("health", I), ("position", "Vec2")],
    "SpectatorEnemyData": [("net_id", I), ("health", I), ("position", "Vec2")],
    "SpecatatorData": [("player", "SpectatorPlayerData"), ("enemies", "[SpectatorEnemyData]")],
}


def camel(name):
    return "".join(p[:1].upper() + p[1:] for p in name.split("_"))


def module(table):
    return importlib.import_module("NetworkMessage." + table)


def build_table(b, table, full, overrides=None):
    """Builds `table` into builder b and returns its offset."""
    m = module(table)
    fields = TABLES[table]
    overrides = overrides or {}
    pre = {}  # offsets that must exist before StartObject
    if full:
        for fid, (name, kind) in enumerate(fields):
            if name in overrides:
                value = overrides[name]
                if isinstance(value, str):
                    pre[name] = b.CreateString(value)
                continue
            if kind == S:
                pre[name] = b.CreateString("%s.%s-\u00e9" % (table, name))
            elif kind == "[string]":
                items = [b.CreateString(s) for s in ("s0", "", "s2-\u00e9")]
                getattr(m, "Start%sVector" % camel(name))(b, len(items))
                for off in reversed(items):
                    b.PrependUOffsetTRelative(off)
                pre[name] = b.EndVector()
            elif kind.startswith("[") and kind != "[string]":
                elem = kind[1:-1]
                items = [build_table(b, elem, True), build_table(b, elem, False)]
                getattr(m, "Start%sVector" % camel(name))(b, len(items))
                for off in reversed(items):
                    b.PrependUOffsetTRelative(off)
                pre[name] = b.EndVector()
            elif kind in TABLES:
                pre[name] = build_table(b, kind, True)
    m.Start(b)
    if full:
        for fid, (name, kind) in enumerate(fields):
            add = getattr(m, "Add" + camel(name))
            if name in overrides and not isinstance(overrides[name], str):
                add(b, overrides[name])
            elif name in pre:
                add(b, pre[name])
            elif kind == I:
                add(b, 1000 + 10 * fid + len(table))
            elif kind == SH:
                add(b, -1)
            elif kind == B:
                add(b, True)
            elif kind == F:
                add(b, fid + 0.5)
            elif kind == "Vec2":
                vec2 = importlib.import_module("NetworkMessage.Vec2")
                add(b, vec2.CreateVec2(b, 1.5 + fid, -2.25))
    return m.End(b)


def write(name, build):
    b = flatbuffers.Builder(256)
    b.Finish(build(b))
    with open(os.path.join(out_dir, name + ".bin"), "wb") as f:
        f.write(b.Output())


os.makedirs(out_dir, exist_ok=True)
for t in TABLES:
    write(t + ".full", lambda b, t=t: build_table(b, t, True))
    write(t + ".empty", lambda b, t=t: build_table(b, t, False))


# Special payloads.
def spin_with_empty_bajak(b):
    bajak = build_table(b, "BajakResult", False)
    m = module("SpinResult")
    m.Start(b)
    m.AddBajakResult(b, bajak)
    return m.End(b)


write("SpinResult.bajak_empty", spin_with_empty_bajak)
write("PlayerProfileData.empty_strings",
      lambda b: build_table(b, "PlayerProfileData", True, {n: "" for n, _ in TABLES["PlayerProfileData"]}))
