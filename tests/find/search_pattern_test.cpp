// The field search: cutting a blank-padded field's trailing blanks never changes whether
// it holds the pattern, whatever blanks the pattern itself has, in either case.
#include "find/search_pattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace kelmor {
namespace {

TEST(FieldSearch, AgreesWithTheWholeSlotOnFieldsPaddedWithBlanks) {
  const char* patterns[] = {"ab", "AB", "b ", "b  ", " a", "  ", "   ", "a b", "xyz", "z  "};
  std::mt19937 random(7);
  const char alphabet[] = "abAB xyz";
  int holding = 0;
  for (const char* p : patterns) {
    compile_pattern(p);
    for (int trial = 0; trial < 400; ++trial) {
      // A short text, then blanks to the end of a 78-byte slot, as the lines are kept.
      std::string field(static_cast<size_t>(random() % 12), ' ');
      for (char& c : field) c = alphabet[random() % (sizeof alphabet - 1)];
      field.resize(78, ' ');
      const auto* bytes = reinterpret_cast<const uint8_t*>(field.data());
      const bool whole = find_pattern(bytes, 78) >= 0;
      EXPECT_EQ(field_holds_pattern(bytes, 78), whole) << "pattern '" << p << "' field '" << field << "'";
      holding += whole;
    }
  }
  EXPECT_GT(holding, 100) << "the cases must hold the pattern often enough to mean something";
}

TEST(FieldSearch, AMatchInTheBlanksAfterTheTextIsStillFound) {
  compile_pattern("e  ");
  const std::string field = "Dentist at three" + std::string(20, ' ');
  EXPECT_FALSE(field_holds_pattern(reinterpret_cast<const uint8_t*>(field.data()), 16));
  EXPECT_TRUE(field_holds_pattern(reinterpret_cast<const uint8_t*>(field.data()), 36));
  compile_pattern("x");
  compile_pattern("");  // an empty pattern after one with no blanks: nothing matches
  EXPECT_FALSE(field_holds_pattern(reinterpret_cast<const uint8_t*>(field.data()), 36));
}

}  // namespace
}  // namespace kelmor
