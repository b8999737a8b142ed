#include "vorn/net/platform_network_manager.h"

#ifdef _WIN32
#include "vorn/net/windowsnetworkmanager.h"
#endif

namespace vorn::net {

base::ReferentPtr<AbstractNetworkManager> CreatePlatformNetworkManager(
    [[maybe_unused]] const base::ReferentPtr<base::Allocator>& allocator) {
#ifdef _WIN32
  return base::MakeReferent<WindowsNetworkManager>(allocator);
#else
  return nullptr;
#endif
}

}  // namespace vorn::net
