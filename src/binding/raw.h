// Values moved in and out of record bytes and caller cells, which need not be aligned.
#pragma once

#include <cstring>

namespace metaink::binding {

template <typename T>
T load(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void store(void* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace metaink::binding
