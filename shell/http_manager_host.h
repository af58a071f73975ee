#pragma once
// HttpManager is itself the process-wide component now (http/http_manager.h): a scene places it
// with AddComponent<HttpManager>(). This name stays only for code not yet moved over; it is the
// same class.
#include "http/http_manager.h"

namespace Trelvani {

using HttpManagerHost = HttpManager;

}  // namespace Trelvani
