#pragma once

#include "vorn/base/allocator.h"
#include "vorn/net/abstractnetworkmanager.h"

namespace vorn::net {

// Creates a WindowsNetworkManager in memory from `allocator`. Other platforms have no manager, and
// there the result is empty.
base::ReferentPtr<AbstractNetworkManager> CreatePlatformNetworkManager(
    const base::ReferentPtr<base::Allocator>& allocator);

}  // namespace vorn::net
