// The X side of an OpenGL window: showing the back buffer by a copy. Apart
// from the rest of the video code, whose names X's own headers would take.
#include <GL/glew.h>
#include <GL/glxew.h>

#include "lib/gfx/video_glx.h"

bool VideoGlxCanCopyBack() {
  return GLXEW_MESA_copy_sub_buffer && glXGetCurrentDisplay && glXGetCurrentDisplay() && glXGetCurrentDrawable();
}

bool VideoGlxCopyBack(int width, int height) {
  if (!VideoGlxCanCopyBack() || width <= 0 || height <= 0) return false;
  glXCopySubBufferMESA(glXGetCurrentDisplay(), glXGetCurrentDrawable(), 0, 0, width, height);
  return true;
}
