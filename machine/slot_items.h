#pragma once
// The one table of the reels' slot items: the back end's item name, the item id, the picture on
// the strip and the reel position (the strip's vertical normalized scroll position at which the
// item shows centred in the reel window). The machine lands on these positions and the layout
// draws the strip from them, so the two always agree.
#include <cstdint>

namespace Trelvani::slot_items {

struct SlotItem {
    const char* name;  // as the back end names it in a spin result
    std::int32_t id;   // 1..6
    const char* node;  // the picture's node on the strip
    const char* sprite;
    float position;
};

inline constexpr SlotItem kSlotItems[] = {
    {"coin", 1, "Coin", "game/item_coin", 0.19f},
    {"steal", 2, "Steal", "game/item_steal", 0.97f},
    {"compas", 3, "Compas", "game/item_compas", 0.81f},
    {"flag", 4, "Flag", "game/item_flag", 0.65f},
    {"teropong", 5, "Teropong", "game/item_teropong", 0.5f},
    {"shield", 6, "Shield", "game/item_shield", 0.35f},
};

// A spinning reel wraps from the top copy of "steal" to a second copy drawn one spacing below
// "coin", so the wrap does not show.
inline constexpr float kWrapTop = 0.97f;
inline constexpr float kWrapBottom = 0.03f;
inline constexpr SlotItem kWrapCopy = {"steal", 2, "StealBelow", "game/item_steal", kWrapBottom};

}  // namespace Trelvani::slot_items
