// Reading and writing page markup.
//
// The pages write a few things an HTML parser does not know: ".cls" and "#id" as bare attributes
// (class and id shorthand), "tag.class" element names ("menu.context"), "/>" closing any element
// (not only the void ones) and <include src="NAME"/> pulling shared markup from the host. A
// front-end turns those into plain HTML before gumbo parses it; gumbo's tree becomes ours.
// Style sheets get their imports resolved and "dip" lengths made "px" while the page loads.
// Scripts are kept as elements but never run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/htmlengine/css_text.h"
#include "platform/htmlengine/html_node.h"

namespace htmlengine {

constexpr size_t kMaxPageBytes = 1u << 20;  // larger pages are refused
constexpr int kMaxDepth = 256;              // deeper element nesting is refused

struct ParseResult {
    NodePtr root;       // the "html" element, or null with an error
    std::string error;  // why the text was refused
};

ParseResult ParseDocument(std::string_view text, const DataRequest& request,
                          const std::shared_ptr<PageLink>& link);

// Parses markup as the content of an element with tag `contextTag`; the nodes have no parent.
std::vector<NodePtr> ParseFragment(std::string_view text, std::string_view contextTag,
                                   const DataRequest& request, const std::shared_ptr<PageLink>& link,
                                   std::string& error);

// Markup of a node and of its children; texts and attribute values escaped.
std::string OuterHtml(const Node& node);
std::string InnerHtml(const Node& node);

bool IsVoidTag(std::string_view tag);

}  // namespace htmlengine
