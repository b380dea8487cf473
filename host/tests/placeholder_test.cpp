/*
 * A single trivial assertion that passes once GoogleTest compiles, links and runs.
 */
#include <gtest/gtest.h>

TEST(Build, LinksGoogleTest) { EXPECT_EQ(1 + 1, 2); }
