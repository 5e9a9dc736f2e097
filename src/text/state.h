// The text half of the layer's state: font names, character sets and the pending text.
#pragma once

namespace metaink::text {

struct TextState {};

}  // namespace metaink::text
