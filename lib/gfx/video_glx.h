// The X side of an OpenGL window (video_glx.cpp).
#ifndef KORVA_LIB_GFX_VIDEO_GLX_H
#define KORVA_LIB_GFX_VIDEO_GLX_H

// The current context draws into an X window that can be shown by copying its
// back buffer, which keeps the buffer's contents (a swap does not).
bool VideoGlxCanCopyBack();
// Shows the window's back buffer, width x height from its corner, by that
// copy; false where the context cannot.
bool VideoGlxCopyBack(int width, int height);

#endif
