// Temporary folders for tests: a fresh folder removed with all it holds, and a
// scoped change of the working folder.
#ifndef KORVA_TESTS_SUPPORT_TEMPDIR_H
#define KORVA_TESTS_SUPPORT_TEMPDIR_H

#include <string>

struct TestTempDir {
  std::string path;
  TestTempDir();
  ~TestTempDir();
  TestTempDir(const TestTempDir &) = delete;
  TestTempDir &operator=(const TestTempDir &) = delete;
  std::string File(const std::string &name) const { return path + "/" + name; }
  // Writes bytes to name (folders made as needed); returns the full path.
  std::string Write(const std::string &name, const std::string &bytes) const;
};

std::string TestReadFile(const std::string &path);  // empty when missing
// Bytes this process has read through the system so far (its rchar count), or -1.
long long TestProcessBytesRead();

// Makes folder the working folder until the scope ends.
struct TestChdir {
  std::string previous;
  explicit TestChdir(const std::string &folder);
  ~TestChdir();
  TestChdir(const TestChdir &) = delete;
  TestChdir &operator=(const TestChdir &) = delete;
};

#endif
