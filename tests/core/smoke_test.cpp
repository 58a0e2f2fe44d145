/*
 * Checks that the first 32-bit put gives the buffer a capacity of 4000.
 */
#include <gtest/gtest.h>
#include "IByteBuffer.h"
TEST(ByteBufferSmoke, FirstPutAllocates4000) {
    IByteBuffer b; b.PutInt32(1); EXPECT_EQ(b.Capacity(), 4000);
}
