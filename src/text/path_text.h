// Text on a path: the collected runs placed along a captured figure path, one TEXT per
// character, each turned as the path's mode asks.
#pragma once

#include "text/block_text.h"
