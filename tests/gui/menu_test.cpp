/*
 * Checks two cursor models by setting their state, passing in a set of held keys and reading the
 * fields back. The plain menu keeps an index from 0 to the last option and flags what the keys
 * did. The inventory menu has two modes, an item grid and a top menu above it; one handler moves
 * the cursor of the current mode, and going up out of the grid switches modes. Its blink timer
 * advances separately, by update calls. Tests share no menu, so their order does not matter.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "gui/inventorymenu.hpp"
#include "gui/menu.hpp"
#include "support/fakeinput.hpp"

namespace dh::gui {
namespace {

using client::Action;
using client::ActionConfirm;
using client::ActionMenuDown;
using client::ActionMenuLeft;
using client::ActionMenuRight;
using client::ActionMenuUp;

// The order of the list does not decide which key wins: Down listed before Left still moves left
// in the item screen test.
test::FakeInput Holding(std::initializer_list<Action> actions) {
  test::FakeInput in;
  for (Action a : actions) in.Press(a);
  return in;
}

TEST(gui_Menu, StepsStopAtBothEndsAndReportEveryDirectionKey) {
  struct Case {
    int64_t numOptions, from;
    // An initializer_list does not own its actions. Braces in the local array below keep them
    // alive as long as that array; rows copied into a vector would be left pointing at dead
    // storage.
    std::initializer_list<Action> held;
    int64_t to;
    // changed follows the Up and Down keys, not the movement; Left, Right or Confirm alone leave
    // it false.
    bool changed, selected;
  };
  const Case cases[] = {
      {4, 0, {ActionMenuDown}, 1, true, false},
      {4, 2, {ActionMenuUp}, 1, true, false},
      {4, 3, {ActionMenuDown}, 3, true, false},  // at the end: still reported, so the caller redraws
      {4, 0, {ActionMenuUp}, 0, true, false},
      {4, 2, {ActionMenuUp, ActionMenuDown}, 1, true, false},  // Up wins
      {4, 1, {}, 1, false, false},
      {4, 1, {ActionConfirm}, 1, false, true},
      {4, 1, {ActionConfirm, ActionMenuDown}, 2, true, true},  // moves first, then selected
      {4, 1, {ActionMenuLeft, ActionMenuRight}, 1, false, false},
      {2, 1, {ActionMenuDown}, 1, true, false},
      {2, 0, {ActionMenuDown}, 1, true, false},
  };
  for (const Case& c : cases) {
    Menu m = NewMenu(c.numOptions);
    m.CurrentOption = c.from;
    m.OptionChanged = !c.changed;  // a stale flag must be overwritten either way
    m.HandleMenuEvent(Holding(c.held));
    SCOPED_TRACE(testing::Message() << "options " << c.numOptions << " from " << c.from);
    EXPECT_EQ(m.CurrentOption, c.to);
    EXPECT_EQ(m.OptionChanged, c.changed);
    EXPECT_EQ(m.OptionSelected, c.selected);
  }
}

TEST(gui_Menu, NewMenuStartsOnTheFirstOptionWithNoFlags) {
  const Menu m = NewMenu(4);
  EXPECT_EQ(m.CurrentOption, 0);
  EXPECT_EQ(m.NumOptions, 4);
  EXPECT_FALSE(m.OptionChanged);
  EXPECT_FALSE(m.OptionSelected);
}

constexpr int64_t R = kReservedItemSlot;

TEST(gui_InventoryMenu, ItemGridMovesFromEverySlot) {
  // Expected slot after Left, Right, Up, Down from each starting slot; -1 = left for the top menu.
  struct Row {
    int64_t from, left, right, up, down;
  };
  // Slots lie two to a row, so Left and Right step by 1, across row ends too (1 Right gives 2),
  // and Up and Down step by 2. A step outside 0 to 7 keeps the slot: 6 Down would be 8 and stays
  // 6. The exception is Up from slot 1, which reaches the reserved slot, while Up from 0 stays.
  const Row rows[] = {
      {0, 0, 1, 0, 2}, {1, 0, 2, R, 3}, {2, 1, 3, 0, 4}, {3, 2, 4, 1, 5}, {4, 3, 5, 2, 6},
      {5, 4, 6, 3, 7}, {6, 5, 7, 4, 6}, {7, 6, 7, 5, 7}, {R, R, R, -1, 1},
  };
  const Action dirs[] = {ActionMenuLeft, ActionMenuRight, ActionMenuUp, ActionMenuDown};
  for (const Row& row : rows) {
    // Must keep the order of dirs, since d indexes both arrays.
    const int64_t want[] = {row.left, row.right, row.up, row.down};
    for (int d = 0; d < 4; ++d) {
      InventoryMenu m = NewInventoryMenu();
      m.Status_InventoryMainCursor = row.from;
      m.HandleSwitchMenuOption(Holding({dirs[d]}));
      SCOPED_TRACE(testing::Message() << "from " << row.from << " direction " << d);
      // Leaving the grid also puts the item cursor back on slot 0 and selects the items option at
      // the top.
      if (want[d] == -1) {
        EXPECT_TRUE(m.IsCursorOnTopMenu());
        EXPECT_EQ(m.Status_InventoryMainCursor, 0);
        EXPECT_EQ(m.Status_MenuCursor0, kTopMenuItems);
      } else {
        EXPECT_TRUE(m.IsEditingItemScreen());
        EXPECT_EQ(m.Status_InventoryMainCursor, want[d]);
      }
    }
  }
}

// From slot 3 the four directions lead to 2, 4, 1 and 5, all different, so the result tells which
// key won.
TEST(gui_InventoryMenu, ItemScreenTakesTheFirstHeldDirectionInFixedOrder) {
  struct Case {
    std::initializer_list<Action> held;
    int64_t to;
  };
  const Case cases[] = {
      {{ActionMenuDown, ActionMenuLeft}, 2},  // Left first
      {{ActionMenuUp, ActionMenuRight}, 4},   // Right before Up
      {{ActionMenuUp, ActionMenuDown}, 1},    // Up before Down
      {{ActionConfirm}, 3},
  };
  for (const Case& c : cases) {
    InventoryMenu m = NewInventoryMenu();
    m.Status_InventoryMainCursor = 3;
    m.HandleSwitchMenuOption(Holding(c.held));
    EXPECT_EQ(m.Status_InventoryMainCursor, c.to);
  }
}

TEST(gui_InventoryMenu, TopMenuMovesSidewaysOnlyAndStopsAtTheEnds) {
  struct Case {
    int64_t from;
    Action key;
    int64_t to;
  };
  const Case cases[] = {
      {0, ActionMenuLeft, 0},  {0, ActionMenuRight, 1}, {2, ActionMenuRight, 3}, {3, ActionMenuRight, 3},
      {3, ActionMenuLeft, 2},  {1, ActionMenuUp, 1},    {1, ActionMenuDown, 1},
  };
  for (const Case& c : cases) {
    InventoryMenu m = NewInventoryMenu();
    m.SetCursorTopMenu();
    // Set after the mode switch, so that nothing SetCursorTopMenu writes can replace the starting
    // option.
    m.Status_MenuCursor0 = c.from;
    m.HandleSwitchMenuOption(Holding({c.key}));
    EXPECT_EQ(m.Status_MenuCursor0, c.to) << "from " << c.from << " key " << c.key;
    EXPECT_EQ(m.Status_InventoryMainCursor, 0);
    EXPECT_TRUE(m.IsCursorOnTopMenu());
  }
}

TEST(gui_InventoryMenu, LeavingTheGridUpwardsAndComingBack) {
  InventoryMenu m = NewInventoryMenu();
  EXPECT_TRUE(m.IsEditingItemScreen());
  EXPECT_FALSE(m.IsCursorOnTopMenu());
  const auto up = Holding({ActionMenuUp});
  m.Status_InventoryMainCursor = 1;
  m.HandleSwitchMenuOption(up);
  EXPECT_TRUE(m.IsCursorOnReservedItem());
  m.HandleSwitchMenuOption(up);
  EXPECT_TRUE(m.IsCursorOnTopMenu());
  EXPECT_TRUE(m.IsTopMenuCursorOnItems());
  EXPECT_EQ(m.GetTopMenuSelectedOption(), kTopMenuItems);
  EXPECT_FALSE(m.IsEditingItemScreen());
  // Up again on the top menu changes nothing.
  m.HandleSwitchMenuOption(up);
  EXPECT_TRUE(m.IsCursorOnTopMenu());
  EXPECT_EQ(m.Status_MenuCursor0, kTopMenuItems);

  m.HandleSwitchMenuOption(Holding({ActionMenuRight}));
  EXPECT_TRUE(m.IsTopMenuExit());
  m.HandleSwitchMenuOption(Holding({ActionMenuLeft}));
  m.SetEditItemScreen();
  EXPECT_TRUE(m.IsEditingItemScreen());
  EXPECT_EQ(m.Status_InventoryMainCursor, 0);

  // Item screen mode with another top option selected is neither mode: keys do nothing.
  m.Status_MenuCursor0 = 1;
  // Right would give slot 1 in the grid or option 2 in the top menu, so both cursors staying put
  // shows that neither mode handled the key.
  m.HandleSwitchMenuOption(Holding({ActionMenuRight}));
  EXPECT_EQ(m.Status_InventoryMainCursor, 0);
  EXPECT_EQ(m.Status_MenuCursor0, 1);
}

TEST(gui_InventoryMenu, RowAndColumnOfTheItemCursor) {
  InventoryMenu m = NewInventoryMenu();
  m.Status_InventoryMainCursor = 5;
  EXPECT_EQ(m.GetMainCursorRow(), 2);
  EXPECT_EQ(m.GetMainCursorColumn(), 1);
  m.Status_InventoryMainCursor = 6;
  EXPECT_EQ(m.GetMainCursorRow(), 3);
  EXPECT_EQ(m.GetMainCursorColumn(), 0);
}

TEST(gui_InventoryMenu, PulseIsATriangleWaveBetween44And125) {
  InventoryMenu m = NewInventoryMenu();
  std::vector<int64_t> levels;
  for (int i = 0; i < 200; ++i) {
    m.UpdateCursorBlink();
    levels.push_back(m.Status_BlinkTimer0);
  }
  EXPECT_EQ(levels[0], 53);
  // Rises to 125, falls to 44, rises again: 54 steps per cycle.
  std::vector<int64_t> expect;
  for (int64_t v = 53; v <= 125; v += 3) expect.push_back(v);
  for (int64_t v = 122; v >= 44; v -= 3) expect.push_back(v);
  for (int64_t v = 47; v <= 125; v += 3) expect.push_back(v);
  // Guards the iterator range below: expect holds 25 + 27 + 27 = 79 levels, and begin() + 79 needs
  // at least that many.
  ASSERT_LE(expect.size(), levels.size());
  EXPECT_EQ(std::vector<int64_t>(levels.begin(), levels.begin() + expect.size()), expect);
  for (int64_t v : levels) {
    EXPECT_GE(v, 44);
    EXPECT_LE(v, 125);
  }
  // Carries the check past the 79 listed levels by comparing levels one full cycle apart, 27 steps
  // down plus 27 up.
  for (size_t i = 60; i + 54 < levels.size(); ++i) EXPECT_EQ(levels[i], levels[i + 54]);
  EXPECT_DOUBLE_EQ(NewInventoryMenu().GetCursorBlinkBrightnessFactor(), 50.0 / 128.0);
}

TEST(gui_InventoryMenu, HeldSubModeFixesThePulseLevel) {
  InventoryMenu m = NewInventoryMenu();
  m.Status_Function1 = 1;
  m.UpdateCursorBlink();
  m.UpdateCursorBlink();
  // Two updates rule out ordinary stepping, which would have given 53 and then 56.
  EXPECT_EQ(m.Status_BlinkTimer0, 60);
  EXPECT_FALSE(m.Status_BlinkSwitch0);
}

TEST(gui_InventoryMenu, ResetReturnsToTheItemScreenOnSlotZero) {
  // Each field is first set to something other than its reset value, so one that Reset skipped
  // would fail the test.
  InventoryMenu m;
  m.Status_Function0 = 1;
  m.Status_Function1 = 4;
  m.Status_MenuCursor0 = 3;
  m.Status_InventoryMainCursor = 10;
  m.Status_BlinkSwitch0 = true;
  m.Status_BlinkTimer0 = 99;
  m.Reset();
  EXPECT_EQ(m.Status_Function0, 3);
  EXPECT_EQ(m.Status_Function1, 0);
  EXPECT_EQ(m.Status_MenuCursor0, 2);
  EXPECT_EQ(m.Status_InventoryMainCursor, 0);
  EXPECT_FALSE(m.Status_BlinkSwitch0);
  EXPECT_EQ(m.Status_BlinkTimer0, 50);
}

}  // namespace
}  // namespace dh::gui
