// The window's words for an item's failure: the core's kinds, translated (the terminal and the
// log take the core's English from describe()).
#pragma once

#include <QString>

#include "talvik_proc/failure.h"

namespace zephyra {

// Empty for none.
QString failure_text(const Failure& failure);

}  // namespace zephyra
