// The table of binding entry points by function number, handed to filters that call the
// binding through pointers. Numbers without a function stay null; reserved numbers hold the
// no-op `CTile`.
#include <cstdint>

#include "binding/context.h"
#include "metaink/binding.h"
#include "metaink/setup.h"

namespace metaink::binding {
namespace {

struct Entry {
  std::uint16_t number;
  void* function;
};

template <typename F>
void* address(F* function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace

void fill_function_table(void** table) {
  const Entry entries[] = {
#include "binding/gdsf_entries.inc"
  };
  for (const Entry& e : entries)
    if (e.number < kGdsfEntries) table[e.number] = e.function;
}

}  // namespace metaink::binding
