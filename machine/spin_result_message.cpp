/*
 * Turns a spin result frame into a StartSpin call: it logs the frame, copies the slot names into
 * _slots, which persists between frames, and gathers the raid outcome before the reels start.
 */
#include "machine/spin_result_message.h"

#include "engine/base/log.h"
#include "machine/bajak_result.h"
#include "machine/machine_manager.h"

namespace Trelvani::Networking {

namespace {
// FlatBuffers returns a null pointer for a string field the frame leaves out; it becomes an empty
// string here.
std::string Str(const flatbuffers::String* s) { return s ? s->str() : std::string(); }
}  // namespace

void SpinResultHandler::operator()(const NetworkMessage::SpinResult& frame) {
    const auto* result = &frame;
    const std::string itemName = Str(result->ItemName());
    engine::log::Info("spin result item : {} , amount {}", itemName, result->Amount());

    // One name per reel: entries after the third have no reel to land on and are not kept.
    if (const auto* slot = result->Slot()) {
        for (flatbuffers::uoffset_t j = 0; j < slot->size(); ++j) {
            std::string name = Str(slot->Get(j));
            engine::log::Info("spin slots item : " + name);
            if (j < _slots.size()) _slots[j] = std::move(name);
        }
    }

    // Stays default-constructed when the frame has no raid part, so StartSpin gets an outcome in
    // either case.
    BajakResult outcome;
    if (const auto* bajak = result->BajakResult()) {
        engine::log::Info("bajak target: " + Str(bajak->TargetUsername()));
        engine::log::Info("bajak amount: {}", bajak->Amount());
        engine::log::Info("bajak is succes? : {}", bajak->IsSuccess() ? "True" : "False");
        outcome = BajakResult{Str(bajak->TargetUsername()), bajak->IsSuccess(), bajak->Amount()};
    }

    // Without a machine the names are still stored and logged, but no reels start.
    if (_machineManager)
        _machineManager->StartSpin(_slots[0], _slots[1], _slots[2], itemName, result->Amount(),
                                   outcome, result->Multiplier());
}

}  // namespace Trelvani::Networking
