"""Shared pools and one-time claims on several back ends at once, on one PostgreSQL: magic pots
opened side by side on every process keep the magic cash pool and every player's counters exact;
a claim sent at the same moment to two processes pays once (a daily allowance no more than its
count), and so does a store receipt; champs bets placed on two processes at once keep the bet
totals and the coins exact, a period ends with one winner, its reward pays once and its prize
code is drawn once."""

import asyncio
import concurrent.futures
import time
import unittest

from NetworkMessage.OpenMagicPotResult import OpenMagicPotResult
from NetworkMessage.UserRewardsData import UserRewardsData

import narvo_harness as h
from iap_signing import purchase_body

TAG_OPEN_MAGIC_POT = 13
TAG_MAGIC_CASH_DATA = 11
TAG_USER_REWARDS_DATA = 18
START_COIN = 5000
START_POOL = 1_000_000
POOL_PER_POT = 1000


class Process:
    """One back end of the cluster reached on its own port, past the balancer, so that two
    connections of one player are sure to be on two processes."""

    def __init__(self, cluster, k):
        self.port = cluster.backends[k][1]

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.port


def counters(cluster, name):
    row = cluster.sql("SELECT coin, energy, shield, hammer, activity_poin FROM players "
                      "WHERE username = '%s'" % name)
    return dict(zip(("coin", "energy", "shield", "hammer", "stars"), map(int, row.split("|"))))


async def answers_until(client, tag, timeout=30):
    """Every frame up to (not with) the first of `tag`, as (tag, payload bytes) pairs."""
    seen = []
    while True:
        message = await asyncio.wait_for(client.ws.recv(), timeout)
        got, payload = h.split(message)
        if got == tag:
            return seen
        seen.append((got, payload))


async def at_once(clients, cid, copies, **data):
    """`copies` of one command on each client, all sent before any answer is read; then the
    frames each client got for them."""
    await asyncio.gather(*(c.send(cid, **data) for c in clients for _ in range(copies)))
    await asyncio.gather(*(c.send("fetch-magic-cash") for c in clients))
    return await asyncio.gather(*(answers_until(c, TAG_MAGIC_CASH_DATA) for c in clients))


class PotsTest(unittest.TestCase):
    def test_pots_opened_at_once_on_every_process_keep_the_pool_exact(self):
        names = ["palu%d" % i for i in range(6)]
        hammers = 25
        tries = 20  # per connection, two connections per player: more tries than hammers
        with h.Cluster(3, "--seed", "6", "--start-hammers", str(hammers)) as cluster:
            tokens = {n: h.register(cluster, n) for n in names}
            pool_before = int(cluster.sql("SELECT amount FROM magic_cash_pool WHERE id = 1"))
            self.assertEqual(pool_before, START_POOL)

            async def player(i, name):
                # The player's two connections on two processes: its own row is written from
                # both at once, as is the pool by everyone.
                here = [Process(cluster, 1 + i % 3), Process(cluster, 1 + (i + 1) % 3)]
                clients = [await h.connect(p, name, tokens[name]) for p in here]
                frames = await at_once(clients, "open-magic-pot", tries)
                for c in clients:
                    await c.ws.close()
                opened = [OpenMagicPotResult.GetRootAs(payload, 0)
                          for got, payload in sum(frames, []) if got == TAG_OPEN_MAGIC_POT]
                refused = sum(1 for got, _ in sum(frames, []) if got == h.TAG_GLOBAL_SIMPLE_NOTIF)
                return [(p.ItemName().decode(), p.Amount()) for p in opened], refused

            async def everyone():
                return await asyncio.gather(*(player(i, n) for i, n in enumerate(names)))

            results = h.run(everyone())
            magic_cash = 0
            for name, (prizes, refused) in zip(names, results):
                self.assertEqual(len(prizes) + refused, 2 * tries, name)
                won = {item: sum(a for i, a in prizes if i == item)
                       for item in ("coin", "energy", "shield", "hammer", "MagicCash")}
                magic_cash += won["MagicCash"]
                # Each pot took one hammer; none was spent twice and none was lost.
                now = counters(cluster, name)
                self.assertEqual(now["hammer"], hammers - len(prizes) + won["hammer"], name)
                self.assertEqual(now["hammer"], 0, "%s opened pots while it had hammers" % name)
                self.assertEqual(now["coin"], START_COIN + won["coin"], name)
                self.assertEqual(now["energy"], 50 + won["energy"], name)
                self.assertEqual(now["shield"], won["shield"], name)
            opened = sum(len(prizes) for prizes, _ in results)
            self.assertEqual(int(cluster.sql("SELECT count(*) FROM magic_pot_openings")), opened)
            self.assertEqual(int(cluster.sql("SELECT amount FROM magic_cash_pool WHERE id = 1")),
                             START_POOL + POOL_PER_POT * opened - magic_cash)
            self.assertEqual(int(cluster.sql("SELECT COALESCE(sum(amount), 0) FROM magic_cash_prizes")),
                             magic_cash)


class ClaimsTest(unittest.TestCase):
    def test_a_claim_sent_to_two_processes_at_once_pays_once(self):
        with h.Cluster(2, "--seed", "9", "--start-energy", "400", "--start-pending-rewards", "2",
                       "--mission-spin-max", "3", "--mission-raid-max", "1") as cluster:

            async def pending_reward(client):
                await client.send("fetch-rewards")
                rewards = UserRewardsData.GetRootAs((await answers_until_tag(client)), 0)
                first = rewards.Rewards(0)
                return {"rewardId": first.Id()}, {"coin": first.Amount()}

            async def onetime_reward(client):
                return {"rewardName": "FollowIG"}, {"coin": 2000}

            async def mission(client):
                # The day's targets met: three spins and a raid (a raid's coins are not the
                # claim's, so the counters are read after them).
                spins = 0
                raided = False
                while spins < 3 or not raided:
                    await client.send("spin", multiplier=1)
                    spin = await client.expect(h.TAG_SPIN_RESULT)
                    spins += 1
                    raided = raided or spin["raid"] is not None
                return {}, {"coin": 2000, "hammer": 1}

            async def videos(client):
                # Twenty a day: thirty at once from each process still pay twenty.
                return {}, {"coin": 20 * 500}

            # (command, what it claims and pays, copies sent to each process at once)
            cases = [("claim-reward", pending_reward, 3), ("claim-onetime-reward", onetime_reward, 3),
                     ("claim-mission", mission, 3), ("claim-video", videos, 30)]
            # Someone to raid for the mission.
            h.register(cluster, "sasaran")
            for cid, prepare, copies in cases:
                name = "klaim_" + cid.split("-")[1]
                token = h.register(cluster, name)
                with self.subTest(cid):

                    async def scenario():
                        a = await h.connect(Process(cluster, 1), name, token)
                        b = await h.connect(Process(cluster, 2), name, token)
                        data, pays = await prepare(a)
                        before = counters(cluster, name)
                        await at_once([a, b], cid, copies, **data)
                        await a.ws.close()
                        await b.ws.close()
                        return before, pays

                    before, pays = h.run(scenario())
                    after = counters(cluster, name)
                    for key in ("coin", "hammer", "energy", "shield", "stars"):
                        self.assertEqual(after[key] - before[key], pays.get(key, 0), (cid, key))


    def test_a_receipt_sent_to_two_processes_at_once_credits_once(self):
        with h.Cluster(2, "--seed", "9") as cluster:
            token = h.register(cluster, "pembeli_ganda")
            stranger = h.register(cluster, "pembeli_lain")
            body = purchase_body("koin_60k")
            # The buyer's receipt on both processes three times at once, and a stranger with
            # the same receipt beside them.
            sends = [(k, "pembeli_ganda", token) for k in range(2) for _ in range(3)]
            sends += [(k, "pembeli_lain", stranger) for k in range(2)]
            both = [Process(cluster, 1), Process(cluster, 2)]
            with concurrent.futures.ThreadPoolExecutor(len(sends)) as pool:
                answers = list(pool.map(lambda s: (s[1], h.request(
                    both[s[0]], "/iap/validate", body,
                    headers={"username": s[1], "token": s[2]})), sends))
            for who, (status, answer) in answers:
                self.assertEqual(status, 200, (who, answer))
            mine = [a for who, (_, a) in answers if who == "pembeli_ganda"]
            theirs = [a for who, (_, a) in answers if who == "pembeli_lain"]
            credited = sum(1 for a in mine + theirs if a["message"] == "pembelian berhasil")
            self.assertEqual(credited, 1, answers)
            owner = "pembeli_ganda" if any(a["message"] == "pembelian berhasil" for a in mine) \
                else "pembeli_lain"
            self.assertEqual(counters(cluster, owner)["coin"], START_COIN + 60000)
            other = "pembeli_lain" if owner == "pembeli_ganda" else "pembeli_ganda"
            self.assertEqual(counters(cluster, other)["coin"], START_COIN)


async def answers_until_tag(client):
    """The payload of the next UserRewardsData frame."""
    while True:
        got, payload = h.split(await asyncio.wait_for(client.ws.recv(), 20))
        if got == TAG_USER_REWARDS_DATA:
            return payload


HEROES = {1: 100, 2: 250, 3: 500, 4: 1000, 5: 2500}


class ChampsTest(unittest.TestCase):
    def test_bets_and_a_claim_on_two_processes_at_once(self):
        period = 4
        event = 4
        with h.Cluster(2, "--seed", "2", "--champs-seconds", str(period),
                       "--event-seconds", str(event)) as cluster:
            names = {hero: "taruhan%d" % hero for hero in HEROES}
            tokens = {hero: h.register(cluster, name) for hero, name in names.items()}
            both = [Process(cluster, 1), Process(cluster, 2)]

            def post(k, hero, path, body):
                status, answer = h.request(both[k], path, body, headers={
                    "username": names[hero], "token": tokens[hero]})
                self.assertEqual(status, 200, answer)
                return answer

            started = time.monotonic()
            post(0, 1, "/champs", {})
            # Every player bets on its own hero, from both processes at once, more often than
            # its coins allow: the refusals come where the coins run out.
            bets = [(k, hero) for hero, price in HEROES.items()
                    for k in range(2) for _ in range(START_COIN // price // 2 + 1)]
            with concurrent.futures.ThreadPoolExecutor(16) as pool:
                answers = list(pool.map(lambda b: (b[1], post(b[0], b[1], "/champs/choose",
                                                              {"heroId": b[1]})), bets))
            self.assertLess(time.monotonic() - started, period, "the bets fit in one period")
            for hero, price in HEROES.items():
                placed = sum(1 for h_, a in answers if h_ == hero and a["success"])
                self.assertEqual(placed, START_COIN // price, hero)
                self.assertEqual(counters(cluster, names[hero])["coin"], START_COIN - placed * price)
                total = cluster.sql("SELECT sum(amount) FROM champ_bets WHERE hero_id = %d" % hero)
                self.assertEqual(int(total), placed, hero)

            time.sleep(max(0.0, started + period + 0.5 - time.monotonic()))
            # The period's end is seen by both processes at the same moment: one winner.
            checks = [(k, hero) for hero in HEROES for k in range(2)]
            with concurrent.futures.ThreadPoolExecutor(16) as pool:
                history = list(pool.map(lambda c: (c[1], post(c[0], c[1], "/champs/check-history",
                                                              {"prevCheckedId": 0})), checks))
            self.assertEqual(len({a["heroWinner"] for _, a in history}), 1, history)
            self.assertEqual(cluster.sql("SELECT count(*) FROM champ_periods WHERE winner_hero "
                                         "IS NOT NULL"), "1")
            self.assertEqual(cluster.sql("SELECT count(*) FROM champ_periods GROUP BY start_at "
                                         "HAVING count(*) > 1"), "", "one period at a time")
            # Rewards only for the winner's bettors.
            self.assertEqual(cluster.sql(
                "SELECT count(*) FROM champ_rewards r JOIN champ_periods p ON p.id = r.period_id "
                "WHERE NOT EXISTS (SELECT 1 FROM champ_bets b WHERE b.period_id = r.period_id "
                "AND b.player_id = r.player_id AND b.hero_id = p.winner_hero)"), "0")
            winners = [(hero, a["reward"]) for hero, a in history if a["reward"] is not None]
            self.assertTrue(winners, "the seed lets one of the bettors' heroes win")
            hero, reward = winners[0]
            before = counters(cluster, names[hero])["stars"]
            claims = [k for k in range(2) for _ in range(3)]
            with concurrent.futures.ThreadPoolExecutor(6) as pool:
                claimed = list(pool.map(lambda k: post(k, hero, "/champs/claim-reward",
                                                       {"rewardId": reward["rewardId"]}), claims))
            self.assertEqual(sum(1 for a in claimed if a["success"]), 1, claimed)
            self.assertEqual(counters(cluster, names[hero])["stars"], before + reward["quantity"])

            # Once the prize event holding that period has ended, the winner's claim code is
            # asked for on both processes at once: one code, drawn once, on both answers.
            time.sleep(max(0.0, started + period + event + 0.5 - time.monotonic()))
            with concurrent.futures.ThreadPoolExecutor(6) as pool:
                codes = list(pool.map(lambda k: post(k, hero, "/winner", None), claims))
            self.assertEqual(len({a["code"] for a in codes}), 1, codes)
            self.assertEqual(len(codes[0]["code"]), 10, codes[0])
            self.assertEqual(cluster.sql("SELECT count(*) FROM event_awards"), "1")


if __name__ == "__main__":
    unittest.main(argv=[__file__])
