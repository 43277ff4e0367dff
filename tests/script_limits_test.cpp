// Numbers in play scripts that no host could take are faults at their line, before anything runs.
#include <gtest/gtest.h>

#include "game_setup.h"
#include "script.h"

namespace {

TEST(ScriptLimitsTest, AResizeBeyondAnyStageIsAFaultAtItsLine) {
  struct Case {
    const char* text;
    const char* fault;  // "" when the script is sound
  };
  const Case cases[] = {
      {"resize 800 480\n", ""},
      {"resize 16384 1\n", ""},
      {"wait 1\nresize 3000000000 480\n", "r.script:2: resize takes a width and a height from 1 to 16384"},
      {"resize 480 16385\n", "r.script:1: resize takes a width and a height from 1 to 16384"},
      {"resize 0 480\n", "r.script:1: resize takes a width and a height from 1 to 16384"},
      {"resize 1e400 480\n", "r.script:1: resize takes a width and a height from 1 to 16384"},
  };
  lk::GameSetup game;
  lk::ScriptLanguage language(game);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto script = lk::parseScript(c.text, "r.script", language, &error);
    EXPECT_EQ(script.has_value(), *c.fault == '\0');
    EXPECT_EQ(error, c.fault);
  }
}

}  // namespace
