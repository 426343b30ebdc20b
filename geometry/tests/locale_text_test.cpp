// the per-thread locale switch, the text forms under a comma-decimal locale, the
// formatted string stream and the inert debug timer.
#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "geometry/debug_timer.h"
#include "geometry/locale_text.h"
#include "geometry/qm_angles.h"
#include "geometry/qm_values.h"
#include "geometry/testing/peers.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Puts the calling thread under de_DE.UTF-8 (comma decimal point) for its lifetime.
class CThreadGermanLocale {
public:
    CThreadGermanLocale() {
        m_locale = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        if (m_locale != nullptr) {
            m_previous = uselocale(m_locale);
        }
    }
    ~CThreadGermanLocale() {
        if (m_locale != nullptr) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    CThreadGermanLocale(const CThreadGermanLocale&) = delete;
    CThreadGermanLocale& operator=(const CThreadGermanLocale&) = delete;

    bool IsActive() const { return m_locale != nullptr; }

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

std::string PrintG(double v) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%g", v);
    return buffer.data();
}

// The decimal point of the calling thread's numeric locale, as printf uses it.
std::string GetThreadDecimalPoint() {
    const char* point = nl_langinfo(RADIXCHAR);
    return point != nullptr ? std::string(point) : std::string();
}

std::string ProcessNumericLocale() {
    const char* name = setlocale(LC_NUMERIC, nullptr);  // query only
    return name != nullptr ? name : "";
}

// The German locale is part of the test machine (scripts/install-deps makes it): without it these
// tests fail rather than pass unseen.
#define ASSERT_GERMAN(german) \
    ASSERT_TRUE((german).IsActive()) << "the locale de_DE.UTF-8 is missing: scripts/install-deps makes it"

// The full month name of March 2024 as strftime writes it in the calling thread's locale.
std::string MarchName() {
    std::tm march{};
    march.tm_year = 124;
    march.tm_mon = 2;
    march.tm_mday = 1;
    std::array<char, 64> buffer{};
    std::strftime(buffer.data(), buffer.size(), "%B", &march);
    return buffer.data();
}

}  // namespace

// --- The switch --------------------------------------------------------------------------------

TEST(LocaleTextSwitch, DotLocaleSwitchesNothing) {
    ASSERT_EQ(GetThreadDecimalPoint(), ".");
    EXPECT_TRUE(FindNumericLocale());
    {
        CHvsLocale numeric(0, "enu");
        EXPECT_FALSE(SLocaleSwitchPeer::IsSwitched(numeric));
    }
    EXPECT_EQ(GetThreadDecimalPoint(), ".");
    CHvsLocale other(7, "whatever");
    EXPECT_FALSE(SLocaleSwitchPeer::IsSwitched(other));
}

TEST(LocaleTextSwitch, CommaLocaleSwitchesForTheScope) {
    CThreadGermanLocale german;
    ASSERT_GERMAN(german);
    const std::string processBefore = ProcessNumericLocale();
    ASSERT_EQ(GetThreadDecimalPoint(), ",");
    ASSERT_EQ(PrintG(0.5), "0,5");
    EXPECT_TRUE(FindNumericLocale());
    {
        CHvsLocale numeric(0, "enu");
        EXPECT_TRUE(SLocaleSwitchPeer::IsSwitched(numeric));
        EXPECT_EQ(PrintG(0.5), "0.5");
        {
            CHvsLocale nested(0, "enu");  // already "." inside: nothing to do
            EXPECT_FALSE(SLocaleSwitchPeer::IsSwitched(nested));
            EXPECT_EQ(PrintG(0.25), "0.25");
        }
        double parsed = 0;
        EXPECT_EQ(std::sscanf("1.75", "%lf", &parsed), 1);
        EXPECT_EQ(parsed, 1.75);
    }
    EXPECT_EQ(GetThreadDecimalPoint(), ",");
    EXPECT_EQ(PrintG(0.5), "0,5");
    EXPECT_EQ(ProcessNumericLocale(), processBefore);  // the process-wide locale never changes
}

TEST(LocaleTextSwitch, TimeCategory) {
    CThreadGermanLocale german;
    ASSERT_GERMAN(german);
    const std::string germanMonth = MarchName();
    {
        CHvsLocale time(1, "enu");  // Windows name: falls back to "C", English month names
        EXPECT_TRUE(SLocaleSwitchPeer::IsSwitched(time));
        EXPECT_EQ(MarchName(), "March");
        EXPECT_EQ(GetThreadDecimalPoint(), ",");  // only LC_TIME switched
    }
    EXPECT_EQ(MarchName(), germanMonth);
    EXPECT_NE(germanMonth, "March");

    CHvsLocale unknown(1, "no_SUCH_locale.xyz");
    EXPECT_FALSE(SLocaleSwitchPeer::IsSwitched(unknown));
}

// Mode 1 takes the locale it is named: dates get that locale's month names for the scope, numbers
// keep the thread's own, and an inner switch ends back in the outer one.
TEST(LocaleTextSwitch, TimeCategoryTakesTheNamedLocale) {
    ASSERT_EQ(MarchName(), "March");
    {
        CHvsLocale time(1, "de_DE.UTF-8");
        ASSERT_TRUE(SLocaleSwitchPeer::IsSwitched(time))
            << "the locale de_DE.UTF-8 is missing: scripts/install-deps makes it";
        EXPECT_EQ(MarchName(), "M\xC3\xA4rz");
        EXPECT_EQ(GetThreadDecimalPoint(), ".");
        {
            CHvsLocale english(1, "enu");
            EXPECT_EQ(MarchName(), "March");
        }
        EXPECT_EQ(MarchName(), "M\xC3\xA4rz");
    }
    EXPECT_EQ(MarchName(), "March");
}

// --- Text forms under a comma-decimal locale ---------------------------------------------------

TEST(LocaleTextComma, ParameterValueTexts) {
    CThreadGermanLocale german;
    ASSERT_GERMAN(german);
    ASSERT_EQ(PrintG(0.1), "0,1");

    EXPECT_EQ(CQM2DPoint(0.1, -2).ToText(true), "2DP;0.1:-2");
    EXPECT_EQ(CQMDiffAngle(-kPi / 2).ToText(true), "DA;-90");
    EXPECT_EQ(CQMDiffAngle(-kPi / 2).GetTaggedText(), "DA;-90");
    EXPECT_EQ(CQMAngle(0.5 * std::numbers::pi / 180.0).ToText(false), "0.5");
    EXPECT_EQ(CQM2DLocation(1, 2, kPi / 2).ToText(false), "1:2:1.5708");

    CQM2DPoint p;
    ASSERT_TRUE(p.FromText("2DP;0.1:-2"));
    EXPECT_EQ(p.x, 0.1);
    EXPECT_EQ(p.y, -2.0);
    CQM2DLocation l;
    ASSERT_TRUE(l.FromText("2DL;1.5:2.25:0.5"));
    EXPECT_EQ(l.x, 1.5);
    EXPECT_EQ(l.y, 2.25);
    EXPECT_EQ(l.heading, 0.5);
    CQMAngle a;
    ASSERT_TRUE(a.FromText("A;1.5"));
    EXPECT_EQ(a.GetValue(), 1.5);
    ASSERT_TRUE(a.FromText("DA;22.5"));
    EXPECT_DOUBLE_EQ(a.GetDegrees(), 22.5);

    EXPECT_EQ(GetThreadDecimalPoint(), ",");  // the thread's locale is German again
    EXPECT_EQ(PrintG(0.1), "0,1");
}

TEST(LocaleTextComma, ThreadsDoNotDisturbEachOther) {
    {
        CThreadGermanLocale probe;
        ASSERT_GERMAN(probe);
    }
    auto worker = [](bool* ok) {
        const CThreadGermanLocale scope;  // each worker thread under the comma locale
        *ok = true;
        for (int i = 0; i < 2000; ++i) {
            if (CQM2DPoint(0.1, -2).ToText(true) != "2DP;0.1:-2" ||
                CQMDiffAngle(-kPi / 2).GetTaggedText() != "DA;-90") {
                *ok = false;
            }
            CQM2DPoint p;
            if (!p.FromText("2DP;0.25:1.5") || p.x != 0.25 || p.y != 1.5) {
                *ok = false;
            }
        }
        if (PrintG(0.5) != "0,5") {
            *ok = false;
        }
    };
    bool ok[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(worker, &ok[t]);
    }
    // Meanwhile this thread, in the "C" locale, formats with "." too.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(PrintG(0.5), "0.5");
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (bool b : ok) {
        EXPECT_TRUE(b);
    }
}

// --- CFormattedStrStream and CDebugTimer -------------------------------------------------------

TEST(LocaleTextStream, SeparatorReplacement) {
    CFormattedStrStream empty;
    EXPECT_EQ(empty.GetText(), "");

    CFormattedStrStream lines;
    lines << "a" << '\n' << "b";
    EXPECT_EQ(lines.GetText(), "a\r\nb");
    EXPECT_EQ(lines.GetRawText(), "a\nb");

    CFormattedStrStream escaped;
    escaped << "a\\nb";
    EXPECT_EQ(escaped.GetText(), "a\r\nb");

    CFormattedStrStream custom;
    custom.SetSeparator("; ");
    custom << "x\ny\\nz";
    EXPECT_EQ(custom.GetText(), "x; y; z");
}

TEST(LocaleTextStream, FixedThreeDecimalsInAnyLocale) {
    CThreadGermanLocale german;  // the C++ stream ignores the thread's C locale either way
    CFormattedStrStream s;
    s << 1.5 << ' ' << 2.0 / 3.0 << ' ' << 42;
    EXPECT_EQ(s.GetText(), "1.500 0.667 42");
}

TEST(LocaleTextStream, DebugTimerIsInert) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        CDebugTimer timer("CArcApprox::Run with %u points(%.3f);", 12u, 0.5);
        CDebugTimer plain("nothing");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// --- Numbers in outside text ------------------------------------------------------------------------

TEST(LocaleTextNumbers, LeadingNumberAsAtofReadsItInTheCLocale) {
    CThreadGermanLocale german;  // the thread's comma must not change what is read
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"36.5", 36.5}, {"  -2.25m", -2.25}, {"+7", 7.0},  {"1e3x", 1000.0}, {"abc", 0.0},
        {"", 0.0},      {"--1", 0.0},        {"3,5", 3.0}, {"1e999", 0.0},   {".5", 0.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseLeadingDouble(c.text), c.value) << c.text;
    }
}
