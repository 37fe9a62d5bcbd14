#pragma once
// The Game object's own bytes (not what its members point at) against the rows of its field table:
// a byte that a match changes and no row holds is a field the table misses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/game_fields.h"

// Where a row lies in the Game object, as byte offsets [begin, end).
struct RowSpan {
  const char* name;
  uint8_t roles;
  size_t begin;
  size_t end;
};

inline std::vector<RowSpan> RowSpans(const Game& game) {
  std::vector<RowSpan> spans;
  const auto* base = reinterpret_cast<const unsigned char*>(&game);
  EachGameField(game, [&](const FieldRow& row, const auto& field) {
    const size_t begin = size_t(reinterpret_cast<const unsigned char*>(&field) - base);
    spans.push_back(RowSpan{row.name, row.roles, begin, begin + sizeof(field)});
  });
  return spans;
}

inline std::vector<unsigned char> GameBytes(const Game& game) {
  const auto* base = reinterpret_cast<const unsigned char*>(&game);
  return std::vector<unsigned char>(base, base + sizeof(Game));
}

// The runs of bytes that differ between `before` and `after` and lie in no row with any of `roles`,
// each as "bytes 120-124, after the row hud.spinAngle" (or "in the row ..." of another role).
inline std::vector<std::string> ChangesOutside(const std::vector<unsigned char>& before,
                                               const std::vector<unsigned char>& after,
                                               const std::vector<RowSpan>& spans, uint8_t roles) {
  auto held = [&](size_t at) {
    for (const RowSpan& span : spans) {
      if ((span.roles & roles) != 0 && at >= span.begin && at < span.end) return true;
    }
    return false;
  };
  auto place = [&](size_t at) {
    const RowSpan* nearest = nullptr;
    for (const RowSpan& span : spans) {
      if (at >= span.begin && at < span.end) return std::string("in the row ") + span.name;
      if (span.end <= at && (nearest == nullptr || span.end > nearest->end)) nearest = &span;
    }
    return nearest == nullptr ? std::string("before every row") : std::string("after the row ") + nearest->name;
  };
  std::vector<std::string> runs;
  for (size_t at = 0; at < before.size();) {
    if (before[at] == after[at] || held(at)) {
      ++at;
      continue;
    }
    const size_t begin = at;
    while (at < before.size() && before[at] != after[at] && !held(at)) ++at;
    runs.push_back("bytes " + std::to_string(begin) + "-" + std::to_string(at) + ", " + place(begin));
  }
  return runs;
}
