#include "interaction/mouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/display.h"
#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/main_loop.h"
#include "scripted_key_loop.h"
#include "view_text.h"

namespace {

// The View with the given bounds, the default grid and the scales of update_scales.
View bounds_view(double mX, double MX, double mY, double MY) {
  // Overwrites the global view as well as returning a copy of it, so a caller can use the call
  // just to set up the state that a command then acts on.
  apply_default_view();
  view.mX = mX;
  view.MX = MX;
  view.mY = mY;
  view.MY = MY;
  // Has to follow the four assignments: pixel mapping uses the scales together with the bounds,
  // and stale scales would put the last column somewhere other than MX.
  update_scales();
  return view;
}

// Sets the global view too; several tests call it for that effect alone and drop the copy.
View default_view() {
  apply_default_view();
  return view;
}

// Positive notches zoom in, negative ones out; fractions are allowed and are summed in the
// MouseState.
MouseEvent wheel(double notches, int column, int row) {
  return {MouseAction::WHEEL, MouseButton::NONE, true, column, row, notches};
}
MouseEvent press(MouseButton button, int column, int row) { return {MouseAction::PRESS, button, true, column, row, 0}; }
MouseEvent move(int column, int row) { return {MouseAction::MOVE, MouseButton::NONE, true, column, row, 0}; }
MouseEvent release(MouseButton button, int column, int row) {
  return {MouseAction::RELEASE, button, true, column, row, 0};
}
// Takes the event by value and clears only the flag, so the column and row stay in the event and a
// test can show that they are not used.
MouseEvent off_picture(MouseEvent event) {
  event.on_picture = false;
  return event;
}

// Drops the outcomes, so it suits the steps that lead up to the event a test is about.
void apply_all(MouseState& mouse, const std::vector<MouseEvent>& events) {
  for (const MouseEvent& event : events) apply_mouse_event(mouse, event);
}

// A View a few doubles wide and tall.
View tiny_view() { return bounds_view(1, 1 + 0x1p-52 * 4, 1, 1 + 0x1p-52 * 4); }

// The view outlives a test, so each one ends by resetting the program state.
class mouse : public testing::Test {
 protected:
  void TearDown() override { reset_program_state(); }
};

}  // namespace

// Both end pixels lie exactly on the bounds, so 20 plane units span 639 steps, not 640. Rows count
// downwards: row 0 is MY and row 479 is mY.
TEST_F(mouse, pixels_map_to_the_tracers_plane_points) {
  default_view();
  EXPECT_EQ(pixel_x(view, 0), -10);
  EXPECT_EQ(pixel_x(view, 639), 10);
  EXPECT_EQ(pixel_y(view, 0), 7.5);
  EXPECT_EQ(pixel_y(view, 479), -7.5);
  EXPECT_EQ(pixel_x(view, 320), static_cast<double>(320 * Extended{view.xscale} + view.mX));
}

// The expected bounds of the rows below that are not whole numbers were worked
// out apart from this code, in exact rational arithmetic: each operation
// rounded to a 64-bit significand, each stored bound to a double (nearest,
// ties to even).
struct Bounds {
  double mX, MX, mY, MY;
};

// A notch at a corner of the default View: that corner stays, the others move
// to half or twice the distance. A View of one unit a pixel, whose bounds stay
// whole; then one whose every bound is rounded.
TEST_F(mouse, wheel_zooms_about_the_pointer) {
  const struct Row {
    const char* name;
    View before;
    bool zoom_in;
    int column, row;
    Bounds after;
  } rows[] = {
      {"in at the top left", default_view(), true, 0, 0, {-10, 0, 0, 7.5}},
      {"out at the top left", default_view(), false, 0, 0, {-10, 30, -22.5, 7.5}},
      {"in at the bottom right", default_view(), true, 639, 479, {0, 10, -7.5, 0}},
      {"out at the bottom right", default_view(), false, 639, 479, {-30, 10, -7.5, 22.5}},
      // The pointer's point is (100, 429): in, the bounds halve their distances to it; out, they double them.
      {"in on whole units", bounds_view(0, 639, 0, 479), true, 100, 50, {50, 369.5, 214.5, 454}},
      {"out on whole units", bounds_view(0, 639, 0, 479), false, 100, 50, {-100, 1178, -429, 529}},
      {"in at the middle",
       bounds_view(-3.1, 7.3, 0.2, 1e3),
       true,
       320,
       240,
       {-0x1.fbd55f96e030cp-2, 0x1.2d0f76d35ec9cp+2, 0x1.f341a14bc8d85p+7, 0x1.76c39b8625694p+9}},
      {"in near the bottom left",
       bounds_view(-3.1, 7.3, 0.2, 1e3),
       true,
       1,
       478,
       {-0x1.8bc224b284d90p+1, 0x1.0dd774e714c0ap+1, 0x1.3e5eb43727a5cp+0, 0x1.f524c51a9d8e1p+8}},
      {"out at the middle",
       bounds_view(-3.1, 7.3, 0.2, 1e3),
       false,
       320,
       240,
       {-0x1.09dc43a02b969p+3, 0x1.8fbd55f96e030p+3, -0x1.f2a807b22f3ecp+8, 0x1.773c6479da96cp+10}},
      {"out near the top right",
       bounds_view(-3.1, 7.3, 0.2, 1e3),
       false,
       500,
       17,
       {-0x1.679b5cdd774e8p+3, 0x1.31fe3cbc224b2p+3, -0x1.e20ee93b89911p+9, 0x1.02def1c8a19dep+10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    view = row.before;
    const double px = pixel_x(view, row.column), py = pixel_y(view, row.row);
    ASSERT_TRUE(zoom_about_pixel(row.column, row.row, row.zoom_in));
    const View zoomed = view;
    EXPECT_EQ(view_text(zoomed), view_text(bounds_view(row.after.mX, row.after.MX, row.after.mY, row.after.MY)));
    // The plane point under the pointer stays under it (to within rounding).
    EXPECT_NEAR(pixel_x(zoomed, row.column), px, 1e-12);
    EXPECT_NEAR(pixel_y(zoomed, row.row), py, 1e-9);
  }
}

// The travel becomes shifts rounded to double, the bounds move by them and
// the scales stay bit for bit; a drag back to its start is the View at the
// press exactly, whatever the View.
TEST_F(mouse, drag_pans_by_the_travel_and_back_restores_exactly) {
  const struct Row {
    const char* name;
    View at_press;
    int c0, r0, c1, r1;
    Bounds after;
  } rows[] = {
      // One unit a pixel: the picture follows the pointer 100 right and 50 down.
      {"whole units", bounds_view(0, 639, 0, 479), 100, 100, 200, 150, {-100, 539, 50, 529}},
      {"corner to corner", default_view(), 639, 0, 0, 479, {10, 30, 7.5, 22.5}},
      {"default, down right",
       default_view(),
       100,
       100,
       200,
       150,
       {-0x1.a428100668f6cp+3, 0x1.b7afdff32e127p+2, -0x1.7bca8e29afd54p+2, 0x1.221ab8eb28156p+3}},
      {"one pixel up right",
       bounds_view(-3.1, 7.3, 0.2, 1e3),
       300,
       200,
       301,
       199,
       {-0x1.8ee21d015cb47p+1, 0x1.d2288b18eb3f6p+2, -0x1.e323ced4b5b65p+0, 0x1.f2f4d47efc0b9p+9}},
      {"rounded, corner to corner",
       bounds_view(-3.1, 7.3, 0.2, 1e3),
       639,
       0,
       0,
       479,
       {0x1.d333333333334p+2, 0x1.1b33333333333p+4, 0x1.f400000000001p+9, 0x1.f3f3333333334p+10}},
      {"far from 0",
       bounds_view(1e15, 1e15 + 3, -1e-9, 1e-9),
       100,
       100,
       200,
       150,
       {0x1.c6bf52633fffcp+49, 0x1.c6bf526340014p+49, -0x1.b2fbf77ec3962p-31, 0x1.4c43814579079p-30}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const View& at_press = row.at_press;
    view = at_press;
    ASSERT_TRUE(pan_by_drag(at_press, row.c0, row.r0, row.c1, row.r1));
    EXPECT_EQ(view.mX, row.after.mX);
    EXPECT_EQ(view.MX, row.after.MX);
    EXPECT_EQ(view.mY, row.after.mY);
    EXPECT_EQ(view.MY, row.after.MY);
    EXPECT_EQ(view.xscale, at_press.xscale);
    EXPECT_EQ(view.yscale, at_press.yscale);
    ASSERT_TRUE(pan_by_drag(at_press, row.c0, row.r0, row.c0, row.r0));
    EXPECT_EQ(view_text(view), view_text(at_press));
  }
  const View widest = bounds_view(-1.7e308, 1.7e308, -1.7e308, 1.7e308);
  EXPECT_FALSE(pan_by_drag(widest, 639, 0, 0, 479));
  EXPECT_EQ(view_text(view), view_text(widest)) << "a refused pan leaves the View";
  ASSERT_TRUE(pan_by_drag(widest, 5, 5, 5, 5));
  EXPECT_EQ(view_text(view), view_text(widest));
}

// The limit counts both edge pixels: columns 10 to 13 are 4 pixels and zoom, 10 to 12 are 3 and do
// not. One side that is too short is enough to refuse the box, however long the other is.
TEST_F(mouse, box_corners_become_the_bounds) {
  const struct Row {
    const char* name;
    int c0, r0, c1, r1;
    bool zooms;
  } rows[] = {
      {"top left to bottom right", 160, 120, 479, 359, true},
      {"bottom right to top left", 479, 359, 160, 120, true},
      {"bottom left to top right", 160, 359, 479, 120, true},
      {"the whole picture", 0, 0, 639, 479, true},
      {"4 by 4 pixels", 10, 10, 13, 13, true},
      {"3 pixels wide", 10, 10, 12, 300, false},
      {"3 pixels tall", 10, 10, 300, 12, false},
      {"a click", 10, 10, 10, 10, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const View before = default_view();
    EXPECT_EQ(zoom_into_box(row.c0, row.r0, row.c1, row.r1), row.zooms);
    if (!row.zooms) {
      EXPECT_EQ(view_text(view), view_text(before));
      continue;
    }
    // A box may be dragged in any direction, so its corners are sorted first. The larger row then
    // belongs to the lower y bound: for the whole picture, row 479 gives -7.5 and row 0 gives 7.5.
    const int left = std::min(row.c0, row.c1), right = std::max(row.c0, row.c1);
    const int top = std::min(row.r0, row.r1), bottom = std::max(row.r0, row.r1);
    EXPECT_EQ(view_text(view), view_text(bounds_view(pixel_x(before, left), pixel_x(before, right),
                                                     pixel_y(before, bottom), pixel_y(before, top))));
  }
}

// Where a zoom or pan would leave the doubles or collapse the bounds, it is
// refused and the View stays bit for bit.
TEST_F(mouse, commands_that_would_make_the_view_unusable_leave_it) {
  const View widest = bounds_view(-1.7e308, 1.7e308, -1.7e308, 1.7e308);
  // Doubling the distances from near the middle would put the bounds at about 3.4e308 either side,
  // beyond the largest double of about 1.8e308.
  EXPECT_FALSE(zoom_about_pixel(320, 240, false));
  EXPECT_EQ(view_text(view), view_text(widest));
  // A drag across all 639 steps shifts by the full width, 3.4e308, which is itself too large for a
  // double.
  EXPECT_FALSE(pan_by_drag(widest, 0, 0, 639, 0));
  EXPECT_EQ(view_text(view), view_text(widest));

  tiny_view();
  // The View starts 4 neighbouring doubles wide and each zoom halves that, so a refusal comes
  // after a few rounds and ends the loop; the 8 only keeps it finite.
  for (int i = 0; i < 8 && zoom_about_pixel(0, 0, true);) ++i;
  const View smallest = view;
  EXPECT_FALSE(zoom_about_pixel(0, 0, true));
  EXPECT_EQ(view_text(view), view_text(smallest));
  // At 5 by 5 pixels the box is large enough to be accepted; it is refused because its edges round
  // to the same double.
  EXPECT_FALSE(zoom_into_box(0, 0, 4, 4));
  EXPECT_EQ(view_text(view), view_text(smallest));
}

TEST_F(mouse, wheel_turns_add_up_to_whole_notches) {
  const struct Row {
    const char* name;
    // Fractions are carried over: 0.4 three times reaches 1.2 and zooms once, while -0.6 four
    // times reaches -2.4 and zooms out twice. Turning back takes away from the sum, so 0.75 - 0.5
    // + 0.75 is exactly one notch.
    std::vector<double> turns;
    int zooms;  // positive: in, negative: out
  } rows[] = {
      {"one notch away", {1}, 1},
      {"one notch towards", {-1}, -1},
      {"three notches at once", {3}, 3},
      {"fractions up to a notch", {0.4, 0.4, 0.4}, 1},
      {"fractions short of one", {0.5, 0.25}, 0},
      {"back and forth", {0.75, -0.5, 0.75}, 1},
      {"towards in fractions", {-0.6, -0.6, -0.6, -0.6}, -2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    default_view();
    MouseState state{};
    // One state serves the whole row, because the part of a notch not yet used lives in it.
    for (const double turn : row.turns) apply_mouse_event(state, wheel(turn, 100, 50));
    const View wheeled = view;
    default_view();
    for (int i = 0; i < std::abs(row.zooms); ++i) zoom_about_pixel(100, 50, row.zooms > 0);
    EXPECT_EQ(view_text(wheeled), view_text(view));
  }
}

TEST_F(mouse, a_drag_follows_the_pointer_and_ignores_the_rest) {
  const View start = default_view();
  MouseState state{};
  EXPECT_FALSE(apply_mouse_event(state, move(200, 200)).view_changed) << "no button held";
  EXPECT_FALSE(apply_mouse_event(state, off_picture(press(MouseButton::LEFT, 100, 100))).view_changed);
  EXPECT_EQ(state.gesture, Gesture::NONE) << "a press off the picture starts nothing";

  EXPECT_FALSE(apply_mouse_event(state, press(MouseButton::LEFT, 100, 100)).view_changed);
  EXPECT_TRUE(apply_mouse_event(state, move(150, 120)).view_changed);
  // The pointer's place is ignored while it is off the picture, so the drag still stands at 150,
  // 120 and the next move there changes nothing.
  EXPECT_FALSE(apply_mouse_event(state, off_picture(move(400, 400))).view_changed);
  EXPECT_FALSE(apply_mouse_event(state, move(150, 120)).view_changed) << "the same pixel again";
  EXPECT_TRUE(apply_mouse_event(state, move(100, 100)).view_changed);
  EXPECT_EQ(view_text(view), view_text(start)) << "back at the press";
  apply_mouse_event(state, move(130, 90));
  const View panned = view;
  apply_mouse_event(state, off_picture(release(MouseButton::LEFT, 900, 900)));
  EXPECT_EQ(state.gesture, Gesture::NONE) << "a release off the picture ends the drag where it was";
  EXPECT_EQ(view_text(view), view_text(panned));
  // A single pan from the View at the press gives the same result as the whole series of moves, so
  // moves must not pile up on each other.
  ASSERT_TRUE(pan_by_drag(start, 100, 100, 130, 90));
  EXPECT_EQ(view_text(panned), view_text(view));
}

// A zoom in the middle of a drag re-anchors it: the drag goes on from the
// zoomed View, so going back to the press no longer undoes anything.
TEST_F(mouse, the_wheel_during_a_drag_goes_on_from_the_zoomed_view) {
  default_view();
  MouseState state{};
  apply_all(state, {press(MouseButton::LEFT, 100, 100), move(120, 100), wheel(1, 120, 100)});
  const View zoomed = view;
  apply_mouse_event(state, move(140, 130));
  const View moved = view;
  view = zoomed;
  // The second leg is measured from 120, 100, the pointer's place at the zoom, and no longer from
  // the press at 100, 100.
  ASSERT_TRUE(pan_by_drag(zoomed, 120, 100, 140, 130));
  EXPECT_EQ(view_text(moved), view_text(view));
}

TEST_F(mouse, a_box_is_held_moved_and_zooms_on_release) {
  const View start = default_view();
  MouseState state{};
  PixelBox box;
  EXPECT_FALSE(held_box(state, box));
  EXPECT_TRUE(apply_mouse_event(state, press(MouseButton::RIGHT, 300, 200)).box_changed);
  ASSERT_TRUE(held_box(state, box));
  EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{300, 200, 300, 200}));
  EXPECT_TRUE(apply_mouse_event(state, move(100, 250)).box_changed);
  EXPECT_FALSE(apply_mouse_event(state, off_picture(move(100, 900))).box_changed);
  ASSERT_TRUE(held_box(state, box));
  EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{100, 200, 300, 250}));
  EXPECT_EQ(view_text(view), view_text(start)) << "the View waits for the release";
  const MouseOutcome released = apply_mouse_event(state, release(MouseButton::RIGHT, 100, 250));
  EXPECT_TRUE(released.view_changed);
  EXPECT_TRUE(released.box_changed);
  EXPECT_FALSE(held_box(state, box));
  const View zoomed = view;
  view = start;
  ASSERT_TRUE(zoom_into_box(300, 200, 100, 250));
  EXPECT_EQ(view_text(zoomed), view_text(view));

  view = start;
  apply_all(state, {press(MouseButton::RIGHT, 10, 10), move(200, 200)});
  EXPECT_TRUE(cancel_box(state));
  EXPECT_FALSE(cancel_box(state));
  EXPECT_FALSE(apply_mouse_event(state, release(MouseButton::RIGHT, 200, 200)).view_changed);
  EXPECT_EQ(view_text(view), view_text(start)) << "a cancelled box zooms into nothing";

  apply_all(state, {press(MouseButton::RIGHT, 10, 10), move(200, 200)});
  EXPECT_TRUE(apply_mouse_event(state, press(MouseButton::LEFT, 50, 50)).box_changed) << "its release was lost";
  EXPECT_EQ(state.gesture, Gesture::DRAG);
  EXPECT_EQ(view_text(view), view_text(start));
}

// Events in any order, with pixels and turns no platform would send, from
// ordinary and extreme Views: the View stays usable and a held box on the
// picture.
TEST_F(mouse, hostile_event_sequences_keep_the_view_usable) {
  const double inf = std::numeric_limits<double>::infinity();
  const double turns[] = {1, -1, 0.5, -0.25, 1e300, -1e300, inf, -inf, std::nan(""), 64.5, 0};
  const int pixels[] = {
      0, 1, 3, 239, 479, 639, 640, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  const View starts[] = {default_view(), bounds_view(-1.7e308, 1.7e308, -1.7e308, 1.7e308), tiny_view(),
                         bounds_view(1e300, 1.0000001e300, -1e-300, 1e-300)};
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  for (const View& start : starts) {
    view = start;
    MouseState state{};
    for (int i = 0; i < 4000; ++i) {
      MouseEvent event{
          static_cast<MouseAction>(next(4)), static_cast<MouseButton>(next(3)), next(5) != 0,
          pixels[next(std::size(pixels))],   pixels[next(std::size(pixels))],   turns[next(std::size(turns))]};
      apply_mouse_event(state, event);
      if (next(50) == 0) cancel_box(state);
      ASSERT_TRUE(view_is_usable(view)) << i;
      PixelBox box;
      if (held_box(state, box)) {
        ASSERT_TRUE(box.left >= 0 && box.right < SCREEN_COLUMNS && box.top >= 0 && box.bottom < SCREEN_ROWS);
      }
    }
  }
}

// ---- In the key loop ---------------------------------------------------------

namespace {

// The codes of the events, in order; the loop may gather them.
ScriptedInput script(std::vector<MouseEvent> mice, std::vector<int> keys_after = {}) {
  ScriptedInput input;
  input.codes.assign(mice.size(), KEY_MOUSE);
  input.codes.insert(input.codes.end(), keys_after.begin(), keys_after.end());
  input.mice = std::move(mice);
  input.gathers = true;
  return input;
}

using mouse_in_key_loop = KeyLoopTest;

}  // namespace

// A fast drag is redrawn once, after its last move, when the platform can
// say that more is waiting; otherwise each move that pans is redrawn.
TEST_F(mouse_in_key_loop, a_burst_of_moves_is_redrawn_once) {
  std::vector<MouseEvent> drag{press(MouseButton::LEFT, 10, 10)};
  for (int i = 1; i <= 200; ++i) drag.push_back(move(10 + i, 10 + i / 2));
  ScriptedInput gathered = script(drag);
  EXPECT_EQ(run_scripted_key_loop(gathered), BREAK_STATUS);
  EXPECT_EQ(gathered.redraws, 1);
  const View after_burst = view;
  apply_default_view();
  ScriptedInput each = script(drag);
  each.gathers = false;
  run_scripted_key_loop(each);
  EXPECT_EQ(each.redraws, 200);
  EXPECT_EQ(view_text(view), view_text(after_burst));
  apply_default_view();
  ScriptedInput idle = script({move(5, 5), move(6, 6), wheel(0.5, 5, 5)});
  run_scripted_key_loop(idle);
  EXPECT_EQ(idle.redraws, 0) << "moving with no button and half a notch change nothing";
}

TEST_F(mouse_in_key_loop, esc_with_a_box_held_lets_go_of_the_box_only) {
  const View start = view;
  ScriptedInput input = script({press(MouseButton::RIGHT, 10, 10), move(300, 300)}, {KEY_ESC});
  input.mice.push_back(release(MouseButton::RIGHT, 300, 300));
  input.codes.push_back(KEY_MOUSE);
  input.codes.push_back(KEY_ESC);
  EXPECT_EQ(run_scripted_key_loop(input), ESC_STATUS);
  EXPECT_EQ(input.next, input.codes.size()) << "the second Esc ends the loop";
  EXPECT_EQ(input.boxes_shown, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(input.redraws, 0);
  EXPECT_EQ(view_text(view), view_text(start));
}

// A key in the middle of a drag changes the View as always, and the drag
// goes on from the View the key left.
TEST_F(mouse_in_key_loop, a_key_during_a_drag_re_anchors_it) {
  ScriptedInput input = script({press(MouseButton::LEFT, 100, 100), move(200, 100)}, {'a'});
  input.mice.push_back(move(300, 120));
  input.codes.push_back(KEY_MOUSE);
  run_scripted_key_loop(input);
  const View dragged = view;
  apply_default_view();
  ASSERT_TRUE(pan_by_drag(view, 100, 100, 200, 100));
  apply_key_command('a');
  const View after_key = view;
  ASSERT_TRUE(pan_by_drag(after_key, 200, 100, 300, 120));
  EXPECT_EQ(view_text(dragged), view_text(view));
  EXPECT_EQ(input.redraws, 2) << "the key's redraw and the drag's last";
}

// A 0 that no second code follows (a script can give one; the window
// cannot) leaves the mouse events after it as they are: each is taken, in
// order, as if the 0 were not there, and a key after them is a key.
TEST_F(mouse_in_key_loop, a_lone_extended_key_prefix_leaves_the_events_after_it) {
  ScriptedInput input =
      script({wheel(1, 100, 100), press(MouseButton::RIGHT, 10, 10), release(MouseButton::RIGHT, 300, 300)}, {'.'});
  input.codes.insert(input.codes.begin(), 0);
  EXPECT_EQ(run_scripted_key_loop(input), BREAK_STATUS);
  EXPECT_EQ(input.next_mouse, input.mice.size());
  const View scripted = view;
  apply_default_view();
  ASSERT_TRUE(zoom_about_pixel(100, 100, true));
  ASSERT_TRUE(zoom_into_box(10, 10, 300, 300));
  ASSERT_TRUE(apply_key_command('.'));
  EXPECT_EQ(view_text(scripted), view_text(view));
}
