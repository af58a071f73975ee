"""Store purchase validation through HTTP, and the shop and VIP frames over the WebSocket."""

import os
import unittest

import narvo_harness as h
from iap_signing import purchase_body
from NetworkMessage.UserShopData import UserShopData
from NetworkMessage.UserVIPMemberData import UserVIPMemberData

TAG_USER_SHOP_DATA = 15
TAG_USER_VIP_MEMBER_DATA = 19


def validate(server, username, token, body):
    return h.request(server, "/iap/validate", body, headers={"username": username, "token": token})


async def shop_flags(c):
    await c.send("fetch-shop-data")
    message = await c.ws.recv()
    tag, payload = h.split(message)
    assert tag == TAG_USER_SHOP_DATA, tag
    t = UserShopData.GetRootAs(payload, 0)
    return t.AlreadyPurchasePaketPemulaHemat(), t.AlreadyMaxFullEnergy()


async def vip(c):
    await c.send("fetch-vip-membership")
    message = await c.ws.recv()
    tag, payload = h.split(message)
    assert tag == TAG_USER_VIP_MEMBER_DATA, tag
    t = UserVIPMemberData.GetRootAs(payload, 0)
    return t.IsActive(), h.text(t.ExpiredAt())


class IapTest(unittest.TestCase):
    def test_refusals_credit_nothing(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data) as server:
            token = h.register(server, "pembeli1")
            other = h.register(server, "pembeli2")
            good = purchase_body("koin_25k")
            status, answer = validate(server, "pembeli1", token, good)
            self.assertEqual((status, answer["success"]), (200, True), answer)
            forged_key = os.urandom(32)
            not_json = {"raw": b"{not json"}
            cases = [
                ("forged signature", purchase_body("koin_200k", seed=forged_key), "tanda tangan pembelian tidak valid"),
                ("signature of other data", dict(purchase_body("koin_200k"), signature=good["signature"]),
                 "tanda tangan pembelian tidak valid"),
                ("body differs from the signed data", purchase_body("koin_200k", signed_product="koin_25k"),
                 "data pembelian tidak cocok"),
                ("token used for another product", purchase_body("koin_60k", token=good["purchaseToken"]),
                 "token pembelian sudah dipakai"),
                ("unknown product", purchase_body("koin_999k"), "produk tidak dikenal"),
                ("missing signature", {k: v for k, v in purchase_body("koin_25k").items() if k != "signature"},
                 "data pembelian tidak valid"),
                ("another store", dict(purchase_body("koin_25k"), store="apple"), "data pembelian tidak valid"),
                ("not JSON", not_json, "data pembelian tidak valid"),
            ]
            for name, body, message in cases:
                with self.subTest(name):
                    if body is not_json:
                        status, answer = h.request(server, "/iap/validate", raw=b"{not json",
                                                   headers={"username": "pembeli1", "token": token})
                    else:
                        status, answer = validate(server, "pembeli1", token, body)
                    self.assertEqual(status, 200)
                    self.assertFalse(answer["success"], answer)
                    self.assertEqual(answer["message"], message)
            with self.subTest("another player replays the token"):
                status, answer = validate(server, "pembeli2", other, good)
                self.assertFalse(answer["success"])
                self.assertEqual(answer["message"], "token pembelian sudah dipakai")
            with self.subTest("no credentials"):
                status, answer = h.request(server, "/iap/validate", good)
                self.assertEqual(status, 401)

            async def counters():
                a = await h.connect(server, "pembeli1", token)
                b = await h.connect(server, "pembeli2", other)
                result = (await a.game_data(), await b.game_data())
                await a.ws.close()
                await b.ws.close()
                return result

            mine, theirs = h.run(counters())
            self.assertEqual(mine["coin"], 5000 + 25000, "only the one good purchase")
            self.assertEqual(theirs["coin"], 5000)

    def test_a_replayed_token_answers_success_and_credits_once(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data) as server:
            token = h.register(server, "pengulang")
            body = purchase_body("koin_60k")
            first = validate(server, "pengulang", token, body)[1]
            second = validate(server, "pengulang", token, body)[1]
            self.assertEqual((first["success"], first["message"]), (True, "pembelian berhasil"))
            self.assertEqual((second["success"], second["message"]), (True, "pembelian sudah diproses"))

            async def scenario():
                c = await h.connect(server, "pengulang", token)
                got = await c.game_data()
                await c.ws.close()
                return got

            self.assertEqual(h.run(scenario())["coin"], 5000 + 60000)

    def test_goods_flags_and_vip(self):
        with h.temp_dir() as data, h.Server(h.server_binary(), data) as server:
            token = h.register(server, "kapten")

            async def scenario():
                c = await h.connect(server, "kapten", token)
                before = (await shop_flags(c), await vip(c))
                for product in ("paket_pemula_20k", "max_energy_100", "palu_20", "energi_50", "vip_member"):
                    answer = validate(server, "kapten", token, purchase_body(product))[1]
                    assert answer["success"], (product, answer)
                again = [validate(server, "kapten", token, purchase_body(p))[1]
                         for p in ("paket_pemula_20k", "max_energy_100")]
                after = (await shop_flags(c), await vip(c), await c.game_data())
                await c.ws.close()
                return before, again, after

            before, again, after = h.run(scenario())
            self.assertEqual(before, ((False, False), (False, None)))
            self.assertEqual([a["message"] for a in again],
                             ["paket pemula sudah pernah dibeli", "energi maksimal sudah penuh"])
            flags, membership, counters = after
            self.assertEqual(flags, (True, True))
            self.assertTrue(membership[0])
            self.assertRegex(membership[1], r"^Berlaku sampai \d{1,2} [A-Z][a-z]+ \d{4}$")
            self.assertEqual(counters["coin"], 5000 + 100000)
            self.assertEqual(counters["maxEnergy"], 100)
            self.assertEqual(counters["energy"], 50 + 100 + 50, "the upgrade fills to 100 at least; the packs add")
            self.assertEqual(counters["hammer"], 1 + 3 + 20)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
