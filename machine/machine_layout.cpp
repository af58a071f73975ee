// Prefab trees of the machine room. Coordinates are canvas units measured from the parent's
// top-left corner, y down.
#include "machine/machine_layout.h"

#include <string>

#include "engine/core/node.h"
#include "engine/gfx/widgets.h"
#include "machine/bajak_view.h"
#include "machine/coins_particle_fx.h"
#include "machine/general_animate_reward_manager.h"
#include "machine/lamps.h"
#include "machine/machine_manager.h"
#include "machine/machine_sounds.h"
#include "machine/slot_items.h"
#include "player/energy_bar_view.h"
#include "ui/layout_kit.h"
#include "ui/palette.h"
#include "ui/panel_kit.h"

namespace Trelvani::machine_layout {

using namespace layout;

namespace {

using engine::Color;
using engine::Node;
using engine::TextAnchor;

using palette::kCream;
using palette::kGold;
using palette::kInk;

// One reel is a fixed window, 170 wide and kReelWindow high, over a taller strip of pictures. The
// scroll rect moves the strip; the window itself stays put.
engine::ScrollRect* BuildReel(Node* parent, const std::string& name, float x, float y) {
    Node* reel = Place(parent, name, x, y, 170, kReelWindow);
    AddDecoration(reel, "game/reel_bg");
    auto* scroll = reel->AddComponent<engine::ScrollRect>();
    // Without inertia the strip does not coast on after a movement, so it rests where it was last
    // put.
    scroll->inertia = false;
    Node* strip = &reel->AddChild("Strip");
    // The strip hangs from the window's top edge and takes its full width, hence the 0 in
    // sizeDelta. Its height exceeds the window's by kReelRange, which is therefore the whole
    // scroll travel.
    strip->anchorMin = {0, 1};
    strip->anchorMax = {1, 1};
    strip->pivot = {0.5f, 1};
    strip->sizeDelta = {0, kReelRange + kReelWindow};
    strip->anchoredPosition = {0, 0};
    // Every slot item at its reel position, and the wrap copy below the last one.
    auto draw = [&](const slot_items::SlotItem& item) {
        // Position 1 puts the item's centre at kReelWindow / 2, mid-window with the strip at its
        // top; position 0 puts it kReelRange lower, mid-window with the strip scrolled to its end.
        // The 70 is half the picture's height.
        const float centre = (1 - item.position) * kReelRange + kReelWindow / 2;
        AddDecoration(Place(strip, item.node, 15, centre - 70, 140, 140), item.sprite);
    };
    for (const auto& item : slot_items::kSlotItems) draw(item);
    draw(slot_items::kWrapCopy);
    // The shade is a child of the reel and not of the strip, so it stays still while the items
    // move beneath it.
    AddDecoration(Fill(reel, "Shade"), "game/reel_shade");
    scroll->content = strip;
    scroll->viewport = reel;
    return scroll;
}

}  // namespace

// Builds the machine's node tree and fills the component's scene-set fields. The energy bar and
// the raid view are not made here: MachineFeature::Build attaches them to the returned machine.
MachineManager* BuildMachine(Node* parent, float x, float y, UserCredentialSO* credential) {
    Node* root = Place(parent, "MachineManager", x, y, 720, 760);
    auto* machine = root->AddComponent<MachineManager>();

    // The wheel comes before the frame so that the frame lies over its lower part, from y 110 to
    // 270.
    Node* wheel = Place(root, "Wheel", 225, 0, 270, 270);
    AddDecoration(wheel, "game/wheel");
    AddDecoration(Place(root, "Frame", 20, 110, 680, 480), "game/machine_frame");

    Node* lampsNode = Fill(root, "Lamps");
    auto* lamps = lampsNode->AddComponent<Lamps>();
    // Bulbs around the frame, clockwise from the top-left corner.
    const float lampPos[][2] = {{48, 140},  {178, 126}, {308, 126}, {412, 126},
                                {542, 126}, {672, 140}, {684, 270}, {684, 410},
                                {672, 560}, {542, 574}, {412, 574}, {308, 574},
                                {178, 574}, {48, 560},  {36, 410},  {36, 270}};
    int lampIndex = 0;
    // The table holds centres, so each picture is shifted by half its size. For {48, 140} the
    // 30-unit bulb starts at (33, 125) and the 60-unit light at (18, 110), which keeps the two
    // concentric.
    for (const auto& p : lampPos) {
        const std::string index = std::to_string(lampIndex++);
        AddDecoration(Place(lampsNode, "Bulb#" + index, p[0] - 15, p[1] - 15, 30, 30),
                      "game/lamp_off");
        Node* light = Place(lampsNode, "Lamps#" + index, p[0] - 30, p[1] - 30, 60, 60);
        AddDecoration(light, "game/lamp_on");
        // Lights start dark and Lamps switches them on in turn; the unlit bulb is a separate node
        // that stays visible.
        light->SetActive(false);
        // The list order is the order of the chase, so the table must stay clockwise. Sixteen
        // lamps at 300 ms make a lap of 4.8 s.
        lamps->_lamps.emplace_back(light);
    }

    AddDecoration(Place(root, "TitlePlate", 200, 150, 320, 74), "game/title_plate");
    AddText(Place(root, "Title", 200, 150, 320, 74), "NARVO", 44, TextAnchor::MiddleCenter, kGold,
            true);
    AddDecoration(Place(root, "ReelWindow", 70, 236, 580, 198), "game/reel_window");
    // The reels are 170 wide and 182 apart, which leaves gaps of 12 and a margin of 23 on either
    // side of the 580-wide window plate.
    machine->_scrollRect1 = BuildReel(root, "ScrollRect1", 93, 250);
    machine->_scrollRect2 = BuildReel(root, "ScrollRect2", 275, 250);
    machine->_scrollRect3 = BuildReel(root, "ScrollRect3", 457, 250);
    // Added after the reels to lie over them. Its middle, y 335, is also the middle of the window
    // plate (236 + 99).
    AddDecoration(Place(root, "Payline", 60, 320, 600, 30), "game/payline");

    AddDecoration(Place(root, "RewardPlate", 110, 448, 500, 62), "game/reward_plate");
    machine->_rewardText = AddText(Place(root, "RewardText", 110, 448, 500, 62), "", 36,
                                   TextAnchor::MiddleCenter, kGold, true);
    AddDecoration(Place(root, "MultiplierBadge", 590, 160, 90, 56), "game/multiplier_badge");
    auto* multiplier = AddText(Place(root, "MultiplierText", 590, 160, 90, 56), "X1", 30,
                               TextAnchor::MiddleCenter, kCream, true);
    // Rich text lets the multiplier string carry markup tags.
    multiplier->richText = true;
    machine->_multiplierText = multiplier;

    // The button's own sound is off because the machine receives a separate clip for the spin
    // button below.
    machine->_spinButton = AddButton(Place(root, "SpinButton", 190, 612, 340, 136),
                                     "game/spin_button", "PUTAR", 48, kInk, ButtonSound::None);
    machine->_wheel = wheel;
    machine->_userCredentialSO = credential;

    machine->_spinBtnClip = machine_sounds::SpinButton();
    machine->_wheelClip = machine_sounds::WheelTick();
    machine->_wheelFinishClip = machine_sounds::WheelFinish();
    machine->_wheelFinishEndingClip = machine_sounds::WheelFinishEnding();
    machine->_shieldRewardSfx = machine_sounds::ShieldReward();
    // A spin (wind-up, laps and landing) takes 2 to 4 seconds.
    machine->_scrollSpeed = 3.0f;
    machine->_scrollUpSpeed = 0.25f;
    machine->_scrollUpDuration = 0.3f;
    return machine;
}

// Builds the raid panel and hands its parts to the view. The component sits on the root and only
// the child panel is hidden, so the view stays active while the panel is closed.
BajakView* BuildBajakView(Node* parent, const SpritesGallerySO* gallery) {
    Node* root = Fill(parent, "BajakView");
    auto* view = root->AddComponent<BajakView>();
    Node* panel = Fill(root, "Panel");
    AddImage(panel, "game/dim");
    AddDecoration(Place(panel, "Backdrop", 0, 160, 720, 960), "game/raid_backdrop");

    // Both cards share this layout. The avatar and label arguments are references to the view's
    // own fields, so making a card also fills them in.
    auto card = [&](const std::string& prefix, float x, engine::Weak<engine::Image>& avatar,
                    engine::Weak<engine::Text>& label) {
        Node* c = Place(panel, prefix + "Card", x, 420, 300, 380);
        AddDecoration(c, "game/raid_card");
        // Frame and avatar share the centre (150, 140) of the card: 50 + 100 and 90 + 60 across,
        // 40 + 100 and 80 + 60 down. Move or resize them together.
        AddDecoration(Place(c, "AvatarFrame", 50, 40, 200, 200), "game/avatar_frame");
        // A square picture inside the frame's inner circle.
        avatar = AddDecoration(Place(c, prefix + "AvatarImage", 90, 80, 120, 120),
                               "game/avatar_placeholder");
        label = AddText(Place(c, prefix + "Text", 20, 262, 260, 70), "", 30,
                        TextAnchor::MiddleCenter, kCream, true);
        return c;
    };
    view->_attackerCard = card("Attacker", 30, view->_attackerAvatarImage, view->_attackerText);
    view->_defenderCard = card("Defender", 390, view->_defenderAvatarImage, view->_defenderText);
    // Centred at x 360 between the cards, which end at 330 and start at 390, so it overlaps each
    // by 30 and has to be added after them.
    AddDecoration(Place(panel, "Versus", 300, 540, 120, 120), "game/versus");

    // The view gets the whole title node, so whatever it does to that node takes the picture and
    // the label along.
    Node* title = Place(panel, "BajakText", 110, 200, 500, 170);
    AddDecoration(title, "game/raid_title");
    AddText(Place(title, "Label", 0, 40, 500, 90), "BAJAK!", 64, TextAnchor::MiddleCenter, kGold,
            true);
    view->_bajakText = title;

    Node* bottom = Place(panel, "BottomPanel", 30, 830, 660, 210);
    // The strip starts with the success picture; the view also receives the names of both strip
    // sprites further down.
    view->_bottomPanelImage =
        AddDecoration(Fill(bottom, "BottomPanelImage"), "game/raid_strip_success");
    view->_bottomIconImage =
        AddDecoration(Place(bottom, "BottomIconImage", 24, 35, 140, 140), "game/coinbag");
    view->_resultText = AddText(Place(bottom, "ResultText", 176, 20, 460, 170), "", 32,
                                TextAnchor::MiddleLeft, kCream, true);
    // The badge sticks out of the strip on purpose of its coordinates: 20 above its top, and 10
    // past its right edge (590 + 80 against 660). It starts hidden.
    Node* vip = Place(bottom, "VipRewardIcon", 590, -20, 80, 80);
    AddDecoration(vip, "game/vip_badge");
    vip->SetActive(false);
    view->_vipRewardIcon = vip;
    view->_bottomPanel = bottom;

    // The listener holds a bare pointer to the view, so the button has to stay inside the view's
    // own tree and go away with it.
    AddButton(Place(panel, "CloseButton", 210, 1080, 300, 100), "game/button_gold", "TUTUP", 36,
              kInk, ButtonSound::None)
        ->AddListener([view] { view->ClosePanel(); });

    view->_panel = panel;
    view->_spritesGallerySO = gallery;
    view->_successPanelSprite = "game/raid_strip_success";
    view->_failedPanelSprite = "game/raid_strip_failed";
    view->_wooshSfx = machine_sounds::Woosh();
    view->_drumRoll = machine_sounds::DrumRoll();
    view->_winSfx = machine_sounds::Win();
    view->_lsoeSfx = machine_sounds::Lose();
    panel->SetActive(false);
    return view;
}

// Sets up three emitters and the two sounds without starting anything. MachineFeature::Build
// ignores the returned pointer, since the effects are started through the class's static methods.
CoinsParticleFX* BuildCoinsParticleFX(Node* parent) {
    Node* root = Fill(parent, "CoinsParticleFX");
    auto* fx = root->AddComponent<CoinsParticleFX>();

    // The emit duration stays 0, so all 14 coins leave at once, up to 60 degrees either side of
    // straight up. At 700 units per second and the default gravity of 900, a vertical coin peaks
    // about 272 units up after 0.78 s, just before its 0.9 s end.
    auto* simple =
        Place(root, "SimpleCoinParticle", 310, 520, 100, 100)->AddComponent<CoinParticles>();
    simple->_count = 14;
    simple->_lifetime = 0.9f;
    simple->_speedMin = 350;
    simple->_speedMax = 700;
    simple->_angleMin = 30;
    simple->_angleMax = 150;
    simple->_size = 44;
    simple->_spawnWidth = 200;

    // Sixty coins over 1.5 s is one every 25 ms on average, in a narrow jet within 20 degrees of
    // vertical. The fastest vertical coin rises about 890 units (1400 squared / 2200).
    auto* fountain =
        Place(root, "CoinFountainParticle", 310, 1180, 100, 100)->AddComponent<CoinParticles>();
    fountain->_count = 60;
    fountain->_emitDuration = 1.5f;
    fountain->_lifetime = 1.8f;
    fountain->_speedMin = 900;
    fountain->_speedMax = 1400;
    fountain->_angleMin = 70;
    fountain->_angleMax = 110;
    fountain->_size = 56;
    fountain->_gravity = 1100;
    fountain->_spawnWidth = 120;

    // The shower starts wholly above the parent's top edge, from y -80 to -40, and its angles
    // centre on 270, straight down. Even a coin launched straight down at 50 falls 1560 units in
    // its 2.4 s (120 + 1440), so a shorter lifetime would end the fall higher up.
    auto* sower = Place(root, "CoinSowerParticle", 0, -80, 720, 40)->AddComponent<CoinParticles>();
    sower->_count = 50;
    sower->_emitDuration = 2.5f;
    sower->_lifetime = 2.4f;
    sower->_speedMin = 50;
    sower->_speedMax = 200;
    sower->_angleMin = 240;
    sower->_angleMax = 300;
    sower->_size = 40;
    sower->_gravity = 500;
    sower->_spawnWidth = 700;

    fx->_simpleCoinParticle = simple;
    fx->_coinFountainParticle = fountain;
    fx->_coinSowerParticle = sower;
    fx->_simpleCoinSfx = machine_sounds::SimpleCoin();
    fx->_jackpotSfx = machine_sounds::Jackpot();
    return fx;
}

EnergyBarView* BuildEnergyBar(Node* parent) {
    AddDecoration(Place(parent, "EnergyIcon", 34, 112, 56, 56), "game/energy");
    Node* energyNode = Place(parent, "EnergyBarView", 92, 120, 340, 40);
    AddDecoration(energyNode, "game/energy_bar_bg");
    auto* energyBar = energyNode->AddComponent<EnergyBarView>();
    // The full bar, and over it SpinBar: the used share of the energy, shrinking towards the
    // right edge as the energy fills up (scale 0 when full, 1 when empty).
    AddDecoration(Place(energyNode, "EnergyFill", 6, 6, 328, 28), "game/energy_bar_fill");
    // Scaling shrinks a node towards its pivot, so the pivot goes to the right edge and x becomes
    // that edge, 334. At scale 0.25 the bar is 82 wide and spans 252 to 334.
    Node* spinBar = Place(energyNode, "SpinBar", 6, 6, 328, 28);
    spinBar->pivot = {1, 0.5f};
    spinBar->anchoredPosition.x = 6 + 328;
    AddDecoration(spinBar, "game/energy_bar_used");
    energyBar->_spinBar = spinBar;
    // Added after both bars so that the figures lie over them.
    energyBar->_spinText = AddText(Place(energyNode, "SpinText", 0, 0, 340, 40), "0/0", 26,
                                   TextAnchor::MiddleCenter, Color::White(), true);
    energyBar->_refillSfx = machine_sounds::EnergyRefill();
    return energyBar;
}

// Builds the reward popup in the overlay above the panels. The component's node stays active and
// only its child panel is switched, so ShowReward can be called while nothing is visible.
GeneralAnimateRewardManager* BuildAnimateReward(Node* root, const SpritesGallerySO* gallery) {
    Node* node = AddOverlay(root, Overlay::OverPanels, "GeneralAnimateRewardManager");
    auto* manager = node->AddComponent<GeneralAnimateRewardManager>();
    Node* panel = Fill(node, "Panel");
    // Each picture here gives up its raycast target, so a tap is not caught by it. Burst and item
    // picture share the centre (360, 450).
    AddImage(Place(panel, "Burst", 160, 250, 400, 400), "game/reward_burst")->raycastTarget = false;
    // The shield is only the starting picture; ShowReward replaces the sprite when a gallery is
    // set.
    manager->_itemImage =
        AddImage(Place(panel, "ItemImage", 260, 350, 200, 200), "game/shield_icon");
    manager->_itemImage->raycastTarget = false;
    AddImage(Place(panel, "Badge", 400, 340, 96, 96), "game/badge")->raycastTarget = false;
    manager->_badgeText = AddText(Place(panel, "BadgeText", 400, 340, 96, 96), "", 40,
                                  TextAnchor::MiddleCenter, Color::White(), true);
    panel->SetActive(false);
    manager->_panel = panel;
    manager->_spritesGallerySO = gallery;
    return manager;
}

}  // namespace Trelvani::machine_layout
