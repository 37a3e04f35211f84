// What the window tests share of Xlib: a connection that ignores requests
// on windows that are gone, finding the engine's window by its title and
// reading colour channels. Included last: Xlib's macros (None, True, Status,
// ...) would clash with what comes before, and its Font type is renamed out
// of the way of the engine's.
#ifndef KORVA_TESTS_APP_WINDOW_X11_H
#define KORVA_TESTS_APP_WINDOW_X11_H

#include <cstring>

#define Font XFont
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Font

namespace {

// Windows come and go while the test looks: a request on one that is gone
// fails quietly instead of ending the test program.
inline int IgnoreXErrors(Display *, XErrorEvent *) { return 0; }

struct XConnection {
  Display *display = (XSetErrorHandler(IgnoreXErrors), XOpenDisplay(nullptr));
  ~XConnection() {
    if (display) XCloseDisplay(display);
  }
};

// The top-level window titled name, or 0.
inline Window FindWindow(Display *display, Window root, const char *name) {
  Window parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; i++) {
    char *title = nullptr;
    if (XFetchName(display, children[i], &title) && title) {
      if (strcmp(title, name) == 0) found = children[i];
      XFree(title);
    }
    if (!found) found = FindWindow(display, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

// One colour channel of an X pixel, on a 0..255 scale.
inline int Channel(unsigned long pixel, unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    shift++;
  }
  return mask ? (int)(((pixel >> shift) & mask) * 255 / mask) : 0;
}

}  // namespace

#endif
