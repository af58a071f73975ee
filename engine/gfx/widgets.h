#pragma once
// User-interface components: Image, Text, Button, Toggle, InputField, ScrollRect, RectMask,
// VerticalLayout, GridLayout, and PointerListener for game code that only listens.
#include "engine/gfx/button.h"
#include "engine/gfx/graphic.h"
#include "engine/gfx/image.h"
#include "engine/gfx/input_field.h"
#include "engine/gfx/layouts.h"
#include "engine/gfx/pointer_listener.h"
#include "engine/gfx/rect_mask.h"
#include "engine/gfx/scroll_rect.h"
#include "engine/gfx/selectable.h"
#include "engine/gfx/text.h"
#include "engine/gfx/toggle.h"
