#pragma once
// Stars: the star owner panel ("StarManager" overlay, opened by the side menu's "para-bintang")
// and the star counter "StarPoin" of the top bar.
#include "engine/core/weak.h"
#include "features/feature.h"

namespace Trelvani {

class StarManager;
class StarPoinView;

class StarOwnersFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "star owners"; }
    // "StarManager", an overlay of the scene root, with its general panel "StarOwnerView"
    // (hidden): the title, the list "StarOwnerList" of rows "StarOwnerListItem#<name>" (each
    // with its "UsernameText") and a "CloseButton".
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;

private:
    engine::Weak<StarManager> _manager;
};

class StarPoinFeature final : public GameFeature {
public:
    std::string_view Name() const override { return "star counter"; }
    // "StarPoin" in the top bar: its pill, the star "Icon" and the number "StarText".
    void Build(FeatureScene& scene) override;
    void Construct(const FeatureContext& context) override;

private:
    engine::Weak<StarPoinView> _view;
};

}  // namespace Trelvani
