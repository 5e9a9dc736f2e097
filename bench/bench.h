// What the benchmark cases share: timing, the report line and the folder they write into.
//
// Each case prints one line:
//   NAME RATIO OURS_SECONDS YARDSTICK_SECONDS
// where each time is the median of runs that alternate between the two. A quick run (the
// default, for CI) does a tenth of the work of the cases that take long; --full does it all.
#ifndef METAINK_BENCH_BENCH_H
#define METAINK_BENCH_BENCH_H

#include <functional>
#include <string>

namespace metaink::bench {

struct Options {
  bool full = false;
  // The folder that the picture cases and their floors write into: memory-backed where the
  // system has one, so that the disk's speed does not hide ours.
  std::string folder;
};

// The work of a case that takes long, cut to a tenth in a quick run.
inline long sized(const Options& options, long full_size) {
  return options.full ? full_size : full_size / 10;
}

double seconds(const std::function<void()>& work);

// Times `ours` and `yardstick` alternately `runs` times and prints the line.
void report(const char* name, const std::function<void()>& ours,
            const std::function<void()>& yardstick, int runs = 7);

void io_cases(const Options& options);
void picture_cases(const Options& options);

// The child run of the memory figure: writes `lines` polylines to `path`, then exits.
int write_lines_only(const std::string& path, long lines);

}  // namespace metaink::bench

#endif  // METAINK_BENCH_BENCH_H
