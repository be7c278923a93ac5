#include "state/state_fields.h"

#include <algorithm>

namespace {

struct FieldWalk {
  const GameState& a;
  const GameState& b;
  StartValue kind;
  std::optional<StateField> apart;

  template <typename T>
  void operator()(const T& field, const StateField& info) {
    if (apart || info.start != kind) return;
    // The same field of b, at the same place in its record; compared byte
    // for byte, as the fingerprints see it (no field holds padding).
    const auto* in_a = reinterpret_cast<const unsigned char*>(&field);
    const auto* in_b = reinterpret_cast<const unsigned char*>(&b) + (in_a - reinterpret_cast<const unsigned char*>(&a));
    if (!std::equal(in_a, in_a + sizeof field, in_b)) apart = info;
  }
};

}  // namespace

std::optional<StateField> first_field_apart(const GameState& a, const GameState& b, StartValue kind) {
  FieldWalk walk{a, b, kind, std::nullopt};
  for_each_described_field(a, walk);
  return walk.apart;
}
