// Compiled with resolve/'s include root: a header of the manager, a layer above, is not there.
#include "manager/settings_store.h"

int layer_probe_up() { return 0; }
