#pragma once
// The player's notification list. Choosing "notification" in the side menu opens the panel and
// asks the back end for the list ("fetch-notif"); the answer (a NotifLogs frame) hands every entry
// to AddNotifLog. Each id shows once: rows are never removed, and only ids not seen before add a
// row, at the bottom, in the order the back end lists them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "net/network_emitter.h"

namespace engine {
class Node;
class Image;
class Text;
}  // namespace engine

namespace Trelvani {

class OtherProfileTrigger;

namespace layout {
class RowList;
}

struct NotificationData {
    std::int32_t id = 0;
    std::string message;
    std::string iconName;
    std::string otherUsername;
};

// One row of the list ("NotificationListItem#<id>"): the other player's avatar and the text.
class NotificationListItem : public engine::Component {
    NARVO_COMPONENT(NotificationListItem)
public:
    // Scene-set (by the row builder).
    engine::Weak<engine::Image> _icon;
    engine::Weak<engine::Text> _text;
    // Touching the row opens the other player's profile bubble.
    engine::Weak<OtherProfileTrigger> _otherProfileTrigger;

    // Shows `str`, gives the row's trigger the other player's name and loads `otherUsername`'s
    // public avatar into the icon; `sprite` (the icon key) is not shown.
    void Setup(const std::string& sprite, const std::string& str, const std::string& otherUsername);
    const std::string& OtherUsername() const { return _otherUsername; }
    bool IsSetUp() const { return _isSetUp; }

private:
    std::string _otherUsername;
    bool _isSetUp = false;
};

// The notification panel and its list.
class NotificationView : public engine::Component {
    NARVO_COMPONENT(NotificationView)
public:
    // Scene-set: the panel (a general panel that slides in when shown) and the rows' list, whose
    // row builder is the row's template.
    engine::Weak<engine::Node> _panel;
    engine::Weak<layout::RowList> _content;

    void OpenPanel();
    // A new row for notification `id` at the bottom of the list, set up with the other three.
    void SpawnItem(std::int32_t id, const std::string& sprite, const std::string& str,
                   const std::string& otherUsername);

private:
    struct Row {
        std::int32_t id;
        std::string sprite;
        std::string str;
        std::string otherUsername;
    };
    std::vector<Row> _rows;
};

class NotificationManager : public engine::Component {
    NARVO_COMPONENT(NotificationManager)
public:
    // Scene-set.
    NotificationView* _notificationView = nullptr;

    // Keeps the emitter and listens to the side menu (until this component is destroyed).
    void Construct(const Networking::NetworkEmitter& networkEmitter);
    // "notification": opens the panel and sends "fetch-notif"; other names are ignored.
    void HandleOnChooseSideMenu(const std::string& menuName);
    // One entry of a NotifLogs frame; an id already listed is ignored.
    void AddNotifLog(std::int32_t id, const std::string& iconName, const std::string& content,
                     const std::string& otherUsername);

    const std::vector<NotificationData>& NotificationDatas() const { return _notificationDatas; }

private:
    std::vector<NotificationData> _notificationDatas;
    Networking::NetworkEmitter _networkEmitter;
    engine::Subscription _sideMenuSubscription;
};

}  // namespace Trelvani
