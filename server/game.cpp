/*
 * Plays spins against stored players and works out energy refills on demand. Spin, GameData and
 * CheckRecharge all begin in Load, which applies the recharge due by now before anything reads or
 * spends energy. They then work on a Player copy, and an accepted Spin writes its copy back once
 * at the end. A raid touches two players: Raid saves the target itself and leaves the attacker's
 * changes for Spin to save. The random source is shared by all spins, so results depend on their
 * order.
 */
#include "server/game.h"

#include <fmt/format.h>

namespace narvo::server {

Game::Game(PlayerStore& store, GameSettings settings, uint64_t seed, Clock clock)
    : store_(store), settings_(settings), rng_(seed), clock_(std::move(clock)) {}

Counters Game::StartCounters() const {
    Counters c;
    c.coin = settings_.startCoin;
    c.energy = settings_.startEnergy;
    // The starting energy is also the maximum, so a new player begins full.
    c.maxEnergy = settings_.startEnergy;
    c.hammer = settings_.startHammer;
    c.activityPoin = settings_.startStars;
    c.rechargeAt = clock_();
    return c;
}

Player Game::Load(int64_t playerId, bool* energyAdded) {
    auto player = store_.Find(playerId);
    if (!player) throw PlayerMissing();
    bool added = ApplyRecharge(player->counters, clock_(), settings_.energy);
    // Saved at once, so the refill is kept even when the caller writes nothing more, as in
    // GameData or a refused spin.
    if (added) store_.SaveCounters(*player);
    if (energyAdded) *energyAdded = added;
    return *player;
}

Counters Game::GameData(int64_t playerId) { return Load(playerId).counters; }

RechargeReply Game::CheckRecharge(int64_t playerId) {
    RechargeReply reply;
    Player p = Load(playerId, &reply.energyAdded);
    reply.counters = p.counters;
    reply.countdown = RechargeCountdown(p.counters, clock_(), settings_.energy);
    return reply;
}

SpinReply Game::Spin(int64_t playerId, bool vip) {
    SpinReply reply;
    Player p = Load(playerId);
    // A refusal returns before the draw and the save at the end, so it takes nothing from rng_ and
    // reply.accepted stays false.
    if (!SpendEnergy(p.counters, clock_())) {
        reply.counters = p.counters;
        return reply;
    }
    reply.accepted = true;
    p.spinCount += 1;
    p.counters.activityPoin += kStarsPerSpin;

    Draw draw = DrawSpin(rng_);
    auto setSlots = [&](const std::array<SlotItem, 3>& slots) {
        for (int i = 0; i < 3; ++i) reply.slots[i] = SlotItemName(slots[i]);
    };
    auto payCoins = [&](int64_t coins) {
        reply.itemName = "coin";
        reply.amount = coins;
        AddCoins(p.counters, coins);
    };
    setSlots(draw.slots);

    switch (draw.outcome) {
        case Outcome::Jackpot:
            payCoins(kJackpotCoins);
            break;
        case Outcome::CompasTriple:
            payCoins(kCompasCoins);
            break;
        case Outcome::TeropongTriple:
            payCoins(kTeropongCoins);
            break;
        case Outcome::Pair:
            payCoins(kPairCoins);
            break;
        case Outcome::Nothing:
            payCoins(kNothingCoins);
            break;
        case Outcome::FlagTriple:
            reply.itemName = "hammer";
            reply.amount = kFlagHammers;
            p.counters.hammer += kFlagHammers;
            break;
        case Outcome::ShieldTriple:
            // At kMaxShield the triple pays coins instead, so this case never raises the count
            // past the limit.
            if (p.counters.shield >= kMaxShield) {
                payCoins(kFullShieldCoins);
            } else {
                reply.itemName = "shield";
                reply.amount = 1;
                p.counters.shield += 1;
            }
            break;
        case Outcome::Raid:
            Raid(p, vip, reply);
            // A raid stopped by a shield also sets reply.raid, and so earns these stars.
            if (reply.raid) p.counters.activityPoin += kStarsPerRaid;
            if (!reply.raid) {
                // Nobody to raid: the reels show two steals and the spin pays like a pair.
                setSlots(PairSlots(SlotItem::Steal, rng_));
                payCoins(kPairCoins);
            }
            break;
    }
    store_.SaveCounters(p);
    reply.counters = p.counters;
    return reply;
}

void Game::Raid(Player& attacker, bool vip, SpinReply& reply) {
    const int64_t maxId = store_.MaxPlayerId();
    // With no players there is no id to draw, and a negative value would wrap in the cast below.
    if (maxId <= 0) return;
    auto target = store_.FindRaidTarget(attacker.id, 1 + rng_.Below(static_cast<uint32_t>(maxId)));
    if (!target) return;
    const int64_t now = clock_();
    // The target's energy is brought up to date in memory first; the SaveCounters call below
    // stores it whichever way the raid goes.
    bool targetRecharged = ApplyRecharge(target->counters, now, settings_.energy);
    (void)targetRecharged;

    RaidOutcome raid;
    raid.targetId = target->id;
    raid.targetUsername = target->username;
    // A shield takes the hit: 2 shields become 1, and raid.amount stays 0, which the reply carries
    // too.
    if (target->counters.shield > 0) {
        target->counters.shield -= 1;
        raid.success = false;
        store_.AddNotification(
            attacker.id, "shield",
            fmt::format("Bajakanmu ke {} gagal, dia memiliki perisai", target->username),
            target->username, now);
        store_.AddNotification(target->id, "shield",
                               fmt::format("Perisaimu menahan bajakan dari {}", attacker.username),
                               attacker.username, now);
    } else {
        raid.amount = std::max<int64_t>(
            1, target->counters.coin / (vip ? kVipRaidShareDivisor : kRaidShareDivisor));
        raid.success = true;
        target->counters.coin -= raid.amount;
        AddCoins(attacker.counters, raid.amount);
        store_.AddNotification(
            attacker.id, "steal",
            fmt::format("Kamu membajak {} dan mendapat {} coin", target->username, raid.amount),
            target->username, now);
        store_.AddNotification(
            target->id, "steal",
            fmt::format("{} membajak {} coin darimu", attacker.username, raid.amount),
            attacker.username, now);
    }
    store_.SaveCounters(*target);
    // Copied after the shield or coin loss, so it holds the target's new state.
    raid.targetCounters = target->counters;
    attacker.bajakCount += 1;
    reply.itemName = "steal";
    reply.amount = raid.amount;
    reply.raid = std::move(raid);
}

}  // namespace narvo::server
