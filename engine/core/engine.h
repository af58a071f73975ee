#pragma once
// The engine core in one include.
#include "engine/base/event.h"
#include "engine/core/component.h"
#include "engine/core/ease.h"
#include "engine/core/geometry.h"
#include "engine/core/launch_options.h"
#include "engine/core/loop.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/core/weak.h"
