// The window host: events, keys and the commands they give.
#include <algorithm>
#include <cstdio>

#include "frontend/hosts/host_error.h"
#include "frontend/hosts/parts.h"
#include "frontend/hosts/window/window.h"
#include "frontend/hosts/window/window_manager.h"
#include "frontend/module/module_file.h"
#include "platform/keyboard.h"

namespace vk {

uint8_t CharacterFor(const SDL_Keysym& key) {
  const SDL_Keycode k = key.sym;
  if (k == SDLK_RETURN || k == SDLK_KP_ENTER) return '\r';
  if (k == SDLK_ESCAPE) return 27;
  if (k == SDLK_BACKSPACE) return 8;
  if (k == SDLK_TAB) return '\t';
  // SDL numbers the keypad's 1 to 9 in a row with 0 after the 9, so 0 has a test of its own.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<uint8_t>('1' + (k - SDLK_KP_1));
  if (k == SDLK_KP_0) return '0';
  if (k < 0x20 || k >= 0x7F) return 0;
  uint8_t c = static_cast<uint8_t>(k);
  // SDL's key symbol for a letter is the small one whatever modifiers are held, so capitals are
  // made here.
  if (c >= 'a' && c <= 'z' && (key.mod & (KMOD_SHIFT | KMOD_CAPS)))
    c = static_cast<uint8_t>(c - 'a' + 'A');
  return c;
}

// Keys with fixed codes are answered first; the rest go by way of CharacterFor, so a keypad digit
// gets the code looked up for that digit's character. A key without a character gives 0, and Key
// then drops it.
uint8_t ScanCodeFor(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_ESCAPE:
      return kScanEsc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 0x1C;
    case SDLK_BACKSPACE:
      return 0x0E;
    case SDLK_TAB:
      return 0x0F;
    default:
      break;
  }
  const uint8_t c = CharacterFor(key);
  return c ? ScanCodeForCharacter(c) : 0;
}

// Runs the due key releases, then empties SDL's queue. An interrupt, a closed window and a move to
// an earlier point leave by exception, possibly from the middle of the queue, so code after a call
// to Pump may not run.
void WindowHost::Pump(Machine& machine) {
  if (InterruptRequested()) throw Interrupted{};
  presses_.ReleaseDue(machine);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        throw WindowClosed{};
      case SDL_WINDOWEVENT:
        // Joined with the old value, so that a harmless event does not cancel a redraw asked for
        // earlier.
        redraw_ = redraw_ || NeedsRedraw(e.window.event);
        // The size the viewer gave the window, kept for the next time.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fullscreen_ && !covering_)
          windowed_size_ = {e.window.data1, e.window.data2};
        break;
      case SDL_RENDER_TARGETS_RESET:
        TexturesLost(false);
        break;
      case SDL_RENDER_DEVICE_RESET:
        TexturesLost(true);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        Key(machine, e.key);
        break;
      case SDL_DROPFILE:
        Dropped(e.drop.file);
        SDL_free(e.drop.file);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) Click(e.button.x, e.button.y);
        break;
      default:
        break;
    }
  }
}

bool WindowHost::NeedsRedraw(Uint8 window_event) {
  switch (window_event) {
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_TAKE_FOCUS:
    case SDL_WINDOWEVENT_MOVED:
      return false;
    // Whatever is not listed, such as an exposed or resized window, may have spoiled what is on
    // the display and costs one redraw.
    default:
      return true;
  }
}

// The window's own keys are tested first. A branch that takes a key returns on its release too, so
// that the release does not fall through to the machine. Toggles ignore key repeat, or holding the
// key would flip them back and forth. Only what is left at the end reaches presses_.
void WindowHost::Key(Machine& machine, const SDL_KeyboardEvent& e) {
  const bool down = e.type == SDL_KEYDOWN;
  const SDL_Keycode k = e.keysym.sym;
  // Enter alone must go on to the machine; only with Alt is it the window's.
  const bool alt_enter = (k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.keysym.mod & KMOD_ALT);
  if (k == SDLK_F11 || alt_enter) {
    if (down && !e.repeat) ToggleFullscreen();
    return;
  }
  if (k == SDLK_F12) {
    if (down && !e.repeat) Screenshot();
    return;
  }
  if (k == SDLK_F9) {
    if (down && !e.repeat) ToggleRecording(machine);
    return;
  }
  if (k == SDLK_PAUSE || k == SDLK_p) {
    if (down && !e.repeat) TogglePause();
    return;
  }
  if (k == SDLK_F1 || k == SDLK_h) {
    if (down && !e.repeat) {
      help_ = !help_;
      redraw_ = true;
    }
    return;
  }
  if (k == SDLK_q) {
    if (down) throw WindowClosed{};  // Q, and Ctrl+Q
    return;
  }
  if (k == SDLK_PLUS || k == SDLK_EQUALS || k == SDLK_KP_PLUS || k == SDLK_MINUS ||
      k == SDLK_KP_MINUS) {
    // Repeats count here, so holding the key keeps changing the volume.
    if (down) ChangeVolume(k == SDLK_MINUS || k == SDLK_KP_MINUS ? -10 : 10);
    return;
  }
  if (k == SDLK_HOME || k == SDLK_LEFT || k == SDLK_RIGHT) {
    if (!down) return;
    if (k == SDLK_HOME) {
      if (!e.repeat && entry_ >= 1) MoveTo(StartPoint(entry_), true);
    } else if (entry_ >= 1) {
      const Nanos now = ShownShowTime();
      // At 3 s the left arrow asks for -2 s and gets 0; as 0 < 3 the move counts as behind and
      // needs a new run. At 0 s it gets 0 again, which is not behind.
      const Nanos to = std::max<Nanos>(0, now + (k == SDLK_LEFT ? -kSeekStep : kSeekStep));
      MoveTo(StartPoint::AtTime(to), to < now);
    }
    return;
  }
  if (k == SDLK_m || k == SDLK_o || k == SDLK_PAGEDOWN || k == SDLK_PAGEUP) {
    if (!down || e.repeat) return;
    if (k == SDLK_m) {
      muted_ = !muted_;
      Say(muted_ ? "muted" : "sound on");
    } else if (k == SDLK_o) {
      osd_ = !osd_;
      redraw_ = true;
    } else {
      Jump(k == SDLK_PAGEDOWN ? 1 : -1);
    }
    return;
  }
  // The machine gets one press and one release, however long the key is held.
  if (e.repeat) return;
  const uint8_t code = ScanCodeFor(e.keysym);
  if (!code) return;
  const uint8_t character = CharacterFor(e.keysym);
  // Only keys pressed before the first entry are kept, as these are what TakeTyped hands to a new
  // run.
  if (down && character && entry_ == 0) typed_ += static_cast<char>(character);
  presses_.Key(machine, code, down, character);
}

// The volume stays within 0 to 200: at 195 a step of 10 gives 200. Changing it also ends muting,
// so that the new volume is heard.
void WindowHost::ChangeVolume(int step) {
  options_.volume_percent = std::clamp(options_.volume_percent + step, 0, 200);
  muted_ = false;
  Say("volume " + std::to_string(options_.volume_percent) + " %");
}

void WindowHost::Jump(int by) {
  if (entry_ < 1) return;  // the show has not begun
  const int to = entry_ + by;
  if (to > kPartCount) {
    Say("the last part");
    return;
  }
  // Back from the first part gives 0, raised to 1: that part starts again.
  MoveTo(StartPoint(std::max(to, 1)), by < 0);
}

// There are two ways to move. Backwards, or when a saved start lies in a later part than the
// present one, MoveBack is thrown and a new run begins. Otherwise this run goes on towards the new
// start_. From part 2 to part 6 with a start saved at part 5, a new run from part 5 is taken; with
// nothing saved after part 2, this run continues.
void WindowHost::MoveTo(const StartPoint& to, bool behind) {
  if (!start_.reached()) return;  // on its way already
  if (capture_->writing() || AsksForFiles(options_) || recording_) {
    Say("no moving in time while files are written");
    return;
  }
  move_began_ = time_->Now();
  // Ahead past a part's start saved earlier: from there, not on through the parts between.
  const Checkpoint* from = saved_ ? saved_->Before(to) : nullptr;
  if (behind || (from && from->entry > entry_)) throw MoveBack{to, {}};
  start_ = to;
  started_ = false;
  // Pictures from before the move must not be shown after it. Until the next one is drawn Shown
  // gives null, so ShownShowTime answers 0 and Screenshot does nothing.
  for (KeptPicture& k : kept_) k.valid = false;
  UpdateTitle();
}

// Picture times include the wait for the person's keys; the show's time does not. A picture at 12
// s after a wait of 4 s is at 8 s of the show.
Nanos WindowHost::ShownShowTime() const {
  const KeptPicture* shown = Shown();
  return shown ? shown->time - waited_ : 0;
}

void WindowHost::Click(int x, int y) {
  // DrawOsd empties bar_ while the key help covers the bar, so a click there does nothing.
  if (!osd_ || bar_.w <= 0 || entry_ < 1) return;
  // Events come in the window's units; the bar was drawn in the renderer's pixels.
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  if (ww > 0 && wh > 0) {
    // With a window 800 units wide and an output of 1600 pixels, x = 100 becomes 200. The product
    // is taken in 64 bits so that it cannot overflow an int.
    x = static_cast<int>(static_cast<int64_t>(x) * ow / ww);
    y = static_cast<int>(static_cast<int64_t>(y) * oh / wh);
  }
  // A little above and below the bar counts: it is thin.
  const int slack = bar_.h;
  if (x < bar_.x || x >= bar_.x + bar_.w || y < bar_.y - slack || y >= bar_.y + bar_.h + slack)
    return;
  // The test above keeps x inside the bar, so the fraction runs from 0 to just below 1 and the
  // division never meets a zero width.
  const BarPoint to = PointOnBar(static_cast<double>(x - bar_.x) / bar_.w);
  const bool behind = to.entry < entry_ || (to.entry == entry_ && to.row < part_row_);
  MoveTo(StartPoint(to.entry, to.row), behind);
}

void WindowHost::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  // Without a window manager nobody acts on a fullscreen request, yet SDL
  // takes the window to be the display's size (the picture was drawn
  // clipped): there the window itself is made to cover the display.
  if (WindowManagerRuns(window_) && !covering_) {
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  } else if (fullscreen_) {
    SDL_Rect display{};
    // Place and size are read before anything changes, as they are what the way back restores.
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    // SDL gives -1 when it cannot tell the display; the first one is taken then.
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) == 0) {
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
      covering_ = true;
    }
  } else {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    covering_ = false;
  }
  if (options_.verbose)
    std::fprintf(stderr, "vornalisk: %s\n", fullscreen_ ? "fullscreen" : "in a window");
  redraw_ = true;
}

void WindowHost::TogglePause() {
  if (!started_) return;
  paused_ = !paused_;
  // One reading serves both clocks, so that they stop and go on at the same moment.
  const Nanos now = time_->Now();
  // A device not yet started is left alone: Queued starts it, and only when not paused and enough
  // sound is waiting.
  if (device_live_ && playing_) sound_->Play(!paused_);
  if (paused_) {
    wall_.Pause(now);
    fine_.Pause(now);
  } else {
    wall_.Resume(now);
    fine_.Resume(now);
  }
  redraw_ = true;  // the pause mark
  UpdateTitle();
}

}  // namespace vk

namespace vk {

void WindowHost::Dropped(const char* path) {
  if (!path) return;
  if (capture_->writing() || AsksForFiles(options_) || recording_) {
    Say("no new module while files are written");
    return;
  }
  try {
    // Loaded only as a trial, the result being dropped: a bad file is reported and the present
    // show goes on. The path travels in MoveBack for the new run to use.
    LoadModuleFile(path, options_.memory_kb);  // refused here with its one line
  } catch (const HostError& e) {
    Say(e.message);
    return;
  }
  throw MoveBack{StartPoint(), path};
}

}  // namespace vk
