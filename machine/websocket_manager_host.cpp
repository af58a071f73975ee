/*
 * Passes each frame's update on to the connection manager it owns.
 */
#include "machine/websocket_manager_host.h"

namespace Trelvani {

void WebsocketManagerHost::Update(float) { _manager.Update(); }

}  // namespace Trelvani
