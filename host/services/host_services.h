#pragma once

namespace platform {
class Registry;
}

namespace hostservices {
// The seven services of this machine, registered in their fixed order.
void registerAll(platform::Registry& registry);
}  // namespace hostservices
