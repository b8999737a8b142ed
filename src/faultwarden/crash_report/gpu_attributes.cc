#include "crash_report/gpu_attributes.h"

#include <dxgi.h>
#include <wrl/client.h>

#include <optional>
#include <string>

#include "crash_report/strict_conversion.h"
#include "mini_vitreon/base/format_string.h"
#include "mini_vitreon/base/logging.h"

namespace crash_reporter {
namespace {

using Microsoft::WRL::ComPtr;

std::string DriverVersion(IDXGIAdapter& adapter) {
  LARGE_INTEGER version;
  if (FAILED(adapter.CheckInterfaceSupport(__uuidof(IDXGIDevice), &version))) return "0.0.0.0";
  return base::FormatString("%d.%d.%d.%d", HIWORD(version.HighPart), LOWORD(version.HighPart),
                            HIWORD(version.LowPart), LOWORD(version.LowPart));
}

}  // namespace

Annotations DescribeAdapter(IDXGIAdapter& adapter, std::string_view description) {
  DXGI_ADAPTER_DESC facts;
  if (FAILED(adapter.GetDesc(&facts))) return {};
  const std::optional<std::string> name = StrictWideToUtf8(facts.Description);
  if (!name || description.find(*name) == description.npos) return {};
  return {{"gpu_desc", *name},
          {"gpu_vendor_id", std::to_string(facts.VendorId)},
          {"gpu_device_id", std::to_string(facts.DeviceId)},
          {"gpu_vram", std::to_string(facts.DedicatedVideoMemory)},
          {"gpu_sys_ram_dedicated", std::to_string(facts.DedicatedSystemMemory)},
          {"gpu_sys_ram_shared", std::to_string(facts.SharedSystemMemory)},
          {"gpu_driver_version", DriverVersion(adapter)}};
}

Annotations GetGpuAttributes(std::string_view description) {
  Annotations attributes;
  ComPtr<IDXGIFactory> factory;
  if (CreateDXGIFactory(IID_PPV_ARGS(&factory)) == S_OK) {
    ComPtr<IDXGIAdapter> adapter;
    for (UINT i = 0; attributes.empty() && SUCCEEDED(factory->EnumAdapters(i, &adapter)); ++i) {
      attributes = DescribeAdapter(*adapter.Get(), description);
    }
  } else {
    LOG_LAST_ERROR() << "Failed to create DXGI factory.";
  }
  attributes.emplace("gpu_glintflow_desc", description);
  return attributes;
}

}  // namespace crash_reporter
