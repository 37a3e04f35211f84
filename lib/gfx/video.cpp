// The window: mode set-up, resize, the sine table, and the OpenGL screen
// texture the render target is drawn through in OpenGL mode.
#include "lib/gfx/gfx.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL/SDL.h>

#include <cmath>
#include <cstdlib>
#include <vector>

// ============================================================================
// Status lines
// ============================================================================

static void GfxLogToStderr(const char *line) { std::fprintf(stderr, "%s\n", line); }

void (*GfxLogHook)(const char *line) = GfxLogToStderr;

void GfxLog(const char *line) {
  if (GfxLogHook) GfxLogHook(line);
}

// ============================================================================
// Module state
// ============================================================================

int VideoRenderMode = kVideoRenderSoftware;
SDL_Surface *VideoSurface = nullptr;
int VideoWidth = 0;
int VideoHeight = 0;
int VideoBpp = 0;
uint32_t VideoFlags = 0;
int VideoBlitMode = kVideoBlitNormal;
int VideoPageFlip = 0;
int32_t *VideoSineTable = nullptr;
VideoGlTexture VideoGlScreenTex = {0, 0, 0, 0};
VideoGlTexture *VideoGlCurTex = nullptr;
int VideoGlUploadWidth = 0;
int VideoGlUploadHeight = 0;
int VideoGlTexReady = 0;
int VideoGlTexStale = 0;

// SDL 1.2 video flags, as the mode set combines them.
constexpr uint32_t kFlagHwSurface = 0x1;
constexpr uint32_t kFlagOpenGl = 0x2;
constexpr uint32_t kFlagAsyncBlit = 0x4;
constexpr uint32_t kFlagResizable = 0x10;
constexpr uint32_t kFlagHwAccel = 0x100;
constexpr uint32_t kFlagFullScreen = 0x80000000u;

// ============================================================================
// Start-up and shutdown
// ============================================================================

int VideoBuildSineTable() {
  if (!VideoSineTable) {
    VideoSineTable = static_cast<int32_t *>(std::calloc(kVideoSineCount, sizeof(int32_t)));
    if (!VideoSineTable) {
      LibOutOfMemory = 1;
      return 0;
    }
  }
  // The degree-to-radian factor rounded to single precision, used in double.
  const double radian = 0.01745329238474369;
  for (int i = 0; i < kVideoSineCount; i++)
    VideoSineTable[i] = static_cast<int32_t>(std::trunc(std::sin(static_cast<double>(i) * radian / 8.0) * 1024.0));
  VideoSineTable[0] = 0;
  VideoSineTable[720] = 1024;
  VideoSineTable[1440] = 0;
  VideoSineTable[2160] = -1024;
  VideoSineTable[2880] = 0;
  return 1;
}

int VideoInit() {
  if (!VideoBuildSineTable()) {
    LibErrorCode = kLibErrorGraphics;
    return 0;
  }
  return PalGlobalEffectCreate() ? 1 : 0;
}

int VideoShutdown() {
  PalGlobalEffectFree();
  std::free(VideoSineTable);
  VideoSineTable = nullptr;
  return 1;
}

// ============================================================================
// Mode set-up
// ============================================================================

// Orthographic projection with y growing upwards, over the whole window.
static void VideoGlProjection(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0.0, width, 0.0, height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

int VideoSetMode(int windowed, int width, int height, int bpp, int options) {
  VideoSurface = nullptr;
  VideoBlitMode = kVideoBlitNormal;
  VideoPageFlip = 0;
  const bool gl = VideoRenderMode == kVideoRenderOpenGl;
  uint32_t flags;
  if (gl) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    flags = kFlagHwSurface | kFlagOpenGl | kFlagResizable | kFlagHwAccel;
  } else {
    flags = kFlagHwSurface | kFlagAsyncBlit;
  }
  if (!windowed) flags |= kFlagFullScreen;

  setenv("SDL_VIDEO_WINDOW_POS", "center", 1);
  setenv("SDL_VIDEO_CENTERED", "1", 1);
  // There is no DirectX here: the system's own video driver stays in charge.
  if (options & kVideoOptionDirectX)
    GfxLog("Render mode directx is not available on this system; using the system video driver.");

  SDL_Surface *surface = SDL_SetVideoMode(width, height, bpp, flags);
  if (!surface && !gl) {
    flags = windowed ? 0 : kFlagFullScreen;
    surface = SDL_SetVideoMode(width, height, bpp, flags);
  }
  if (!surface) {
    LibErrorCode = kLibErrorVideoMode;
    return 0;
  }
  if (!windowed) SDL_ShowCursor(SDL_DISABLE);

  if (gl) {
    glewInit();
    VideoGlProjection(width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // A new mode may come with a new OpenGL context: the screen texture is made again.
  if (VideoGlTexReady) VideoGlTexStale = 1;

  VideoWidth = width;
  VideoHeight = height;
  VideoFlags = flags;
  VideoBpp = bpp;
  VideoSurface = surface;
  // Until a target is selected its depth is the window's; depth 0 asks for
  // the desktop's, so the depth the window really got is recorded.
  if (!ScreenCurTarget) ScreenTargetBpp = bpp ? bpp : surface->format->BitsPerPixel;
  return 1;
}

void VideoResize(int width, int height) {
  SDL_Surface *surface = SDL_SetVideoMode(width, height, VideoBpp, VideoFlags);
  if (!surface) {
    char line[256];
    TextFormat(line, sizeof line, "Cannot resize the window to %ix%i: %s", width, height, SDL_GetError());
    GfxLog(line);
    return;
  }
  VideoSurface = surface;
  if (VideoRenderMode == kVideoRenderOpenGl) {
    // VideoWidth/VideoHeight stay: the quad, drawn at the new window size, scales.
    VideoGlProjection(width, height);
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    VideoGlTexStale = 1;
  } else {
    VideoWidth = width;
    VideoHeight = height;
  }
}

void VideoSetBlitMode(int mode) {
  VideoBlitMode = mode;
  VideoPageFlip = mode == kVideoBlitPageFlip ? 1 : 0;
}

// ============================================================================
// OpenGL screen texture
// ============================================================================

static int VideoGlOk() {
  int ok = 1;
  while (glGetError() != GL_NO_ERROR) ok = 0;
  return ok;
}

int VideoGlTexCreate(VideoGlTexture *texture) {
  VideoGlOk();
  GLuint name = 0;
  glGenTextures(1, &name);
  texture->name = name;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Filtering at the frame's edges must not wrap round to the far side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return VideoGlOk();
}

int VideoGlTexDelete(VideoGlTexture *texture) {
  if (texture->useCount > 0) return 0;
  GLuint name = texture->name;
  if (name) glDeleteTextures(1, &name);
  texture->name = 0;
  return 1;
}

int VideoGlTexCopyScreen(VideoGlTexture *texture, int width, int height) {
  VideoGlOk();
  glBindTexture(GL_TEXTURE_2D, texture->name);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, width, height, 0);
  texture->width = width;
  texture->height = height;
  return VideoGlOk();
}

int VideoGlTexUpload(const void *rgbaPixels, int width, int height) {
  VideoGlOk();
  glBindTexture(GL_TEXTURE_2D, VideoGlCurTex ? VideoGlCurTex->name : 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgbaPixels);
  VideoGlUploadWidth = width;
  VideoGlUploadHeight = height;
  return VideoGlOk();
}

void VideoGlDrawQuad(int width, int height) {
  if (!VideoGlCurTex || VideoGlCurTex->width <= 0 || VideoGlCurTex->height <= 0) return;
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBindTexture(GL_TEXTURE_2D, VideoGlCurTex->name);
  const float u = static_cast<float>(VideoGlUploadWidth) / static_cast<float>(VideoGlCurTex->width);
  const float v = static_cast<float>(VideoGlUploadHeight) / static_cast<float>(VideoGlCurTex->height);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, v);
  glVertex2f(0.0f, 0.0f);
  glTexCoord2f(u, v);
  glVertex2f(w, 0.0f);
  glTexCoord2f(u, 0.0f);
  glVertex2f(w, h);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(0.0f, h);
  glEnd();
  glFlush();
  glDisable(GL_TEXTURE_2D);
}

static int VideoPowerOfTwo(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// Repeats the frame's last column and row just outside it in the texture, so
// that a scaled quad's linear filter at the right and bottom edges blends with
// the frame itself rather than with the unused rest of the texture.
static void VideoGlPadEdges(const std::vector<unsigned char> &rgba, int width, int height) {
  if (!VideoGlCurTex || width <= 0 || height <= 0) return;
  const bool padX = VideoGlCurTex->width > width, padY = VideoGlCurTex->height > height;
  if (padX) {
    std::vector<unsigned char> column(static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; y++)
      for (int k = 0; k < 4; k++) column[static_cast<size_t>(y) * 4 + k] = rgba[(static_cast<size_t>(y) * width + width - 1) * 4 + k];
    glTexSubImage2D(GL_TEXTURE_2D, 0, width, 0, 1, height, GL_RGBA, GL_UNSIGNED_BYTE, column.data());
  }
  if (padY) {
    std::vector<unsigned char> row(rgba.end() - static_cast<std::ptrdiff_t>(width) * 4, rgba.end());
    if (padX) {
      const std::vector<unsigned char> corner(row.end() - 4, row.end());
      row.insert(row.end(), corner.begin(), corner.end());
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height, padX ? width + 1 : width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
  }
  VideoGlOk();
}

void VideoGlPresent(SDL_Surface *frame) {
  const int width = frame->w;
  const int height = frame->h;
  std::vector<unsigned char> rgba;
  try {
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  } catch (const std::bad_alloc &) {
    LibOutOfMemory = 1;
    return;  // the frame is dropped; the next present tries again
  }
  const int texWidth = VideoPowerOfTwo(width);
  const int texHeight = VideoPowerOfTwo(height);
  if (VideoGlTexReady && (VideoGlScreenTex.width < texWidth || VideoGlScreenTex.height < texHeight || VideoGlTexStale)) {
    if (VideoGlCurTex) VideoGlCurTex->useCount--;
    VideoGlTexDelete(&VideoGlScreenTex);
    VideoGlTexReady = 0;
    VideoGlTexStale = 0;
  }
  if (!VideoGlTexReady) {
    VideoGlTexCreate(&VideoGlScreenTex);
    VideoGlTexCopyScreen(&VideoGlScreenTex, texWidth, texHeight);
    VideoGlScreenTex.useCount++;
    VideoGlCurTex = &VideoGlScreenTex;
    VideoGlTexReady = 1;
  }
  ScreenConvertToRgba(frame, rgba.data());
  VideoGlTexUpload(rgba.data(), width, height);
  VideoGlPadEdges(rgba, width, height);
  VideoGlDrawQuad(VideoSurface ? VideoSurface->w : VideoWidth, VideoSurface ? VideoSurface->h : VideoHeight);
}
