// The start-up dialogue: finding ULTRASND, the question, the port prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/clocks.h"
#include "music/gus.h"
#include "platform/machine.h"
#include "startup/program_entry.h"
#include "startup/run_state.h"

namespace {

// Runs the start-up dialogue on an emulated machine with a given environment and typed keys, then
// checks the console text, the port, the mute state and whether the card was touched. Start must
// come before Run: it builds and binds a new machine, queues the keys and resets the run state
// that Run then works on. The host collects the console output and refuses to wait for a key, so
// the keys given to Start are the only answers.
struct ConsoleHost : vk::Host {
  std::string out;
  void OnConsole(uint8_t c) override { out.push_back(static_cast<char>(c)); }
  bool WaitForKey(vk::Machine&) override { return false; }
};

class Dialogue : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> environment, const std::string& keys) {
    vk::MachineConfig config;
    config.environment = std::move(environment);
    machine_ = std::make_unique<vk::Machine>(config);
    machine_->set_host(&host_);
    vk::BindMachine(machine_.get());
    machine_->ObservePorts(0x200, 0x200,
                           [this](vk::Nanos, uint16_t, bool, int, uint16_t) { ++card_accesses_; });
    machine_->TypeKeys(keys);
    show::ResetRunState();
  }
  // Runs the dialogue as the start-up does; returns whether the variable was found.
  bool Run() {
    const bool found = show::FindGusPort();
    if (found) pc::DosPrint(show::dialogue.FoundMessage);
    show::AskSoundCard(found);
    return found;
  }

  // Declared before machine_ so that it is destroyed after it: the machine is given a pointer to
  // this host.
  ConsoleHost host_;
  std::unique_ptr<vk::Machine> machine_;
  int card_accesses_ = 0;
};

TEST_F(Dialogue, UltrasndGivesThePortAndNamesItInTheFoundMessage) {
  struct Case {
    const char* value;
    uint16_t port;
    const char* message;
  };
  for (const Case c : {Case{"ULTRASND=240,1,1,11,5", 0x240, "port 240h."},
                       Case{"ULTRASND=   260,1,1,11,5", 0x260, "port 260h."},
                       Case{"ULTRASND=220,1,1,11,5", 0x220, "port 220h."}}) {
    Start({"PATH=C:\\", c.value}, "y");  // the variable as the last string
    EXPECT_TRUE(Run()) << c.value;
    EXPECT_EQ(show::gus.GusBase, c.port) << c.value;
    // Start does not clear host_.out, so the text of earlier cases is still in it. The search
    // stays meaningful because the three cases name different ports.
    EXPECT_NE(host_.out.find(c.message), std::string::npos) << host_.out;
    EXPECT_FALSE(show::Muted());
  }
}

TEST_F(Dialogue, WithoutTheVariableThePortPromptComesFirst) {
  // ULTRA is only the beginning of the wanted name and must not count as a match. The digit 6 then
  // gives 0x200 + 6 * 0x10 = 0x260.
  Start({"PATH=C:\\", "ULTRA=240"}, "6");
  EXPECT_FALSE(Run());
  EXPECT_EQ(host_.out, "\r\n\nPlease enter the middle digit of your GUS-port or \"0\" for mute: 6");
  EXPECT_EQ(show::gus.GusBase, 0x260);
}

TEST_F(Dialogue, AnswersFoldToLowerCase) {
  struct Case {
    const char* keys;
    bool muted;
    uint16_t port;
  };
  for (const Case c : {Case{"Y", false, 0x240}, Case{"y", false, 0x240}, Case{"N", true, 0x240},
                       Case{"C6", false, 0x260}, Case{"c2", false, 0x220}}) {
    Start({"ULTRASND=240,1,1,11,5"}, c.keys);
    Run();
    EXPECT_EQ(show::Muted(), c.muted) << c.keys;
    EXPECT_EQ(show::gus.GusBase, c.port) << c.keys;
  }
}

TEST_F(Dialogue, AnyOtherKeyApologisesAndAsksAgain) {
  Start({"ULTRASND=220,1,1,11,5"}, "q?y");
  Run();
  const std::string question = "Should I use it? (Yes/No/Change) ";
  const std::string apology = "\r\nI`m sorry, but that`s not an option.. Let`s try it again..\r\n";
  EXPECT_EQ(host_.out, "\nWOW! I have found an Ultrasound at port 220h.\r\n" + question + "q" +
                           apology + question + "?" + apology + question + "y");
}

TEST_F(Dialogue, PortPromptKeys) {
  struct Case {
    char key;
    bool muted;
    uint16_t port;
  };
  // The muting keys are those up to '0' when the character is taken as signed, so 0x80 and 0xE9
  // count as negative. For the rest the low four bits give the digit: 'A' is 0x41, which leaves 1
  // and so port 0x210, the same as '1'.
  for (const Case c :
       {Case{'0', true, 0}, Case{'/', true, 0}, Case{' ', true, 0},
        Case{static_cast<char>(0x80), true, 0}, Case{static_cast<char>(0xE9), true, 0},
        Case{'1', false, 0x210}, Case{'2', false, 0x220}, Case{'6', false, 0x260},
        Case{'9', false, 0x290}, Case{'A', false, 0x210}}) {
    Start({}, std::string(1, c.key));
    Run();
    EXPECT_EQ(show::Muted(), c.muted) << int(static_cast<uint8_t>(c.key));
    if (!c.muted) {
      EXPECT_EQ(show::gus.GusBase, c.port) << c.key;
    }
  }
}

TEST_F(Dialogue, MuteTouchesNoCardPortWhileSoundInitialisesTheCard) {
  for (const char* keys : {"n", "c0"}) {
    Start({"ULTRASND=220,1,1,11,5"}, keys);
    Run();
    EXPECT_TRUE(show::Muted());
    EXPECT_EQ(card_accesses_, 0) << keys;
  }
  // This case must stay last: card_accesses_ carries over from one Start to the next, and the
  // muted cases expect it to be still zero.
  Start({"ULTRASND=220,1,1,11,5"}, "y");
  Run();
  EXPECT_GT(card_accesses_, 0);
}

}  // namespace
