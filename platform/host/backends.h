// The core's interfaces served by the drawing and network libraries, as the hosts run them.
#pragma once

#include "runtime.h"

namespace lk {

// Gives the runtime pango text measuring and the curl network, and its asset library the SVG
// picture reader unless it already has a reader of its own.
void installBackends(Runtime& rt);

}  // namespace lk
