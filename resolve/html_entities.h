// Character references in an HTML attribute or text: the few named ones addresses and titles
// carry, and every numeric one.
#pragma once

#include <string>
#include <string_view>

namespace zephyra {

// &amp; &quot; &#39; &apos; &lt; &gt; &nbsp; and &#N; / &#xH; (as UTF-8); anything else, and a
// numeric reference to no character, is left as written.
std::string decode_html_entities(std::string_view text);

}  // namespace zephyra
