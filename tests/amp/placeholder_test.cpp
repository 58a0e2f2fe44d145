/*
 * Builds an instance without a host and expects five parameters.
 */
#include <gtest/gtest.h>
#include "TarnwellAmp.h"
TEST(AmpPlaceholder, Builds) { TarnwellAmp amp(nullptr); EXPECT_EQ(amp.ParameterCount(), 5); }
