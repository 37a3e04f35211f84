// The window: mode set-up, resize, the sine table, and the OpenGL screen
// texture the render target is drawn through in OpenGL mode.
#include "lib/gfx/gfx.h"
#include "lib/gfx/video_glx.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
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
int VideoGlAsGpuForTests = 0;
// The program that shows the screen texture in the current OpenGL context (see
// VideoGlPresent): 0 until made, kVideoGlNoProgram when the context runs none.
constexpr GLuint kVideoGlNoProgram = ~0u;
static GLuint VideoGlProgram = 0;
// 1 when the current context rasterises on the processor; -1 until asked.
static int VideoGlSoftware = -1;
// The 1.2 layer's OpenGL scaling pass in the running video subsystem: 1 on,
// 0 off, -1 not the engine's word (see VideoMatchLayerScaling).
static int VideoLayerScaling = -1;
// The window is shown by copies of its back buffer (VideoGlShow), which holds
// the frame last uploaded: no swap has happened since it was blitted whole.
static bool VideoGlBackKept = false;
// The window icon and its mask, given again after a restart of the subsystem.
static SDL_Surface *VideoIcon = nullptr;
static std::vector<uint8_t> VideoIconMask;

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
  VideoLayerScaling = -1;  // the next start is prepared again, or not
  VideoGlBackKept = false;
  VideoIcon = nullptr;
  VideoIconMask.clear();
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

// In the software mode the frame is already in the window's format (or SDL's
// blit puts it there) and at the window's size: the fastest way to the screen
// is SDL's own software presentation, which copies the window surface out as
// it is. Left to itself the SDL 1.2 layer presents a software surface through
// an OpenGL renderer, which without a GPU costs several times the copy. In
// the OpenGL mode the same layer draws into a frame buffer of its own and
// scales that onto the window at every swap, one more pass over every pixel:
// a window opened at the size asked for needs none, so only a full screen
// (where the desktop's resolution may differ) keeps it. These are SDL's own
// settings, read when the mode is set (the scaling one when the video
// subsystem starts, see below); a value the user's environment gives wins,
// and the ones the engine set are taken back where they do not apply.
namespace {
struct VideoHint {
  const char *name, *value;
  bool openGlWindow;  // applies to an OpenGL window too
  bool ours;          // set by the engine, not by the user's environment
};
VideoHint VideoHints[] = {
    {"SDL_RENDER_DRIVER", "software", false, false},
    {"SDL_FRAMEBUFFER_ACCELERATION", "0", false, false},
    {"SDL12COMPAT_OPENGL_SCALING", "0", true, false},
};
}  // namespace

// The 1.2 layer reads its OpenGL scaling setting only when the video
// subsystem starts, before the configuration says which window comes: the
// engine turns it off then (VideoPrepareStart), which suits a window. A full
// screen in OpenGL wants it back, and gets it by a restart of the subsystem
// before its mode is set; the caption and the icon are given again. A restart
// closes the process's connection to the display, and a display server left
// with no client may reset and refuse the next one for a while (an X server
// started for one program does). Had the restart failed, the layer would come
// up by itself in the mode set with its scaling pass on whatever the setting
// says, and a window of it, once resized, would keep the layer's buffer at its
// first size. So a window never takes the restart, and a start the engine did
// not prepare is left as it is.

// The 1.2 layer's OpenGL scaling setting says off.
static bool VideoLayerScalingSetOff() {
  const char *now = std::getenv("SDL12COMPAT_OPENGL_SCALING");
  return now && std::strcmp(now, "0") == 0;
}

static void VideoMatchLayerScaling(bool gl) {
  if (!gl || VideoLayerScaling < 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  const int wanted = VideoLayerScalingSetOff() ? 0 : 1;  // the layer's own default is on
  if (wanted == VideoLayerScaling) return;
  char *title = nullptr, *icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  std::string savedTitle = title ? title : "", savedIcon = icon ? icon : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // A display server that has just lost its last client may refuse the next
  // connection while it resets: it is tried again for up to a second.
  int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  for (int tries = 0; started < 0 && tries < 40; tries++) {
    SDL_Delay(25);
    started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (started < 0) {
    char line[256];
    TextFormat(line, sizeof line, "Cannot start the video subsystem again: %s", SDL_GetError());
    GfxLog(line);
    VideoLayerScaling = -1;
    return;  // the mode set starts it or reports why not
  }
  VideoLayerScaling = wanted;
  if (title || icon) SDL_WM_SetCaption(title ? savedTitle.c_str() : nullptr, icon ? savedIcon.c_str() : nullptr);
  if (VideoIcon) SDL_WM_SetIcon(VideoIcon, VideoIconMask.data());
}

void VideoSetIcon(SDL_Surface *icon, const uint8_t *mask) {
  VideoIcon = icon;
  VideoIconMask.clear();
  if (icon && mask) VideoIconMask.assign(mask, mask + static_cast<size_t>((icon->w + 7) / 8) * icon->h);
  SDL_WM_SetIcon(icon, icon && mask ? VideoIconMask.data() : nullptr);
}

static void VideoSetHints(bool gl, bool windowed) {
  for (VideoHint &hint : VideoHints) {
    const char *now = std::getenv(hint.name);
    const bool wanted = !gl || (hint.openGlWindow && windowed);
    if (wanted && !now) {
      setenv(hint.name, hint.value, 0);
      hint.ours = true;
    } else if (!wanted && hint.ours) {
      // Unless somebody has set it since.
      if (now && std::strcmp(now, hint.value) == 0) unsetenv(hint.name);
      hint.ours = false;
    }
  }
}

// The settings of an OpenGL window, which the 1.2 layer reads when the
// subsystem starts.
void VideoPrepareStart() {
  VideoSetHints(true, true);
  VideoLayerScaling = VideoLayerScalingSetOff() ? 0 : -1;
}

// An OpenGL on the processor learns the window's size when a swap shows the
// frame; a window shown by copies of the back buffer (VideoGlShow) is swapped
// once before its size changes, which shows the frame it already shows, so
// that its buffers follow the new size.
static void VideoGlFollowWindow() {
  if (!VideoGlBackKept) return;
  SDL_GL_SwapBuffers();
  VideoGlBackKept = false;
}

// After a mode set or a resize in OpenGL mode: the context may be a new one,
// where the program is made again (and may now be possible).
static void VideoGlCheckProgram() {
  VideoGlSoftware = -1;
  if (VideoGlProgram == kVideoGlNoProgram || !GLEW_VERSION_2_0 || (VideoGlProgram && !glIsProgram(VideoGlProgram)))
    VideoGlProgram = 0;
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

  VideoSetHints(gl, windowed != 0);
  VideoGlFollowWindow();
  VideoMatchLayerScaling(gl);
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
  if (gl) VideoGlCheckProgram();

  ScreenForgetShownFrame();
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
  VideoGlFollowWindow();
  SDL_Surface *surface = SDL_SetVideoMode(width, height, VideoBpp, VideoFlags);
  if (!surface) {
    char line[256];
    TextFormat(line, sizeof line, "Cannot resize the window to %ix%i: %s", width, height, SDL_GetError());
    GfxLog(line);
    return;
  }
  VideoSurface = surface;
  ScreenForgetShownFrame();
  if (VideoRenderMode == kVideoRenderOpenGl) {
    // VideoWidth/VideoHeight stay: the quad, drawn at the new window size, scales.
    VideoGlProjection(width, height);
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    VideoGlTexStale = 1;
    VideoGlCheckProgram();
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

// ----------------------------------------------------------------------------
// The frame as it is: the screen texture's three forms
// ----------------------------------------------------------------------------

// With a GPU the texture holds the frame's own RGB565 words, so an upload is a
// copy. A channel of c bits reaches the window as c shifted to the top of its
// byte, exactly as the engine's conversion writes it: the program rounds the
// sampled channel to its 5 or 6 bits (which undoes whatever widening the
// OpenGL implementation applied) and shifts it up. A scaled quad's filtered
// colours round the same way.
//
// An OpenGL that rasterises on the processor runs that program for every
// window pixel of every frame, on the cores the game runs on, which costs
// several times the engine's own vector conversion of the frame. There the
// engine converts the frame (only what changed) into B, G, R, A bytes, the
// order such renderers keep textures and windows in, and the plain textured
// quad is drawn without a program: a copy of the texture for an unscaled
// window. Without programmable shading the frame is converted into RGBA bytes.
static const char *const kVideoGlShowFrame =
    "uniform sampler2D frame;\n"
    "void main() {\n"
    "  vec3 c = floor(texture2D(frame, gl_TexCoord[0].st).rgb * vec3(31.0, 63.0, 31.0) + 0.5);\n"
    "  gl_FragColor = vec4(c * vec3(8.0 / 255.0, 4.0 / 255.0, 8.0 / 255.0), 1.0);\n"
    "}\n";

enum VideoGlTexKind {
  kGlTexRgba = 0,  // RGBA bytes converted by the engine (no programs)
  kGlTex565 = 1,   // the frame's RGB565 words, shown by the program
  kGlTexBgra = 2,  // BGRA bytes converted by the engine (OpenGL on the processor)
};
static int VideoGlTexKind = kGlTexRgba;
// The filter the screen texture was last given (0: none yet).
static GLint VideoGlTexFilter = 0;
// The frame as the engine converted it for the screen texture, rows of its width.
static std::vector<uint32_t> VideoGlConverted;
// A frame buffer over the BGRA screen texture, read by a blit onto an unscaled
// window (0: none yet, kVideoGlNoBuffer: the context has none).
constexpr GLuint kVideoGlNoBuffer = ~0u;
static GLuint VideoGlScreenBuffer = 0;
// The last frame presented reached the window by that blit.
static bool VideoGlBlitted = false;

static GLuint VideoGlMakeProgram(const char *source) {
  if (!GLEW_VERSION_2_0) return kVideoGlNoProgram;
  VideoGlOk();
  const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
  if (!shader) return kVideoGlNoProgram;
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  const GLuint program = compiled ? glCreateProgram() : 0;
  GLint linked = 0;
  if (program) {
    glAttachShader(program, shader);
    glLinkProgram(program);
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
  }
  glDeleteShader(shader);  // kept by the program while it is attached
  if (!linked || !VideoGlOk()) {
    if (program) glDeleteProgram(program);
    GfxLog("OpenGL: no shading program for the screen; the frame is converted before upload.");
    return kVideoGlNoProgram;
  }
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "frame"), 0);
  glUseProgram(0);
  return program;
}

// The renderers that rasterise on the processor name themselves so.
static bool VideoGlOnProcessor() {
  if (VideoGlSoftware < 0) {
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    VideoGlSoftware = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                                   std::strstr(renderer, "Software Rasterizer"))
                          ? 1
                          : 0;
  }
  return VideoGlSoftware == 1;
}

static int VideoGlChooseKind() {
  if (!VideoGlAsGpuForTests && VideoGlOnProcessor()) return kGlTexBgra;
  if (!VideoGlProgram) VideoGlProgram = VideoGlMakeProgram(kVideoGlShowFrame);
  return VideoGlProgram != kVideoGlNoProgram ? kGlTex565 : kGlTexRgba;
}

// The screen texture for the frames of a kind, texWidth x texHeight.
static int VideoGlTexCreateKind(VideoGlTexture *texture, int kind, int texWidth, int texHeight) {
  if (kind == kGlTexRgba) {
    VideoGlTexCreate(texture);
    return VideoGlTexCopyScreen(texture, texWidth, texHeight);
  }
  if (!VideoGlTexCreate(texture)) return 0;
  if (kind == kGlTex565) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, texWidth, texHeight, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
  } else {
    // Left to choose, the implementation stores the texture in the order the
    // frame comes in, the window's own: a blit onto the window is then a copy
    // of rows. Asked for RGBA8 it keeps R first and converts every texel of
    // every blit. A texture of fewer bits than the frame's is made again as
    // RGBA8, which keeps every bit.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texWidth, texHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    GLint bits[3] = {0, 0, 0};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &bits[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_GREEN_SIZE, &bits[1]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_BLUE_SIZE, &bits[2]);
    if (bits[0] < 8 || bits[1] < 8 || bits[2] < 8)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texWidth, texHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  }
  texture->width = texWidth;
  texture->height = texHeight;
  return VideoGlOk();
}

// Pixel rows of width x height in the texture's form at (x, y), rows `pitch` bytes apart.
static void VideoGlSubImage(int x, int y, int width, int height, const void *pixels, size_t pitch, int kind) {
  const int bytes = kind == kGlTex565 ? 2 : 4;
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / static_cast<size_t>(bytes)));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (kind == kGlTex565)
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
  else if (kind == kGlTexBgra)
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  else
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Repeats the frame's last column and row just outside it in the texture, so
// that a scaled quad's linear filter at the right and bottom edges blends with
// the frame itself rather than with the unused rest of the texture. The frame's
// pixels are in the texture's form, rows `pitch` bytes apart.
static void VideoGlPadEdges(const unsigned char *pixels, size_t pitch, int kind, int width, int height) {
  if (!VideoGlCurTex || width <= 0 || height <= 0) return;
  const bool padX = VideoGlCurTex->width > width, padY = VideoGlCurTex->height > height;
  const unsigned char *last = pixels + static_cast<size_t>(height - 1) * pitch;
  const size_t b = kind == kGlTex565 ? 2 : 4;
  // The last column, one pixel a row: its rows lie `pitch` apart in the frame.
  if (padX) VideoGlSubImage(width, 0, 1, height, pixels + (width - 1) * b, pitch, kind);
  if (padY) VideoGlSubImage(0, height, width, 1, last, pitch, kind);
  if (padX && padY) VideoGlSubImage(width, height, 1, 1, last + (width - 1) * b, pitch, kind);
  VideoGlOk();
}

// The frame buffer reads come from now. It need not be the window's own: a
// full screen's SDL layer gives the engine a buffer of its own to draw in,
// and it is left bound as found.
static GLuint VideoGlReadBuffer() {
  GLint name = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &name);
  return static_cast<GLuint>(name);
}

// An OpenGL on the processor draws even a plain unscaled quad through its
// rasteriser, texel by texel. A blit between buffers of one format and size
// is a copy of rows there: the frame buffer over the screen texture lets the
// unscaled window take the frame that way. Made with the texture, dropped
// with it.
static GLuint VideoGlScreenBufferMake() {
  if (VideoGlScreenBuffer) return VideoGlScreenBuffer;
  VideoGlScreenBuffer = kVideoGlNoBuffer;
  if (!GLEW_VERSION_3_0 && !GLEW_ARB_framebuffer_object) return VideoGlScreenBuffer;
  VideoGlOk();
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  const GLuint reading = VideoGlReadBuffer();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, VideoGlScreenTex.name, 0);
  const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, reading);
  if (complete && VideoGlOk()) {
    VideoGlScreenBuffer = name;
  } else if (name) {
    glDeleteFramebuffers(1, &name);
    VideoGlOk();
  }
  return VideoGlScreenBuffer;
}

static void VideoGlScreenBufferDrop() {
  if (VideoGlScreenBuffer && VideoGlScreenBuffer != kVideoGlNoBuffer) glDeleteFramebuffers(1, &VideoGlScreenBuffer);
  VideoGlScreenBuffer = 0;
}

// A window drawn by an OpenGL on the processor can be shown by copying the
// back buffer onto it, which leaves the buffer as it is: the next frame then
// needs only its changed bands blitted there. Only where the engine draws into
// the window's own buffer (a full screen's SDL layer scales its own buffer at
// the swap) and the context is an X one that offers the copy.
static bool VideoGlCanShowByCopy() {
  GLint drawing = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
  return drawing == 0 && VideoGlxCanCopyBack();
}

void VideoGlShow() {
  if (VideoGlBackKept && VideoSurface && VideoGlxCopyBack(VideoSurface->w, VideoSurface->h)) return;
  VideoGlBackKept = false;
  SDL_GL_SwapBuffers();
}

void VideoGlPresent(SDL_Surface *frame) { VideoGlPresentChanges(frame, nullptr, -1); }

void VideoGlPresentChanges(SDL_Surface *frame, const SDL_Rect *bands, int count) {
  const int width = frame->w;
  const int height = frame->h;
  const int kind = VideoGlChooseKind();
  const int texWidth = VideoPowerOfTwo(width);
  const int texHeight = VideoPowerOfTwo(height);
  if (VideoGlTexReady && (VideoGlScreenTex.width < texWidth || VideoGlScreenTex.height < texHeight || VideoGlTexStale ||
                          VideoGlTexKind != kind)) {
    if (VideoGlCurTex) VideoGlCurTex->useCount--;
    VideoGlTexDelete(&VideoGlScreenTex);
    VideoGlTexReady = 0;
    VideoGlTexStale = 0;
  }
  if (!VideoGlTexReady) {
    VideoGlScreenBufferDrop();
    VideoGlTexCreateKind(&VideoGlScreenTex, kind, texWidth, texHeight);
    VideoGlTexKind = kind;
    VideoGlTexFilter = 0;
    VideoGlScreenTex.useCount++;
    VideoGlCurTex = &VideoGlScreenTex;
    VideoGlTexReady = 1;
    count = -1;  // a new texture holds nothing yet
  }
  // The last frame uploaded was of another size: its bands say nothing of this one.
  if (VideoGlUploadWidth != width || VideoGlUploadHeight != height) count = -1;
  if (kind != kGlTex565) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (VideoGlConverted.size() != pixels) {
      count = -1;
      try {
        VideoGlConverted.assign(pixels, 0);
      } catch (const std::bad_alloc &) {
        VideoGlConverted = std::vector<uint32_t>();
        VideoGlUploadWidth = 0;  // the next present goes whole
        LibOutOfMemory = 1;
        return;  // the frame is dropped; the next present tries again
      }
    }
  }
  const SDL_Rect whole = {0, 0, static_cast<Uint16>(width), static_cast<Uint16>(height)};
  if (count < 0 || kind == kGlTexRgba) {
    bands = &whole;
    count = 1;
  }
  VideoGlOk();
  glBindTexture(GL_TEXTURE_2D, VideoGlCurTex->name);
  if (kind == kGlTexRgba) {
    unsigned char *rgba = reinterpret_cast<unsigned char *>(VideoGlConverted.data());
    ScreenConvertToRgba(frame, rgba);
    VideoGlTexUpload(rgba, width, height);
    VideoGlPadEdges(rgba, static_cast<size_t>(width) * 4, kind, width, height);
  } else {
    if (SDL_MUSTLOCK(frame) && SDL_LockSurface(frame) < 0) return;
    const unsigned char *source = static_cast<const unsigned char *>(frame->pixels);
    size_t pitch = frame->pitch;
    if (kind == kGlTexBgra) {
      source = reinterpret_cast<const unsigned char *>(VideoGlConverted.data());
      pitch = static_cast<size_t>(width) * 4;
    }
    const size_t bytes = kind == kGlTex565 ? 2 : 4;
    bool edge = false;
    for (int i = 0; i < count; i++) {
      const SDL_Rect &r = bands[i];
      const unsigned char *at = source + static_cast<size_t>(r.y) * pitch + static_cast<size_t>(r.x) * bytes;
      if (kind == kGlTexBgra)
        ScreenConvertToBgra(frame, r.x, r.y, r.w, r.h, const_cast<unsigned char *>(at), pitch);
      VideoGlSubImage(r.x, r.y, r.w, r.h, at, pitch, kind);
      edge = edge || r.x + r.w == width || r.y + r.h == height;
    }
    if (edge) VideoGlPadEdges(source, pitch, kind, width, height);
    if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
    VideoGlUploadWidth = width;
    VideoGlUploadHeight = height;
  }
  const int windowWidth = VideoSurface ? VideoSurface->w : VideoWidth;
  const int windowHeight = VideoSurface ? VideoSurface->h : VideoHeight;
  if (kind == kGlTexRgba) {
    VideoGlDrawQuad(windowWidth, windowHeight);
    return;
  }
  const bool unscaled = windowWidth == width && windowHeight == height;
  VideoGlBlitted = unscaled && kind == kGlTexBgra && VideoGlScreenBufferMake() != kVideoGlNoBuffer;
  if (VideoGlBlitted) {
    // Shown by a copy of the back buffer, which keeps it, only the bands that
    // changed need the blit; a swap leaves the back buffer undefined, so after
    // one the frame goes whole.
    const bool byCopy = VideoGlCanShowByCopy();
    if (!byCopy || !VideoGlBackKept) {
      bands = &whole;
      count = 1;
    }
    // The texture's first row is the frame's top, which the window has at its
    // top edge (y = height): the blit turns the rows over.
    const GLuint reading = VideoGlReadBuffer();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, VideoGlScreenBuffer);
    for (int i = 0; i < count; i++) {
      const SDL_Rect &r = bands[i];
      glBlitFramebuffer(r.x, r.y, r.x + r.w, r.y + r.h, r.x, height - r.y, r.x + r.w, height - r.y - r.h,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reading);
    glFlush();
    VideoGlBackKept = byCopy;
    return;
  }
  VideoGlBackKept = false;
  // Unscaled, every window pixel falls on a texel's centre: the nearest texel
  // is what the linear filter gives there, for a quarter of the reads.
  const GLint filter = unscaled ? GL_NEAREST : GL_LINEAR;
  if (filter != VideoGlTexFilter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    VideoGlTexFilter = filter;
  }
  if (kind == kGlTex565) glUseProgram(VideoGlProgram);
  VideoGlDrawQuad(windowWidth, windowHeight);
  if (kind == kGlTex565) glUseProgram(0);
}

const char *VideoGlPresentPath() {
  if (!VideoGlTexReady) return "OpenGL quad";
  switch (VideoGlTexKind) {
    case kGlTex565: return "OpenGL quad of an RGB565 texture, shown by a program, only the bands that changed";
    case kGlTexBgra:
      if (VideoGlBlitted && VideoGlBackKept)
        return "OpenGL blit of a BGRA texture converted by the engine, only the bands that changed, shown by a copy "
               "of the back buffer";
      return VideoGlBlitted ? "OpenGL blit of a BGRA texture converted by the engine, only the bands that changed"
                            : "OpenGL quad of a BGRA texture converted by the engine, only the bands that changed";
    default: return "OpenGL quad of an RGBA texture converted by the engine";
  }
}
