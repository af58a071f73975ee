"""Magic pots and mission claims through the binary: every answered payment survives SIGKILL,
none is paid twice, and the claim codes stay out of the log and off the disk in the clear."""

import asyncio
import os
import sys
import tempfile
import unittest

import narvo_harness as h
from NetworkMessage.HadiahkuData import HadiahkuData
from NetworkMessage.OpenMagicPotResult import OpenMagicPotResult
from NetworkMessage.PlayerMissionData import PlayerMissionData

TAG_MISSION = 10
TAG_OPEN_POT = 13
TAG_HADIAHKU = 14
TAG_GLOBAL_REWARD = 9


async def next_frame(c, timeout=20):
    message = await asyncio.wait_for(c.ws.recv(), timeout)
    return h.split(message) + (message,)


async def expect_raw(c, tag):
    got, payload, message = await next_frame(c)
    if got != tag:
        raise AssertionError("expected tag %d, got %d %r" % (tag, got, h.decode(message)))
    return payload, message


def pot(payload):
    t = OpenMagicPotResult.GetRootAs(payload, 0)
    return {"item": h.text(t.ItemName()), "amount": t.Amount(), "code": h.text(t.Code()),
            "detail": h.text(t.Detail())}


def hadiahku(payload):
    t = HadiahkuData.GetRootAs(payload, 0)
    return [{"code": h.text(t.Hadiahs(j).Code()), "status": h.text(t.Hadiahs(j).Status())}
            for j in range(t.HadiahsLength())]


def missions(payload):
    t = PlayerMissionData.GetRootAs(payload, 0)
    return {"spin": t.SpinCount(), "spinMax": t.SpinMax(), "bajak": t.BajakCount(),
            "claimed": t.Claimed()}


class MagicCashTest(unittest.TestCase):
    def start(self, data, log, *extra):
        saved = sys.stderr
        sys.stderr = log
        try:
            return h.Server(h.server_binary(), data, "--seed", "21", *extra).start()
        finally:
            sys.stderr = saved

    def test_the_pool_row_exists_before_the_first_pot(self):
        # Every pot opening locks the pool's row; the first one must not have to insert it,
        # or two back ends opening their first pots at once could both do so.
        with h.temp_dir() as data, tempfile.TemporaryFile("w+") as log:
            server = self.start(data, log)
            try:
                self.assertEqual(h.rows(data, "SELECT id, amount FROM magic_cash_pool"),
                                 [(1, 1000000)])
            finally:
                server.stop()

    def test_pots_and_claims_survive_sigkill_and_codes_stay_sealed(self):
        with h.temp_dir() as data, tempfile.TemporaryFile("w+") as log:
            server = self.start(data, log, "--start-hammers", "3", "--first-pot-magic-cash",
                                "--mission-spin-max", "2", "--mission-raid-max", "1")
            try:
                token = h.register(server, "pemburu")
                h.register(server, "sasaran")

                async def play_then_kill():
                    c = await h.connect(server, "pemburu", token)
                    pots = []
                    for _ in range(3):
                        await c.send("open-magic-pot")
                        payload, _ = await expect_raw(c, TAG_OPEN_POT)
                        pots.append(pot(payload))
                        counters = await c.expect(h.TAG_PLAYER_GAME_DATA)
                    await c.send("open-magic-pot")
                    refusal = await c.expect(h.TAG_GLOBAL_SIMPLE_NOTIF)
                    # Spins until a raid counts; the mission's spin target is 2.
                    for _ in range(200):
                        await c.send("spin", multiplier=1)
                        spin = await c.expect(h.TAG_SPIN_RESULT)
                        await c.send("fetch-mission")
                        payload, _ = await expect_raw(c, TAG_MISSION)
                        state = missions(payload)
                        if state["bajak"] >= 1 and state["spin"] >= 2:
                            break
                    await c.send("claim-mission")
                    await expect_raw(c, TAG_GLOBAL_REWARD)
                    claimed = await c.expect(h.TAG_PLAYER_GAME_DATA)
                    await expect_raw(c, TAG_MISSION)
                    server.kill()
                    return pots, counters, refusal, spin, claimed

                pots, counters, refusal, _, claimed = h.run(play_then_kill())
            finally:
                server.stop()

            self.assertEqual(refusal["message"],
                             "Kamu tidak punya palu. Dapatkan palu dari spin atau hadiah misi.")
            self.assertEqual(pots[0]["item"], "MagicCash")
            code = pots[0]["code"]
            self.assertRegex(code, r"^MC-[A-HJ-NP-Z2-9]{8}$")
            self.assertEqual(counters["hammer"], sum(1 for p in pots if p["item"] == "hammer"))

            again = self.start(data, log)
            try:
                async def after_restart():
                    c = await h.connect(again, "pemburu", token)
                    data_now = await c.game_data()
                    await c.send("claim-mission")
                    second = await c.expect(h.TAG_GLOBAL_SIMPLE_NOTIF)
                    await c.send("fetch-hadiahku")
                    payload, _ = await expect_raw(c, TAG_HADIAHKU)
                    return data_now, second, hadiahku(payload)

                data_now, second, prizes = h.run(after_restart())
            finally:
                again.stop()

            # The claim and the pots answered before the kill are all on disk, once.
            self.assertEqual(data_now["hammer"], claimed["hammer"])
            self.assertGreaterEqual(data_now["coin"], claimed["coin"])
            self.assertEqual(second["message"], "Hadiah misi hari ini sudah diklaim. Kembali lagi besok!")
            self.assertEqual([p["code"] for p in prizes],
                             [p["code"] for p in reversed(pots) if p["item"] == "MagicCash"])
            self.assertEqual(prizes[-1]["status"], "baru")

            log.flush()
            log.seek(0)
            self.assertNotIn(code, log.read())
            for root, _, files in os.walk(data):
                for name in files:
                    with open(os.path.join(root, name), "rb") as f:
                        self.assertNotIn(code.encode(), f.read(), name)
            mode = os.stat(os.path.join(data, "claim-code.key")).st_mode & 0o777
            self.assertEqual(mode, 0o600)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
