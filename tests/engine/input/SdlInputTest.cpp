/*
 * Feeds hand-built SDL events to SdlInput and checks the state that comes out in Input. A test
 * makes an event with one of the fixture's static builders, passes it to sdl.Handle, calls Frame
 * to run Input::Update, then queries input. Several events may be handled before one Frame, and
 * their combined effect is read after it. No window or device is opened, so expected positions
 * rest on a 1920x1080 screen unless SetWindowSize is called. SDL counts y down from the top, while
 * the expected positions count up from the bottom.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

namespace rb {
namespace {

// Events built by hand, as SDL would deliver them from a 1920x1080 window.
struct Sdl : ::testing::Test {
  // Must stay declared above sdl: members are built in declaration order, and sdl is constructed
  // from this one.
  Input input;
  SdlInput sdl{input};
  void Frame() { input.Update(1.0 / 60.0); }

  static SDL_Event Key(Uint32 type, SDL_Scancode sc, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat;
    return e;
  }
  static SDL_Event Motion(Sint32 x, Sint32 y, Sint32 dx, Sint32 dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
  }
  static SDL_Event MouseButton(Uint32 type, Uint8 button, Sint32 x, Sint32 y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  // x and y are fractions of the window from 0 to 1, with y growing downwards, not pixels as in
  // the mouse events.
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event Axis(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
  }
  static SDL_Event Window(Uint8 event, Sint32 w = 0, Sint32 h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
  }
};

TEST_F(Sdl, KeysGoByPhysicalPositionAndRepeatsAreIgnored) {
  EXPECT_TRUE(sdl.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_W)));
  sdl.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
  Frame();
  EXPECT_TRUE(input.GetKeyDown(rb::Key::W));
  EXPECT_TRUE(input.GetKeyDown(rb::Key::Escape));
  // Release and repeat land in the same frame, so a repeat taken for a press would leave W held
  // and fail the GetKey check below.
  sdl.Handle(Key(SDL_KEYUP, SDL_SCANCODE_W));
  sdl.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_W, 1));  // a late auto-repeat must not press it again
  Frame();
  EXPECT_FALSE(input.GetKey(rb::Key::W));
  EXPECT_TRUE(input.GetKeyUp(rb::Key::W));
  EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_RETURN), rb::Key::Enter);
  EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_0), rb::Key::Digit0);
  EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_APPLICATION), std::nullopt);
}

TEST_F(Sdl, TheMouseIsFlippedToCountUpFromTheBottom) {
  // No window size has been set, so y comes from the starting height: 1080 - 20 = 1060. The axes
  // are a tenth of the motion, 4 giving 0.4 and 2 downwards giving -0.2.
  sdl.Handle(Motion(100, 20, 4, 2));
  Frame();
  EXPECT_EQ(input.MousePosition(), glm::vec2(100, 1060));
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.4f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -0.2f) << "moving down the screen is negative";
  sdl.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 300, 80));
  Frame();
  EXPECT_TRUE(input.GetMouseButtonDown(1));
  EXPECT_EQ(input.MousePosition(), glm::vec2(300, 1000)) << "the press happens where SDL says";
  // Mouse events SDL makes up from fingers are dropped: the finger events carry them.
  sdl.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID));
  sdl.Handle(Motion(5, 5, 1, 1, SDL_TOUCH_MOUSEID));
  Frame();
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_EQ(input.MousePosition(), glm::vec2(300, 1000));
}

TEST_F(Sdl, AHighDensityWindowScalesPositionsToScreenPixels) {
  sdl.SetWindowSize({960, 540}, 2.0f);
  EXPECT_EQ(input.ScreenSize(), glm::vec2(1920, 1080));
  // Position and motion both arrive in window units and are doubled: x is 100 * 2 = 200, y is (540
  // - 20) * 2 = 1040, and the delta is 3 * 2 = 6.
  sdl.Handle(Motion(100, 20, 3, 0));
  Frame();
  EXPECT_EQ(input.MousePosition(), glm::vec2(200, 1040));
  EXPECT_EQ(input.MouseDelta(), glm::vec2(6, 0));
  // The event carries only window units, so the scale of 2 set earlier has to be kept: 800x600
  // becomes 1600x1200. The size is read back without a Frame in between.
  sdl.Handle(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
  EXPECT_EQ(input.ScreenSize(), glm::vec2(1600, 1200));
}

TEST_F(Sdl, TheWheelCountsNotchesAwayFromThePlayer) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = 1.0f;
  sdl.Handle(e);
  // A flipped wheel reports the opposite sign, so -0.5 counts as +0.5 and adds to the 1.0 of the
  // same frame.
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  e.wheel.preciseY = -0.5f;
  sdl.Handle(e);
  Frame();
  EXPECT_FLOAT_EQ(input.ScrollDelta(), 1.5f);
}

TEST_F(Sdl, FingersGetSmallReusedIdsAndScreenPositions) {
  // Ids are given in order of touching down, whatever SDL's own id is. The position is 0.25 * 1920
  // = 480 across and (1 - 0.25) * 1080 = 810 up.
  sdl.Handle(Finger(SDL_FINGERDOWN, 987654321, 0.25f, 0.25f));
  sdl.Handle(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
  Frame();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.Touches()[0].fingerId, 0);
  EXPECT_EQ(input.Touches()[0].position, glm::vec2(480, 810));
  EXPECT_EQ(input.Touches()[1].fingerId, 1);
  sdl.Handle(Finger(SDL_FINGERUP, 987654321, 0.25f, 0.25f));
  sdl.Handle(Finger(SDL_FINGERMOTION, 42, 0.5f, 0.75f));
  sdl.Handle(Finger(SDL_FINGERMOTION, 5555, 0.1f, 0.1f));  // down before we listened: ignored
  Frame();
  EXPECT_EQ(input.FindTouch(0)->phase, TouchPhase::Ended);
  EXPECT_EQ(input.FindTouch(1)->position, glm::vec2(960, 270));
  // The ended touch can still be found for the frame that reports it; this further frame lets id 0
  // go before the next finger lands.
  Frame();
  sdl.Handle(Finger(SDL_FINGERDOWN, 7, 0.0f, 1.0f));
  Frame();
  ASSERT_NE(input.FindTouch(0), nullptr) << "the lowest free id is taken again";
  EXPECT_EQ(input.FindTouch(0)->position, glm::vec2(0, 0));
  EXPECT_EQ(input.TouchCount(), 2);
}

TEST_F(Sdl, ControllerSticksAreUpPositiveAndButtonsAreKeys) {
  // SDL's stick y is negative when pushed up. The value is the extreme of Sint16, and dividing it
  // by 32767 alone would overshoot the 1.0 expected below.
  sdl.Handle(Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768));
  sdl.Handle(Axis(SDL_CONTROLLER_AXIS_LEFTX, 3000));  // inside the dead zone
  sdl.Handle(Axis(SDL_CONTROLLER_AXIS_RIGHTX, 16384));
  sdl.Handle(Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
  SDL_Event b{};
  b.type = SDL_CONTROLLERBUTTONDOWN;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  sdl.Handle(b);
  Frame();
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1.0f);
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
  EXPECT_NEAR(input.GetAxis("Mouse X"), 0.5f, 1e-3f);
  EXPECT_TRUE(input.GetKeyDown(rb::Key::GamepadA));
  // A pad pulled out mid-game lets go of everything it held.
  SDL_Event gone{};
  gone.type = SDL_CONTROLLERDEVICEREMOVED;
  // No pad event above was given this id, so the release expected below does not depend on
  // matching ids.
  gone.cdevice.which = 99;
  sdl.Handle(gone);
  Frame();
  EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
  EXPECT_TRUE(input.GetKeyUp(rb::Key::GamepadA));
}

TEST_F(Sdl, TriggersAreButtonsPastHalfTheirTravelWithSomeSlackBeforeLettingGo) {
  struct Step {
    Sint16 value;
    const char* seen;  // held, down, up of the right trigger after this value
  };
  // 20000 is about 0.61 of full travel and presses; 12000, about 0.37, is below half yet keeps it
  // held; 9000, about 0.27, lets go. The last step presses again so that the trigger is still held
  // when the pad is removed.
  const Step steps[] = {{10000, "---"}, {20000, "HD-"}, {12000, "H--"}, {9000, "--U"}, {32767, "HD-"}};
  for (const Step& step : steps) {
    sdl.Handle(Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, step.value));
    // One frame per value, so that a press or release shows up in the very step that caused it.
    Frame();
    std::string seen = std::string(input.GetKey(rb::Key::GamepadRightTrigger) ? "H" : "-") +
                       (input.GetKeyDown(rb::Key::GamepadRightTrigger) ? "D" : "-") +
                       (input.GetKeyUp(rb::Key::GamepadRightTrigger) ? "U" : "-");
    EXPECT_EQ(seen, step.seen) << "trigger at " << step.value;
  }
  EXPECT_EQ(input.LastDevice(), InputDevice::Gamepad);
  // Pulled out while pressed, the pad lets go of its trigger too.
  SDL_Event gone{};
  gone.type = SDL_CONTROLLERDEVICEREMOVED;
  gone.cdevice.which = 99;
  sdl.Handle(gone);
  Frame();
  EXPECT_TRUE(input.GetKeyUp(rb::Key::GamepadRightTrigger));
  EXPECT_FALSE(input.GetKey(rb::Key::GamepadLeftTrigger));
}

TEST_F(Sdl, LosingWindowFocusReleasesHeldKeys) {
  sdl.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_D));
  Frame();
  // No key-up is sent for D, so the focus event alone has to release it.
  sdl.Handle(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  Frame();
  EXPECT_FALSE(input.GetKey(rb::Key::D));
  EXPECT_FALSE(sdl.Handle(Window(SDL_WINDOWEVENT_MOVED))) << "not an input event";
}

}  // namespace
}  // namespace rb
