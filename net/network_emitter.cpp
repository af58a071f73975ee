/*
 * Polls the signed-in flag once per frame, then runs the callback if one was given.
 */
#include "net/network_emitter.h"

namespace Trelvani::Networking {

engine::Routine WaitConnectionAuthedIenum(NetworkEmitter emitter,
                                          std::function<void()> firstFetch) {
    while (!emitter.IsWebsocketAuthed()) co_await engine::NextFrame{};
    if (firstFetch) firstFetch();
}

}  // namespace Trelvani::Networking
