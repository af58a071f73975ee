// The champs panels and the event leaderboard in the game scene: the card rows, the countdown,
// the end dates, the panel's fixed leaderboard rows, the tier headings of the event ranking, the
// choice and claim answers and the winner check.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/kv_store.h"
#include "engine/base/log.h"
#include "engine/base/wall_clock.h"
#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/champs/champ_manager.h"
#include "features/champs/champ_view.h"
#include "features/champs/champs_text.h"
#include "features/leaderboard/leaderboard_manager.h"
#include "http/http_manager.h"
#include "scenes/game_assets.h"
#include "tests/http/test_http_server.h"
#include "tests/support/game_world.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono;
using Trelvani::Champ;
using Trelvani::ChampManager;
using Trelvani::ChampsResult;
using Trelvani::ChampView;
using Trelvani::HistoryView;
using Trelvani::LeaderboardData;
using Trelvani::LeaderboardItem;
using Trelvani::Leaderboard::LeaderboardManager;
namespace text = Trelvani::champs_text;

constexpr const char* kChampView = "ChampManager/ChampView";
constexpr const char* kHeroes =
    "ChampManager/ChampView/Panel/PanelContainer/Window/ChampHeroesScroll/Viewport/"
    "ChampHeroesContainer";
constexpr const char* kHistoryPanel = "ChampManager/ChampView/HistoryView/Panel";
constexpr const char* kRanking =
    "LeaderboardManager/LeaderboardPanel/Window/LeaderboardScroll/Viewport/LeaderboardParent";

std::string TextAt(narvo::test::GameWorld& w, const std::string& path) {
    auto* t = w.Get<engine::Text>(path);
    return t ? t->text : std::string("<no text at " + path + ">");
}

std::vector<engine::Node*> LiveChildren(engine::Node* parent) {
    std::vector<engine::Node*> out;
    for (std::size_t i = 0; i < parent->ChildCount(); ++i)
        if (!parent->Child(i)->IsDestroyPending()) out.push_back(parent->Child(i));
    return out;
}

ChampsResult Heroes(int count, const std::string& endDate = "") {
    ChampsResult r;
    r.id = 7;
    r.endDate = endDate;
    for (int i = 1; i <= count; ++i)
        r.champs.push_back(Champ{i, "Hero " + std::to_string(i), 1234 * i, i, 10.9f, 99.99f});
    return r;
}

// Cards stand two to a row, in list order; a new answer replaces every earlier row.
TEST(Champs, CardsStandTwoToARow) {
    narvo::test::GameWorld w;
    auto* view = w.Get<ChampView>(kChampView);
    ASSERT_NE(view, nullptr);
    for (int count : {5, 0, 1, 2, 6, 3}) {
        SCOPED_TRACE(count);
        view->UpdateChampsUI(Heroes(count));
        auto rows = LiveChildren(w.Find(kHeroes));
        ASSERT_EQ(static_cast<int>(rows.size()), (count + 1) / 2);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r]->name, "ChampsHeroesListItem#" + std::to_string(r));
            auto cards = LiveChildren(rows[r]);
            const int expected = std::min(2, count - static_cast<int>(r) * 2);
            ASSERT_EQ(static_cast<int>(cards.size()), expected);
            for (std::size_t c = 0; c < cards.size(); ++c)
                EXPECT_EQ(cards[c]->name, "ChampHeroItem#" + std::to_string(r * 2 + c + 1));
        }
        w.Step();
        EXPECT_EQ(static_cast<int>(w.Find(kHeroes)->ChildCount()), (count + 1) / 2);
    }
    view->UpdateChampsUI(Heroes(1));
    w.Step();
    // Counters with grouping, the reward and the price truncated toward zero.
    EXPECT_EQ(
        TextAt(w, std::string(kHeroes) + "/ChampsHeroesListItem#0/ChampHeroItem#1/DetailText"),
        "Total dipilih: 1.234x\nKamu memilih: 1x\nReward: 10 Bintang");
    EXPECT_EQ(TextAt(w, std::string(kHeroes) +
                            "/ChampsHeroesListItem#0/ChampHeroItem#1/ChooseButton/Label"),
              "99");
    // A hero without a picture of its own shows the gallery's default.
    auto* image = w.Get<engine::Image>(std::string(kHeroes) +
                                       "/ChampsHeroesListItem#0/ChampHeroItem#1/Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->sprite, "champs/hero_unknown");
    ChampsResult known = Heroes(1);
    known.champs[0].name = "Raja Gurita";
    view->UpdateChampsUI(known);
    w.Step();
    image = w.Get<engine::Image>(std::string(kHeroes) +
                                 "/ChampsHeroesListItem#0/ChampHeroItem#1/Image");
    EXPECT_EQ(image->sprite, "champs/hero_raja_gurita");
}

std::string IsoUtc(system_clock::time_point t) {
    std::time_t s = system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The countdown follows the end date, runs down per frame, shows 00:00 below zero and the day
// form for long periods; an end date that does not parse keeps the countdown running as it was.
TEST(Champs, CountdownFromTheEndDate) {
    narvo::test::GameWorld w;
    auto* view = w.Get<ChampView>(kChampView);
    const std::string ends =
        std::string(kChampView) + "/Panel/PanelContainer/Window/SessionEndText";
    // The panel reckons against the engine's wall clock, pinned here to one instant.
    const auto now = system_clock::time_point(seconds(1798971330));  // 2027-01-03T10:15:30Z
    engine::WallClock::Set(now);
    struct ClockReset {
        ~ClockReset() { engine::WallClock::Reset(); }
    } reset;
    view->UpdateChampsUI(Heroes(0, IsoUtc(now + seconds(125))));
    EXPECT_FLOAT_EQ(view->_timerTick, 125.0f);
    EXPECT_EQ(TextAt(w, ends), "Berakhir dalam : 02:05");
    EXPECT_EQ(TextAt(w, std::string(kChampView) + "/Panel/PanelContainer/Window/SessionText"),
              "session #7");
    w.Step(60);
    EXPECT_NEAR(view->_timerTick, 124.0f, 0.05f);

    // The clock moved on: the same end date is nearer.
    engine::WallClock::Set(now + seconds(65));
    view->UpdateChampsUI(Heroes(0, IsoUtc(now + seconds(125))));
    EXPECT_FLOAT_EQ(view->_timerTick, 60.0f);
    EXPECT_EQ(TextAt(w, ends), "Berakhir dalam : 01:00");

    // Past its end the countdown goes on below zero and shows 00:00.
    view->UpdateChampsUI(Heroes(0, IsoUtc(now - seconds(30))));
    EXPECT_FLOAT_EQ(view->_timerTick, -95.0f);
    w.Step(3);
    EXPECT_EQ(TextAt(w, ends), "Berakhir dalam : 00:00");

    // Not a date: the countdown keeps its value and goes on.
    const float tick = view->_timerTick;
    view->UpdateChampsUI(Heroes(0, "besok sore"));
    EXPECT_FLOAT_EQ(view->_timerTick, tick);

    view->UpdateChampsUI(Heroes(0, IsoUtc(now + hours(24 * 3 + 1))));
    w.Step();
    EXPECT_EQ(TextAt(w, ends), "Berakhir dalam : TERSISA 3 HARI");
}

TEST(ChampsText, EndDatesWithAndWithoutAZone) {
    std::tm local{};
    local.tm_year = 2027 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 3;
    local.tm_hour = 10;
    local.tm_min = 15;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    const std::int64_t localSeconds = static_cast<std::int64_t>(std::mktime(&local));
    const std::int64_t utc = 1798971330;  // 2027-01-03T10:15:30Z
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"2027-01-03T10:15:30Z", utc},
        {"2027-01-03T10:15:30.5Z", utc},
        {"2027-01-03T17:15:30+07:00", utc},
        {"2027-01-03T05:15:30-0500", utc},
        {"2027-01-03T10:15:30", localSeconds},
        {"2027-01-03 10:15:30", localSeconds},
        {"01/03/2027 10:15:30", localSeconds},
        {"2027-01-03T10:15", localSeconds - 30},
        {"2027-02-30T10:15:30Z", std::nullopt},
        {"2027-01-03T25:00:00Z", std::nullopt},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"2027-01-03T10:15:30Zjunk", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = text::ParseDateTime(c.text);
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value());
        if (c.seconds) {
            EXPECT_EQ(duration_cast<seconds>(parsed->time_since_epoch()).count(), *c.seconds);
        }
    }
    EXPECT_EQ(text::Truncate(-2.9), -2);
    EXPECT_EQ(text::Truncate(1e20), 2147483647);
    EXPECT_EQ(text::Truncate(std::nan("")), 0);
}

// A board of `entries` ranked players, as the champs panel's or the event leaderboard's answer.
template <typename Data = LeaderboardData>
Data Board(int entries) {
    Data d;
    d.eventName = "Pekan Emas";
    d.periode = "1 - 7 Januari";
    d.detail = "Pulsa untuk lima besar";
    for (int i = 1; i <= entries; ++i)
        d.leaderboards.push_back(
            {"pemain" + std::to_string(i), i == 2 ? "banyak" : std::to_string(1000 * i)});
    return d;
}

// The panel's fixed rows: filled when the ranking fits, all "-" when it is longer; the prize
// text is set either way.
TEST(Champs, PanelLeaderboardRowsAreFixed) {
    narvo::test::GameWorld w;
    auto* view = w.Get<ChampView>(kChampView);
    const std::string board =
        std::string(kChampView) + "/Panel/PanelContainer/Window/LeaderboardView";
    view->UpdateHadiahUI(Board(2));
    EXPECT_EQ(TextAt(w, board + "/LeaderboardItemView#0/UsernameText"), "1. pemain1");
    EXPECT_EQ(TextAt(w, board + "/LeaderboardItemView#0/ScoreText"), "1.000");
    EXPECT_EQ(TextAt(w, board + "/LeaderboardItemView#1/ScoreText"), "banyak");
    EXPECT_EQ(TextAt(w, board + "/LeaderboardItemView#2/UsernameText"), "-");
    EXPECT_EQ(TextAt(w, std::string(kChampView) + "/Panel/PanelContainer/Window/HadiahUtamaText"),
              "Pekan Emas");
    for (int entries : {5, 6}) {
        SCOPED_TRACE(entries);
        view->UpdateHadiahUI(Board(entries));
        EXPECT_EQ(TextAt(w, board + "/LeaderboardItemView#0/UsernameText"),
                  entries <= 5 ? "1. pemain1" : "-");
        EXPECT_EQ(TextAt(w, board + "/LeaderboardItemView#4/ScoreText"),
                  entries <= 5 ? "5.000" : "-");
        EXPECT_EQ(TextAt(w, board + "/HadiahText"), "Pulsa untuk lima besar");
    }
}

// Headings stand in front of ranks 1, 6, 21 and 71; only the first shows its icon.
TEST(Leaderboard, TierHeadingsAroundTheirRanks) {
    narvo::test::GameWorld w;
    auto* manager = w.Get<LeaderboardManager>("LeaderboardManager");
    ASSERT_NE(manager, nullptr);
    struct Case {
        int entries;
        std::vector<int> headings;
    } cases[] = {{0, {}},          {5, {1}},         {6, {1, 6}},          {20, {1, 6}},
                 {21, {1, 6, 21}}, {70, {1, 6, 21}}, {71, {1, 6, 21, 71}}, {3, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        manager->UpdateUI(Board<Trelvani::Leaderboard::LeaderboardData>(c.entries));
        auto nodes = LiveChildren(w.Find(kRanking));
        ASSERT_EQ(nodes.size(), c.entries + c.headings.size());
        std::size_t at = 0;
        std::size_t heading = 0;
        for (int rank = 1; rank <= c.entries; ++rank) {
            if (heading < c.headings.size() && c.headings[heading] == rank) {
                engine::Node* h = nodes[at++];
                EXPECT_EQ(h->name, "LeaderboardHeaderItemView#" + std::to_string(rank));
                auto tier = Trelvani::Leaderboard::HeadingBefore(rank);
                ASSERT_TRUE(tier);
                EXPECT_EQ(h->Find("DetailText")->GetComponent<engine::Text>()->text, tier->text);
                EXPECT_EQ(h->Find("Icon")->ActiveSelf(), rank == 1);
                ++heading;
            }
            engine::Node* row = nodes[at++];
            ASSERT_EQ(row->name, "LeaderboardItemView#" + std::to_string(rank));
            EXPECT_EQ(row->Find("RankText")->GetComponent<engine::Text>()->text,
                      std::to_string(rank));
        }
        EXPECT_EQ(TextAt(w, "LeaderboardManager/LeaderboardPanel/Window/EventNameText"),
                  "Pekan Emas");
        EXPECT_EQ(TextAt(w, "LeaderboardManager/LeaderboardPanel/Window/HadiahText"),
                  "Pulsa untuk lima besar");
        w.Step();
    }
    EXPECT_EQ(std::string(Trelvani::Leaderboard::HeadingBefore(71)->text), "");
    EXPECT_EQ(std::string(Trelvani::Leaderboard::HeadingBefore(6)->text),
              "Calon juara hadiah runner up");
    EXPECT_EQ(std::string(Trelvani::Leaderboard::HeadingBefore(21)->text),
              "Calon juara hadiah hiburan");
}

// A game world whose REST calls go to an in-process server.
struct RestWorld {
    narvo_test::TestHttpServer rest;
    narvo::test::GameWorld w;
    RestWorld() {
        Trelvani::Assets().mainConfig._developmentUrl = rest.Url("");
        engine::Node& httpNode = w.engine->Root().AddChild("HttpManager");
        httpNode.AddComponent<Trelvani::HttpManager>();
    }
    void Answer(const std::string& path, std::string body) {
        rest.Route(path, [body](const auto&) {
            return narvo_test::TestHttpServer::Reply{200, "application/json", body};
        });
    }
    std::size_t Count(const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : rest.Requests()) n += r.target == path;
        return n;
    }
};

// The refusal of a choice: the fixed coin text only for the two lower-case phrases; every decoded
// answer asks for fresh game data.
TEST(Champs, EveryChoiceAnswerShowsItsPopup) {
    struct Case {
        const char* answer;
        const char* popup;
    } cases[] = {
        {R"({"success":false,"message":"coin kamu tidak mencukupi"})",
         "coin kamu tidak cukup. Yuk spin dlu untuk kumpulin coin."},
        {R"({"success":false,"message":"sayang, saldotidak cukupya"})",
         "coin kamu tidak cukup. Yuk spin dlu untuk kumpulin coin."},
        {R"({"success":false,"message":"Tidak Cukup coin"})", "Tidak Cukup coin"},
        {R"({"success":false,"message":"sesi sudah berakhir"})", "sesi sudah berakhir"},
        {R"({"success":true,"message":"ok"})", "Taruhan berhasil! Semoga jagoanmu menang."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        RestWorld r;
        r.Answer("/champs/choose", c.answer);
        r.Answer("/champs", R"({"id":1,"endDate":"","champs":[]})");
        auto* manager = r.w.Get<ChampManager>("ChampManager");
        const int fetches = r.w.CountCommand("fetch-game-data");
        manager->ChooseHero(3);
        ASSERT_TRUE(r.w.WaitCommands("fetch-game-data", fetches + 1));
        r.w.Step(5);
        auto* popup = r.w.Find("GeneralPopupManager/Panel");
        EXPECT_EQ(popup->ActiveSelf(), c.popup != nullptr);
        if (c.popup) {
            EXPECT_EQ(TextAt(r.w, "GeneralPopupManager/Panel/Window/Text"), c.popup);
        }
        EXPECT_EQ(r.rest.Requests()[0].body, R"({"heroId":3})");
        EXPECT_EQ(r.rest.Requests()[0].Header("username"), "kapten");
        // A success asks for the tournament again.
        if (!c.popup) {
            EXPECT_TRUE(r.w.StepUntil([&] { return r.Count("/champs") == 1; }));
        }
    }
}

// The result panel: shown only for a newer tournament; its button claims a reward (a refused
// claim still closes it without fresh game data), or only closes without a reward; a request
// error leaves it open.
TEST(Champs, ResultPanelAndClaim) {
    RestWorld r;
    const narvo::test::TempDir dir("champs-kv-");
    engine::KeyValueStore store(dir / "store.sqlite3");
    store.DeleteAll();
    auto* manager = r.w.Get<ChampManager>("ChampManager");
    manager->_store = &store;
    auto* history = r.w.Get<HistoryView>("ChampManager/ChampView/HistoryView");
    std::string answer;
    r.rest.Route("/champs/check-history", [&](const auto&) {
        return narvo_test::TestHttpServer::Reply{200, "application/json", answer};
    });
    auto check = [&](const std::string& body) {
        answer = body;
        const std::size_t before = r.Count("/champs/check-history");
        manager->FetchHistory();
        EXPECT_TRUE(r.w.StepUntil([&] { return r.Count("/champs/check-history") > before; }));
        r.w.Step(20);
    };
    const std::string won =
        R"({"checkedId":4,"heroWinner":"Si Parang","bets":[{"heroName":"Si Parang","amount":2},)"
        R"({"heroName":"Nobody","amount":1}],"reward":{"rewardId":9,"quantity":1500}})";
    check(won);
    EXPECT_TRUE(r.w.Find(kHistoryPanel)->ActiveSelf());
    EXPECT_EQ(store.GetInt("latestCheckedTurnamenId"), 4);
    EXPECT_EQ(history->RewardId(), 9);
    EXPECT_EQ(TextAt(r.w, std::string(kHistoryPanel) + "/Window/WinPanel/StarRewardText"), "1.500");
    EXPECT_EQ(r.rest.Requests().back().body, R"({"prevCheckedId":0})");
    // A picture per bet; a hero the gallery does not know shows its default.
    const std::string boxes = std::string(kHistoryPanel) + "/Window/HeroesContainer/";
    EXPECT_EQ(r.w.Get<engine::Image>(boxes + "HeroBox#0/Image")->sprite, "champs/hero_si_parang");
    EXPECT_EQ(r.w.Get<engine::Image>(boxes + "HeroBox#1/Image")->sprite, "champs/hero_unknown");
    EXPECT_EQ(
        r.w.Get<engine::Image>(std::string(kHistoryPanel) + "/Window/HeroWinnerBox/Image")->sprite,
        "champs/hero_si_parang");
    // The loading indicator closed again.
    EXPECT_FALSE(r.w.Find("LoadingManager/LoadingPanel")->ActiveSelf());

    // A request error: logged, the panel stays open and the button can be pressed again.
    r.rest.Route("/champs/claim-reward", [](const auto&) {
        return narvo_test::TestHttpServer::Reply{500, "text/html", "<html>oops</html>"};
    });
    const std::size_t since = engine::log::NextIndex();
    history->ClaimAndClose();
    ASSERT_TRUE(r.w.StepUntil([&] { return r.w.Logged("Connection Error", since); }));
    r.w.Step(5);
    EXPECT_TRUE(r.w.Find(kHistoryPanel)->ActiveSelf());

    // Refused: the panel closes, no fresh game data.
    r.Answer("/champs/claim-reward", R"({"success":false,"message":"hadiah sudah diklaim"})");
    const int fetches = r.w.CountCommand("fetch-game-data");
    history->ClaimAndClose();
    ASSERT_TRUE(r.w.StepUntil([&] { return !r.w.Find(kHistoryPanel)->ActiveSelf(); }));
    r.w.Step(30);
    EXPECT_EQ(r.w.CountCommand("fetch-game-data"), fetches);
    EXPECT_EQ(r.rest.Requests().back().body, R"({"rewardId":9})");

    // Nothing newer than the stored id, or no result: nothing shows, the stored id stays.
    for (const char* body :
         {R"({"checkedId":4,"heroWinner":"Si Parang","bets":[]})",
          R"({"checkedId":3,"heroWinner":"x","bets":[]})", R"({"checkedId":0})", ""}) {
        SCOPED_TRACE(body);
        check(body);
        EXPECT_FALSE(r.w.Find(kHistoryPanel)->ActiveSelf());
        EXPECT_EQ(store.GetInt("latestCheckedTurnamenId"), 4);
        EXPECT_EQ(r.rest.Requests().back().body, R"({"prevCheckedId":4})");
        EXPECT_FALSE(r.w.Find("LoadingManager/LoadingPanel")->ActiveSelf());
    }

    // Lost: the lose panel; the button only closes, without a request.
    check(R"({"checkedId":5,"bets":[{"heroName":"Si Parang"}]})");
    EXPECT_TRUE(r.w.Find(kHistoryPanel)->ActiveSelf());
    // No winner named: an empty name and the default picture.
    EXPECT_EQ(TextAt(r.w, std::string(kHistoryPanel) + "/Window/HeroWinnerNameText"), "");
    EXPECT_EQ(
        r.w.Get<engine::Image>(std::string(kHistoryPanel) + "/Window/HeroWinnerBox/Image")->sprite,
        "champs/hero_unknown");
    EXPECT_TRUE(r.w.Find(std::string(kHistoryPanel) + "/Window/LosePanel")->ActiveSelf());
    EXPECT_FALSE(r.w.Find(std::string(kHistoryPanel) + "/Window/WinPanel")->ActiveSelf());
    const std::size_t claims = r.Count("/champs/claim-reward");
    history->ClaimAndClose();
    r.w.Step(10);
    EXPECT_FALSE(r.w.Find(kHistoryPanel)->ActiveSelf());
    EXPECT_EQ(r.Count("/champs/claim-reward"), claims);
}

// The winner panel opens only for a code; the code shows in the panel and the logged answer is
// masked.
TEST(Leaderboard, WinnerPanelOnlyForACode) {
    struct Case {
        const char* answer;
        bool shown;
    } cases[] = {
        {R"({"username":"kapten","code":"","detail":"Pulsa"})", false},
        {R"({"username":"kapten","detail":"Pulsa"})", false},
        {R"({"username":"kapten","code":null,"detail":"Pulsa"})", false},
        {"", false},
        {R"({"username":"kapten","code":"QX7PL2M9","detail":"Pulsa 100 ribu"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        RestWorld r;
        r.Answer("/winner", c.answer);
        r.Answer("/public/leaderboards", R"({"eventName":"Pekan","leaderboards":[]})");
        const std::size_t since = engine::log::NextIndex();
        r.w.Tap("Deck/LeaderboardIconButton");
        EXPECT_TRUE(r.w.Find("LeaderboardManager/LeaderboardPanel")->ActiveSelf());
        ASSERT_TRUE(r.w.StepUntil([&] { return r.Count("/winner") == 1; }));
        r.w.Step(20);
        EXPECT_EQ(r.w.Find("LeaderboardManager/WinnerPanel")->ActiveSelf(), c.shown);
        EXPECT_EQ(r.rest.Requests().size(), 2u);
        for (const auto& req : r.rest.Requests()) {
            if (req.target == "/winner") {
                EXPECT_EQ(req.Header("token"), "token-kapten");
            } else {
                EXPECT_FALSE(req.HasHeader("token"));
            }
        }
        if (c.shown) {
            const std::string text =
                TextAt(r.w, "LeaderboardManager/WinnerPanel/Window/WinnerText");
            EXPECT_EQ(text,
                      "SELAMAT\n\nkapten\n\nkamu menjadi salah satu juara dan mendapatkan\n\n"
                      "Pulsa 100 ribu\n\nscreenshot code berikut\n\nQX7PL2M9\n\ndan claim hadiah "
                      "kamu lewat DM instagram Narvo. klik tombol dibawah.");
            for (const auto& l : engine::log::LinesSince(since))
                EXPECT_EQ(l.text.find("QX7PL2M9"), std::string::npos) << l.text;
        }
    }
}

}  // namespace
