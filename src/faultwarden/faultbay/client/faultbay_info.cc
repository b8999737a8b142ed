#include "faultbay/client/faultbay_info.h"

namespace faultbay {
namespace {

// Without the explicit alignment the compiler would pad the section beyond the record.
[[gnu::section("FBAYinfo"), gnu::aligned(8)]] constinit FaultbayInfo g_faultbay_info;

}  // namespace

FaultbayInfo* FaultbayInfo::ProcessRecord() { return &g_faultbay_info; }

}  // namespace faultbay
