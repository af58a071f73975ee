/*
 * Places a node's active children from its top left corner, in a column or in a grid, by rewriting
 * their anchors, size and position. Sizes are read as they stand, so nested layouts must be
 * applied first. With fitHeight the node then takes the height of its content.
 */
#include "engine/layouts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/gfx_node.h"

namespace engine {

void VerticalLayout::Apply() {
    Node* self = gfx::OwnerOf(this);
    if (!self) return;
    RectF r = gfx::LocalRect(self);
    float y = padding.top;
    bool first = true;
    for (Node* child : gfx::ChildrenOf(self)) {
        if (!gfx::ActiveSelf(child)) continue;
        // Spacing goes between active children only: top padding 10, spacing 5 and heights 20 and
        // 30 give y 10 and 35, ending at 65.
        if (!first) y += spacing;
        first = false;
        float h = gfx::LocalRect(child).h;
        float w = controlChildWidth ? r.w - padding.left - padding.right : gfx::LocalRect(child).w;
        gfx::PlaceTopLeft(child, padding.left, y, w, h);
        y += h;
    }
    if (fitHeight) gfx::SetHeight(self, y + padding.bottom);
}

void GridLayout::Apply() {
    Node* self = gfx::OwnerOf(this);
    if (!self) return;
    RectF r = gfx::LocalRect(self);
    int cols = columns;
    if (cols <= 0) {
        // The extra spacing stands for the gap the last column lacks: width 320, paddings 10,
        // cells 100 and spacing 10 give 310 / 110, so 2 columns.
        float avail = r.w - padding.left - padding.right + spacing.x;
        cols = std::max(1, int(std::floor(avail / std::max(1.f, cellSize.x + spacing.x))));
    }
    std::vector<Node*> items;
    for (Node* child : gfx::ChildrenOf(self))
        if (gfx::ActiveSelf(child)) items.push_back(child);
    int rows = int((items.size() + cols - 1) / cols);
    for (std::size_t i = 0; i < items.size(); ++i) {
        int row = int(i) / cols, col = int(i) % cols;
        float x0 = padding.left;
        if (centerRows) {
            int inRow = std::min<int>(cols, int(items.size()) - row * cols);
            float rowW = inRow * cellSize.x + (inRow - 1) * spacing.x;
            x0 = padding.left + (r.w - padding.left - padding.right - rowW) / 2;
        }
        gfx::PlaceTopLeft(items[i], x0 + col * (cellSize.x + spacing.x), padding.top + row * (cellSize.y + spacing.y),
                          cellSize.x, cellSize.y);
    }
    if (fitHeight)
        gfx::SetHeight(self, padding.top + padding.bottom + (rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0));
}

}  // namespace engine
