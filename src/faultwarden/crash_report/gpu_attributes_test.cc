#include "crash_report/gpu_attributes.h"

#include <dxgi.h>
#include <gtest/gtest.h>

namespace crash_reporter {
namespace {

struct FakeAdapter final : IDXGIAdapter {
  explicit FakeAdapter(std::wstring_view name) { name.copy(facts.Description, name.size()); }

  HRESULT GetDesc(DXGI_ADAPTER_DESC* out) override {
    *out = facts;
    return S_OK;
  }
  HRESULT CheckInterfaceSupport(REFGUID, LARGE_INTEGER* version) override {
    version->QuadPart = 0x801F'0002'0003'FFFF;
    return version_result;
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
  HRESULT SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
  HRESULT GetParent(REFIID, void**) override { return E_NOTIMPL; }
  HRESULT EnumOutputs(UINT, IDXGIOutput**) override { return E_NOTIMPL; }

  DXGI_ADAPTER_DESC facts = {{}, 1, 2, 3, 4, 5'000'000'000, 6, 7, {}};
  HRESULT version_result = S_OK;
};

TEST(DescribeAdapter, GivesTheFactsOfAnAdapterNamedInTheText) {
  FakeAdapter adapter(L"Card\u00AE 9");
  EXPECT_EQ(DescribeAdapter(adapter, "Renderer (Card\u00AE 9, v2)"),
            (Annotations{{"gpu_desc", "Card\u00AE 9"},
                         {"gpu_vendor_id", "1"},
                         {"gpu_device_id", "2"},
                         {"gpu_vram", "5000000000"},
                         {"gpu_sys_ram_dedicated", "6"},
                         {"gpu_sys_ram_shared", "7"},
                         {"gpu_driver_version", "32799.2.3.65535"}}));
  EXPECT_TRUE(DescribeAdapter(adapter, "Card").empty());

  adapter.version_result = E_FAIL;
  EXPECT_EQ(DescribeAdapter(adapter, "Card\u00AE 9")["gpu_driver_version"], "0.0.0.0");
}

TEST(DescribeAdapter, MatchesAnEmptyNameAndSkipsAnIllFormedOne) {
  FakeAdapter nameless(L"");
  EXPECT_FALSE(DescribeAdapter(nameless, "").empty());
  FakeAdapter ill_formed(L"\xD800");
  EXPECT_TRUE(DescribeAdapter(ill_formed, "\uFFFD").empty());
}

}  // namespace
}  // namespace crash_reporter
