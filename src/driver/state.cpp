/*
 * Owns the process's one open driver and points error reporting at its error state.
 */
#include "driver/state.h"

namespace metaink::driver {
namespace {

std::unique_ptr<Driver>& slot() {
  static std::unique_ptr<Driver> driver;
  return driver;
}

}  // namespace

Driver* open_driver() { return slot().get(); }

void set_open_driver(std::unique_ptr<Driver> driver) {
  slot() = std::move(driver);
  set_open_driver_errors(slot() != nullptr ? &slot()->state.errors : nullptr);
}

std::unique_ptr<Driver> take_open_driver() {
  // Detached first, since the caller may destroy the driver it receives.
  set_open_driver_errors(nullptr);
  return std::move(slot());
}

}  // namespace metaink::driver
