// Our Linux layer for what the engine takes from its platform: content paths
// written on Windows, the working folder and file kinds, the clock, the quit
// signals, the fonts folder, the text dialog.
//
// Index of this file:
//   Files
//   Working folder and file kinds
//   Clock
//   Quit signals
//   Installed fonts
//   Text dialog
#ifndef KORVA_PLATFORM_PLATFORM_H
#define KORVA_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct SDL_RWops;

// ============================================================================
// Files
// ============================================================================

// Turn '\' into '/' and, when the exact path does not exist, match each
// component without regard to case. Writes the path to open into out.
// 1 when a match exists (or the path exists as given), 0 otherwise (out then
// holds the path with '/' separators); 0 with out empty when it does not fit.
int PlatformResolvePath(const char *path, char *out, size_t outCap);
// fopen through PlatformResolvePath. Read modes open regular files alone (null
// for a folder, a pipe or a device). Write modes open the resolved name when
// one exists, else the path with '/' separators.
FILE *PlatformFileOpen(const char *path, const char *mode);
// The file at path (found as PlatformFileOpen finds it) opened for reading as
// a stream that closes the file when the stream is closed; null when it cannot
// be opened. Content names go to the libraries this way only, so a library
// never sees, and never formats, a name written by content.
SDL_RWops *PlatformFileOpenRW(const char *path);
// Replace the file at path (resolved as for writing, then through its
// symbolic links: the file they lead to is replaced, the links stay) with size
// bytes: they go to a temporary file "<file>.saving-XXXXXX" beside it, every
// write, the flush and the close are checked, then it is renamed over the old
// file. A save holds a lock on its temporary file; one killed before its
// rename leaves it unlocked, and the next save of the file removes it. A
// read-only file (PlatformFileReadOnly) is never replaced. 1, or 0 with the
// old file as it was.
int PlatformFileReplace(const char *path, const void *data, size_t size);
// PlatformFileReplace for a file that belongs to folder (downloaded content
// may carry links that lead out of it): the file path leads to must lie in
// folder or below it, every link on the way and folder's own taken into
// account, else nothing is written (0).
int PlatformFileReplaceInside(const char *path, const char *folder, const void *data, size_t size);
// 1 when path (resolved as for PlatformFileReplace) is a file whose owner may
// not write it, by its mode bits, whoever runs the engine; else 0.
int PlatformFileReadOnly(const char *path);
// Test seam: when set, the bytes meant for the temporary file are written to
// this path instead ("/dev/full" acts out a full disk).
extern const char *PlatformWriteSinkForTests;
// Test seam: called by PlatformFileReplace once the temporary file is written
// and closed, before it is renamed.
extern void (*PlatformReplaceStepForTests)();

// ============================================================================
// Working folder and file kinds
// ============================================================================

// The working folder's absolute path into out: 1, or 0 with out empty when it
// cannot be read or does not fit.
int PlatformWorkDirGet(char *out, size_t outCap);
// Makes folder (taken as given) the working folder: 1, or 0 when it cannot.
int PlatformWorkDirSet(const char *folder);

enum PlatformFileKind {
  kPlatformFileNone = 0,     // nothing there, or it cannot be examined
  kPlatformFileRegular = 1,  // a regular file
  kPlatformFileFolder = 2,
  kPlatformFileOther = 3,    // a device, pipe or socket
};
// What path (taken as given: resolve content paths first) names, through
// symbolic links.
PlatformFileKind PlatformFileKindOf(const char *path);

// ============================================================================
// Clock
// ============================================================================

// The steady clock: never goes back, unaffected by changes of the wall time.
int64_t PlatformClockFrequency();  // units per second
int64_t PlatformClockNow();        // raw value in those units
void PlatformSleepMs(int ms);      // sleep at least ms milliseconds (none for ms <= 0)

// ============================================================================
// Quit signals
// ============================================================================

// The signals that ask the engine to quit: an interrupt (SIGINT, Ctrl+C), a
// termination request (SIGTERM) and a hang-up (SIGHUP: the terminal that
// started the engine was closed).
constexpr int kPlatformQuitSignalCount = 3;
extern const int PlatformQuitSignals[kPlatformQuitSignalCount];
// From now on each of the quit signals calls handler, in signal context
// (async-signal-safe work only), instead of ending the process.
void PlatformQuitSignalsCatch(void (*handler)(int sig));
// From such a handler: the signal takes its default course (the process ends).
void PlatformSignalDefault(int sig);

// ============================================================================
// Installed fonts
// ============================================================================

// Look a font file up among the installed fonts that fontconfig lists (the
// user's and the system's font folders), matching the file-name part of name
// without regard to case. Writes the full path into out: 1, or 0 when no
// installed file matches or the path does not fit.
int PlatformFontFind(const char *name, char *out, size_t outCap);

// ============================================================================
// Text dialog
// ============================================================================

// 1 when no window can be shown: SDL_VIDEODRIVER is dummy or offscreen, or no
// display is set.
int PlatformHeadless();
// Shows a message with its caption: always on standard error; also in the open
// window (when there is one and the run is not headless) until a key is
// pressed, the window is closed or a quit signal arrives (the signal is then
// taken by the dialog alone). The text is never handed to a shell.
void PlatformTextDialog(const char *caption, const char *message);

#endif

