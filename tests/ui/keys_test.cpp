// Key names, as failing tests and messages print them.
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelmor {
namespace {

TEST(KeyName, NamesTheKeysTheScreensUseAndShowsOthersInHex) {
  const struct {
    KeyCode key;
    const char* name;
  } cases[] = {
      {kKeyF6, "F6"},        {kKeyEsc, "Esc"},  {grey(kKeyUp), "grey Up"}, {kKeyPadEnter, "keypad Enter"},
      {0x1177, "'w' 1177h"}, {0x0000, "0000h"}, {0x011F, "011Fh"},  // a control character is never shown as
                                                                    // itself
  };
  for (const auto& c : cases) EXPECT_EQ(key_name(c.key), c.name) << static_cast<unsigned>(c.key);
}

TEST(KeyName, AFailingComparisonPrintsTheKeyByName) {
  std::ostringstream os;
  PrintTo(kKeyF10, &os);
  EXPECT_EQ(os.str(), "{F10}");
  EXPECT_EQ(::testing::PrintToString(KeyCode{kKeyF2}), "{F2}");
}

}  // namespace
}  // namespace kelmor
