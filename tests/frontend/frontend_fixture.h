// The front-end tests' scope: a game block as start-up leaves it for the
// motif, a scratch game folder as the working folder (where the status log
// lands) holding the test motif under data/, and readers of the log.
#ifndef KORVA_TESTS_FRONTEND_FRONTEND_FIXTURE_H
#define KORVA_TESTS_FRONTEND_FRONTEND_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "tests/support/gamefolder.h"
#include "tests/support/motifwrite.h"

struct MotifScope : GameFolderScope {
  MotifFixture motif = MotifFixtureMake();

  MotifScope() { EXPECT_TRUE(MotifFixtureGameStart()); }
  ~MotifScope() { MotifFixtureGameEnd(); }

  void Write() { EXPECT_TRUE(MotifFixtureWriteFolder(motif, dir.File("data"))); }
  int Load() {
    Write();
    return MotifLoad();
  }
  // What the log gained since the last call.
  std::string LogSince() {
    std::string log = Log();
    std::string news = log.size() > seen ? log.substr(seen) : "";
    seen = log.size();
    return news;
  }

 private:
  size_t seen = 0;
};

struct TextFree {
  void operator()(TxtParse *t) const { TxtParseFree(t); }
};
using TextPtr = std::unique_ptr<TxtParse, TextFree>;

// A parsed definition text with the group selected.
inline TextPtr ParseGroup(const std::string &text, const char *group) {
  KFstream *stream = KFstreamOpenMemory(text.data(), text.size());
  TextPtr parsed(TxtParseRead(stream, kTxtParsePlain));
  KFstreamClose(stream);
  if (parsed) {
    EXPECT_GE(TxtParseFindGroup(parsed.get(), group), 0) << group;
  }
  return parsed;
}

#endif
