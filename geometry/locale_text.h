// Locale switch and text helpers.
//
// CHvsLocale is a scoped switch that never touches the process-wide
// C locale: it installs a locale object for the calling thread only (newlocale + uselocale) and
// puts the thread's previous locale back when it ends. So a "." decimal point is guaranteed per
// call and per thread, whatever the user's locale and whatever other threads do.
//   mode 0: when the thread's numeric locale does not use "." as the decimal point, the thread gets
//           a copy of its locale whose LC_NUMERIC category is "C". The name argument is unused.
//           The check runs on every switch (there is no process-wide "never switch again" cache).
//   mode 1: the thread gets a copy of its locale whose LC_TIME category is the named locale (an
//           empty name selects the user's default from the environment). Windows English names
//           ("enu", "eng", ...) that the system does not know fall back to "C", whose month names
//           are English. An unknown name switches nothing.
//   other modes: nothing.
// Switches nest as long as they end in reverse order; a switch must end on the thread that made it.
// The printf/scanf families and strftime follow the thread's locale; std::to_chars/from_chars and
// the classic C++ locale ignore it.
//
// CFormattedStrStream: an output text stream (classic C++ locale, fixed notation, 3 decimals) whose
// GetText replaces line breaks by a separator. CDebugTimer (debug_timer.h) is inert.
#pragma once

#include <locale.h>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

class CHvsLocale {
public:
    CHvsLocale(int mode, const std::string& name);
    virtual ~CHvsLocale();

    CHvsLocale(const CHvsLocale&) = delete;
    CHvsLocale& operator=(const CHvsLocale&) = delete;

private:
    friend struct SLocaleSwitchPeer;  // the tests' view (geometry/testing/peers.h)
    locale_t m_installed = nullptr;   // the locale this switch made and installed (owned)
    locale_t m_previous = nullptr;    // the thread's locale before the switch (not owned)
};

// True when the calling thread can write numbers with "." as the decimal point: its numeric
// locale already uses "." or a locale with the "C" numeric category can be made for it.
bool FindNumericLocale();

// The number at the start of an outside text, read as atof reads it in the C locale but without its
// locale and its errno: leading blanks and one sign are taken, then std::from_chars reads the
// longest number there; a text without one (or a number out of range) gives 0.
double ParseLeadingDouble(std::string_view text);

class CFormattedStrStream : public std::ostream {
public:
    struct SMyStreamBuf : public std::stringbuf {};

    CFormattedStrStream();
    ~CFormattedStrStream() override;

    void SetSeparator(std::string separator) { m_separator = std::move(separator); }

    // The text so far, every "\n" replaced by the separator, then every backslash-n pair too.
    std::string GetText() const;
    std::string GetRawText() const;

private:
    std::string m_separator = "\r\n";
    SMyStreamBuf m_buffer;
};
