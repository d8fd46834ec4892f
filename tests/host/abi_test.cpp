// The callbacks' order in the vessel classes' virtual table is part of the binary interface:
// a module built elsewhere calls them by slot. Read from pointers to the virtual members,
// which on the Itanium C++ ABI (GCC and clang, on Linux and mingw) hold 1 plus the slot's
// byte offset in the table.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "frame/api/vessel.h"

namespace {

template <class M>
std::ptrdiff_t slot(M member) {
  static_assert(sizeof(M) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof words);
  EXPECT_EQ(words[0] % static_cast<std::ptrdiff_t>(sizeof(void *)), 1) << "not a virtual member";
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void *));
}

}  // namespace

TEST(BinaryInterface, TheCallbacksFollowOneAnotherInTheirTableInTheirOrder) {
  // After the destructor's two entries: every callback of VESSEL2, then those of VESSEL3.
  const std::ptrdiff_t slots[] = {
      slot(&VESSEL2::clbkClassSetup),       slot(&VESSEL2::clbkSaveState),
      slot(&VESSEL2::clbkLoadStateEx),      slot(&VESSEL2::clbkAfterCreation),
      slot(&VESSEL2::clbkBeforeStep),       slot(&VESSEL2::clbkPostStep),
      slot(&VESSEL2::clbkDrawHUD),          slot(&VESSEL2::clbkConsumeBufferedKey),
      slot(&VESSEL2::clbkSetStateEx),       slot(&VESSEL2::clbkFocusChanged),
      slot(&VESSEL2::clbkVisualCreated),    slot(&VESSEL2::clbkVisualDestroyed),
      slot(&VESSEL2::clbkConsumeDirectKey), slot(&VESSEL2::clbkDockEvent),
      slot(&VESSEL2::clbkAnimate),          slot(&VESSEL2::clbkRCSMode),
      slot(&VESSEL2::clbkNavMode),          slot(&VESSEL2::clbkLoadPanel),
      slot(&VESSEL2::clbkLoadVC),           slot(&VESSEL3::clbkGeneric),
      slot(&VESSEL3::clbkLoadPanel2D),      slot(&VESSEL3::clbkPanelMouseEvent),
      slot(&VESSEL3::clbkPanelRedrawEvent),
  };
  for (std::size_t i = 0; i < std::size(slots); ++i)
    EXPECT_EQ(slots[i], static_cast<std::ptrdiff_t>(2 + i)) << "callback " << i;
}
