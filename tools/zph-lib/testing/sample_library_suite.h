// A test suite over the sample library: it opens before the suite's first test and closes after its
// last, so that the suite's tests share one library and no other suite finds it open.
//   class LeftForm : public sample_testing::CSampleLibrarySuite<widget_test::WidgetTest> {
//       void SetUp() override { ASSERT_TRUE(SampleLibrary().Open()) << SampleLibrary().Error(); ... }
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tools/zph-lib/testing/sample_library_open.h"

namespace sample_testing {

// `Base`: the fixture's own base (::testing::Test or one derived from it). `TLibrary`: the library
// the suite opens, COpenSampleLibrary or another made as it is (Open, Error, Folder).
template <class Base = ::testing::Test, class TLibrary = COpenSampleLibrary>
class CSampleLibrarySuite : public Base {
protected:
    static void SetUpTestSuite() { s_library = std::make_unique<TLibrary>(); }
    static void TearDownTestSuite() { s_library.reset(); }
    static const TLibrary& SampleLibrary() { return *s_library; }

private:
    static inline std::unique_ptr<TLibrary> s_library;
};

}  // namespace sample_testing
