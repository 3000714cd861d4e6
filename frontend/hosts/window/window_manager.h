// Whether a window manager looks after the window (it acts on fullscreen
// requests); kept apart because Xlib's names clash with the program's.
#pragma once

struct SDL_Window;

namespace vk {

// False only where the display is X11 and no window manager runs on it.
bool WindowManagerRuns(SDL_Window* window);

}  // namespace vk
