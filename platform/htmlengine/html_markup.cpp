#include "platform/htmlengine/html_markup.h"

#include <gumbo.h>

#include <algorithm>
#include <array>

#include "platform/markup/markup_escape.h"
#include "platform/paths/ascii_text.h"

namespace htmlengine {
namespace {

constexpr int kMaxIncludeLevels = 8;

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsTagNameChar(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsRawTextTag(std::string_view tag) {
    return tag == "script" || tag == "style" || tag == "textarea" || tag == "title" || tag == "xmp";
}

// Elements an HTML parser closes by themselves when a sibling of the same kind opens.
bool IsSelfEndingTag(std::string_view tag) {
    return tag == "li" || tag == "p" || tag == "td" || tag == "th" || tag == "tr" || tag == "option" ||
           tag == "dt" || tag == "dd";
}

size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from) {
    if (needle.empty()) {
        return from;
    }
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (paths::EqualsIgnoringAsciiCase(hay.substr(i, needle.size()), needle)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The value of one attribute in the raw attribute text of a start tag.
std::string RawAttribute(std::string_view attrs, std::string_view wanted) {
    size_t i = 0;
    while (i < attrs.size()) {
        while (i < attrs.size() && (IsSpace(attrs[i]) || attrs[i] == '/')) {
            ++i;
        }
        size_t start = i;
        while (i < attrs.size() && !IsSpace(attrs[i]) && attrs[i] != '=' && attrs[i] != '/') {
            ++i;
        }
        std::string_view name = attrs.substr(start, i - start);
        while (i < attrs.size() && IsSpace(attrs[i])) {
            ++i;
        }
        std::string value;
        if (i < attrs.size() && attrs[i] == '=') {
            ++i;
            while (i < attrs.size() && IsSpace(attrs[i])) {
                ++i;
            }
            if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
                char q = attrs[i++];
                size_t end = attrs.find(q, i);
                end = end == std::string_view::npos ? attrs.size() : end;
                value = std::string(attrs.substr(i, end - i));
                i = end + 1;
            } else {
                size_t vs = i;
                while (i < attrs.size() && !IsSpace(attrs[i])) {
                    ++i;
                }
                value = std::string(attrs.substr(vs, i - vs));
            }
        }
        if (paths::EqualsIgnoringAsciiCase(name, wanted)) {
            return value;
        }
        if (name.empty() && i == start) {
            ++i;
        }
    }
    return {};
}

class FrontEnd {
public:
    FrontEnd(const DataRequest& request, std::string& error) : request_(request), error_(error) {}

    bool Run(std::string_view text, int level);
    std::string& Out() { return out_; }

private:
    void Open(const std::string& tag);
    void Close(std::string_view tag);

    const DataRequest& request_;
    std::string& error_;
    std::string out_;
    std::vector<std::string> open_;  // element names not yet closed, to bound the nesting
};

void FrontEnd::Open(const std::string& tag) {
    if (IsSelfEndingTag(tag) && !open_.empty() && open_.back() == tag) {
        open_.pop_back();
    }
    open_.push_back(tag);
}

void FrontEnd::Close(std::string_view tag) {
    for (size_t i = open_.size(); i-- > 0;) {
        if (open_[i] == tag) {
            open_.resize(i);
            return;
        }
    }
}

bool FrontEnd::Run(std::string_view text, int level) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) {
            out_.append(text.substr(i));
            break;
        }
        out_.append(text.substr(i, lt - i));
        if (text.compare(lt, 4, "<!--") == 0) {
            size_t end = text.find("-->", lt + 4);
            end = end == std::string_view::npos ? n : end + 3;
            out_.append(text.substr(lt, end - lt));
            i = end;
            continue;
        }
        char next = lt + 1 < n ? text[lt + 1] : '\0';
        if (next == '!' || next == '?') {
            size_t end = text.find('>', lt);
            end = end == std::string_view::npos ? n : end + 1;
            out_.append(text.substr(lt, end - lt));
            i = end;
            continue;
        }
        if (next == '/') {
            size_t ns = lt + 2, ne = ns;
            while (ne < n && IsTagNameChar(text[ne])) {
                ++ne;
            }
            std::string name = paths::AsciiLowered(text.substr(ns, ne - ns));
            name = name.substr(0, name.find('.'));
            size_t end = text.find('>', ne);
            end = end == std::string_view::npos ? n : end + 1;
            out_ += "</" + name;
            out_.append(text.substr(ne, end - ne));
            Close(name);
            i = end;
            continue;
        }
        if (!IsLetter(next)) {
            out_ += '<';
            i = lt + 1;
            continue;
        }
        // A start tag: name, attributes up to the '>' outside quotes.
        size_t ne = lt + 1;
        while (ne < n && IsTagNameChar(text[ne])) {
            ++ne;
        }
        std::string_view rawName = text.substr(lt + 1, ne - lt - 1);
        size_t j = ne;
        while (j < n && text[j] != '>') {
            if (text[j] == '"' || text[j] == '\'') {
                size_t close = text.find(text[j], j + 1);
                j = close == std::string_view::npos ? n : close;
            }
            ++j;
        }
        std::string_view attrs = text.substr(ne, std::min(j, n) - ne);
        bool selfClose = false;
        size_t last = attrs.find_last_not_of(" \t\r\n\f");
        if (last != std::string_view::npos && attrs[last] == '/') {
            selfClose = true;
            attrs = attrs.substr(0, last);
        }
        i = j < n ? j + 1 : n;

        std::string base(rawName.substr(0, rawName.find('.')));
        std::string tag = paths::AsciiLowered(base);
        if (tag == "include") {
            if (!selfClose) {
                size_t close = FindNoCase(text, "</include", i);
                if (close != std::string_view::npos) {
                    size_t end = text.find('>', close);
                    i = end == std::string_view::npos ? n : end + 1;
                }
            }
            std::string src = RawAttribute(attrs, "src");
            if (level < kMaxIncludeLevels && request_ && !src.empty()) {
                if (auto included = request_(src)) {
                    if (!Run(*included, level + 1)) {
                        return false;
                    }
                }
            }
            continue;
        }
        out_ += '<';
        out_ += base;
        // "tag.a.b": classes a and b, written as the ".cls" shorthand the tree builder reads.
        for (size_t dot = rawName.find('.'); dot != std::string_view::npos;) {
            size_t end = rawName.find('.', dot + 1);
            std::string_view cls =
                rawName.substr(dot + 1, end == std::string_view::npos ? end : end - dot - 1);
            if (!cls.empty()) {
                out_ += " .";
                out_.append(cls);
            }
            dot = end;
        }
        out_.append(attrs);
        out_ += '>';
        if (IsVoidTag(tag)) {
            continue;
        }
        if (selfClose) {
            out_ += "</" + base + ">";
            continue;
        }
        if (IsRawTextTag(tag)) {
            size_t close = FindNoCase(text, "</" + tag, i);
            close = close == std::string_view::npos ? n : close;
            out_.append(text.substr(i, close - i));
            i = close;
            continue;
        }
        Open(tag);
        if (static_cast<int>(open_.size()) > kMaxDepth) {
            error_ = "page nests elements deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
    }
    return true;
}

std::string GumboTagName(const GumboNode* node) {
    const GumboElement& e = node->v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(e.tag);
    }
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    return paths::AsciiLowered(std::string_view(piece.data ? piece.data : "", piece.length));
}

class TreeBuilder {
public:
    TreeBuilder(const std::shared_ptr<PageLink>& link, const DataRequest& request, std::string& error)
        : link_(link), request_(request), error_(error) {}
    NodePtr Build(const GumboNode* node, int depth);

private:
    const std::shared_ptr<PageLink>& link_;
    const DataRequest& request_;
    std::string& error_;
};

void AddClass(Node& n, std::string_view cls) {
    std::string current = n.GetAttribute("class");
    n.SetAttribute("class", current.empty() ? std::string(cls) : current + " " + std::string(cls));
}

NodePtr TreeBuilder::Build(const GumboNode* node, int depth) {
    if (depth > kMaxDepth) {
        error_ = "page nests elements deeper than " + std::to_string(kMaxDepth) + " levels";
        return nullptr;
    }
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
        return Node::MakeText(node->v.text.text, link_);
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) {
        return nullptr;  // comments and the document node carry nothing for the page
    }
    const GumboElement& e = node->v.element;
    NodePtr out = Node::MakeElement(GumboTagName(node), link_);
    for (unsigned a = 0; a < e.attributes.length; ++a) {
        const auto* attr = static_cast<const GumboAttribute*>(e.attributes.data[a]);
        std::string name = attr->original_name.length
                               ? std::string(attr->original_name.data, attr->original_name.length)
                               : std::string(attr->name);
        if (name.size() > 1 && name[0] == '.') {
            // ".a" or ".a.b": class shorthand.
            std::string_view rest(name);
            for (size_t dot = 0; dot != std::string_view::npos;) {
                size_t end = rest.find('.', dot + 1);
                std::string_view cls =
                    rest.substr(dot + 1, end == std::string_view::npos ? end : end - dot - 1);
                if (!cls.empty()) {
                    AddClass(*out, cls);
                }
                dot = end;
            }
        } else if (name.size() > 1 && name[0] == '#') {
            out->SetAttribute("id", name.substr(1));
        } else if (paths::EqualsIgnoringAsciiCase(name, "class") && out->HasAttribute("class")) {
            AddClass(*out, attr->value);
        } else {
            out->SetAttribute(name, attr->value);
        }
    }
    // Form attributes give the first states; from then on the states live on their own.
    uint32_t states = (out->HasAttribute("checked") ? uint32_t{kStateChecked} : 0u) |
                      (out->HasAttribute("disabled") ? uint32_t{kStateDisabled} : 0u) |
                      (out->HasAttribute("readonly") ? uint32_t{kStateReadOnly} : 0u);
    out->ChangeState(states, 0);
    if (out->Tag() == "style") {
        std::string css;
        for (unsigned c = 0; c < e.children.length; ++c) {
            const auto* child = static_cast<const GumboNode*>(e.children.data[c]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
                child->type == GUMBO_NODE_CDATA) {
                css += child->v.text.text;
            }
        }
        out->Append(Node::MakeText(DipToPx(ResolveImports(css, request_)), link_));
        return out;
    }
    for (unsigned c = 0; c < e.children.length; ++c) {
        NodePtr child = Build(static_cast<const GumboNode*>(e.children.data[c]), depth + 1);
        if (!error_.empty()) {
            return nullptr;
        }
        if (child) {
            out->Append(child);
        }
    }
    return out;
}

struct GumboParse {
    GumboOptions options = kGumboDefaultOptions;
    GumboOutput* output = nullptr;
    ~GumboParse() {
        if (output) {
            gumbo_destroy_output(&options, output);
        }
    }
};

std::string Prepare(std::string_view text, const DataRequest& request, std::string& error) {
    if (text.size() > kMaxPageBytes) {
        error = "page larger than 1 MiB";
        return {};
    }
    FrontEnd fe(request, error);
    if (!fe.Run(text, 0)) {
        return {};
    }
    if (fe.Out().size() > kMaxPageBytes) {
        error = "page with its included markup larger than 1 MiB";
        return {};
    }
    return std::move(fe.Out());
}

}  // namespace

bool IsVoidTag(std::string_view tag) {
    static constexpr std::array<std::string_view, 14> kVoid = {"area",  "base",   "br",    "col",  "embed",
                                                               "hr",    "img",    "input", "link", "meta",
                                                               "param", "source", "track", "wbr"};
    return std::find(kVoid.begin(), kVoid.end(), tag) != kVoid.end();
}

ParseResult ParseDocument(std::string_view text, const DataRequest& request,
                          const std::shared_ptr<PageLink>& link) {
    ParseResult result;
    std::string prepared = Prepare(text, request, result.error);
    if (!result.error.empty()) {
        return result;
    }
    GumboParse parse;
    parse.output = gumbo_parse_with_options(&parse.options, prepared.data(), prepared.size());
    if (!parse.output || !parse.output->root) {
        result.error = "page could not be parsed";
        return result;
    }
    TreeBuilder builder(link, request, result.error);
    result.root = builder.Build(parse.output->root, 1);
    if (!result.error.empty()) {
        result.root = nullptr;
    }
    return result;
}

std::vector<NodePtr> ParseFragment(std::string_view text, std::string_view contextTag,
                                   const DataRequest& request, const std::shared_ptr<PageLink>& link,
                                   std::string& error) {
    std::vector<NodePtr> nodes;
    std::string prepared = Prepare(text, request, error);
    if (!error.empty()) {
        return nodes;
    }
    GumboParse parse;
    GumboTag context = gumbo_tag_enum(std::string(contextTag).c_str());
    parse.options.fragment_context = context == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_DIV : context;
    parse.output = gumbo_parse_with_options(&parse.options, prepared.data(), prepared.size());
    if (!parse.output || !parse.output->root) {
        error = "markup could not be parsed";
        return nodes;
    }
    TreeBuilder builder(link, request, error);
    const GumboElement& root = parse.output->root->v.element;
    for (unsigned c = 0; c < root.children.length; ++c) {
        NodePtr child = builder.Build(static_cast<const GumboNode*>(root.children.data[c]), 1);
        if (!error.empty()) {
            return {};
        }
        if (child) {
            nodes.push_back(child);
        }
    }
    return nodes;
}

namespace {
void AppendOuter(std::string& out, const Node& node, bool rawParent) {
    if (!node.IsElement()) {
        if (rawParent) {
            out += node.OwnText();
        } else {
            markup::AppendEscaped(out, node.OwnText(), markup::EMarkupPlace::kText);
        }
        return;
    }
    out += '<';
    out += node.Tag();
    for (const auto& [name, value] : node.Attributes()) {
        out += ' ';
        out += name;
        out += "=\"";
        markup::AppendEscaped(out, value, markup::EMarkupPlace::kAttributeValue);
        out += '"';
    }
    out += '>';
    if (IsVoidTag(node.Tag())) {
        return;
    }
    bool raw = node.Tag() == "style" || node.Tag() == "script";
    for (const auto& child : node.Children()) {
        AppendOuter(out, *child, raw);
    }
    out += "</";
    out += node.Tag();
    out += '>';
}
}  // namespace

std::string OuterHtml(const Node& node) {
    std::string out;
    AppendOuter(out, node, false);
    return out;
}

std::string InnerHtml(const Node& node) {
    std::string out;
    bool raw = node.Tag() == "style" || node.Tag() == "script";
    for (const auto& child : node.Children()) {
        AppendOuter(out, *child, raw);
    }
    return out;
}

}  // namespace htmlengine
