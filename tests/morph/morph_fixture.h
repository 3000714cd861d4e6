// The set-up every morph test starts from: MorphInit once per test program,
// on a fresh machine (the frame routine shows frames and reads ports).
#pragma once

#include <gtest/gtest.h>

#include "morph/morph_data.h"
#include "morph/morph_part.h"
#include "platform/machine.h"

namespace morph_test {

class MorphSetUp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    static vk::Machine machine;  // the set-up offers its tables to the machine's host
    vk::BindMachine(&machine);
    show::MorphInit();
    done = true;
  }
};

}  // namespace morph_test
