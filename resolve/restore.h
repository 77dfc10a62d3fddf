// The restore thread's work at start-up: the saved queue resolved again, id by id.
#pragma once

#include <string>
#include <vector>

#include "resolve/resolver.h"

namespace zephyra {

// Resolves every saved id in order, without the listing fallback and without saving the list,
// so the restored items keep the order of the saved list. A failing id is left out.
void restore_thread(ResolverContext& context, std::vector<std::string> ids);

}  // namespace zephyra
