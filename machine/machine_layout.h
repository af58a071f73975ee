#pragma once
// The node trees (prefabs) of the slot machine, its energy bar, the raid panel, the coin effects
// and the reward animation, for the game scene to place. Each builder makes its node as
// the last child of `parent`, sets the component's scene fields and returns the component.
namespace engine {
class Node;
}

namespace Trelvani {

class MachineManager;
class BajakView;
class CoinsParticleFX;
class UserCredentialSO;
class SpritesGallerySO;
class EnergyBarView;
class GeneralAnimateRewardManager;

namespace machine_layout {

// Reel geometry: the strip's scroll range and the reel window's height, in canvas units. An item
// shows centred in the window when the reel's position is its position in the slot item table.
inline constexpr float kReelWindow = 170;
inline constexpr float kReelRange = 937.5f;

// The machine (720 x 760): wheel, frame, lamps, three reels, reward line, multiplier label and
// the spin button below the frame. Node "MachineManager" at (x, y) of the parent.
MachineManager* BuildMachine(engine::Node* parent, float x, float y, UserCredentialSO* credential);
// The raid panel over the whole canvas; its panel starts hidden.
BajakView* BuildBajakView(engine::Node* parent, const SpritesGallerySO* gallery);
// The energy row under the top bar: the icon and "EnergyBarView" with its fill, the used share
// ("SpinBar") and the count.
EnergyBarView* BuildEnergyBar(engine::Node* parent);
// The coin burst over the reels, the fountain and the shower; over the whole canvas.
CoinsParticleFX* BuildCoinsParticleFX(engine::Node* parent);
// The reward animation: "GeneralAnimateRewardManager", an overlay of the scene root over every
// feature panel, its panel hidden.
GeneralAnimateRewardManager* BuildAnimateReward(engine::Node* root,
                                                const SpritesGallerySO* gallery);

}  // namespace machine_layout
}  // namespace Trelvani
