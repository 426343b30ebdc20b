#include <gtest/gtest.h>
#include "geometry/archive.h"
TEST(ArchiveStream, Placeholder) {}
