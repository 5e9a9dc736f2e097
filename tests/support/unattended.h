// Nobody at the screen: the dialogs that tests open end at once, as Cancel, on every system.
#pragma once

namespace metaink::testing {

// Attaches the user who does nothing, so that each modal dialog is closed as soon as it is up.
void attach_nobody();

}  // namespace metaink::testing
