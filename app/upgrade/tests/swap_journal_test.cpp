// A journal read from disk writes back to text that reads as the same journal, whatever lines it had.
#include <gtest/gtest.h>

#include <string>

#include "app/upgrade/swap_journal.h"
#include "testing/same_bytes.h"

namespace {

TEST(SwapJournal, WhatReadsWritesBackAndReadsAgainTheSame) {
    const std::string stamp = "1000 0a1b2c3d 2049:555";
    const std::string cases[] = {
        "zephra-library-swap 4\nstaging .upgrade-Ab12Cd 2049:7\nreplace " + stamp + " " + stamp +
            " ObjectLibrary.zpt\nadd " + stamp + " Extra.zpt\ncommitted\nend\n",
        "zephra-library-swap 4\nstaging .upgrade-Ab12Cd\nend\n",
        // No staging line: the installer always writes one, but a damaged journal may lack it.
        "zephra-library-swap 4\nreplace " + stamp + " " + stamp + " ObjectLibrary.zpt\ncommitted\nend\n",
        "zephra-library-swap 4\nend\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        SSwapJournal journal;
        ASSERT_TRUE(ParseJournal(text, journal));
        const std::string written = FormatJournal(journal);
        EXPECT_SAME_BYTES(text, written);
        SSwapJournal again;
        ASSERT_TRUE(ParseJournal(written, again));
        EXPECT_SAME_BYTES(written, FormatJournal(again));
    }
}

}  // namespace
