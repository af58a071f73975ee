/*
 * Opens magic pots for a hammer and lists the prizes they paid. A pot draws from a process-wide
 * weighted random source guarded by a mutex, then changes the player's counters, the shared pool
 * and the prize tables through the job's database. The player's row is read before the pool's row,
 * and every pot opening must keep that order. The two list commands read those tables back and
 * build their frames from them. The feature definition near the end ties the commands, options,
 * configuration and schema together.
 */
#include "server/magic_cash.h"

#include <flatbuffers/flatbuffers.h>
#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"
#include "server/claim_codes.h"
#include "server/feature.h"
#include "server/game_rules.h"
#include "server/schema.h"

namespace narvo::server {

namespace NM = NetworkMessage;

namespace {

constexpr int64_t kSecondsPerDay = 86400;

enum class PotPrize { Coin500, Coin1000, Coin2500, Energy10, Energy25, Shield, Hammer, MagicCash };

struct PotPrizeRow {
    PotPrize prize;
    int weight;  // out of 100
};
// The weights add up to 100, the range DrawPrize rolls in. If they added up to more, the last rows
// would lose part of their chance; if less, the rest would fall to 500 coins.
constexpr std::array<PotPrizeRow, 8> kPotPrizes{{
    {PotPrize::Coin500, 30},
    {PotPrize::Coin1000, 20},
    {PotPrize::Coin2500, 10},
    {PotPrize::Energy10, 15},
    {PotPrize::Energy25, 5},
    {PotPrize::Shield, 12},
    {PotPrize::Hammer, 3},
    {PotPrize::MagicCash, 5},
}};
constexpr std::array<int64_t, 4> kMagicCashAmounts{10'000, 15'000, 25'000, 50'000};

// Claim codes: "MC-" and eight characters that cannot be mistaken for one another.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// Eight picks from 32 characters make 40 bits of randomness.
constexpr int kCodeLength = 8;

struct State {
    MagicCashRules rules;
    // The storage threads share the draws.
    std::mutex mutex;
    // Empty until ConfigureMagicCash has run, and dereferenced without a check when a pot is
    // drawn, so code that draws must get the state through Ready().
    std::optional<Rng> rng;
    bool potMagicCashPending = false;
    bool configured = false;
};

State& Current() {
    static State state;
    return state;
}

// Falls back to a random seed and no forced prize when nothing was configured, so a pot can be
// opened without the feature's start hook.
State& Ready() {
    State& s = Current();
    if (!s.configured) ConfigureMagicCash(MagicCashRules{false, randombytes_random()});
    return s;
}

// Uses libsodium's generator and not the seeded Rng, so a known seed does not give away the codes.
// randombytes_uniform keeps each character equally likely.
std::string NewClaimCode() {
    std::string code = "MC-";
    for (int i = 0; i < kCodeLength; ++i)
        code += kCodeAlphabet[randombytes_uniform(static_cast<uint32_t>(kCodeAlphabet.size()))];
    return code;
}

int64_t Pool(Database& db) {
    // Written back by the same job: locked against the other back ends (after the player's
    // row, the order every job takes them in). Every pot opening wants this row, so the job's
    // transaction is committed as soon as the job is done.
    auto q = db.Prepare("SELECT amount FROM magic_cash_pool WHERE id = 1 {row lock}");
    db.CommitAfterJob();
    // A missing row counts as the starting pool; SetPool then creates it.
    return q->Step() ? q->Int(0) : kMagicCashStartPool;
}

// Stores an absolute amount, not a difference, so the caller must have read it through Pool() in
// the same job. Otherwise another back end's change would be overwritten.
void SetPool(Database& db, int64_t amount) {
    auto q = db.Prepare(
        "INSERT INTO magic_cash_pool (id, amount) VALUES (1, ?1) "
        "ON CONFLICT(id) DO UPDATE SET amount = excluded.amount");
    q->Bind(1, amount);
    q->Run();
}

// Subtracts the weights in table order until the roll drops below zero. A roll of 55 goes to 25,
// then 5, then -5, which is Coin2500; rolls 0 to 29 give Coin500.
PotPrize DrawPrize(Rng& rng) {
    int roll = static_cast<int>(rng.Below(100));
    for (const PotPrizeRow& row : kPotPrizes) {
        roll -= row.weight;
        if (roll < 0) return row.prize;
    }
    return PotPrize::Coin500;
}

// What a pot paid: the wire's item name and amount, and the words for it.
struct Paid {
    // Also stored in magic_pot_openings and matched by FetchMagicCash to choose the words, so a
    // new or renamed item must be changed in both places.
    std::string itemName;
    int64_t amount = 0;
    std::string words;  // "500 Koin", "Magic Cash Rp 15.000"
    std::string code;   // magic cash only
};

// Changes the counters in memory only; OpenMagicPot saves them. The result tells what was really
// paid, which can differ from the prize drawn.
Paid PayItem(Counters& c, PotPrize prize) {
    auto coins = [&](int64_t n) {
        AddCoins(c, n);
        return Paid{"coin", n, GroupedNumber(n) + " Koin", {}};
    };
    switch (prize) {
        case PotPrize::Coin500:
            return coins(500);
        case PotPrize::Coin1000:
            return coins(1000);
        case PotPrize::Coin2500:
            return coins(2500);
        case PotPrize::Energy10:
        case PotPrize::Energy25: {
            const int64_t n = prize == PotPrize::Energy10 ? 10 : 25;
            // The sum is made in 64 bits and then capped, so the energy stops at the 32-bit
            // maximum instead of wrapping.
            c.energy = std::min<int64_t>(c.energy + n, std::numeric_limits<int32_t>::max());
            return Paid{"energy", n, GroupedNumber(n) + " Energi", {}};
        }
        case PotPrize::Shield:
            // A player with full shields gets 1000 coins instead, and the opening is then recorded
            // as coins.
            if (c.shield >= kMaxShield) return coins(1000);
            c.shield += 1;
            return Paid{"shield", 1, "1 Perisai", {}};
        case PotPrize::Hammer:
            c.hammer += 1;
            return Paid{"hammer", 1, "1 Palu", {}};
        // Needs the pool and a claim code, which OpenMagicPot handles itself; reaching this case
        // would pay 500 coins.
        case PotPrize::MagicCash:
            break;
    }
    return coins(500);
}

flatbuffers::Offset<flatbuffers::String> Str(flatbuffers::FlatBufferBuilder& fbb,
                                             std::string_view s) {
    return fbb.CreateString(s.data(), s.size());
}

// The strings are made before the table, as FlatBuffers does not allow one to be built inside
// another.
Frame OpenMagicPotResultFrame(const Paid& paid, std::string_view detail) {
    flatbuffers::FlatBufferBuilder fbb(256);
    auto item = Str(fbb, paid.itemName);
    // A null offset leaves the field out, so only a magic cash result carries a code.
    auto code =
        paid.code.empty() ? flatbuffers::Offset<flatbuffers::String>() : Str(fbb, paid.code);
    auto text = Str(fbb, detail);
    fbb.Finish(NM::CreateOpenMagicPotResult(fbb, item, WireInt(paid.amount), code, text));
    return FinishFrame(fbb, NM::MessageTag::OpenMagicPot);
}

}  // namespace

// Replaces the random source without taking the mutex, so no pot may be opening meanwhile. Calling
// it again is fine for libsodium, whose init only reports that it has already run.
void ConfigureMagicCash(const MagicCashRules& rules) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    State& s = Current();
    s.rules = rules;
    // The same seed gives the same draws. The constant keeps this source from starting at the bare
    // seed, which the first storage context also receives.
    s.rng.emplace(rules.seed ^ 0x6D61676963636173ull);
    s.potMagicCashPending = rules.firstPotMagicCash;
    s.configured = true;
}

std::string GroupedNumber(int64_t value) {
    const bool negative = value < 0;
    // Negating as unsigned also works for the smallest int64_t, whose positive value does not fit
    // in int64_t.
    uint64_t magnitude =
        negative ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Puts a dot wherever a multiple of three digits remains: "15000" has five, so the dot
        // goes before index 2 and gives "15.000".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string IndonesianDate(int64_t unixSeconds) {
    static constexpr std::array<const char*, 12> kMonths{
        "Januari", "Februari", "Maret",     "April",   "Mei",      "Juni",
        "Juli",    "Agustus",  "September", "Oktober", "November", "Desember"};
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // Fails when the year does not fit in tm, and the date is then empty. gmtime_r fills a local
    // tm, so storage threads do not share a buffer.
    if (!gmtime_r(&t, &tm)) return {};
    return std::to_string(tm.tm_mday) + " " + kMonths[static_cast<size_t>(tm.tm_mon)] + " " +
           std::to_string(tm.tm_year + 1900);
}

// Age is tested first, so a prize never shown still turns "selesai" after seven days: 604800
// seconds after the win it is "selesai", one second earlier still "baru" or "diproses".
std::string PrizeStatus(int64_t wonAt, bool seen, int64_t now) {
    if (now - wonAt >= kMagicCashPaidAfterDays * kSecondsPerDay) return "selesai";
    return seen ? "diproses" : "baru";
}

std::vector<Frame> OpenMagicPot(StorageContext& ctx, int64_t playerId) {
    State& s = Ready();
    Database& db = ctx.Db();
    // Through the game first, so the energy refill due by now is applied as on every read.
    ctx.GameRules().GameData(playerId);
    auto player = ctx.Store().Find(playerId);
    if (!player) throw PlayerMissing();
    // Refused before the pool row is locked or a number is drawn, so a player without a hammer
    // does not hold up other pots.
    if (player->counters.hammer < 1) return {GlobalSimpleNotifFrame(kNoHammer)};
    player->counters.hammer -= 1;
    const int64_t now = ctx.GameRules().Now();

    // The pot's own share is added before the prize is checked: a pool of 9,000 becomes 10,000 and
    // can just pay a prize of 10,000.
    int64_t pool = Pool(db) + kMagicCashPoolPerPot;
    PotPrize prize;
    bool forced;
    int64_t magicAmount;
    {
        // Only the draws are made under the mutex; the database work below would otherwise hold up
        // the other storage threads.
        std::lock_guard lock(s.mutex);
        prize = DrawPrize(*s.rng);
        forced = s.potMagicCashPending;
        if (forced) prize = PotPrize::MagicCash;
        magicAmount = prize == PotPrize::MagicCash
                          ? kMagicCashAmounts[s.rng->Below(kMagicCashAmounts.size())]
                          : 0;
    }
    Paid paid;
    if (prize == PotPrize::MagicCash) {
        const int64_t amount = magicAmount;
        // The share added above stays in the pool in this case, and no prize row or code is made.
        if (amount > pool)
            prize = PotPrize::Coin1000;  // the pool cannot pay it
        else {
            pool -= amount;
            paid =
                Paid{"MagicCash", amount, "Magic Cash Rp " + GroupedNumber(amount), NewClaimCode()};
            auto q = db.Prepare(
                "INSERT INTO magic_cash_prizes (player_id, amount, sealed_code, won_at) "
                "VALUES (?1, ?2, ?3, ?4)");
            // Only the sealed form goes to the database; the readable code leaves in the result
            // frame.
            const auto sealed = SealClaimCode(paid.code);
            q->Bind(1, playerId).Bind(2, amount).BindBlob(3, sealed).Bind(4, now);
            q->Run();
        }
    }
    // Tested again rather than joined as an else, because a pool too small has just turned magic
    // cash into coins.
    if (prize != PotPrize::MagicCash) paid = PayItem(player->counters, prize);
    SetPool(db, pool);
    ctx.Store().SaveCounters(*player);
    {
        auto q = db.Prepare(
            "INSERT INTO magic_pot_openings (player_id, item_name, amount, opened_at) "
            "VALUES (?1, ?2, ?3, ?4)");
        // Records what was paid, not what was drawn.
        q->Bind(1, playerId).Bind(2, paid.itemName).Bind(3, paid.amount).Bind(4, now);
        q->Run();
    }
    // Spent only once the pot's writes have all been made.
    if (forced) {
        std::lock_guard lock(s.mutex);
        s.potMagicCashPending = false;
    }
    const std::string detail = "Selamat! Kamu mendapatkan " + paid.words;
    return {OpenMagicPotResultFrame(paid, detail), PlayerGameDataFrame(player->counters)};
}

std::vector<Frame> FetchMagicCash(StorageContext& ctx) {
    Database& db = ctx.Db();
    flatbuffers::FlatBufferBuilder fbb(1024);
    std::vector<flatbuffers::Offset<NM::MagicCashWinnerLogs>> winners;
    {
        auto q = db.Prepare(
            "SELECT p.username, z.amount FROM magic_cash_prizes z JOIN players p "
            "ON p.id = z.player_id ORDER BY z.id DESC LIMIT ?1");
        q->Bind(1, kMagicCashListSize);
        while (q->Step()) {
            auto name = Str(fbb, q->Text(0));
            // The client groups the digits itself.
            auto detail = Str(fbb, "Mendapatkan " + std::to_string(q->Int(1)));
            winners.push_back(NM::CreateMagicCashWinnerLogs(fbb, name, detail));
        }
    }
    std::vector<flatbuffers::Offset<NM::MagicCashNotif>> notifs;
    {
        auto q = db.Prepare(
            "SELECT p.username, o.item_name, o.amount FROM magic_pot_openings o JOIN players p "
            "ON p.id = o.player_id ORDER BY o.id DESC LIMIT ?1");
        q->Bind(1, kMagicCashListSize);
        while (q->Step()) {
            const std::string user = q->Text(0);
            const std::string item = q->Text(1);
            const int64_t amount = q->Int(2);
            // The table keeps only item and amount, so the words are rebuilt here to match those
            // of PayItem. An unknown item name would be shown as a hammer.
            std::string words;
            if (item == "MagicCash")
                words = "Magic Cash Rp " + GroupedNumber(amount);
            else if (item == "coin")
                words = GroupedNumber(amount) + " Koin";
            else if (item == "energy")
                words = GroupedNumber(amount) + " Energi";
            else if (item == "shield")
                words = GroupedNumber(amount) + " Perisai";
            else
                words = GroupedNumber(amount) + " Palu";
            auto content = Str(fbb, user + " membuka Magic Pot dan mendapatkan " + words);
            auto icon = Str(fbb, item);
            auto name = Str(fbb, user);
            notifs.push_back(NM::CreateMagicCashNotif(fbb, content, icon, name));
        }
    }
    auto notifVector = fbb.CreateVector(notifs);
    auto winnerVector = fbb.CreateVector(winners);
    // Pool() takes the row lock even for this read, so it comes after the two list queries.
    fbb.Finish(NM::CreateMagicCashData(fbb, WireInt(Pool(db)), notifVector, winnerVector));
    return {FinishFrame(fbb, NM::MessageTag::MagicCashData)};
}

std::vector<Frame> FetchHadiahku(StorageContext& ctx, int64_t playerId,
                                 const std::string& username) {
    Database& db = ctx.Db();
    const int64_t now = ctx.GameRules().Now();
    flatbuffers::FlatBufferBuilder fbb(1024);
    std::vector<flatbuffers::Offset<NM::Hadiahku>> entries;
    {
        auto q = db.Prepare(
            "SELECT amount, sealed_code, won_at, seen FROM magic_cash_prizes "
            "WHERE player_id = ?1 ORDER BY id DESC");
        q->Bind(1, playerId);
        while (q->Step()) {
            // A code that cannot be opened comes back empty. The prize is still listed, and the
            // log names the player but not the code.
            const std::string code = UnsealClaimCode(q->Blob(1));
            if (code.empty()) spdlog::warn("a claim code of {} does not open", username);
            auto owner = Str(fbb, username);
            auto detail = Str(fbb, "Magic Cash Rp " + GroupedNumber(q->Int(0)));
            auto codeText = Str(fbb, code);
            auto date = Str(fbb, IndonesianDate(q->Int(2)));
            auto status = Str(fbb, PrizeStatus(q->Int(2), q->Int(3) != 0, now));
            entries.push_back(NM::CreateHadiahku(fbb, owner, detail, codeText, date, status));
        }
    }
    {
        // Must follow the query above: marking first would make a new prize read as "diproses" on
        // its first showing, and "baru" would not appear.
        auto q = db.Prepare("UPDATE magic_cash_prizes SET seen = 1 WHERE player_id = ?1");
        q->Bind(1, playerId);
        q->Run();
    }
    auto vector = fbb.CreateVector(entries);
    fbb.Finish(NM::CreateHadiahkuData(fbb, vector));
    return {FinishFrame(fbb, NM::MessageTag::HadiahkuData)};
}

namespace {
// The player comes from the connection and the message body is ignored, so a client cannot open a
// pot or list prizes for someone else.
constexpr CommandDecl kCommands[] = {
    {"open-magic-pot", [](StorageContext& ctx, const Connection& c,
                          const nlohmann::json&) { return OpenMagicPot(ctx, c.playerId); }},
    {"fetch-magic-cash", [](StorageContext& ctx, const Connection&,
                            const nlohmann::json&) { return FetchMagicCash(ctx); }},
    {"fetch-hadiahku",
     [](StorageContext& ctx, const Connection& c, const nlohmann::json&) {
         return FetchHadiahku(ctx, c.playerId, c.username);
     }},
};

// Each handler returns nullopt when the value is accepted, or the error text to show. The first
// one sets a field of GameSettings, which the storage contexts receive.
constexpr OptionDecl kOptions[] = {
    {"start-hammers", "N", "hammers of new players (default 1)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         if (!ParseNumber<int64_t>(v, o.features.Get<GameSettings>().startHammer, 0, 1'000'000))
             return "--start-hammers needs a number";
         return std::nullopt;
     }},
    {"first-pot-magic-cash", "", "the first magic pot opened after start yields magic cash",
     [](Options& o, const std::string&) -> std::optional<std::string> {
         o.features.Get<MagicCashRules>().firstPotMagicCash = true;
         return std::nullopt;
     }},
};

void Configure(const FeatureStart& start) {
    MagicCashRules rules = start.options.features.Read<MagicCashRules>();
    // Run fills in the start seed before it calls the configure hooks, so it replaces whatever the
    // options held.
    rules.seed = start.seed;
    ConfigureMagicCash(rules);
}
}  // namespace

NARVO_DEFINE_FEATURE(magic_cash) = {.name = "magic_cash",
                                    .commands = kCommands,
                                    .options = kOptions,
                                    .configure = Configure,
                                    .schema = MagicCashSchema};

SchemaSteps MagicCashSchema() {
    // The check on id holds the pool to a single row. Deleting a player also deletes their prizes
    // and openings, which takes them out of everyone's lists.
    static constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS magic_cash_pool (
  id     {key} CHECK (id = 1),
  amount BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS magic_cash_prizes (
  id          {serial},
  player_id   BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  amount      BIGINT NOT NULL,
  sealed_code {blob} NOT NULL,
  won_at      BIGINT NOT NULL,
  seen        BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS magic_cash_prizes_player ON magic_cash_prizes (player_id, id);
CREATE TABLE IF NOT EXISTS magic_pot_openings (
  id        {serial},
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  item_name TEXT NOT NULL,
  amount    BIGINT NOT NULL,
  opened_at BIGINT NOT NULL
);
)sql";
    return {
        {1, [](Database& db) { db.ExecSchema(kTables); }},
        // Step 4: the pool's one row exists from the start, so the first pot opening locks it
        // like every later one (back ends opening their first pots at once never both insert it).
        {4,
         [](Database& db) {
             // Leaves an existing row alone, so a pool that pots have already changed keeps its
             // amount.
             auto q = db.Prepare(
                 "INSERT INTO magic_cash_pool (id, amount) VALUES (1, ?1) "
                 "ON CONFLICT(id) DO NOTHING");
             q->Bind(1, kMagicCashStartPool);
             q->Run();
         }},
    };
}

}  // namespace narvo::server
