// Speed of Metaink against its yardsticks: metaink_bench [--full]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench.h"
#include "platform/platform.h"

namespace {

namespace b = metaink::bench;

// A memory-backed folder when the system has one, else the temporary folder.
std::string memory_folder() {
  if (const char* shm = "/dev/shm"; std::FILE* probe = std::fopen("/dev/shm/metaink-probe", "wb")) {
    std::fclose(probe);
    std::remove("/dev/shm/metaink-probe");
    return shm;
  }
  const std::string file = metaink::platform::temp_file_create("bench");
  std::remove(file.c_str());
  return file.substr(0, file.find_last_of("/\\"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-lines") == 0) {
    return b::write_lines_only(argv[2], std::atol(argv[3]));
  }
  b::Options options;
  options.full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
  options.folder = memory_folder();
  b::picture_cases(options);
  b::io_cases(options);
  return 0;
}
