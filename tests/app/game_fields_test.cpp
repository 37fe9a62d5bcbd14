// The game's field table itself: every row with a role that its walks can act on, and each field
// of Game in one row alone.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/game_fields.h"
#include "tests/app/field_bytes.h"

namespace {

// A row's roles as its walks need them: the objects are walked apart and take no other role; a row
// hashed, kept live or shown from the confirmed state is put back by a restore, so is the match's.
TEST(GameFields, EveryRowHasRolesItsWalksCanActOn) {
  const Game& game = Game::Instance();
  EachGameField(game, [](const FieldRow& row, const auto&) {
    SCOPED_TRACE(row.name);
    EXPECT_NE(row.roles, 0);
    EXPECT_TRUE((row.roles & kFieldObjects) == 0 || row.roles == kFieldObjects) << "objects and more";
    const bool needsTheMatch = row.hash != FieldHash::Never || (row.roles & (kFieldLive | kFieldShown)) != 0;
    EXPECT_TRUE(!needsTheMatch || (row.roles & kFieldMatch) != 0) << "hashed, live or shown, not the match's";
    const bool labelled = row.part != nullptr && row.label != nullptr;
    EXPECT_TRUE(row.hash == FieldHash::Never || labelled || std::string(row.name) == "versus")
        << "hashed without its part and label";
  });
}

// No field in two rows: two rows over one field would save it twice and let the roles disagree.
TEST(GameFields, EachFieldStandsInOneRow) {
  std::vector<RowSpan> spans = RowSpans(Game::Instance());
  std::set<std::string> names;
  for (const RowSpan& span : spans) {
    EXPECT_TRUE(names.insert(span.name).second) << span.name << " twice";
    EXPECT_LE(span.end, sizeof(Game)) << span.name;
    for (const RowSpan& other : spans) {
      if (&other == &span) continue;
      EXPECT_TRUE(span.end <= other.begin || other.end <= span.begin) << span.name << " over " << other.name;
    }
  }
}

// A put of one role from values taken for another puts back the rows that have both: rollback
// takes the whole match and, after guessed ticks, puts back only what is shown (the eye's shake).
TEST(GameFields, APutOfOneRoleTakesTheRowsTheTakeHeld) {
  Game& game = Game::Instance();
  const float shake = game.camera.shake;
  const int32_t kills = game.robotsKilled;
  FieldValues values;
  values.Take(game, kFieldMatch);
  game.camera.shake = shake + 1;
  game.robotsKilled = kills + 1;
  values.Put(game, kFieldShown);
  EXPECT_EQ(game.camera.shake, shake) << "a shown row of the match was not put back";
  EXPECT_EQ(game.robotsKilled, kills + 1) << "a row without the role asked for was put back";
  game.robotsKilled = kills;
}

}  // namespace
