// The setup state that an embedded import keeps around a nested filter.
#include "binding/layer.h"
#include "driver/d_setup/setup_record.h"

namespace metaink::binding {

SetupSnapshot driver_setup_snapshot() {
  const driver::SetupGlobals& g = driver::setup_globals();
  return {.current = g.current_handle, .character_set = g.character_set};
}

void driver_setup_restore(const SetupSnapshot& snapshot) {
  driver::SetupGlobals& g = driver::setup_globals();
  g.current_handle = snapshot.current;
  g.character_set = snapshot.character_set;
}

}  // namespace metaink::binding
