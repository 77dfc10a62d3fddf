// Compiled with the settings dialog's include root: the main window, above it, is not there.
#include "Unit1/Unit1.h"

int layer_probe_dialog_up() { return 0; }
