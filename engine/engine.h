#pragma once
// The engine core in one include.
#include "engine/component.h"
#include "engine/ease.h"
#include "engine/event.h"
#include "engine/geometry.h"
#include "engine/launch_options.h"
#include "engine/loop.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/weak.h"
