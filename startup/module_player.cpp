#include "music/clocks.h"
#include "music/gus.h"
#include "music/module_data.h"
#include "music/replay.h"
#include "music/song_end.h"
#include "music/timer.h"
#include "platform/pc.h"
#include "startup/program_entry.h"
#include "startup/run_state.h"

namespace show {

void PlayModuleAlone(const PlayerInputs& inputs) {
  ResetPlayerState();
  const bool carried = inputs.module.empty();
  replay.ModuleSamples = carried ? kSamplesPacked : kSamplesPlain;
  replay.ReplayRules = inputs.protracker_rules ? kRulesProTracker : kRulesShow;
  replay.StereoPercent = inputs.stereo_percent;
  const uint32_t paragraphs =
      carried ? kProgramParagraphs : ProgramParagraphsFor(ModuleResidentBytes(inputs.module));
  if (paragraphs > 0xFFFF || !pc::DosResizeBlock(static_cast<uint16_t>(paragraphs))) pc::DosExit(1);
  // The player asks nothing: the card ULTRASND names, or none.
  if (FindGusPort()) {
    GusInit();
  } else {
    clocks.SoundFlags |= kSoundMute;
  }
  ResetReplay();
  LoadModule(carried ? CarriedModule() : inputs.module);
  pc::StartupComplete();
  InstallTimer();
  const uint16_t passes = inputs.passes;
  const uint32_t longest = inputs.longest_ticks;
  // Ends on the row tick that would begin the next pass: that row is never
  // heard; or on the module tick after an F00's row (ProTracker rules), where
  // the song stops whatever the passes asked.
  pc::WaitUntil([passes, longest] {
    return songEnd.SongPasses >= passes || replay.SongStopped != 0 || clocks.TickCounter >= longest;
  });
  RemoveTimer();
  pc::DosExit(0);
}

}  // namespace show
