// The notification list on the shipped game scene.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "features/notifications/notification_manager.h"
#include "scene_services/sidemenu_manager.h"
#include "tests/support/game_world.h"
#include "ui/list_kit.h"

using namespace narvo::test;
using Trelvani::SidemenuManager;

namespace {

// Strings, then each NotifLog table, then the vector are finished before the table that holds
// them, because a FlatBufferBuilder cannot build one object inside another. The kind is "steal"
// for each entry; the order of `logs` is kept in the frame.
std::vector<uint8_t> NotifLogsFrame(
    const std::vector<std::tuple<int, std::string, std::string>>& logs) {
    flatbuffers::FlatBufferBuilder b;
    std::vector<flatbuffers::Offset<NetworkMessage::NotifLog>> offsets;
    for (const auto& [id, content, user] : logs)
        offsets.push_back(NetworkMessage::CreateNotifLog(
            b, id, b.CreateString("steal"), b.CreateString(content), b.CreateString(user)));
    b.Finish(NetworkMessage::CreateNotifLogs(b, b.CreateVector(offsets)));
    return Frame(NetworkMessage::MessageTag::NotifLogs, b);
}

constexpr const char* kNotificationPanel = "NotificationManager/NotificationView/Panel";

Trelvani::layout::RowList* List(GameWorld& w) {
    return w.Get<Trelvani::layout::RowList>(std::string(kNotificationPanel) +
                                            "/PanelContainer/Window/NotificationList");
}
// A missing list gives an empty vector, so the comparison fails with a readable difference and no
// null is dereferenced.
std::vector<std::string> RowNames(GameWorld& w) {
    std::vector<std::string> names;
    if (auto* list = List(w))
        for (auto* row : list->Rows()) names.push_back(row->Name());
    return names;
}
engine::Node* Row(GameWorld& w, const std::string& key) {
    auto* list = List(w);
    return list ? list->Row(key) : nullptr;
}
// A missing row yields a marker such as "<no row 9>", so a failed comparison prints which key was
// absent.
std::string RowText(GameWorld& w, const std::string& key) {
    engine::Node* row = Row(w, key);
    engine::Node* text = row ? row->Find("Text") : nullptr;
    return text && text->GetComponent<engine::Text>() ? text->GetComponent<engine::Text>()->text
                                                      : "<no row " + key + ">";
}

}  // namespace

TEST(Notifications, EachIdShowsOnceAtTheBottomInTheBackEndsOrder) {
    GameWorld w;
    // The panel is checked with no step in between, so it has to open within this call; the
    // command may come later and is waited for.
    SidemenuManager::OnChooseSideMenu.Invoke("notification");
    EXPECT_TRUE(w.Find(kNotificationPanel)->ActiveSelf());
    ASSERT_TRUE(w.WaitCommands("fetch-notif", 1));

    // Entries that all carry id 0 add one row: the first.
    w.Deliver(NotifLogsFrame({{0, "pertama", "ana"}, {0, "kedua", "budi"}, {0, "ketiga", "cici"}}));
    w.Step();
    EXPECT_EQ(RowNames(w), std::vector<std::string>{"NotificationListItem#0"});
    EXPECT_EQ(RowText(w, "0"), "pertama");

    // The list again, with two new ids among the known one: only they add rows, at the bottom.
    w.Deliver(NotifLogsFrame({{9, "budi membajak 20 coin darimu", "budi"},
                              {0, "lagi", "ana"},
                              {4, "Perisaimu menahan bajakan dari cici", "cici"}}));
    // This frame repeats ids 9 and 4 with other texts before the step. Starting from row 0, the
    // first frame adds 9, passes over 0 and adds 4; this one adds nothing, so row 9 must keep its
    // first text.
    w.Deliver(NotifLogsFrame({{9, "x", "budi"}, {4, "y", "cici"}}));
    w.Step();
    EXPECT_EQ(RowNames(w),
              (std::vector<std::string>{"NotificationListItem#0", "NotificationListItem#9",
                                        "NotificationListItem#4"}));
    EXPECT_EQ(RowText(w, "9"), "budi membajak 20 coin darimu");
    ASSERT_NE(Row(w, "4"), nullptr);
    auto* item = Row(w, "4")->GetComponent<Trelvani::NotificationListItem>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->OtherUsername(), "cici");

    // A frame without entries adds nothing.
    flatbuffers::FlatBufferBuilder b;
    // Without a vector argument the field is absent from the table, which a reader sees as null
    // and not as an empty vector.
    b.Finish(NetworkMessage::CreateNotifLogs(b));
    w.Deliver(Frame(NetworkMessage::MessageTag::NotifLogs, b));
    w.Step();
    EXPECT_EQ(RowNames(w).size(), 3u);
}

TEST(Notifications, TheListenerGoesWithTheScene) {
    // The event is static and outlives a world, so the count is compared with its value before the
    // world and not with zero.
    const std::size_t before = SidemenuManager::OnChooseSideMenu.Count();
    {
        GameWorld w;
        EXPECT_GT(SidemenuManager::OnChooseSideMenu.Count(), before);
    }
    EXPECT_EQ(SidemenuManager::OnChooseSideMenu.Count(), before);
    SidemenuManager::OnChooseSideMenu.Invoke("notification");  // nobody left to answer
}
