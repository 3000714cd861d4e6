/*
 * Looks for a window manager's mark on the X11 root window, and answers true wherever that
 * question cannot be put.
 */
#include "frontend/hosts/window/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace vk {

bool WindowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && !defined(VK_NO_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  // A running window manager names itself on the root window (EWMH).
  Display* display = info.info.x11.display;
  // True here means only look the atom up: None tells that no client has ever named it on this
  // server.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool got =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                         &type, &format, &items, &after, &data) == Success;
  if (data) XFree(data);
  // An absent property also returns Success, so the item count decides.
  return got && items > 0;
#else
  (void)window;
  return true;
#endif
}

}  // namespace vk
