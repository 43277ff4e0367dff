// The dial lock table: every flag a row names is a field of the game state record (a misspelt one would
// leave its lock shut for ever), every code label is a stop of the dial that stands there, and each
// lock and copy timeline carries the dials and door its row drives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameClasses.h"
#include "state/MyVar.h"
#include "asset_library.h"
#include "puzzles/DialLock.h"

namespace {

struct DialLockAssets : ::testing::Test {
  void SetUp() override {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
  }
  const lk::ClipDefinition* childDefinition(const lk::ClipDefinition& def, const std::string& name) {
    for (const lk::ChildSpec& c : def.children)
      if (c.name == name) return assets->definition(c.source);
    return nullptr;
  }
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
};

TEST_F(DialLockAssets, EveryRowNamesRealFlagsAndStops) {
  MyVar record;
  for (const DialLockRow& row : dialLockTable()) {
    SCOPED_TRACE(std::string(row.definition));
    for (const char* flag : {row.clue, row.solved, row.guard})
      if (flag) EXPECT_NE(record.flag(flag), nullptr) << flag;
    const lk::ClipDefinition* def = assets->definition(std::string(row.definition));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->className, "DialLock");
    for (int i = 0; i < 3; ++i) {
      if (!row.code[i]) continue;
      const lk::ClipDefinition* dial = childDefinition(*def, "d" + std::to_string(i + 1));
      ASSERT_NE(dial, nullptr);
      EXPECT_NE(dial->frameOf(row.code[i]), 0) << row.code[i] << " on d" << i + 1;
    }
    if (row.door) EXPECT_NE(childDefinition(*def, row.door), nullptr) << row.door;
  }
}

TEST_F(DialLockAssets, EveryCopyStandsForALockWithADoor) {
  for (const DialLockMirrorRow& m : dialLockMirrorTable()) {
    SCOPED_TRACE(std::string(m.definition));
    const DialLockRow* lock = findDialLockRow(m.lock);
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(lock->door, nullptr);
    const lk::ClipDefinition* def = assets->definition(std::string(m.definition));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->className, "DialLockMirror");
    const lk::ClipDefinition* door = childDefinition(*def, lock->door);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->className, "DoorMirror");
  }
}

}  // namespace
