// The inputs that once made a fuzz target fail, kept under data/fuzz/TARGET/, fed again through
// that target's own entry: each must end without a fault (the sanitizer build judges that) and
// with a sensible result, a metafile that the reader takes, within the fuzz budget's output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calls.h"
#include "element_records.h"
#include "support/metafile_reader.h"

namespace metaink::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::filesystem::path> inputs_of(const std::string& target) {
  const char* dir = std::getenv("METAINK_TEST_DATA");
  const std::filesystem::path folder =
      std::filesystem::path(dir != nullptr ? dir : "tests/data") / "fuzz" / target;
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    inputs.push_back(entry.path());
  }
  return inputs;
}

Bytes contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void replay_records(const std::string& target, std::uint16_t mode) {
  const auto inputs = inputs_of(target);
  ASSERT_FALSE(inputs.empty());
  for (const auto& input : inputs) {
    const Bytes bytes = contents(input);
    std::size_t files = 0, total = 0;
    fuzz::run_records(bytes.data(), bytes.size(), mode, [&](const Bytes& file) {
      ++files;
      total += file.size();
      const testing::ReadResult read = testing::read_metafile(file);
      EXPECT_TRUE(read.file.has_value()) << input.filename() << " " << files << ": " << read.error;
    });
    EXPECT_GE(files, 1u) << input.filename();
    EXPECT_LT(total, fuzz::kMostOutputBytes) << input.filename();
  }
}

TEST(FuzzInputs, ElementRecordsIntoTheLayerEndInAMetafile) { replay_records("layer_records", 0); }

TEST(FuzzInputs, ElementRecordsIntoTheDriverEndInAMetafile) { replay_records("driver_records", 1); }

TEST(FuzzInputs, FilterCallsEndInAMetafileWithinTheBudget) {
  const auto inputs = inputs_of("calls");
  ASSERT_FALSE(inputs.empty());
  for (const auto& input : inputs) {
    const Bytes bytes = contents(input);
    const Bytes file = fuzz::calls::run(bytes.data(), bytes.size());
    EXPECT_LT(file.size(), fuzz::kMostOutputBytes) << input.filename();
    // Inputs for the library's own driver end in a metafile; the caller's driver keeps none.
    if (bytes.empty() || bytes[0] % 4 == 3) continue;
    const testing::ReadResult read = testing::read_metafile(file);
    EXPECT_TRUE(read.file.has_value()) << input.filename() << ": " << read.error;
  }
}

}  // namespace
}  // namespace metaink::test
