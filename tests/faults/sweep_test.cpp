// Allocation N, and then file operation N, fails for each N in turn while the gallery's pictures
// are imported through the exported functions, in WMF and EMF, to a named file and to memory.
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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/import.h"
#include "metaink/binding.h"
#include "metaink/host.h"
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
Outcome import(const Workspace& w, const NamedScene& scene, int kind, Target target, Fault fault,
               std::uint64_t nth) {
  {
    const char* settings = scene_settings(scene.name);
    std::ofstream(w.profile()) << "[duder]\nDriver=duder." << kind << "\nBackground Rect=1\n"
                               << (settings != nullptr ? settings : "");
  }
  std::error_code ignored;
  fs::remove(w.output(), ignored);
  const std::string output = target == Target::kFile ? w.output().string() : "";
  HostRecord host{};
  Outcome o;
  (fault == Fault::kAllocation ? platform::fail_allocation_at
                               : platform::fail_file_operation_at)(nth);
  const std::uint64_t setup = CreateSetup(0, w.profile().string().c_str(), nullptr, nullptr);
  BindingContext* ctx = setup != 0 ? C_OpenCGI() : nullptr;
  if (ctx != nullptr) {
    o.success = C_Init(ctx, output.c_str(), "", 0, setup, &host) == 0;
    if (o.success) {
      scene.draw(ctx);
      std::int32_t errors = 0, overflow = 0;
      std::uint32_t first = 0;
      CInqErrorStack(ctx, &errors, &first, &overflow);
      o.success = errors == 0 && overflow == 0;
    }
    if (C_Term(ctx) != 0) o.success = false;
    C_CloseCGI(ctx);
  }
  if (setup != 0) DestroySetup(setup);
  o.counted = fault == Fault::kAllocation ? platform::allocations_counted()
                                          : platform::file_operations_counted();
  platform::fail_allocation_at(0);
  platform::fail_file_operation_at(0);

  if (target == Target::kFile) {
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

// Sweeps one kind of fault over one import; failures name the scene, the output and N.
void sweep(const Workspace& w, const NamedScene& scene, int kind, Target target, Fault fault,
           Tally& tally) {
  const std::string what = std::string(scene.name) + (kind == kEmf ? ".emf" : ".wmf") +
                           (target == Target::kFile ? " to a file" : " to memory") +
                           (fault == Fault::kAllocation ? ", allocation " : ", file operation ");
  // The first import warms what the library keeps for the process (fonts, tables).
  import(w, scene, kind, target, fault, 0);
  const std::size_t live = platform::global_blocks_live();
  const Outcome clean = import(w, scene, kind, target, fault, 0);
  const std::uint64_t total = clean.counted;
  ASSERT_TRUE(clean.success) << what << "none";
  ASSERT_TRUE(testing::read_metafile(clean.bytes).file) << what << "none";
  for (const std::uint64_t nth : points(total)) {
    const Outcome o = import(w, scene, kind, target, fault, nth);
    ++tally.points;
    if (!o.success) ++tally.failures_seen;
    if (o.success) {
      const auto read = testing::read_metafile(o.bytes);
      EXPECT_TRUE(read.file) << what << nth << " reported success: " << read.error;
    }
    EXPECT_FALSE(o.dead_handle) << what << nth << " handed the host a freed block";
    EXPECT_EQ(platform::global_blocks_live(), live) << what << nth << " leaked a global block";
    EXPECT_EQ(w.leftovers(), std::vector<std::string>{}) << what << nth;
    if (::testing::Test::HasFailure()) return;  // one report per import is enough
  }
}

TEST(FaultSweep, EveryGalleryPictureFailsCleanlyAtEveryAllocationAndFileOperation) {
  Workspace w;
  Tally tally;
  for (const NamedScene* scene = kScenes; scene->name != nullptr; ++scene) {
    for (const int kind : {kEmf, kPlaceableWmf}) {
      for (const Target target : {Target::kFile, Target::kMemory}) {
        for (const Fault fault : {Fault::kAllocation, Fault::kFileOperation}) {
          sweep(w, *scene, kind, target, fault, tally);
          if (HasFailure()) return;
        }
      }
    }
  }
  ::testing::Test::RecordProperty("fault_points", std::to_string(tally.points));
  std::printf("%llu fault points swept, %llu imports ended in an error status\n",
              static_cast<unsigned long long>(tally.points),
              static_cast<unsigned long long>(tally.failures_seen));
  EXPECT_GT(tally.failures_seen, 0u);
}

}  // namespace
}  // namespace metaink::test
