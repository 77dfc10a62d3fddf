// Compiled with qt/'s include root: the windows above it are not there.
#include "Unit3/Unit3.h"

int layer_probe_qt_up() { return 0; }
