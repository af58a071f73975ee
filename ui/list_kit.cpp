#include "ui/list_kit.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/guard.h"
#include "engine/base/log.h"
#include "engine/core/node.h"
#include "ui/layout_kit.h"

namespace Trelvani::layout {

RowLayout VerticalRows(float spacing, engine::Padding padding) {
    RowLayout layout;
    layout.kind = RowLayout::Kind::Vertical;
    layout.spacing = spacing;
    layout.padding = padding;
    return layout;
}

RowLayout GridCells(engine::Vec2f cellSize, engine::Vec2f spacing, int columns, bool centerRows) {
    RowLayout layout;
    layout.kind = RowLayout::Kind::Grid;
    layout.cellSize = cellSize;
    layout.cellSpacing = spacing;
    layout.columns = columns;
    layout.centerRows = centerRows;
    return layout;
}

RowList::RowList() = default;
RowList::~RowList() = default;

// A key is just the position: going from five records to three keeps rows 0 to 2, binds them to
// whatever records are there now, and removes rows 3 and 4.
std::vector<std::string> RowList::IndexKeys(std::size_t count) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) keys.push_back(std::to_string(i));
    return keys;
}

engine::Node* RowList::Content() const {
    if (engine::Node* c = content.get()) return c;
    return node();
}

engine::Node* RowList::Row(std::string_view key) const {
    for (const Entry& e : rows_)
        if (e.key == key) return e.node.get();
    return nullptr;
}

// Skips rows whose node is gone, so the result can be shorter than Count().
std::vector<engine::Node*> RowList::Rows() const {
    std::vector<engine::Node*> out;
    out.reserve(rows_.size());
    for (const Entry& e : rows_)
        if (engine::Node* n = e.node.get()) out.push_back(n);
    return out;
}

engine::Node* RowList::Build(engine::Node* parent, const std::string& key, int index) {
    if (!buildRow) return nullptr;
    if (!staging_) staging_ = std::make_unique<engine::Node>("Staging");
    // The builder measures from a parent of the container's size.
    staging_->sizeDelta = parent->RectSize();
    const std::string name = templateName + "#" + key;
    engine::Node* row = nullptr;
    engine::Guarded([&] { return "building row " + name; },
                    [&] { row = buildRow(staging_.get(), name); });
    if (!row || row->Parent() != staging_.get()) {
        // Whatever the builder left behind goes; a row it did not put there is not the list's.
        while (staging_->ChildCount() > 0) engine::DestroyImmediate(staging_->Child(0));
        return nullptr;
    }
    // The row leaves staging first; the clean-up after it destroys what is still there, such as
    // extra nodes the builder made.
    row->SetParent(parent, index);
    while (staging_->ChildCount() > 0) engine::DestroyImmediate(staging_->Child(0));
    return row;
}

void RowList::Remove(engine::Node* row) {
    if (!removed_) {
        removed_ = std::make_unique<engine::Node>("RemovedRows");
        removed_->SetActive(false);
    }
    // Detaching at once takes the row out of the sibling positions and the layout, while the node
    // itself lives until its deferred destruction, so a click handler on it can still finish.
    row->SetActive(false);
    row->SetParent(removed_.get());
    row->Destroy();
}

void RowList::ApplyLayout(engine::Node* parent) {
    if (auto* v = parent->GetComponent<engine::VerticalLayout>()) v->Apply();
    if (auto* g = parent->GetComponent<engine::GridLayout>()) g->Apply();
}

// Finds a longest increasing run by keeping, for each run length, the slot with the lowest end
// position. With kept rows at positions 2, 0, 1, slot 1 replaces slot 0 as the best run of length
// one and slot 2 extends it, so `before` leads from slot 2 back to slot 1: those two stay and slot
// 0 alone moves.
std::vector<bool> RowList::InOrder(const engine::Node* parent, const std::vector<Slot>& slots) {
    // The kept rows whose sibling order already matches the records' order, as many as possible
    // (the longest increasing run of their current positions), stay where they are.
    std::unordered_map<const engine::Node*, int> position;
    position.reserve(parent->ChildCount());
    for (std::size_t i = 0; i < parent->ChildCount(); ++i)
        position.emplace(parent->Child(i), int(i));
    std::vector<int> at(slots.size(), -1);
    // RefreshKeys passes only rows it found under `parent`, so the lookup hits; slots still to be
    // built keep -1 and take no part in the run.
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (slots[k].row) at[k] = position[slots[k].row];
    std::vector<int> tails;  // tails[n]: the slot ending the best run of length n + 1 found so far
    std::vector<int> before(slots.size(), -1);
    for (int k = 0; k < int(slots.size()); ++k) {
        if (at[k] < 0) continue;
        auto it = std::lower_bound(tails.begin(), tails.end(), at[k],
                                   [&](int t, int v) { return at[t] < v; });
        if (it != tails.begin()) before[k] = *(it - 1);
        if (it == tails.end())
            tails.push_back(k);
        else
            *it = k;
    }
    std::vector<bool> stays(slots.size(), false);
    for (int k = tails.empty() ? -1 : tails.back(); k >= 0; k = before[k]) stays[k] = true;
    return stays;
}

void RowList::RefreshKeys(const std::vector<std::string>& keys,
                          const std::function<void(engine::Node* row, std::size_t index)>& bind) {
    engine::Node* parent = Content();
    if (!parent) return;
    if (refreshing_) {
        engine::log::Warning("list {} refreshed while refreshing; ignored", templateName);
        return;
    }
    refreshing_ = true;
    // Clears the flag on every way out, exceptions included; left set, it would make the list
    // ignore all later refreshes.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{refreshing_};

    // The first record of each key makes its row; a key seen again is skipped.
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(keys.size());
    // emplace leaves an earlier entry alone: keys a, b, a give a = 0 and b = 1, two entries for
    // three keys, and the slot loop below drops index 2.
    for (std::size_t i = 0; i < keys.size(); ++i) first.emplace(keys[i], i);
    const bool duplicate = first.size() != keys.size();

    std::unordered_map<std::string_view, engine::Node*> kept;
    kept.reserve(rows_.size());
    for (const Entry& e : rows_) {
        engine::Node* row = e.node.get();
        if (!row || row->Parent() != parent) continue;  // gone, or no longer the list's
        // A row destroyed by someone else leaves with the removed ones, so its key is built anew.
        if (row->IsDestroyPending() || !first.count(e.key) || kept.count(e.key)) {
            Remove(row);
        } else {
            kept.emplace(e.key, row);
        }
    }

    // The rows in the records' order.
    std::vector<Slot> slots;
    slots.reserve(first.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (first.find(keys[i])->second != i) continue;
        auto it = kept.find(keys[i]);
        slots.push_back({i, it == kept.end() ? nullptr : it->second});
    }
    const std::vector<bool> stays = InOrder(parent, slots);

    // Every row that moves or is new goes right after the row before it in the records' order.
    auto afterPrevious = [parent](engine::Node* previous, engine::Node* row) {
        if (!previous) return 0;
        const int at = previous->SiblingIndex();
        // A row now before `previous` shifts it down by one when taken out. With `previous` at 2,
        // a row from position 0 must be set to 2 to land right after it, while a new row or one
        // from further back goes to 3.
        return row && row->Parent() == parent && row->SiblingIndex() < at ? at : at + 1;
    };
    std::vector<Entry> next;
    std::vector<std::size_t> records;  // of the rows in `next`
    next.reserve(slots.size());
    records.reserve(slots.size());
    engine::Node* previous = nullptr;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const std::string& key = keys[slots[k].record];
        engine::Node* row = slots[k].row;
        if (!row) {
            row = Build(parent, key, afterPrevious(previous, nullptr));
            // A failed build leaves `previous` and both lists alone, so the next row follows the
            // last good one; with no entry stored, the next refresh tries this key again.
            if (!row) continue;
        } else if (!stays[k]) {
            row->SetSiblingIndex(afterPrevious(previous, row));
        }
        next.push_back({key, engine::Weak<engine::Node>(row)});
        records.push_back(slots[k].record);
        previous = row;
    }
    if (bind) {
        // Runs once all rows are in place. An earlier binding may have destroyed a later row,
        // hence the check for each.
        for (std::size_t k = 0; k < next.size(); ++k) {
            engine::Node* row = next[k].node.get();
            if (!row || row->IsDestroyPending()) continue;
            engine::Guarded([&] { return "binding row " + row->name; },
                            [&] { bind(row, records[k]); });
        }
    }
    if (duplicate)
        engine::log::Warning("list {} skipped rows with a key seen before", templateName);
    // A binding may have destroyed its row (or a row bound before it).
    std::erase_if(next, [&](const Entry& e) {
        engine::Node* row = e.node.get();
        if (row && !row->IsDestroyPending()) return false;
        // A row still waiting for its destruction would otherwise take up space in the layout
        // below.
        if (row && row->Parent() == parent) Remove(row);
        return true;
    });
    // Until here Row, Rows and Count answer from the previous refresh, even inside `bind`.
    rows_ = std::move(next);

    if (engine::Node* empty = emptyState.get()) empty->SetActive(rows_.empty());
    ApplyLayout(parent);
}

void RowList::Clear() { RefreshKeys({}, nullptr); }

namespace {

void AddLayout(engine::Node* container, const RowLayout& layout, bool fitHeight) {
    if (layout.kind == RowLayout::Kind::Vertical) {
        auto* v = container->AddComponent<engine::VerticalLayout>();
        v->padding = layout.padding;
        v->spacing = layout.spacing;
        v->fitHeight = fitHeight;
    } else {
        auto* g = container->AddComponent<engine::GridLayout>();
        g->padding = layout.padding;
        g->cellSize = layout.cellSize;
        g->spacing = layout.cellSpacing;
        g->columns = layout.columns;
        g->centerRows = layout.centerRows;
        g->fitHeight = fitHeight;
    }
}

}  // namespace

RowList* AddScrollList(engine::Node* parent, const std::string& name, float x, float y, float w,
                       float h, const RowLayout& layout, const std::string& templateName,
                       RowBuilder buildRow) {
    engine::Node* node = Place(parent, name, x, y, w, h);
    // Built inactive, so the scroll view wakes with its viewport and content set.
    node->SetActive(false);
    auto* scroll = node->AddComponent<engine::ScrollRect>();
    engine::Node* viewport = Fill(node, "Viewport");
    viewport->AddComponent<engine::RectMask>();
    // The content hangs from the viewport's top edge and grows downwards with its rows.
    engine::Node* content = &viewport->AddChild("Content");
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    // With the anchors spread across the top edge, zero width here means the viewport's full
    // width; the height is left to the layout, which is added with fitHeight on.
    content->sizeDelta = {0, 0};
    content->anchoredPosition = {0, 0};
    AddLayout(content, layout, true);
    scroll->viewport = viewport;
    scroll->content = content;
    auto* list = node->AddComponent<RowList>();
    list->templateName = templateName;
    list->buildRow = std::move(buildRow);
    list->content = content;
    node->SetActive(true);
    return list;
}

RowList* AddRowList(engine::Node* parent, const std::string& name, float x, float y, float w,
                    float h, const RowLayout& layout, const std::string& templateName,
                    RowBuilder buildRow) {
    engine::Node* node = Place(parent, name, x, y, w, h);
    AddLayout(node, layout, false);
    // `content` stays unset, so Content() falls back to this node and the rows become its direct
    // children.
    auto* list = node->AddComponent<RowList>();
    list->templateName = templateName;
    list->buildRow = std::move(buildRow);
    return list;
}

}  // namespace Trelvani::layout
