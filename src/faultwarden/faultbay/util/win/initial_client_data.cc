#include "faultbay/util/win/initial_client_data.h"

#include <charconv>
#include <cstdint>

#include "mini_vitreon/base/format_string.h"

namespace faultbay {

std::optional<InitialClientData> InitialClientData::FromString(std::string_view text) {
  uint64_t values[8] = {};
  std::string_view rest = text;
  for (uint64_t& value : values) {
    const size_t prefix = rest.find("0x");
    if (prefix == rest.npos) return std::nullopt;
    rest.remove_prefix(prefix + 2);
    std::from_chars(rest.data(), rest.data() + rest.size(), value, 16);
  }

  const auto handle = [&](int i) { return DecodeHandle(static_cast<uint32_t>(values[i])); };
  const InitialClientData data = {.events = {handle(0), handle(1), handle(2)},
                                  .first_pipe_instance = handle(3),
                                  .client_process = handle(4),
                                  .addresses = {values[5], values[6], values[7]}};
  // Stray text, missing digits and values out of range all show up as a difference.
  if (data.ToString() != text) return std::nullopt;
  return data;
}

std::string InitialClientData::ToString() const {
  return base::FormatString("0x%x,0x%x,0x%x,0x%x,0x%x,0x%llx,0x%llx,0x%llx",
                            EncodeHandle(events.crash_request), EncodeHandle(events.dump_request),
                            EncodeHandle(events.dump_completed), EncodeHandle(first_pipe_instance),
                            EncodeHandle(client_process), addresses.crash_information,
                            addresses.non_crash_information, addresses.debug_critical_section);
}

}  // namespace faultbay
