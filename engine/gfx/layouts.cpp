/*
 * Places a node's visited children by rewriting their anchors, size and position, as a column or
 * as a grid. Both layouts compute rectangles with y down from the parent's top and pass them to
 * PlaceTopLeft. With fitHeight, the node's own height is set last, from the rows.
 */
#include "engine/gfx/layouts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/gfx/ui_pass.h"

namespace engine {
namespace {

// Anchors the child at its parent's top left and gives it the rect (x, y, w, h), y down from the
// parent's top.
void PlaceTopLeft(Node* child, float x, float y, float w, float h) {
    child->anchorMin = {0, 1};
    child->anchorMax = {0, 1};
    child->sizeDelta = {w, h};
    // The position is that of the pivot, with y up: a 100 by 40 child at (10, 20) with a centred
    // pivot gets (60, -40).
    child->anchoredPosition = {x + child->pivot.x * w, -(y + (1 - child->pivot.y) * h)};
}

// Sets the node's height, unless its anchors stretch it vertically.
void SetHeight(Node* n, float h) {
    if (n->anchorMin.y == n->anchorMax.y) n->sizeDelta.y = h;
}

}  // namespace

void VerticalLayout::Apply() {
    Node* self = node();
    if (!self) return;
    const Vec2 size = self->RectSize();
    float y = padding.top;
    bool first = true;
    for (const auto& c : self->Children()) {
        Node* child = c.get();
        if (!PassVisits(child)) continue;
        if (!first) y += spacing;
        first = false;
        // Read before PlaceTopLeft replaces the child's anchors and size.
        const Vec2 own = child->RectSize();
        float w = controlChildWidth ? size.x - padding.left - padding.right : own.x;
        PlaceTopLeft(child, padding.left, y, w, own.y);
        y += own.y;
    }
    if (fitHeight) SetHeight(self, y + padding.bottom);
}

void GridLayout::Apply() {
    Node* self = node();
    if (!self) return;
    const Vec2 size = self->RectSize();
    int cols = columns;
    if (cols <= 0) {
        // One extra spacing, since n columns have n - 1 gaps: width 320, cells 100 and spacing 10
        // give 330 / 110 = 3 columns.
        float avail = size.x - padding.left - padding.right + spacing.x;
        cols = std::max(1, int(std::floor(avail / std::max(1.f, cellSize.x + spacing.x))));
    }
    int count = 0;
    for (const auto& c : self->Children())
        if (PassVisits(c.get())) ++count;
    // Rounds up: 7 children in 3 columns need 3 rows, and no children need none.
    int rows = (count + cols - 1) / cols;
    int i = 0;
    for (const auto& c : self->Children()) {
        Node* child = c.get();
        if (!PassVisits(child)) continue;
        int row = i / cols, col = i % cols;
        ++i;
        float x0 = padding.left;
        if (centerRows) {
            // The last row may be short: 7 children in 3 columns leave 1 there, which is centred
            // by its own width.
            int inRow = std::min(cols, count - row * cols);
            float rowW = inRow * cellSize.x + (inRow - 1) * spacing.x;
            x0 = padding.left + (size.x - padding.left - padding.right - rowW) / 2;
        }
        PlaceTopLeft(child, x0 + col * (cellSize.x + spacing.x),
                     padding.top + row * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
    }
    // With no rows only the paddings count; the formula would otherwise subtract a spacing.
    if (fitHeight)
        SetHeight(self, padding.top + padding.bottom +
                            (rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0));
}

}  // namespace engine
