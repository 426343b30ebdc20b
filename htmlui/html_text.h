// Text helpers of the HTML dialogs: escaping plain text into page markup and back, and the
// conversion between the program's UTF-8 texts and UTF-16.
#pragma once

#include <string>
#include <string_view>

// Plain text to markup: "&" "&amp;", ">" "&gt;", "<" "&lt;", blank "&nbsp;", CR LF and a lone LF
// "<br>", a remaining CR dropped (in this order). CHTMCtrl::EscapeText is this and HtmlUnescape.
std::string HtmlEscape(std::string_view text);
// Markup back to text: "&nbsp;" blank, "&gt;" ">", "&lt;" "<", "&amp;" "&", "<br>" LF (in this
// order). Not the inverse of HtmlEscape: CRs are lost and a literal "<br>" becomes a line break.
std::string HtmlUnescape(std::string_view markup);

// UTF-16 to UTF-8 and back; an input that converts to nothing gives an empty result.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(const char* text);
