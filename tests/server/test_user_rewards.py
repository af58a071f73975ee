"""Pending and one-time rewards over the real WebSocket: a server killed with SIGKILL right after
answering claims keeps every answered payment, and after the restart the same claims pay nothing
again."""

import unittest

import narvo_harness as h
from NetworkMessage.UserOnetimeRewardData import UserOnetimeRewardData
from NetworkMessage.UserRewardsData import UserRewardsData

TAG_GLOBAL_REWARD = 9
TAG_USER_ONETIME_REWARD_DATA = 16
TAG_USER_REWARDS_DATA = 18
START_COIN = 5000


async def frame(c, tag):
    message = await c.ws.recv()
    got, payload = h.split(message)
    assert got == tag, "expected tag %d, got %d" % (tag, got)
    return payload


async def pending(c):
    await c.send("fetch-rewards")
    t = UserRewardsData.GetRootAs(await frame(c, TAG_USER_REWARDS_DATA), 0)
    return [(t.Rewards(j).Id(), h.text(t.Rewards(j).Detail()), t.Rewards(j).Amount())
            for j in range(t.RewardsLength())]


async def claimed_names(c, cid="fetch-onetime-reward", **data):
    await c.send(cid, **data)
    t = UserOnetimeRewardData.GetRootAs(await frame(c, TAG_USER_ONETIME_REWARD_DATA), 0)
    return [h.text(t.ClaimedRewardsName(j)) for j in range(t.ClaimedRewardsNameLength())]


class UserRewardsTest(unittest.TestCase):
    def test_answered_claims_survive_sigkill_and_never_pay_twice(self):
        with h.temp_dir() as data:
            args = ("--seed", "4", "--start-pending-rewards", "3")
            server = h.Server(h.server_binary(), data, *args).start()
            try:
                token = h.register(server, "bendahara")

                async def follow_frames(c):
                    await c.send("claim-onetime-reward", rewardName="FollowIG")
                    counters = await c.expect(h.TAG_PLAYER_GAME_DATA)
                    await frame(c, TAG_GLOBAL_REWARD)
                    t = UserOnetimeRewardData.GetRootAs(await frame(c, TAG_USER_ONETIME_REWARD_DATA), 0)
                    return counters["coin"], t.ClaimedRewardsNameLength()

                async def claim_all_then_kill():
                    c = await h.connect(server, "bendahara", token)
                    rewards = await pending(c)
                    # The welcome rewards, then the first day's login reward.
                    assert [d for _, d, _ in rewards] == ["Hadiah selamat datang %d" % i
                                                          for i in (1, 2, 3)] + \
                        ["Hadiah login harian"], rewards
                    coins = []
                    for rid in [rewards[0][0]] + [r[0] for r in rewards]:
                        await c.send("claim-reward", rewardId=rid)
                        coins.append((await c.expect(h.TAG_PLAYER_GAME_DATA))["coin"])
                    follow = await follow_frames(c)
                    # Killed the moment the last answer is in.
                    server.kill()
                    return rewards, coins, follow

                rewards, coins, follow = h.run(claim_all_then_kill())
            finally:
                server.stop()

            paid = sum(amount for _, _, amount in rewards)
            self.assertEqual(coins[0], coins[1], "a repeated claim pays nothing")
            self.assertEqual(coins[-1], START_COIN + paid)
            self.assertEqual(follow, (START_COIN + paid + 2000, 1))

            with h.Server(h.server_binary(), data, *args) as again:
                async def read_back():
                    c = await h.connect(again, "bendahara", token)
                    before = (await c.game_data())["coin"]
                    left = await pending(c)  # the same day: no new daily reward
                    for rid, _, _ in rewards:
                        await c.send("claim-reward", rewardId=rid)
                        await c.expect(h.TAG_PLAYER_GAME_DATA)
                    names = await claimed_names(c, "claim-onetime-reward", rewardName="FollowIG")
                    after = (await c.game_data())["coin"]
                    await c.ws.close()
                    return before, left, names, after

                before, left, names, after = h.run(read_back())
                self.assertEqual(before, START_COIN + paid + 2000)
                self.assertEqual(left, [])
                self.assertEqual(names, ["FollowIG"])
                self.assertEqual(after, before)

    def test_no_daily_reward_flag_grants_only_the_welcome_rewards(self):
        with h.temp_dir() as data:
            args = ("--seed", "4", "--start-pending-rewards", "1", "--no-daily-reward")
            with h.Server(h.server_binary(), data, *args) as server:
                token = h.register(server, "tanpa_harian")

                async def fetch_twice():
                    c = await h.connect(server, "tanpa_harian", token)
                    listed = [await pending(c), await pending(c)]
                    await c.ws.close()
                    return listed

                first, again = h.run(fetch_twice())
            self.assertEqual([d for _, d, _ in first], ["Hadiah selamat datang 1"])
            self.assertEqual(again, first)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
