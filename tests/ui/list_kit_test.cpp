/*
 * Checks that row lists match their records right after a refresh: the right rows, in record
 * order, laid out, with the rows of surviving keys kept as the same nodes. One test refreshes by
 * record id, first through fixed steps and then through random mixes; the other refreshes by index
 * in a grid, from inside a click on a row that the refresh removes. Removed rows leave the tree at
 * once, and weak references to them read null after one engine step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/input.h"
#include "engine/gfx/widgets.h"
#include "ui/layout_kit.h"
#include "ui/list_kit.h"

namespace Trelvani {
namespace {

using engine::Node;
using namespace layout;

// A row's view: remembers the id it was given when it woke.
class ProbeItem : public engine::Component {
    NARVO_COMPONENT(ProbeItem)
public:
    int id = -1;
    // Starts different from id, so a row that never woke fails the comparison.
    int idAtAwake = -2;
    // The two ids match only if Awake runs after the builder has set id; waking earlier would
    // record -1.
    void Awake() override { idAtAwake = id; }
};

struct Record {
    int id;
    std::string title;
};

std::vector<std::string> ChildNames(const Node* node) {
    std::vector<std::string> names;
    for (const auto& child : node->Children()) names.push_back(child->name);
    return names;
}

TEST(ListKitTest, KeyedRefreshAddsKeepsRemovesAndOrdersRows) {
    engine::Engine engine;
    Node* view = Fill(&engine.Root(), "NotificationView");
    int builds = 0;
    RowList* list =
        AddScrollList(view, "NotificationList", 40, 100, 640, 300, VerticalRows(10),
                      "NotificationListItem", [&](Node* parent, const std::string& name) {
                          // Counts rows built over the whole test, which shows whether a refresh
                          // reused a row or made a new one.
                          ++builds;
                          Node* row = Place(parent, name, 0, 0, 640, 100);
                          auto* item = row->AddComponent<ProbeItem>();
                          // The key follows the '#' in the name the list passes in, so
                          // "NotificationListItem#3" gives 3.
                          item->id = std::stoi(name.substr(name.find('#') + 1));
                          AddText(Place(row, "TitleText", 20, 0, 600, 100), "", 28);
                          return row;
                      });
    // A child of the list node, not of the content, so it never counts among the rows.
    Node* empty = Place(list->node(), "EmptyText", 0, 100, 640, 60);
    list->emptyState = empty;
    Node* content = list->node()->Find("Viewport/Content");
    ASSERT_NE(content, nullptr);

    struct Step {
        std::vector<Record> records;
        std::vector<std::string> rows;
        int builds;
    };
    // Each step starts from the rows the previous one left, and its build count is a running
    // total. Going from 1, 2, 3 to 3, 1, 4 builds only row 4, for a total of 4. After the list is
    // emptied, id 2 is built anew and makes it 5, so removed rows are not reused.
    const Step steps[] = {
        {{}, {}, 0},
        {{{1, "a"}, {2, "b"}, {3, "c"}},
         {"NotificationListItem#1", "NotificationListItem#2", "NotificationListItem#3"},
         3},
        {{{3, "C"}, {1, "A"}, {4, "d"}},
         {"NotificationListItem#3", "NotificationListItem#1", "NotificationListItem#4"},
         4},
        {{{4, "d"}, {1, "A"}, {4, "again"}},
         {"NotificationListItem#4", "NotificationListItem#1"},
         4},  // first one wins
        {{}, {}, 4},
        {{{2, "b"}}, {"NotificationListItem#2"}, 5},
        {{{5, "e"}, {2, "b"}, {6, "f"}, {7, "g"}},
         {"NotificationListItem#5", "NotificationListItem#2", "NotificationListItem#6",
          "NotificationListItem#7"},
         8},
        {{{7, "g"}, {8, "h"}, {6, "f"}, {2, "b"}, {5, "e"}},
         {"NotificationListItem#7", "NotificationListItem#8", "NotificationListItem#6",
          "NotificationListItem#2", "NotificationListItem#5"},
         9},
        {{{2, "b"}, {7, "G"}, {5, "e"}, {6, "f"}},
         {"NotificationListItem#2", "NotificationListItem#7", "NotificationListItem#5",
          "NotificationListItem#6"},
         9},
    };
    // Rows of the previous step by name, to compare node addresses.
    std::map<std::string, Node*> before;
    for (std::size_t s = 0; s < std::size(steps); ++s) {
        const Step& step = steps[s];
        SCOPED_TRACE("step " + std::to_string(s));
        list->Refresh(
            step.records, [](const Record& r) { return r.id; },
            [](Node* row, const Record& r) {
                row->Find("TitleText")->GetComponent<engine::Text>()->text = r.title;
            });
        // Right at once: the rows and only they, in order, laid out, the empty state.
        EXPECT_EQ(ChildNames(content), step.rows);
        EXPECT_EQ(builds, step.builds);
        EXPECT_EQ(empty->ActiveSelf(), step.rows.empty());
        EXPECT_EQ(list->Count(), step.rows.size());
        std::map<std::string, Node*> now;
        std::vector<engine::Weak<Node>> gone;
        for (std::size_t i = 0; i < step.rows.size(); ++i) {
            Node* row = content->Child(i);
            now[row->name] = row;
            EXPECT_EQ(list->Rows()[i], row);
            EXPECT_EQ(row->GetComponent<ProbeItem>()->idAtAwake,
                      row->GetComponent<ProbeItem>()->id);
            // Rows and records can share an index because the one duplicate comes last in its
            // step.
            EXPECT_EQ(row->Find("TitleText")->GetComponent<engine::Text>()->text,
                      step.records[i].title);
            // The list starts at y 100 and each row takes 100 plus a gap of 10, so the third row
            // is at 320.
            EXPECT_FLOAT_EQ(row->WorldRect().y, 100 + 110 * float(i));
            if (auto it = before.find(row->name); it != before.end()) {
                EXPECT_EQ(it->second, row) << row->name;  // kept, not rebuilt
            }
        }
        for (const auto& [name, row] : before) {
            if (now.count(name)) continue;
            // Searched from the root, so a removed row can't linger elsewhere in the tree.
            EXPECT_EQ(engine.Root().FindDescendant(name), nullptr) << name;
            // Weak, because the raw pointer can't be used to tell whether the node has been
            // destroyed.
            gone.emplace_back(row);
        }
        engine.RunFixedStep(1);
        for (const auto& row : gone) EXPECT_EQ(row.get(), nullptr);
        before = now;
    }

    // Any mix of kept, new, gone and moved keys ends in the records' order, keeping every row
    // whose key stays.
    std::mt19937 random(7);
    // The fixed seed keeps the random draws the same on each run. The first round starts from the
    // rows the last step left.
    for (int round = 0; round < 200; ++round) {
        std::vector<Record> records;
        // Keeps each id about two times in three, with no duplicates, so the row count must equal
        // the record count.
        for (int id = 0; id < 12; ++id)
            if (random() % 3) records.push_back({id, "t" + std::to_string(round)});
        std::shuffle(records.begin(), records.end(), random);
        std::map<std::string, Node*> previous;
        for (Node* row : list->Rows()) previous[row->name] = row;
        list->Refresh(
            records, [](const Record& r) { return r.id; }, [](Node*, const Record&) {});
        // Must stop here on a mismatch, as the loop below reads a child for each record.
        ASSERT_EQ(content->ChildCount(), records.size()) << "round " << round;
        for (std::size_t i = 0; i < records.size(); ++i) {
            Node* row = content->Child(i);
            ASSERT_EQ(row->name, "NotificationListItem#" + std::to_string(records[i].id))
                << "round " << round;
            if (auto it = previous.find(row->name); it != previous.end()) {
                EXPECT_EQ(it->second, row) << "round " << round;
            }
        }
    }
}

TEST(ListKitTest, IndexRowsInAGridAndARowThatRefreshesItsOwnList) {
    engine::Engine engine;
    Node* view = Fill(&engine.Root(), "MagicPotView");
    // Declared before the list is made because the click handlers capture it by reference and
    // refresh through it.
    RowList* pots = nullptr;
    std::vector<int> records(16, 0);
    pots = AddRowList(view, "PotGrid", 60, 300, 600, 600, GridCells({140, 140}, {20, 20}, 4),
                      "MagicPotBtn", [&](Node* parent, const std::string& name) {
                          Node* pot = Place(parent, name, 0, 0, 140, 140);
                          AddButton(pot, "game/pill", "");
                          return pot;
                      });
    pots->RefreshByIndex(records, [&](Node* pot, int) {
        // A refresh can fill the same button again, and without this its handlers would pile up.
        pot->GetComponent<engine::Button>()->RemoveAllListeners();
        pot->GetComponent<engine::Button>()->AddListener([&] {
            // Shrinks the list from within the click, so the tapped row is removed while its own
            // handler is still running.
            records.resize(3);
            pots->RefreshByIndex(records, [](Node*, int) {});
        });
    });
    ASSERT_EQ(pots->Count(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pots->node()->Child(i)->name, "MagicPotBtn#" + std::to_string(i));
    // With four columns, index 10 is column 2 of row 2. Cells repeat every 140 + 20 = 160, which
    // puts it at x 380, y 620.
    Node* tapped = pots->Row("10");
    const auto r = tapped->WorldRect();
    EXPECT_FLOAT_EQ(r.x, 60 + 2 * 160);
    EXPECT_FLOAT_EQ(r.y, 300 + 2 * 160);
    Node* first = pots->Row("0");

    engine::Weak<Node> tappedRef(tapped);
    // Taps the middle of the 140 by 140 cell. The handler has run by the time Tap returns, so the
    // rows can be checked without a step.
    EXPECT_EQ(engine::Input::Tap({r.x + 70, r.y + 70}), tapped);
    EXPECT_EQ(ChildNames(pots->node()),
              (std::vector<std::string>{"MagicPotBtn#0", "MagicPotBtn#1", "MagicPotBtn#2"}));
    // Index 0 is still in range, so its node is kept.
    EXPECT_EQ(pots->Row("0"), first);
    EXPECT_EQ(pots->Row("10"), nullptr);
    // The tapped node is gone after this step; from here on it may be reached only through the
    // weak reference.
    engine.RunFixedStep(1);
    EXPECT_EQ(tappedRef.get(), nullptr);
    EXPECT_EQ(pots->Count(), 3u);
}

}  // namespace
}  // namespace Trelvani
