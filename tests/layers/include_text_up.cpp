// Compiled with text/'s include root: the text layer is the bottom, and platform/ is above it.
#include "platform/files/files.h"

int layer_probe_text_up() { return 0; }
