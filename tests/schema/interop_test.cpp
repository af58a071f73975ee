// Payloads built by the official FlatBuffers Python runtime (build_frames.py), read back through
// the generated C++ accessors. The value rule is the one build_frames.py documents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "schema/frame.h"
#include "schema/message_tag.h"
#include "schema/network_message_generated.h"

using namespace NetworkMessage;
namespace fs = std::filesystem;

namespace {

// What a payload is expected to hold. The table name is more than a label: it prefixes the
// expected strings and its length enters the expected integers, so it must be the name the
// generating script used.
struct Ctx {
    const char* table;
    bool full;
};

// The last character takes two bytes in UTF-8, so a string read with a wrong length or altered
// encoding does not compare equal.
const std::string kE = "-\xC3\xA9";  // "-é"

// Energy, field 1 of PlayerGameData (14 letters), gives 1000 + 10 + 14 = 1024. Fields of one table
// differ by at least 10, so an accessor that reads its neighbour's slot is noticed.
int IntValue(const Ctx& c, int id) {
    return 1000 + 10 * id + static_cast<int>(std::strlen(c.table));
}

// A full SpinResult holds "SpinResult.item_name-é", for example. The ASSERT leaves only this
// helper when it fails, so the caller goes on to its remaining fields.
void ExpectString(const flatbuffers::String* s, const Ctx& c, const char* field) {
    if (!c.full) {
        EXPECT_EQ(s, nullptr) << c.table << "." << field << " absent reads as no value";
        return;
    }
    ASSERT_NE(s, nullptr) << c.table << "." << field;
    EXPECT_EQ(s->str(), std::string(c.table) + "." + field + kE);
}

// The three strings are the same for every table that has such a vector. The empty one in the
// middle checks that an empty element keeps its place and is not dropped.
void ExpectStrings(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* v,
                   const Ctx& c) {
    if (!c.full) {
        EXPECT_EQ(v, nullptr) << c.table;  // length 0
        return;
    }
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->size(), 3u);
    EXPECT_EQ(v->Get(0)->str(), "s0");
    EXPECT_EQ(v->Get(1)->str(), "");  // present but empty
    EXPECT_EQ(v->Get(2)->str(), "s2" + kE);
}

// A struct field has no default value in FlatBuffers, so a missing position must come back as a
// null pointer. With id 1 the expected X is 2.5; Y is the same for all tables.
void ExpectVec2(const Vec2* p, const Ctx& c, int id) {
    if (!c.full) {
        EXPECT_EQ(p, nullptr) << c.table << " position absent, not (0, 0)";
        return;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->X(), 1.5f + id);
    EXPECT_FLOAT_EQ(p->Y(), -2.25f);
    float x, y;  // X at byte 0, Y at byte 4 of the inline struct
    // Reading the raw bytes checks the layout independently of the accessors. The buffer stores
    // little-endian floats, so this comparison holds on a little-endian host. Copying avoids
    // reading a float through a byte pointer.
    std::memcpy(&x, reinterpret_cast<const uint8_t*>(p), 4);
    std::memcpy(&y, reinterpret_cast<const uint8_t*>(p) + 4, 4);
    EXPECT_FLOAT_EQ(x, 1.5f + id);
    EXPECT_FLOAT_EQ(y, -2.25f);
}

// These macros expect a table pointer named t and a context named c in the calling function. An
// absent scalar cannot be told from a stored 0, so the empty payload is checked against the
// default.
#define INT_F(acc, id) EXPECT_EQ(t->acc(), c.full ? IntValue(c, id) : 0) << c.table << "." #acc
// A full payload stores true and an empty one reads as false, so the expected value is the flag
// itself.
#define BOOL_F(acc) EXPECT_EQ(t->acc(), c.full) << c.table << "." #acc
// The fraction makes a float slot distinct from an integer one: id 2 is expected to read 2.5.
#define FLOAT_F(acc, id) \
    EXPECT_FLOAT_EQ(t->acc(), c.full ? (id) + 0.5f : 0.0f) << c.table << "." #acc
#define STR_F(acc, field) ExpectString(t->acc(), c, field)

// Declared ahead of the helpers because they call it for nested tables. It has no general body, so
// a table without its own specialisation does not build. The specialisation for a nested table
// must stand before that of the table containing it, since using it first would instantiate the
// general form.
template <typename T>
void Check(const T* t, Ctx c);

// A vector of tables: element 0 has every field, element 1 none.
template <typename T>
void ExpectTables(const flatbuffers::Vector<flatbuffers::Offset<T>>* v, const Ctx& c,
                  const char* elem) {
    // An absent vector reads as a null pointer, not as a vector of size 0.
    if (!c.full) {
        EXPECT_EQ(v, nullptr) << c.table;
        return;
    }
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->size(), 2u);
    // The element's own table name replaces the parent's, because its strings and integers are
    // derived from that name. The second element checks that a table without fields still takes up
    // a place in the vector.
    Check<T>(v->Get(0), {elem, true});
    Check<T>(v->Get(1), {elem, false});
}

// A nested table is expected to be full whenever its parent is. The case of one that is present
// without any fields is covered separately in SpecialCases.
template <typename T>
void ExpectTable(const T* sub, const Ctx& c, const char* name) {
    if (!c.full) {
        EXPECT_EQ(sub, nullptr) << c.table << " nested table absent";
        return;
    }
    ASSERT_NE(sub, nullptr);
    Check<T>(sub, {name, true});
}

template <>
void Check(const SimpleMessage* t, Ctx c) {
    STR_F(Msg, "msg");
    // This field does not follow the IntValue rule; it holds -1, which shows that the sign of the
    // 16-bit value survives. SpecialCases looks at its bytes.
    EXPECT_EQ(t->SomeNumber(), c.full ? -1 : 0);
}
template <>
void Check(const WebsocketAuthed* t, Ctx c) {
    STR_F(Message, "message");
}
template <>
void Check(const PlayerGameData* t, Ctx c) {
    // The second argument is the field's position in the table, counted from 0, and has to match
    // the position the script used for the value.
    INT_F(Coin, 0);
    INT_F(Energy, 1);
    INT_F(MaxEnergy, 2);
    INT_F(Shield, 3);
    INT_F(VideoCount, 4);
    INT_F(Hammer, 5);
    INT_F(ActivityPoin, 6);
}
template <>
void Check(const PlayerProfileData* t, Ctx c) {
    STR_F(Username, "username");
    STR_F(Nickname, "nickname");
    STR_F(Phone, "phone");
    STR_F(AvatarUrl, "avatar_url");
}
template <>
void Check(const RechargeEnergyData* t, Ctx c) {
    INT_F(Countdown, 0);
}
template <>
void Check(const BajakResult* t, Ctx c) {
    STR_F(TargetUsername, "target_username");
    INT_F(Amount, 1);
    BOOL_F(IsSuccess);
}
template <>
void Check(const SpinResult* t, Ctx c) {
    STR_F(ItemName, "item_name");
    INT_F(Amount, 1);
    ExpectStrings(t->Slot(), c);
    // The nested table is checked under its own name, so its amount is 1000 + 10 + 11 = 1021,
    // while the amount of the SpinResult around it is 1000 + 10 + 10 = 1020.
    ExpectTable(t->BajakResult(), c, "BajakResult");
    // Fields that are not integers also take up ids: the slot vector is 2 and the nested result is
    // 3, which puts this one at 4 and makes it 1000 + 40 + 10 = 1050.
    INT_F(Multiplier, 4);
}
template <>
void Check(const PlayerMissionData* t, Ctx c) {
    INT_F(VideoCount, 0);
    INT_F(VideoMax, 1);
    INT_F(SpinCount, 2);
    INT_F(SpinMax, 3);
    INT_F(BajakCount, 4);
    INT_F(BajakMax, 5);
    BOOL_F(Claimed);
}
template <>
void Check(const GlobalReward* t, Ctx c) {
    STR_F(ItemName, "item_name");
    INT_F(Amount, 1);
    STR_F(Detail, "detail");
}
template <>
void Check(const GlobalSimpleNotif* t, Ctx c) {
    STR_F(Message, "message");
}
template <>
void Check(const NotifLog* t, Ctx c) {
    INT_F(Id, 0);
    STR_F(IconName, "icon_name");
    STR_F(Content, "content");
    STR_F(Username, "username");
}
template <>
void Check(const NotifLogs* t, Ctx c) {
    ExpectTables(t->Notifs(), c, "NotifLog");
}
template <>
void Check(const MagicCashNotif* t, Ctx c) {
    STR_F(Content, "content");
    STR_F(IconName, "icon_name");
    STR_F(Username, "username");
}
template <>
void Check(const MagicCashWinnerLogs* t, Ctx c) {
    STR_F(Username, "username");
    STR_F(Detail, "detail");
}
template <>
void Check(const MagicCashData* t, Ctx c) {
    INT_F(TotalAmount, 0);
    // Both vectors are filled by the same rule, but the element names differ, so a mix-up of the
    // two would show in the strings.
    ExpectTables(t->Notifs(), c, "MagicCashNotif");
    ExpectTables(t->Winners(), c, "MagicCashWinnerLogs");
}
template <>
void Check(const OpenMagicPotResult* t, Ctx c) {
    STR_F(ItemName, "item_name");
    INT_F(Amount, 1);
    STR_F(Code, "code");
    STR_F(Detail, "detail");
}
template <>
void Check(const Hadiahku* t, Ctx c) {
    STR_F(Username, "username");
    STR_F(Detail, "detail");
    STR_F(Code, "code");
    STR_F(Date, "date");
    STR_F(Status, "status");
}
template <>
void Check(const HadiahkuData* t, Ctx c) {
    ExpectTables(t->Hadiahs(), c, "Hadiahku");
}
template <>
void Check(const UserShopData* t, Ctx c) {
    BOOL_F(AlreadyPurchasePaketPemulaHemat);
    BOOL_F(AlreadyMaxFullEnergy);
}
template <>
void Check(const UserOnetimeRewardData* t, Ctx c) {
    ExpectStrings(t->ClaimedRewardsName(), c);
}
template <>
void Check(const UserPublicProfileData* t, Ctx c) {
    STR_F(Username, "username");
    STR_F(AvatarUrl, "avatar_url");
}
template <>
void Check(const UserReward* t, Ctx c) {
    INT_F(Id, 0);
    STR_F(ItemName, "item_name");
    INT_F(Amount, 2);
    STR_F(Detail, "detail");
    // In a full payload this reads 1050, against 1030 for the amount at id 2 and 1010 for the
    // first id.
    INT_F(SomeId, 4);
}
template <>
void Check(const UserRewardsData* t, Ctx c) {
    ExpectTables(t->Rewards(), c, "UserReward");
}
template <>
void Check(const UserVIPMemberData* t, Ctx c) {
    BOOL_F(IsActive);
    STR_F(ExpiredAt, "expired_at");
}
template <>
void Check(const UserWinnerData* t, Ctx c) {
    STR_F(Username, "username");
    STR_F(Detail, "detail");
    STR_F(SecretCode, "secret_code");
    STR_F(Status, "status");
}
template <>
void Check(const BattlegroundSpawnPlayer* t, Ctx c) {
    INT_F(Health, 0);
    INT_F(Stage, 1);
}
template <>
void Check(const BattlegroundSpawnEnemy* t, Ctx c) {
    INT_F(NetId, 0);
    INT_F(Health, 1);
}
template <>
void Check(const BattlegroundKillEnemy* t, Ctx c) {
    INT_F(NetId, 0);
    INT_F(Star, 1);
}
template <>
void Check(const BattlegroundPlayerData* t, Ctx c) {
    INT_F(Coin, 0);
    INT_F(Progression, 1);
    INT_F(Ammo, 2);
    INT_F(Health, 3);
}
template <>
void Check(const BattlegroundAmmoData* t, Ctx c) {
    INT_F(Ammo, 0);
}
template <>
void Check(const BattlegroundPlayerHealth* t, Ctx c) {
    // The expected value is 1000 + 24, from the 24 letters of the table's name. The tag that
    // carries this table has a longer name, which must not be used here.
    INT_F(Health, 0);
}
template <>
void Check(const BattlegroundResult* t, Ctx c) {
    BOOL_F(IsWin);
    STR_F(Message, "message");
    INT_F(StarCollected, 2);
    INT_F(EnemyKilled, 3);
}
template <>
void Check(const BattlegroundAddBuff* t, Ctx c) {
    STR_F(BuffName, "buff_name");
}
template <>
void Check(const BattlegroundPlayerPositionData* t, Ctx c) {
    FLOAT_F(X, 0);
    FLOAT_F(Y, 1);
}
template <>
void Check(const BattlegroundEnemyPositionData* t, Ctx c) {
    // The id takes position 0 and shifts the coordinates by one compared with the player's table:
    // X is 1.5 and Y is 2.5 here, against 0.5 and 1.5 there.
    INT_F(NetworkId, 0);
    FLOAT_F(X, 1);
    FLOAT_F(Y, 2);
}
template <>
void Check(const SpectatorPlayerData* t, Ctx c) {
    INT_F(Health, 0);
    ExpectVec2(t->Position(), c, 1);
}
template <>
void Check(const SpectatorEnemyData* t, Ctx c) {
    INT_F(NetId, 0);
    INT_F(Health, 1);
    // The position is the third field here, so X is 1.5 + 2 = 3.5, while the player's, at position
    // 1, is 2.5.
    ExpectVec2(t->Position(), c, 2);
}
template <>
void Check(const SpecatatorData* t, Ctx c) {
    ExpectTable(t->Player(), c, "SpectatorPlayerData");
    ExpectTables(t->Enemies(), c, "SpectatorEnemyData");
}

// The payload files are generated once for the whole suite and shared by its tests, which only
// read them.
class PythonFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time from writing to, or
        // deleting, each other's files.
        dir_ = fs::temp_directory_path() / ("narvo-schema-interop-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::string cmd = std::string("'") + NARVO_PYTHON_EXE + "' '" + NARVO_FRAMES_SCRIPT +
                          "' '" + NARVO_FLATC_PY_DIR + "' '" + dir_.string() + "'";
        // Only the exit status is kept here. Each test asserts that it is 0 before loading
        // anything, so a failed script is reported as such and not as a series of missing files.
        status_ = std::system(cmd.c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // A missing file records a failure but still returns, with an empty vector, because a fatal
    // assertion cannot be used in a function that returns a value. Callers must check for
    // emptiness before they read the bytes.
    static std::vector<uint8_t> Load(const std::string& name) {
        std::ifstream in(dir_ / (name + ".bin"), std::ios::binary);
        EXPECT_TRUE(in.good()) << name;
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static inline fs::path dir_;
    // Starts as a value other than 0, so a script that was not run does not count as a success.
    static inline int status_ = -1;
};

// The two functions hide the table's type, which lets tables of unrelated types share one list and
// one loop.
struct TableCase {
    const char* name;
    int32_t tag;  // 0: no tag carries this table
    std::function<bool(const std::vector<uint8_t>&)> verify;
    std::function<void(const uint8_t*, Ctx)> check;
};

// Builds the functions for T. The null identifier tells the verifier not to expect a file
// identifier in the buffer. Without a tag the value stays 0, and the framed check is skipped.
template <typename T>
TableCase Case(const char* name, int32_t tag = 0) {
    return {name, tag,
            [](const std::vector<uint8_t>& p) {
                flatbuffers::Verifier v(p.data(), p.size());
                return v.VerifyBuffer<T>(nullptr);
            },
            [](const uint8_t* data, Ctx c) { Check<T>(flatbuffers::GetRoot<T>(data), c); }};
}
// Lets the list name its tags; the cast selects the integer overload above, so the functions are
// made in one place.
template <typename T>
TableCase Case(const char* name, MessageTag tag) {
    return Case<T>(name, static_cast<int32_t>(tag));
}

const std::vector<TableCase>& Cases() {
    using M = MessageTag;
    // Each name is also the stem of the payload file and the source of expected values, so it has
    // to be the table's name exactly as the script spells it, SpecatatorData included. It may
    // differ from the tag's name, as with OpenMagicPotResult and OpenMagicPot.
    static const std::vector<TableCase> cases = {
        Case<SimpleMessage>("SimpleMessage", M::SimpleMessage),
        Case<WebsocketAuthed>("WebsocketAuthed", M::WebsocketAuthed),
        Case<PlayerGameData>("PlayerGameData", M::PlayerGameData),
        Case<PlayerProfileData>("PlayerProfileData", M::PlayerProfileData),
        Case<RechargeEnergyData>("RechargeEnergyData", M::RechargeEnergyData),
        Case<BajakResult>("BajakResult"),
        Case<SpinResult>("SpinResult", M::SpinResult),
        Case<PlayerMissionData>("PlayerMissionData", M::PlayerMissionData),
        Case<GlobalReward>("GlobalReward", M::GlobalReward),
        Case<GlobalSimpleNotif>("GlobalSimpleNotif", M::GlobalSimpleNotif),
        Case<NotifLog>("NotifLog"),
        Case<NotifLogs>("NotifLogs", M::NotifLogs),
        Case<MagicCashNotif>("MagicCashNotif"),
        Case<MagicCashWinnerLogs>("MagicCashWinnerLogs"),
        Case<MagicCashData>("MagicCashData", M::MagicCashData),
        Case<OpenMagicPotResult>("OpenMagicPotResult", M::OpenMagicPot),
        Case<Hadiahku>("Hadiahku"),
        Case<HadiahkuData>("HadiahkuData", M::HadiahkuData),
        Case<UserShopData>("UserShopData", M::UserShopData),
        Case<UserOnetimeRewardData>("UserOnetimeRewardData", M::UserOnetimeRewardData),
        Case<UserPublicProfileData>("UserPublicProfileData", M::UserPublicProfileData),
        Case<UserReward>("UserReward"),
        Case<UserRewardsData>("UserRewardsData", M::UserRewardsData),
        Case<UserVIPMemberData>("UserVIPMemberData", M::UserVIPMemberData),
        Case<UserWinnerData>("UserWinnerData"),
        Case<BattlegroundSpawnPlayer>("BattlegroundSpawnPlayer", M::BattlegroundSpawnPlayer),
        Case<BattlegroundSpawnEnemy>("BattlegroundSpawnEnemy", M::BattlegroundSpawnEnemy),
        Case<BattlegroundKillEnemy>("BattlegroundKillEnemy", M::BattlegroundKillEnemy),
        Case<BattlegroundPlayerData>("BattlegroundPlayerData", M::BattlegroundPlayerData),
        Case<BattlegroundAmmoData>("BattlegroundAmmoData", M::BattlegroundAmmoData),
        Case<BattlegroundPlayerHealth>("BattlegroundPlayerHealth", M::BattlegroundPlayerHealthData),
        Case<BattlegroundResult>("BattlegroundResult", M::BattlegroundResult),
        Case<BattlegroundAddBuff>("BattlegroundAddBuff", M::BattlegroundPlayerBuff),
        Case<BattlegroundPlayerPositionData>("BattlegroundPlayerPositionData"),
        Case<BattlegroundEnemyPositionData>("BattlegroundEnemyPositionData"),
        Case<SpectatorPlayerData>("SpectatorPlayerData"),
        Case<SpectatorEnemyData>("SpectatorEnemyData"),
        Case<SpecatatorData>("SpecatatorData", M::SpectatorData),
    };
    return cases;
}

}  // namespace

TEST_F(PythonFrames, EveryTableWithAllFieldsAndWithNone) {
    ASSERT_EQ(status_, 0) << "build_frames.py failed";
    for (const auto& c : Cases()) {
        for (bool full : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (full ? " full" : " empty"));
            auto payload = Load(std::string(c.name) + (full ? ".full" : ".empty"));
            // Even a payload without fields holds a root offset and a table, so zero bytes mean
            // that the file could not be read.
            ASSERT_FALSE(payload.empty());
            // Verification has to come before the field checks, because GetRoot and the accessors
            // follow offsets without checking bounds.
            ASSERT_TRUE(c.verify(payload));
            if (c.tag != 0) {
                // The same payload framed with its tag passes the dispatcher's check.
                auto frame = SplitFrame(BuildFrame(c.tag, std::span<const uint8_t>(payload)));
                ASSERT_TRUE(frame.has_value());
                EXPECT_TRUE(VerifyPayload(frame->tag, frame->payload));
            }
            c.check(payload.data(), {c.name, full});
        }
    }
}

TEST_F(PythonFrames, SpecialCases) {
    ASSERT_EQ(status_, 0);
    {
        // A raid outcome that is present but carries no fields reads like no outcome.
        auto p = Load("SpinResult.bajak_empty");
        auto* spin = flatbuffers::GetRoot<SpinResult>(p.data());
        // The pointer is not null here, unlike in an empty SpinResult, so code that looks for an
        // outcome cannot rely on the pointer alone.
        ASSERT_NE(spin->BajakResult(), nullptr);
        EXPECT_EQ(spin->BajakResult()->TargetUsername(), nullptr);
        EXPECT_EQ(spin->BajakResult()->Amount(), 0);
        EXPECT_FALSE(spin->BajakResult()->IsSuccess());
        EXPECT_EQ(spin->Slot(), nullptr);
    }
    {
        // Present empty strings are not absent ones.
        auto p = Load("PlayerProfileData.empty_strings");
        auto* prof = flatbuffers::GetRoot<PlayerProfileData>(p.data());
        for (const flatbuffers::String* s :
             {prof->Username(), prof->Nickname(), prof->Phone(), prof->AvatarUrl()}) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->size(), 0u);
        }
    }
    {
        // some_number is a signed short: its two bytes 0xFF 0xFF read as -1.
        auto p = Load("SimpleMessage.full");
        auto* m = flatbuffers::GetRoot<SimpleMessage>(p.data());
        const uint8_t* table = reinterpret_cast<const uint8_t*>(m);
        // A table begins with a signed offset that is subtracted from the table's own address to
        // find its vtable.
        auto vtable = table - flatbuffers::ReadScalar<flatbuffers::soffset_t>(table);
        // The vtable opens with two 16-bit sizes, 4 bytes in all, followed by one 16-bit entry per
        // field. Field 1 is therefore at byte 4 + 2 = 6, and its entry is the distance of the
        // value from the table start; 0 would mean the field is absent.
        auto slot = flatbuffers::ReadScalar<flatbuffers::voffset_t>(vtable + 4 + 2 * 1);
        ASSERT_NE(slot, 0);
        EXPECT_EQ(table[slot], 0xFF);
        EXPECT_EQ(table[slot + 1], 0xFF);
        EXPECT_EQ(m->SomeNumber(), -1);
    }
}
