// The check DH_RECORD_FIELDS makes when a record is compiled: its list names every member once, in
// declaration order. The records below spell out by hand what the macro would give them, so that
// the mistakes it refuses to compile can be shown to be caught.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "fileio/record.hpp"

namespace dh::fileio {
namespace {

#define DH_TEST_FIELD_LIST(names, ...)                          \
  static constexpr std::string_view DhFieldNames_ = names;     \
  template <class V>                                            \
  constexpr void VisitFields(V&& v) {                           \
    v(__VA_ARGS__);                                             \
  }                                                             \
  template <class V>                                            \
  constexpr void VisitFields(V&& v) const {                     \
    v(__VA_ARGS__);                                             \
  }

struct Inner {
  uint8_t A = 0;
  int16_t B = 0;
  DH_RECORD_FIELDS(A, B)
};

enum class Kind : uint8_t { kNone, kSome };

struct Complete {
  uint8_t Opcode = 0;
  Kind Type = Kind::kNone;
  std::array<int16_t, 3> Position{};
  Inner Nested{};
  float Scale = 0;
  DH_TEST_FIELD_LIST("Opcode, Type, Position, Nested, Scale", Opcode, Type, Position, Nested, Scale)
};

struct MemberLeftOut {
  uint8_t A = 0;
  uint16_t B = 0;
  uint8_t C = 0;
  DH_TEST_FIELD_LIST("A, B", A, B)
};

struct ListedTwice {
  uint8_t A = 0;
  uint8_t B = 0;
  DH_TEST_FIELD_LIST("A, A", A, A)
};

// Same type, so only the order tells them apart: a swap here shifts no byte count.
struct SameTypeSwapped {
  int16_t X = 0;
  int16_t Z = 0;
  DH_TEST_FIELD_LIST("Z, X", Z, X)
};

struct ArraysSwapped {
  std::array<uint8_t, 2> First{};
  std::array<uint8_t, 2> Second{};
  uint8_t Last = 0;
  DH_TEST_FIELD_LIST("Second, First, Last", Second, First, Last)
};

TEST(fileio_RecordFieldList, MatchesOnlyEveryMemberOnceInOrder) {
  EXPECT_TRUE(detail::FieldListMatchesMembers<Complete>());
  EXPECT_TRUE(detail::FieldListMatchesMembers<Inner>());
  EXPECT_FALSE(detail::FieldListMatchesMembers<MemberLeftOut>());
  EXPECT_FALSE(detail::FieldListMatchesMembers<ListedTwice>());
  EXPECT_FALSE(detail::FieldListMatchesMembers<SameTypeSwapped>());
  EXPECT_FALSE(detail::FieldListMatchesMembers<ArraysSwapped>());
}

#undef DH_TEST_FIELD_LIST

}  // namespace
}  // namespace dh::fileio
