#pragma once
// User-interface components: Image, Text, Button, Toggle, InputField, ScrollRect, RectMask,
// VerticalLayout, GridLayout, and PointerListener for game code that only listens.
#include "engine/button.h"
#include "engine/graphic.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/layouts.h"
#include "engine/pointer_listener.h"
#include "engine/rect_mask.h"
#include "engine/scroll_rect.h"
#include "engine/selectable.h"
#include "engine/text.h"
#include "engine/toggle.h"
