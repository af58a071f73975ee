/*
 * Holds the one event through which purchase requests reach their subscribers.
 */
#include "scene_services/purchase_request.h"

namespace Trelvani {

engine::Event<const std::string&> PurchaseRequest::OnRequested;

}  // namespace Trelvani
