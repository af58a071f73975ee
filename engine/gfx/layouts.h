#pragma once
// Simple list layouts: rows top to bottom, and a grid of cells.
#include "engine/core/component.h"
#include "engine/gfx/renderer.h"

namespace engine {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Lays the active children out top to bottom: each keeps its height; with controlChildWidth each
// fills the width between the paddings. With fitHeight the node's own height follows its rows.
class VerticalLayout : public Component {
    NARVO_COMPONENT(VerticalLayout)
public:
    Padding padding;
    float spacing = 0;
    bool controlChildWidth = true;
    bool fitHeight = true;
    void Apply();
};

// Lays the active children out in cells, left to right and top to bottom. `columns` 0 fits as
// many columns as the width allows. With fitHeight the node's own height follows its rows.
class GridLayout : public Component {
    NARVO_COMPONENT(GridLayout)
public:
    Padding padding;
    Vec2f cellSize{100, 100};
    Vec2f spacing{0, 0};
    int columns = 0;
    bool centerRows = false;
    bool fitHeight = true;
    void Apply();
};

}  // namespace engine
