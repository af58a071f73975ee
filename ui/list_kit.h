#pragma once
// Lists of rows made at run time from records: a scroll view or a plain box, rows laid out top to
// bottom or in a grid, built by a row builder (the list's prefab) and named Template#key, and a
// refresh by key that keeps what it can.
//
//     RowList* list = AddScrollList(view, "NotificationList", 40, 200, 640, 900, VerticalRows(12),
//                                   "NotificationListItem", [](Node* parent, const std::string&
//                                   name) {
//         Node* row = Place(parent, name, 0, 0, 640, 120);          // its height is the row's
//         auto* item = row->AddComponent<NotificationListItem>();
//         item->_titleText = AddText(Place(row, "TitleText", 20, 10, 600, 50), "", 28);
//         return row;                                               // item wakes up in the list
//     });
//     list->emptyState = AddText(Place(list->node(), "EmptyText", 0, 400, 640, 60), emptyText,
//     28)->node();
//     ...
//     list->Refresh(records, [](const Notification& n) { return n.id; },
//                   [](Node* row, const Notification& n) {
//                   row->GetComponent<NotificationListItem>()->Init(n); });
//
// A refresh builds rows for new keys, binds again (without rebuilding) the rows whose key stays,
// removes the rows whose key went, and makes the records' order the rows' sibling order (moving
// as few rows as it can; the container holds only rows, the empty state lies outside it).
// Records without a key use RefreshByIndex (rows Template#0, Template#1, ...). The rows, their
// order, their layout and the empty state are right as soon as Refresh returns: removed rows
// leave the tree at once (their destruction follows at the end of the frame, so a row's own
// button may refresh its list). A row is built on a detached parent and joins the list
// complete, so its components wake with the fields the builder set, like an instantiated prefab.
// A binding or a builder that throws is logged and the refresh goes on.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/weak.h"
#include "engine/gfx/widgets.h"

namespace engine {
class Node;
}

namespace Trelvani::layout {

// How rows are laid out in their container.
struct RowLayout {
    enum class Kind { Vertical, Grid };
    Kind kind = Kind::Vertical;
    engine::Padding padding;
    float spacing = 0;                 // Vertical: between rows (each row keeps its height)
    engine::Vec2f cellSize{100, 100};  // Grid
    engine::Vec2f cellSpacing{0, 0};   // Grid
    int columns = 0;                   // Grid: 0 fits as many as the width allows
    bool centerRows = false;           // Grid: a short last row is centred
};
RowLayout VerticalRows(float spacing = 0, engine::Padding padding = {});
RowLayout GridCells(engine::Vec2f cellSize, engine::Vec2f spacing = {0, 0}, int columns = 0,
                    bool centerRows = false);

// Builds one row as a child of `parent` named `name`, and returns it.
using RowBuilder = std::function<engine::Node*(engine::Node* parent, const std::string& name)>;

// The key of a row, as its name shows it.
inline std::string RowKey(std::string_view key) { return std::string(key); }
template <typename T>
requires std::is_integral_v<T> std::string RowKey(T key) { return std::to_string(key); }

// The rows of one list, on the list's node.
class RowList : public engine::Component {
    NARVO_COMPONENT(RowList)
public:
    RowList();
    ~RowList() override;

    std::string templateName;  // rows are named templateName + "#" + key
    RowBuilder buildRow;
    engine::Weak<engine::Node> content;     // the rows' parent; the list's own node when unset
    engine::Weak<engine::Node> emptyState;  // shown after a refresh without rows, hidden otherwise

    // Shows `records` (a vector), one row per key of keyOf(record) (a text or a whole number; a
    // key seen again is skipped), and calls bind(row, record) for each row, new or kept.
    template <typename Records, typename KeyOf, typename Bind>
    void Refresh(const Records& records, KeyOf&& keyOf, Bind&& bind) {
        std::vector<std::string> keys;
        keys.reserve(records.size());
        for (const auto& record : records) keys.push_back(RowKey(keyOf(record)));
        RefreshKeys(keys, [&](engine::Node* row, std::size_t i) { bind(row, records[i]); });
    }
    // The same for records without a key: the row of record i is named templateName#i.
    template <typename Records, typename Bind>
    void RefreshByIndex(const Records& records, Bind&& bind) {
        RefreshKeys(IndexKeys(records.size()),
                    [&](engine::Node* row, std::size_t i) { bind(row, records[i]); });
    }
    // The keyed refresh itself; bind gets the index of the key in `keys`.
    void RefreshKeys(const std::vector<std::string>& keys,
                     const std::function<void(engine::Node* row, std::size_t index)>& bind);
    // Removes every row (and shows the empty state).
    void Clear();

    // The row of `key`, or null.
    engine::Node* Row(std::string_view key) const;
    // The rows in their order.
    std::vector<engine::Node*> Rows() const;
    std::size_t Count() const { return rows_.size(); }

private:
    struct Entry {
        std::string key;
        engine::Weak<engine::Node> node;
    };
    struct Slot {
        std::size_t record;
        engine::Node* row;  // kept, or null: to build
    };
    static std::vector<std::string> IndexKeys(std::size_t count);
    static std::vector<bool> InOrder(const engine::Node* parent, const std::vector<Slot>& slots);
    engine::Node* Content() const;
    engine::Node* Build(engine::Node* parent, const std::string& key, int index);
    void Remove(engine::Node* row);
    void ApplyLayout(engine::Node* parent);

    std::vector<Entry> rows_;
    // Detached nodes: where a row is built, and where removed rows wait for their destruction.
    std::unique_ptr<engine::Node> staging_;
    std::unique_ptr<engine::Node> removed_;
    bool refreshing_ = false;
};

// A vertical scroll view `name` at (x, y, w, h) in `parent`: a ScrollRect on the node, a clipping
// "Viewport" filling it and the rows' "Content" at the viewport's top, as high as its rows.
RowList* AddScrollList(engine::Node* parent, const std::string& name, float x, float y, float w,
                       float h, const RowLayout& layout, const std::string& templateName,
                       RowBuilder buildRow);
// A box `name` at (x, y, w, h) that holds its rows itself, without scrolling (a fixed set such as
// the 16 magic pots).
RowList* AddRowList(engine::Node* parent, const std::string& name, float x, float y, float w,
                    float h, const RowLayout& layout, const std::string& templateName,
                    RowBuilder buildRow);

}  // namespace Trelvani::layout
