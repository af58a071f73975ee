/*
 * Pairs node paths with help texts and puts a TooltipTrigger on each node found under the scene
 * root.
 */
#include "features/tooltips/tooltips_feature.h"

#include "engine/core/node.h"
#include "scene_services/tooltip_manager.h"

namespace Trelvani {

const std::vector<TooltipText>& GameTooltips() {
    static const std::vector<TooltipText> tooltips = {
        {"EnergyBarView", "Energi: setiap putaran memakai 1 energi dan terisi lagi sendiri."},
        {"TopBar/ShieldView", "Perisai: menahan satu bajakan. Kamu bisa punya sampai 3 perisai."},
        {"TopBar/StarPoin", "Bintang: poin bintangmu. Yang terbanyak tampil di Para Bintang."},
        {"TopBar/CoinView", "Koin: dari putaran dan bajakan. Koinmu bisa dibajak pemain lain."},
    };
    return tooltips;
}

void TooltipsFeature::Build(FeatureScene& scene) {
    if (!scene.root) return;
    for (const auto& tooltip : GameTooltips()) {
        engine::Node* node = scene.root->Find(tooltip.path);
        // A path without a node is skipped silently. Renaming "StarPoin" in
        // StarPoinFeature::Build, for example, would lose its tooltip without an error.
        if (!node) continue;
        node->AddComponent<TooltipTrigger>()->Setup(tooltip.description);
    }
}

}  // namespace Trelvani
