#pragma once
// The one way a feature other than the shop starts a purchase: it asks for a product id and the
// scene's shop (when it has one) runs the purchase as if the player had bought it in the shop.
#include <string>

#include "engine/base/event.h"

namespace Trelvani {

class PurchaseRequest {
public:
    PurchaseRequest() = delete;

    // Class-wide, with the product id; the shop subscribes while it lives.
    static engine::Event<const std::string&> OnRequested;

    static void Request(const std::string& productId) { OnRequested.Invoke(productId); }
};

}  // namespace Trelvani
