// Compiled with resolve/'s include root: the layers below it are there.
#include "platform/files/files.h"
#include "resolve/resolver.h"
#include "talvik_proc/download_table.h"
#include "text/utf8.h"

int layer_probe_down() { return zephyra::kDownloadSlots; }
