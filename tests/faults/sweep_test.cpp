// Allocation N, and then file operation N, fails for each N in turn while the gallery's pictures
// are imported through the exported functions: in EMF, standard and placeable WMF; to a named
// file, to memory and through the host's open procedure; and for a driver that takes colours
// only by index, for which the layer spools each picture to learn its colours first.
// Every import must end in an error status or in a metafile that the reader takes; it must leave
// no global block and no temporary file behind, never hand the host a freed block, and never
// report a failed write as success. The address sanitizer's build adds leaks and memory errors.
//
// The normal run takes every N of the first `kDense` and a sample after them;
// METAINK_FAULT_SWEEP=all takes every N of every import.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "driver/import.h"
#include "metaink/binding.h"
#include "metaink/driver.h"
#include "metaink/host.h"
#include "metaink/io.h"
#include "metaink/setup.h"
#include "platform/platform.h"
#include "support/metafile_reader.h"

extern "C" {
#include "scenes_filter.h"
}

namespace metaink::test {
namespace {

namespace fs = std::filesystem;

enum class Fault { kAllocation, kFileOperation };

// How a picture reaches its metafile: the output kind, where the output goes, and whether the
// driver takes colours only by index.
struct Road {
  int kind = kEmf;
  Target target = Target::kFile;
  bool index_colours = false;
};

constexpr Road kRoads[] = {
    {kEmf, Target::kFile},
    {kEmf, Target::kMemory},
    {kPlaceableWmf, Target::kFile},
    {kPlaceableWmf, Target::kMemory},
    {kStandardWmf, Target::kFile},
    {kStandardWmf, Target::kMemory},
    {kEmf, Target::kHostProcedure},
    {kPlaceableWmf, Target::kHostProcedure},
    {kStandardWmf, Target::kHostProcedure},
    {kEmf, Target::kFile, true},
    {kStandardWmf, Target::kMemory, true},
};

// The host's files, written through its open procedure: one growing file per open.
struct HostFiles {
  std::map<std::uint64_t, Bytes> files;
  std::map<std::uint64_t, std::size_t> positions;
  std::uint64_t last = 0;
  int open = 0;  // opened and not yet closed
};

HostFiles& host_files() {
  static HostFiles h;
  return h;
}

std::int64_t host_procedure(std::uint64_t handle, std::uint32_t operation, void* buffer,
                            std::uint32_t count) {
  HostFiles& h = host_files();
  switch (operation) {
    case VLS_IO_OPEN:
      ++h.open;
      // Opening an existing file again finds the last one written.
      if ((count & VLS_MODE_CREATE) == 0 && h.last != 0) {
        h.positions[h.last] = 0;
        return static_cast<std::int64_t>(h.last);
      }
      h.last = h.files.size() + 1;
      h.files[h.last] = {};
      h.positions[h.last] = 0;
      return static_cast<std::int64_t>(h.last);
    case VLS_IO_READ: {
      const Bytes& f = h.files[handle];
      std::size_t& at = h.positions[handle];
      const std::size_t n = std::min<std::size_t>(count, f.size() - std::min(at, f.size()));
      if (n > 0) std::memcpy(buffer, f.data() + at, n);
      at += n;
      return static_cast<std::int64_t>(n);
    }
    case VLS_IO_WRITE: {
      Bytes& f = h.files[handle];
      std::size_t& at = h.positions[handle];
      if (f.size() < at + count) f.resize(at + count);
      if (count > 0) std::memcpy(f.data() + at, buffer, count);
      at += count;
      return count;
    }
    case VLS_IO_SEEK: {
      std::int32_t offset = 0;
      std::memcpy(&offset, buffer, sizeof offset);
      std::size_t& at = h.positions[handle];
      const std::int64_t base = count == 0   ? 0
                                : count == 1 ? static_cast<std::int64_t>(at)
                                             : static_cast<std::int64_t>(h.files[handle].size());
      if (base + offset < 0) return -1;
      at = static_cast<std::size_t>(base + offset);
      return static_cast<std::int64_t>(at);
    }
    case VLS_IO_CLOSE:
      --h.open;
      return 0;
    default:
      return 0;
  }
}

// The library's own driver, but with the capability of a driver that selects colours only by
// index.
constexpr std::size_t kCapColourSelection = 38;

std::uint32_t index_colour_driver(std::uint64_t driver, std::int16_t operation, void* block,
                                  std::uint32_t size) {
  const std::uint32_t status = dd_entry32(driver, operation, block, size);
  if (operation == DRIVER_OP_OPEN && status == 0) {
    auto* open = static_cast<DriverOpenBlock*>(block);
    if (open->capabilities != nullptr) open->capabilities[kCapColourSelection] = 0;
  }
  return status;
}

// Every N up to this is swept; past it a spread of `kSampled` points that ends at the last one.
constexpr std::uint64_t kDense = 48;
constexpr std::uint64_t kSampled = 16;

bool exhaustive() {
  const char* mode = std::getenv("METAINK_FAULT_SWEEP");
  return mode != nullptr && std::string(mode) == "all";
}

// The Ns swept for an import that counts `total` fault points when nothing fails.
std::vector<std::uint64_t> points(std::uint64_t total) {
  std::vector<std::uint64_t> chosen;
  const std::uint64_t dense = exhaustive() ? total : std::min(total, kDense);
  for (std::uint64_t n = 1; n <= dense; ++n) chosen.push_back(n);
  if (dense < total) {
    const std::uint64_t rest = total - dense;
    for (std::uint64_t k = 1; k <= kSampled; ++k) chosen.push_back(dense + rest * k / kSampled);
  }
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

struct Outcome {
  bool success = false;       // every call and the driver's error stack said so
  Bytes bytes;                // the metafile, when there is one
  bool dead_handle = false;   // the host record named a block that no longer lives
  int host_files_open = 0;    // files of the host's procedure left open
  std::uint64_t counted = 0;  // fault points of the armed kind that the import passed
};

// One folder for the imports: the profile, the output and the temporary directory.
struct Workspace {
  fs::path root;
  fs::path temporary;
  Workspace() {
    // In memory where the system has a folder for it: the driver synchronises every metafile.
    platform::set_temp_directory(fs::is_directory("/dev/shm") ? "/dev/shm" : nullptr);
    const std::string file = platform::temp_file_create("metaink-faults");
    std::remove(file.c_str());
    root = file + ".d";
    temporary = root / "tmp";
    fs::create_directories(temporary);
    platform::set_temp_directory(temporary.string().c_str());
  }
  ~Workspace() {
    platform::set_temp_directory(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  fs::path profile() const { return root / "filter.ini"; }
  fs::path output() const { return root / "picture.out"; }
  // What an import left in the folder and in the temporary directory, beside the profile.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.path() != profile() && entry.path() != temporary && entry.path() != output())
        names.push_back(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(temporary))
      names.push_back("tmp/" + entry.path().filename().string());
    return names;
  }
};

// Imports `scene` as a host would, with the fault armed from the first call to the last.
Outcome import(const Workspace& w, const NamedScene& scene, const Road& road, Fault fault,
               std::uint64_t nth) {
  const int kind = road.kind;
  const Target target = road.target;
  {
    const char* settings = scene_settings(scene.name);
    std::ofstream(w.profile()) << "[duder]\nDriver=duder." << kind << "\nBackground Rect=1\n"
                               << (settings != nullptr ? settings : "");
  }
  std::error_code ignored;
  fs::remove(w.output(), ignored);
  const std::string output = target == Target::kMemory ? "" : w.output().string();
  HostRecord host{};
  if (road.index_colours) {
    host.kind = HOST_KIND_LONG_ENTRY;
    host.long_entry = index_colour_driver;
  }
  host_files() = {};
  Outcome o;
  (fault == Fault::kAllocation ? platform::fail_allocation_at
                               : platform::fail_file_operation_at)(nth);
  const std::uint64_t setup = CreateSetup(0, w.profile().string().c_str(), nullptr, nullptr);
  const bool routed =
      target != Target::kHostProcedure ||
      (setup != 0 && EscapeSetup(setup, SETUP_ESCAPE_OPEN_PROCEDURE, 0,
                                 reinterpret_cast<void*>(&host_procedure), nullptr, 0) == 1);
  BindingContext* ctx = setup != 0 && routed ? C_OpenCGI() : nullptr;
  if (ctx != nullptr) {
    o.success = C_Init(ctx, output.c_str(), "", 0, setup, &host) == 0;
    if (o.success) {
      scene.draw(ctx);
      std::int32_t errors = 0, overflow = 0;
      std::uint32_t first = 0;
      CInqErrorStack(ctx, &errors, &first, &overflow);
      // The driver's stack, and the first error of the binding's own (the layer's among them).
      std::int32_t own = 0;
      std::uint32_t own_first = 0;
      CPopErrorStack(ctx, 1, &own, &own_first);
      o.success = errors == 0 && overflow == 0 && own == 0;
    }
    if (C_Term(ctx) != 0) o.success = false;
    C_CloseCGI(ctx);
  }
  if (setup != 0) DestroySetup(setup);
  o.counted = fault == Fault::kAllocation ? platform::allocations_counted()
                                          : platform::file_operations_counted();
  platform::fail_allocation_at(0);
  platform::fail_file_operation_at(0);

  o.host_files_open = host_files().open;
  if (target == Target::kHostProcedure) {
    if (host_files().last != 0) o.bytes = host_files().files[host_files().last];
  } else if (target == Target::kFile) {
    if (fs::exists(w.output())) o.bytes = read_file(w.output().string());
  } else if (host.result_handle != 0) {
    const std::uint64_t h = host.result_handle;
    if (mi_metafile_kind(h) != MI_METAFILE_NONE) {
      o.bytes.resize(mi_metafile_bytes(h, nullptr, 0));
      mi_metafile_bytes(h, o.bytes.data(), o.bytes.size());
      mi_metafile_delete(h);
    } else if (const auto* at = static_cast<const std::uint8_t*>(mi_global_lock(h))) {
      o.bytes.assign(at, at + mi_global_size(h));
      mi_global_unlock(h);
      mi_global_free(h);
    } else {
      o.dead_handle = true;
    }
  }
  return o;
}

struct Tally {
  std::uint64_t points = 0;
  std::uint64_t failures_seen = 0;  // imports that ended in an error status
};

std::string name_of(const Road& road) {
  const char* kind = road.kind == kEmf ? ".emf" : road.kind == kPlaceableWmf ? ".wmf" : ".std.wmf";
  const char* target = road.target == Target::kFile     ? " to a file"
                       : road.target == Target::kMemory ? " to memory"
                                                        : " through the host's procedure";
  return std::string(kind) + target + (road.index_colours ? " for index colours" : "");
}

// Sweeps one kind of fault over one import; failures name the scene, the road and N.
void sweep(const Workspace& w, const NamedScene& scene, const Road& road, Fault fault,
           Tally& tally) {
  const std::string what = std::string(scene.name) + name_of(road) +
                           (fault == Fault::kAllocation ? ", allocation " : ", file operation ");
  // The first import warms what the library keeps for the process (fonts, tables).
  import(w, scene, road, fault, 0);
  const std::size_t live = platform::global_blocks_live();
  const Outcome clean = import(w, scene, road, fault, 0);
  const std::uint64_t total = clean.counted;
  ASSERT_TRUE(clean.success) << what << "none";
  ASSERT_TRUE(testing::read_metafile(clean.bytes).file) << what << "none";
  for (const std::uint64_t nth : points(total)) {
    const Outcome o = import(w, scene, road, fault, nth);
    ++tally.points;
    if (!o.success) ++tally.failures_seen;
    if (o.success) {
      const auto read = testing::read_metafile(o.bytes);
      EXPECT_TRUE(read.file) << what << nth << " reported success: " << read.error;
    }
    EXPECT_FALSE(o.dead_handle) << what << nth << " handed the host a freed block";
    EXPECT_EQ(o.host_files_open, 0) << what << nth << " left a file of the host open";
    EXPECT_EQ(platform::global_blocks_live(), live) << what << nth << " leaked a global block";
    EXPECT_EQ(w.leftovers(), std::vector<std::string>{}) << what << nth;
    if (::testing::Test::HasFailure()) return;  // one report per import is enough
  }
}

TEST(FaultSweep, EveryGalleryPictureFailsCleanlyAtEveryAllocationAndFileOperation) {
  Workspace w;
  Tally tally;
  for (const NamedScene* scene = kScenes; scene->name != nullptr; ++scene) {
    for (const Road& road : kRoads) {
      for (const Fault fault : {Fault::kAllocation, Fault::kFileOperation}) {
        sweep(w, *scene, road, fault, tally);
        if (HasFailure()) return;
      }
    }
  }
  ::testing::Test::RecordProperty("fault_points", std::to_string(tally.points));
  std::printf("%llu fault points swept, %llu imports ended in an error status\n",
              static_cast<unsigned long long>(tally.points),
              static_cast<unsigned long long>(tally.failures_seen));
  EXPECT_GT(tally.failures_seen, 0u);
}

// The road for index colours is the layer's spooling one: the picture goes through temporary
// files before it reaches the driver.
TEST(FaultSweep, TheDriverOfIndexColoursIsReachedThroughTheSpool) {
  Workspace w;
  const Road direct{kEmf, Target::kMemory}, by_index{kEmf, Target::kMemory, true};
  const Outcome plain = import(w, kScenes[0], direct, Fault::kFileOperation, 0);
  const Outcome spooled = import(w, kScenes[0], by_index, Fault::kFileOperation, 0);
  ASSERT_TRUE(plain.success);
  ASSERT_TRUE(spooled.success);
  EXPECT_TRUE(testing::read_metafile(spooled.bytes).file);
  EXPECT_GT(spooled.counted, plain.counted);
}

}  // namespace
}  // namespace metaink::test
