#pragma once
// The star owners: the side menu's "para-bintang" entry opens a panel listing the user names of
// the players who hold the stars. The list is fixed in the client and holds one name.
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Trelvani {

namespace layout {
class RowList;
}

// One row of the star owner list: the owner's user name.
class StarOwnerListItem : public engine::Component {
    NARVO_COMPONENT(StarOwnerListItem)
public:
    engine::Weak<engine::Text> _usernameText;

    void Setup(const std::string& username);
};

class StarOwnerView : public engine::Component {
    NARVO_COMPONENT(StarOwnerView)
public:
    // Scene-set: the panel shown by OpenPanel and the list whose rows are StarOwnerListItem.
    engine::Weak<engine::Node> _panel;
    engine::Weak<layout::RowList> _starOwnerContent;

    void OpenPanel();
    // Adds a row for `ownerUsername` after the rows already there.
    void SpawnItem(const std::string& ownerUsername);

private:
    std::vector<std::string> _spawned;
};

class StarManager : public engine::Component {
    NARVO_COMPONENT(StarManager)
public:
    // The one star owner the client knows.
    static constexpr const char* kStarOwner = "pirta";

    engine::Weak<StarOwnerView> _starOwnerView;

    // Listens to the side menu's choices until the manager is destroyed.
    void Construct(engine::Event<const std::string&>& onChooseSideMenu);
    void HandleOnChooseSideMenu(const std::string& menuName);

    const std::vector<std::string>& StarOwnersUsername() const { return _starOwnersUsername; }

private:
    std::vector<std::string> _starOwnersUsername;
    engine::Subscription _sideMenuSubscription;
};

}  // namespace Trelvani
