/*
 * Checks that click buttons can be found by a name made of their operation plus "Button", and that
 * clicking one runs its handler. The first half creates buttons with a handler; the second binds a
 * handler to a button already placed in a row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/gfx/widgets.h"
#include "ui/layout_kit.h"

namespace Trelvani {
namespace {

TEST(LayoutKitTest, ClickButtonsAreNamedAfterTheirOperationAndCallIt) {
    engine::Engine engine;
    engine::Node& view = *layout::Fill(&engine.Root(), "SomeView");
    std::vector<std::string> calls;
    struct Case {
        const char* op;
        const char* name;
        const char* label;
    };
    const Case cases[] = {{"Login", "LoginButton", "MASUK"},
                          {"ClaimAndClose", "ClaimAndCloseButton", "KLAIM"},
                          {"OpenShop", "OpenShopButton", ""}};
    for (const Case& c : cases) {
        // Captured by value below, because the handler runs in the next loop, after this local is
        // gone.
        const std::string op = c.op;
        layout::AddClickButton(&view, op, 10, 20, 200, 80, "game/button_gold", c.label, 30,
                               [&calls, op] { calls.push_back(op); });
    }
    // Runs once all three buttons exist, so a handler attached to the wrong one would push another
    // operation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        engine::Node* node = view.Find(c.name);
        ASSERT_NE(node, nullptr);
        engine::Node* label = node->Find("Label");
        if (*c.label) {
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->GetComponent<engine::Text>()->text, c.label);
        } else {
            // An empty label makes no Label child at all, rather than a blank one.
            EXPECT_EQ(label, nullptr);
        }
        node->GetComponent<engine::Button>()->Click();
        EXPECT_EQ(calls.back(), c.op);
    }

    // A button inside a row is found by the same rule, below the node it is asked of.
    engine::Node* row = layout::Place(&view, "Row#7", 0, 200, 600, 100);
    // Placed without a handler; BindClick must find it from "Claim" alone.
    layout::AddButton(layout::Place(row, "ClaimButton", 400, 10, 180, 80), "game/button_gold",
                      "KLAIM");
    int claimed = 0;
    engine::Button* bound = layout::BindClick(row, "Claim", [&] { ++claimed; });
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->node()->Path(), row->Path() + "/ClaimButton");
    bound->Click();
    EXPECT_EQ(claimed, 1);
    // A missing button or a null row gives null instead of a crash, so callers must check the
    // result before using it.
    EXPECT_EQ(layout::BindClick(row, "Missing", [&] { ++claimed; }), nullptr);
    EXPECT_EQ(layout::BindClick(nullptr, "Claim", [&] { ++claimed; }), nullptr);
}

}  // namespace
}  // namespace Trelvani
