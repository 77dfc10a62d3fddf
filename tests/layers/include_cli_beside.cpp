// Compiled with cli/'s include root: the windows' Qt side, beside it, is not there.
#include "qt/form_style.h"

int layer_probe_cli_beside() { return 0; }
