// The restore thread's work at start-up: the saved queue resolved again, id by id.
#pragma once

#include <string>
#include <vector>

#include "resolve/resolver.h"

namespace zephyra {

// Resolves the saved ids, several at once, without the listing fallback and without saving the
// list, and queues them in the order of the saved list. A failing id is left out. Returns once no
// resolution it started runs any more.
void restore_thread(ResolverContext& context, std::vector<std::string> ids);

}  // namespace zephyra
