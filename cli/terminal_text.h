// Names and titles come from web pages: printed raw, their control bytes could colour, move or
// rewrite the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace zephyra::cli {

// The text with every byte that is not printable written as "\xNN": C0 controls, DEL, the C1
// controls (U+0080 to U+009F, which some terminals obey as escapes) and bytes outside valid
// UTF-8. Printable UTF-8 passes unchanged.
std::string terminal_text(std::string_view text);

}  // namespace zephyra::cli
