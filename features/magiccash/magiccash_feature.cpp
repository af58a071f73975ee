/*
 * Connects magic cash to the scene and to the server's messages. The order of calls matters: Build
 * creates the node trees and yields the manager, Construct hands it its services, and
 * RegisterHandlers copies the weak handle into three listeners. Each listener turns absent message
 * fields into empty values and passes plain data to the manager. The two list messages replace
 * what is shown, while a pot result is passed on as a single event.
 */
#include "features/magiccash/magiccash_feature.h"

#include "engine/base/log.h"
#include "features/magiccash/magic_cash_manager.h"
#include "net/network_emitter.h"
#include "net/network_listener.h"

namespace Trelvani {

using NetworkMessage::MessageTag;

namespace {
// FlatBuffers gives null for a string field that was not sent; it becomes an empty string here.
std::string Str(const flatbuffers::String* s) { return s ? s->str() : std::string(); }
}  // namespace

void MagicCashFeature::Build(FeatureScene& scene) {
    // Without a root the handle stays empty, and the later steps find no manager and do nothing.
    if (scene.root) _manager = magiccash_layout::BuildMagicCash(scene.root);
}

void MagicCashFeature::Construct(const FeatureContext& context) {
    if (auto* manager = _manager.get())
        manager->Construct(context.emitter ? *context.emitter : Networking::NetworkEmitter(),
                           context.userModel, context.generalPopupManager);
}

void MagicCashFeature::RegisterHandlers(Networking::NetworkListener& listener,
                                        const FeatureContext&) {
    // The listeners capture a copy of the weak handle and not this. Build must therefore have run
    // before, since a copy taken earlier would stay empty.
    listener.On<MessageTag::MagicCashData>(
        [m = _manager](const NetworkMessage::MagicCashData& data) {
            engine::log::Info("Magic cash data!");
            auto* manager = m.get();
            if (!manager) return;
            manager->SetCurrentMagicCashAmount(data.TotalAmount());
            // Both feeds are emptied before the vectors are looked at, so a message without
            // winners or notices leaves them empty.
            manager->ClearNotifs();
            manager->ClearWinners();
            if (const auto* winners = data.Winners()) {
                for (flatbuffers::uoffset_t j = 0; j < winners->size(); ++j) {
                    const auto* winner = winners->Get(j);
                    if (!winner) continue;
                    const std::string username = Str(winner->Username());
                    const std::string detail = Str(winner->Detail());
                    // The highlight takes the entry at index 0, which then goes into the feed as
                    // well.
                    if (j == 0) manager->SetupLatestWinner(username, detail);
                    manager->AddNewWinner(username, detail);
                }
            }
            if (const auto* notifs = data.Notifs()) {
                for (const auto* notif : *notifs) {
                    if (!notif) continue;
                    manager->AddNewNotif(Str(notif->IconName()), Str(notif->Content()),
                                         Str(notif->Username()));
                }
            }
        });
    listener.On<MessageTag::OpenMagicPot>(
        [m = _manager](const NetworkMessage::OpenMagicPotResult& result) {
            engine::log::Info("Open Magic pot data!");
            if (auto* manager = m.get())
                manager->OpenMagicCashResult(Str(result.ItemName()), result.Amount(),
                                             Str(result.Code()), Str(result.Detail()));
        });
    listener.On<MessageTag::HadiahkuData>([m = _manager](const NetworkMessage::HadiahkuData& data) {
        engine::log::Info("hadiaku data!");
        auto* manager = m.get();
        if (!manager) return;
        // Cleared before the null test below, so a message without a list empties the panel
        // instead of leaving old prizes in it.
        manager->ClearHadiahku();
        const auto* hadiahs = data.Hadiahs();
        engine::log::Info("hadiahku data length {}", hadiahs ? hadiahs->size() : 0u);
        if (!hadiahs) return;
        for (const auto* hadiah : *hadiahs)
            if (hadiah) manager->AddHadiahku(*hadiah);
    });
}

}  // namespace Trelvani
