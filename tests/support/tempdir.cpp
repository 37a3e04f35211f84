/*
 * Gives tests a private folder, whole-file reading and writing, a scoped working folder and a
 * count of bytes read; both scope types undo their change in the destructor, unless the stored
 * path is empty.
 */
#include "tests/support/tempdir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TestTempDir::TestTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korva-test-XXXXXX").string();
  // mkdtemp replaces the Xs in place, so it gets the string's own buffer; on failure path stays
  // empty.
  if (char *made = ::mkdtemp(pattern.data())) path = made;
}

TestTempDir::~TestTempDir() {
  // With an error code remove_all reports failures there instead of throwing out of the
  // destructor.
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

std::string TestTempDir::Write(const std::string &name, const std::string &bytes) const {
  std::filesystem::path full = std::filesystem::path(path) / name;
  std::error_code ec;
  std::filesystem::create_directories(full.parent_path(), ec);
  std::ofstream(full, std::ios::binary) << bytes;
  return full.string();
}

std::string TestReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TestChdir::TestChdir(const std::string &folder) {
  char buf[4096];
  if (::getcwd(buf, sizeof buf)) previous = buf;
  if (::chdir(folder.c_str()) != 0) std::abort();
}

TestChdir::~TestChdir() {
  if (!previous.empty() && ::chdir(previous.c_str()) != 0) std::abort();
}

long long TestProcessBytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}
