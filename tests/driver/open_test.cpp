// The driver's open under exhausted memory: it either succeeds or leaves no driver behind.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "driver/d_setup/setup_record.h"
#include "driver/import.h"
#include "driver/state.h"
#include "metaink/host.h"
#include "metaink/setup.h"
#include "platform/modules.h"
#include "platform/platform.h"

namespace metaink::test {
namespace {

TEST(DriverOpen, EachFailingAllocationLeavesNoDriverOpen) {
  constexpr std::uint64_t kEnough = 200;
  bool opened = false;
  std::uint64_t failures = 0;
  for (std::uint64_t n = 1; n < kEnough && !opened; ++n) {
    Import im(kEmf);
    C_Term(im.ctx);
    platform::fail_allocation_at(n);
    const std::uint16_t status = C_Init(im.ctx, "", "", 1, im.setup, &im.host);
    platform::fail_allocation_at(0);
    opened = status == 0;
    EXPECT_EQ(driver::open_driver() != nullptr, opened) << n << " " << status;
    if (!opened) {
      ++failures;
      continue;
    }
    corner_squares(im.ctx);
    EXPECT_NE(im.host.result_handle, 0u) << n;
  }
  EXPECT_TRUE(opened);
  EXPECT_GT(failures, 0u);  // the open allocates, so some of its allocations were made to fail
}

#if defined(METAINK_SHARED_LIBRARY)
// A copy of the library named "duder.LZW" shares its host's setup: CreateSetup makes nothing, and
// the driver's open uses the host's current record, which it leaves to the host, or makes its
// own when there is none.
TEST(DriverOpen, ALibraryThatSharesItsHostsSetupLeavesTheHostsRecordAndMakesItsOwnWithoutOne) {
  const std::string folder = platform::temp_file_create("metaink-lzw");
  std::remove(folder.c_str());
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::string copy = folder + "/duder.LZW";
  std::filesystem::copy_file(METAINK_SHARED_LIBRARY, copy);
  void* library = platform::library_open(copy.c_str());
  ASSERT_NE(library, nullptr);
  const auto find = [&](const char* name) { return platform::library_symbol(library, name); };
  const auto create = reinterpret_cast<decltype(&CreateSetup)>(find("CreateSetup"));
  const auto edit = reinterpret_cast<decltype(&EditSetup)>(find("EditSetup"));
  const auto open_cgi = reinterpret_cast<decltype(&C_OpenCGI)>(find("C_OpenCGI"));
  const auto init = reinterpret_cast<decltype(&C_Init)>(find("C_Init"));
  const auto open_device = reinterpret_cast<decltype(&C_OpenDevice)>(find("C_OpenDevice"));
  const auto close_device = reinterpret_cast<decltype(&C_CloseDevice)>(find("C_CloseDevice"));
  const auto term = reinterpret_cast<decltype(&C_Term)>(find("C_Term"));
  const auto close_cgi = reinterpret_cast<decltype(&C_CloseCGI)>(find("C_CloseCGI"));
  const auto data_directory = reinterpret_cast<decltype(&mi_set_filter_data_directory)>(
      find("mi_set_filter_data_directory"));
  const auto alloc = reinterpret_cast<decltype(&mi_global_alloc)>(find("mi_global_alloc"));
  const auto is_live = reinterpret_cast<decltype(&mi_global_is_live)>(find("mi_global_is_live"));
  const auto release = reinterpret_cast<decltype(&mi_global_free)>(find("mi_global_free"));
  const auto lock = reinterpret_cast<decltype(&mi_global_lock)>(find("mi_global_lock"));
  const auto unlock = reinterpret_cast<decltype(&mi_global_unlock)>(find("mi_global_unlock"));
  const auto metafile_kind =
      reinterpret_cast<decltype(&mi_metafile_kind)>(find("mi_metafile_kind"));
  const auto metafile_delete =
      reinterpret_cast<decltype(&mi_metafile_delete)>(find("mi_metafile_delete"));
  ASSERT_TRUE(create && edit && open_cgi && init && open_device && close_device && term &&
              close_cgi && data_directory && alloc && is_live && release && lock && unlock &&
              metafile_kind && metafile_delete);
  data_directory(folder.c_str());  // no profile: every setting has its default
  EXPECT_EQ(create(0, nullptr, nullptr, nullptr), 0u);

  // An import with the library's own driver and no setup handle: the kind of its result, which
  // is then freed.
  const auto import = [&](const char* what) {
    HostRecord host{};
    BindingContext* ctx = open_cgi();
    EXPECT_EQ(init(ctx, "", "", 1, 0, &host), 0) << what;
    EXPECT_EQ(open_device(ctx, "x"), 0) << what;
    EXPECT_EQ(close_device(ctx), 0) << what;
    term(ctx);
    close_cgi(ctx);
    const std::uint32_t kind = metafile_kind(host.result_handle);
    metafile_delete(host.result_handle);
    return kind;
  };
  // The default "Driver" setting asks for a standard WMF.
  EXPECT_EQ(import("no current record"), static_cast<std::uint32_t>(MI_METAFILE_WMF));
  EXPECT_EQ(import("again, once the driver's own record is gone"),
            static_cast<std::uint32_t>(MI_METAFILE_WMF));

  const std::uint64_t hosts = alloc(sizeof(driver::SetupRecord));
  ASSERT_NE(hosts, 0u);
  constexpr char kEmfDriver[] = "duder.7";
  std::memcpy(static_cast<char*>(lock(hosts)) + offsetof(driver::SetupRecord, driver_string),
              kEmfDriver, sizeof kEmfDriver);
  unlock(hosts);
  EXPECT_EQ(edit(hosts, 0, 0), 0);  // now current; without a profile no dialog is shown
  EXPECT_EQ(import("the host's current record"), static_cast<std::uint32_t>(MI_METAFILE_EMF));
  EXPECT_EQ(is_live(hosts), 1) << "the host's record outlives the import";
  release(hosts);
  data_directory(nullptr);
  std::filesystem::remove_all(folder);
  // The copy stays loaded: its process-wide blocks live as long as the process.
}
#endif

}  // namespace
}  // namespace metaink::test
