// A parsed XML document from outside, through libxml2 with the network, entity substitution and
// DTD loading off; elements are found by their local name, namespaces aside.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra {

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

// Null when the text is not well-formed XML or declares a document type.
XmlDoc parse_xml(std::string_view text, const std::string& address);

std::optional<std::string> xml_attribute(const xmlNode* node, const char* name);
// A decimal integer attribute; nullopt when absent or not wholly a number.
std::optional<int64_t> xml_number(const xmlNode* node, const char* name);
// The element children of `node` called `name`, in order.
std::vector<const xmlNode*> xml_children(const xmlNode* node, std::string_view name);
const xmlNode* xml_child(const xmlNode* node, std::string_view name);
// The text inside the element, trimmed.
std::string xml_text(const xmlNode* node);
bool xml_named(const xmlNode* node, std::string_view name);

}  // namespace zephyra
