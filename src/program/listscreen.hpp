#pragma once
// The screens that are a list of choices on the menu page (the pause page, the options, the
// records): Up and Down move the cursor, Left and Right change the value of the row under it,
// Enter chooses it, and Backspace (or the key that opened the screen) goes back. Each screen
// says what its rows are and what choosing or changing one does; this base draws the page when
// it changes and reads the keys at the menus' pace, so no press is lost.
#include <string>

#include "fileio/datatree.hpp"
#include "program/screencontext.hpp"
#include "program/screens.hpp"
#include "render/rgbapicture.hpp"
#include "render/menulist.hpp"

namespace dh::render {
struct RenderDef;
}  // namespace dh::render

namespace dh::program {

// What a list screen needs from the program: where to draw and what with.
struct ListScreenSetup {
  render::RenderDef* RenderDef = nullptr;  // none: compose only (tests)
  render::RGBAPicture* Page = nullptr;      // the menu page (not owned)
  fileio::DataTree Data;
  ScreenContext* Context = nullptr;
};

class ListScreen : public GameScreen {
 public:
  explicit ListScreen(ListScreenSetup setup) : setup_(std::move(setup)) {}
  void Enter(GameStateManager& manager) override;
  void Frame(GameStateManager& manager) override;

  // The page as it stands (tests read it).
  const render::ListPageView& View() const { return view_; }
  int Cursor() const { return cursor_; }

 protected:
  // The rows, the heading and the help line; the cursor is the base's.
  virtual render::ListPageView Describe() const = 0;
  // Enter on the row under the cursor.
  virtual void Choose(int row, GameStateManager& manager) = 0;
  // Left (-1) or Right (+1) on the row under the cursor; nothing by default.
  virtual void Change(int row, int step, GameStateManager& manager) {
    (void)row, (void)step, (void)manager;
  }
  // Backspace, or the action that opened the screen.
  virtual void Back(GameStateManager& manager) = 0;
  // A key this screen wants besides the list's (the options screen waiting for a key to bind);
  // true when it took the frame's keys.
  virtual bool TakeKeys(GameStateManager& manager) {
    (void)manager;
    return false;
  }
  // Called when the screen is entered, before the first page is drawn.
  virtual void Opened() {}

  // The page must be drawn again (a value changed behind the screen's back).
  void Redraw() { dirty_ = true; }
  void SetCursor(int row) { cursor_ = row; }
  ScreenContext& Context() const { return *setup_.Context; }
  const ListScreenSetup& Setup() const { return setup_; }

 private:
  void draw();

  ListScreenSetup setup_;
  render::RGBAPicture background_;
  render::ListPageView view_;
  int cursor_ = 0;
  bool dirty_ = true;
  bool backArmed_ = false;
};

}  // namespace dh::program
