#include "geometry/locale_text.h"

#include <charconv>
#include <system_error>

#include <langinfo.h>
#include <strings.h>

#include <cstring>
#include <locale>

namespace {

bool ThreadUsesDecimalPoint() {
    const char* point = nl_langinfo(RADIXCHAR);
    return point != nullptr && std::strcmp(point, ".") == 0;
}

bool IsEnglishCandidate(const std::string& name) {
    static const char* const kCandidates[] = {"enu", "ena", "enc", "enz", "eng", "english"};
    for (const char* candidate : kCandidates) {
        if (strcasecmp(name.c_str(), candidate) == 0) {
            return true;
        }
    }
    return false;
}

// A copy of the thread's current locale with `mask` set to `name`; null when that cannot be made.
locale_t MakeThreadLocaleWith(int mask, const char* name) {
    locale_t base = duplocale(uselocale(static_cast<locale_t>(nullptr)));
    if (base == nullptr) {
        return nullptr;
    }
    locale_t made = newlocale(mask, name, base);
    if (made == nullptr) {
        freelocale(base);  // newlocale leaves base alone when it fails
    }
    return made;
}

}  // namespace

CHvsLocale::CHvsLocale(int mode, const std::string& name) {
    if (mode == 0) {
        if (ThreadUsesDecimalPoint()) {
            return;  // nothing to switch, nothing saved
        }
        m_installed = MakeThreadLocaleWith(LC_NUMERIC_MASK, "C");
    } else if (mode == 1) {
        m_installed = MakeThreadLocaleWith(LC_TIME_MASK, name.c_str());
        if (m_installed == nullptr && IsEnglishCandidate(name)) {
            m_installed = MakeThreadLocaleWith(LC_TIME_MASK, "C");
        }
    }
    if (m_installed != nullptr) {
        m_previous = uselocale(m_installed);
    }
}

CHvsLocale::~CHvsLocale() {
    if (m_installed != nullptr) {
        uselocale(m_previous);
        freelocale(m_installed);
    }
}

bool FindNumericLocale() {
    if (ThreadUsesDecimalPoint()) {
        return true;
    }
    locale_t probe = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (probe == nullptr) {
        return false;
    }
    freelocale(probe);
    return true;
}

// --- CFormattedStrStream -------------------------------------------------------------------------

CFormattedStrStream::CFormattedStrStream() : std::ostream(nullptr) {
    rdbuf(&m_buffer);
    imbue(std::locale::classic());
    setf(std::ios_base::fixed, std::ios_base::floatfield);
    precision(3);
    width(0);
}

CFormattedStrStream::~CFormattedStrStream() = default;

std::string CFormattedStrStream::GetRawText() const {
    return m_buffer.str();
}

namespace {

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        out += with;
        from = at + what.size();
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
}

}  // namespace

std::string CFormattedStrStream::GetText() const {
    std::string text = GetRawText();
    ReplaceAll(text, "\n", m_separator);
    ReplaceAll(text, "\\n", m_separator);
    return text;
}

double ParseLeadingDouble(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        return 0.0;  // a second sign: no number
    }
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (read.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}
