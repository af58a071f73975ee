#include "ui/list_kit.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/guard.h"
#include "engine/log.h"
#include "engine/node.h"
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
    engine::Guarded([&] { return "building row " + name; }, [&] { row = buildRow(staging_.get(), name); });
    if (!row || row->Parent() != staging_.get()) {
        // Whatever the builder left behind goes; a row it did not put there is not the list's.
        while (staging_->ChildCount() > 0) engine::DestroyImmediate(staging_->Child(0));
        return nullptr;
    }
    row->SetParent(parent, index);
    while (staging_->ChildCount() > 0) engine::DestroyImmediate(staging_->Child(0));
    return row;
}

void RowList::Remove(engine::Node* row) {
    if (!removed_) {
        removed_ = std::make_unique<engine::Node>("RemovedRows");
        removed_->SetActive(false);
    }
    row->SetActive(false);
    row->SetParent(removed_.get());
    row->Destroy();
}

void RowList::ApplyLayout(engine::Node* parent) {
    if (auto* v = parent->GetComponent<engine::VerticalLayout>()) v->Apply();
    if (auto* g = parent->GetComponent<engine::GridLayout>()) g->Apply();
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
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{refreshing_};

    std::unordered_set<std::string_view> wanted(keys.begin(), keys.end());
    std::unordered_map<std::string_view, engine::Node*> kept;
    for (const Entry& e : rows_) {
        engine::Node* row = e.node.get();
        if (!row || row->Parent() != parent) continue;  // gone, or no longer the list's
        // A row destroyed by someone else leaves with the removed ones, so its key is built anew.
        if (row->IsDestroyPending() || !wanted.count(e.key) || kept.count(e.key)) {
            Remove(row);
        } else {
            kept.emplace(e.key, row);
        }
    }

    std::vector<Entry> next;
    next.reserve(keys.size());
    std::unordered_set<std::string_view> placed;
    bool duplicate = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        if (!placed.insert(key).second) {
            duplicate = true;
            continue;
        }
        const int index = int(next.size());
        engine::Node* row = nullptr;
        if (auto it = kept.find(key); it != kept.end()) {
            row = it->second;
            row->SetSiblingIndex(index);
        } else {
            row = Build(parent, key, index);
            if (!row) continue;
        }
        next.push_back({key, engine::Weak<engine::Node>(row)});
        if (bind) engine::Guarded([&] { return "binding row " + row->name; }, [&] { bind(row, i); });
    }
    if (duplicate) engine::log::Warning("list {} skipped rows with a key seen before", templateName);
    // A binding may have destroyed its row.
    std::erase_if(next, [&](const Entry& e) {
        engine::Node* row = e.node.get();
        if (row && !row->IsDestroyPending()) return false;
        if (row && row->Parent() == parent) Remove(row);
        return true;
    });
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

RowList* AddScrollList(engine::Node* parent, const std::string& name, float x, float y, float w, float h,
                       const RowLayout& layout, const std::string& templateName, RowBuilder buildRow) {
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

RowList* AddRowList(engine::Node* parent, const std::string& name, float x, float y, float w, float h,
                    const RowLayout& layout, const std::string& templateName, RowBuilder buildRow) {
    engine::Node* node = Place(parent, name, x, y, w, h);
    AddLayout(node, layout, false);
    auto* list = node->AddComponent<RowList>();
    list->templateName = templateName;
    list->buildRow = std::move(buildRow);
    return list;
}

}  // namespace Trelvani::layout
