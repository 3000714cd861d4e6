/*
 * Builds a default machine and checks that an unclaimed port reads 0xFF.
 */
#include <gtest/gtest.h>

#include "platform/machine.h"

TEST(Machine, OpenPortReadsFF) {
  vk::Machine m;
  EXPECT_EQ(m.In8(0x300), 0xFF);
}
