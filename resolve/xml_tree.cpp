/*
 * Parses text into a libxml2 tree owned by an XmlDoc and reads names, attributes and text from its
 * nodes. The node pointers handed out point into that tree, so they are valid only while the
 * XmlDoc lives. A null node gives false, nullopt, null or an empty result, so lookups can be
 * chained without checks in between.
 */
#include "resolve/xml_tree.h"

#include <libxml/parser.h>

#include <climits>
#include <mutex>

#include "text/numbers.h"
#include "text/trim.h"

namespace zephyra {
namespace {

std::string_view as_view(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

}  // namespace

XmlDoc parse_xml(std::string_view text, const std::string& address) {
  // Entities can't blow up what is never declared.
  if (text.find("<!DOCTYPE") != std::string_view::npos || text.size() > INT_MAX) return nullptr;
  // When first parses start on several threads, one sets libxml2 up and the others wait for it.
  static std::once_flag initialized;
  std::call_once(initialized, [] { xmlInitParser(); });
  XmlDoc doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), address.c_str(), nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  // A document type the byte search missed, as in UTF-16 text, shows in the tree; doc's deleter
  // frees the refused tree.
  if (doc && (doc->intSubset || doc->extSubset)) return nullptr;
  return doc;
}

// libxml2 keeps a declared prefix apart from the name, so media:group matches "group".
bool xml_named(const xmlNode* node, std::string_view name) {
  return node && node->type == XML_ELEMENT_NODE && as_view(node->name) == name;
}

std::optional<std::string> xml_attribute(const xmlNode* node, const char* name) {
  if (!node) return std::nullopt;
  // Direct attribute values only: no entity is ever looked up.
  for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
    if (as_view(attribute->name) != name) continue;
    std::string value;
    for (const xmlNode* child = attribute->children; child; child = child->next)
      if (child->type == XML_TEXT_NODE) value += as_view(child->content);
    // An attribute present but empty gives an empty string, not nullopt.
    return value;
  }
  return std::nullopt;
}

std::optional<int64_t> xml_number(const xmlNode* node, const char* name) {
  const std::optional<std::string> text = xml_attribute(node, name);
  return text ? parse_decimal(trim(*text)) : std::nullopt;
}

std::vector<const xmlNode*> xml_children(const xmlNode* node, std::string_view name) {
  std::vector<const xmlNode*> found;
  if (!node) return found;
  for (const xmlNode* child = node->children; child; child = child->next)
    if (xml_named(child, name)) found.push_back(child);
  return found;
}

const xmlNode* xml_child(const xmlNode* node, std::string_view name) {
  if (!node) return nullptr;
  for (const xmlNode* child = node->children; child; child = child->next)
    if (xml_named(child, name)) return child;
  return nullptr;
}

std::string xml_text(const xmlNode* node) {
  std::string text;
  if (!node) return text;
  // Direct children only: "x", an element holding "y", then "z" give "xz".
  for (const xmlNode* child = node->children; child; child = child->next)
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
      text += as_view(child->content);
  return std::string(trim(text));
}

}  // namespace zephyra
