#include "app/game_fields.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace {

template <typename T>
struct HeldValue : FieldValue {
  T value{};
};

// Arrays (the keys held, the eye's jitter) element by element; the rest by assignment.
template <typename T>
void CopyField(T& to, const T& from) {
  if constexpr (std::is_array_v<T>) {
    std::copy(std::begin(from), std::end(from), std::begin(to));
  } else {
    to = from;
  }
}

bool Holds(const FieldRow& row, uint8_t roles) { return (row.roles & roles & ~kFieldObjects) != 0; }

}  // namespace

void FieldValues::Take(const Game& game, uint8_t roles) {
  taken = roles;
  size_t index = 0;
  EachGameField(game, [&](const FieldRow& row, const auto& field) {
    using T = std::remove_const_t<std::remove_reference_t<decltype(field)>>;
    if (values.size() <= index) values.resize(index + 1);
    if (Holds(row, roles)) {
      if (values[index] == nullptr) values[index] = std::make_unique<HeldValue<T>>();
      CopyField(static_cast<HeldValue<T>&>(*values[index]).value, field);
    }
    ++index;
  });
}

void FieldValues::Put(Game& game, uint8_t roles) const {
  size_t index = 0;
  EachGameField(game, [&](const FieldRow& row, auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    // Of the rows asked for, those the last Take held: a row may have both roles apart.
    if (Holds(row, roles) && Holds(row, taken)) CopyField(field, static_cast<const HeldValue<T>&>(*values[index]).value);
    ++index;
  });
}
