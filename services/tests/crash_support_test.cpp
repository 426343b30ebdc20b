// The pieces the crash handler builds on: signal-safe text, fault codes, profile text.
#include <gtest/gtest.h>

#include <csignal>

#include "services/fault_codes.h"
#include "services/profile_text.h"
#include "services/signal_safe_text.h"
#include "services/testing/peers.h"

namespace {

TEST(SignalSafeText, NumbersTimesAndOverflow) {
    char buffer[64];
    CSignalSafeText text(buffer, sizeof buffer);
    text.AppendUnsigned(0);
    text.Append(" ");
    text.AppendUnsigned(4294967295u);
    text.Append(" ");
    text.AppendUnsigned(0xdeadbeefu, 16);
    text.Append(" ");
    text.AppendSigned(-9223372036854775807 - 1);
    EXPECT_STREQ(text.Data(), "0 4294967295 deadbeef -9223372036854775808");

    struct Case {
        std::int64_t seconds;
        const char* utc;
    };
    const Case times[] = {
        {0, "1970-01-01 00:00:00"},
        {951782400, "2000-02-29 00:00:00"},
        {1798761599, "2026-12-31 23:59:59"},
        {-1, "1969-12-31 23:59:59"},
    };
    for (const Case& c : times) {
        text.Clear();
        AppendUtcTime(text, c.seconds);
        EXPECT_STREQ(text.Data(), c.utc) << c.seconds;
    }

    char small[6];
    CSignalSafeText tight(small, sizeof small);
    tight.Append("abc");
    tight.Append("def");  // does not fit: nothing of it is written
    EXPECT_TRUE(SSignalSafeTextPeer::Overflowed(tight));
    EXPECT_STREQ(tight.Data(), "abc");
}

TEST(FaultCodes, SignalsMapToExceptionCodes) {
    EXPECT_EQ(FaultCodeOfSignal(SIGSEGV, SEGV_MAPERR), 3221225477u);
    EXPECT_EQ(FaultCodeOfSignal(SIGFPE, FPE_INTDIV), 0xC0000094u);
    EXPECT_EQ(FaultCodeOfSignal(SIGILL, ILL_ILLOPC), 0xC000001Du);
    EXPECT_EQ(FaultCodeOfSignal(SIGBUS, BUS_ADRERR), 0xC0000006u);
    EXPECT_EQ(FaultCodeOfSignal(SIGABRT, SI_TKILL), 0x40000015u);
    EXPECT_EQ(FaultCodeOfSignal(SIGTERM, 0), 0u);
    EXPECT_STREQ(FaultSignalName(SIGBUS), "SIGBUS");
}

TEST(ProfileText, ParseSetAndDelete) {
    CProfileText profile = CProfileText::Parse(
        "; comment\nstray=1\n[Product]\r\nCode = 29\nname=Zephra\nCode=30\n\r\r=no "
        "key\n\n[faultsender]\nInfo=5\nno "
        "equals\n");
    EXPECT_EQ(profile.Get("Product", "Code"), "29") << "the first of a repeated key";
    EXPECT_EQ(profile.Get("PRODUCT", "Name"), "Zephra") << "names compare without case";
    EXPECT_EQ(profile.Get("Product", "stray", "missing"), "missing");
    profile.DeleteSection("FaultSender");
    profile.Set("Contact", "Email", "x@example.org");
    profile.Set("Product", "Code", "29");
    EXPECT_EQ(profile.Format(), "[Product]\nCode=29\nname=Zephra\n[Contact]\nEmail=x@example.org\n");
}

}  // namespace
