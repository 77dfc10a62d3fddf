// Compiled with the main window's include root: both dialogs, qt/, vendor/ and the core are there.
#include "Unit2/Unit2.h"
#include "Unit3/Unit3.h"
#include "manager/settings_model.h"
#include "qt/form_style.h"
#include "vendor/vendor.h"

int layer_probe_windows_down() { return 0; }
