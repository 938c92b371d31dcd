/*
 * Sends hand-made SDL events through WindowEvents::Dispatch and checks the Input state they lead
 * to. The fixture adds an InputSystem to the scene's app. An event is dispatched first and
 * app->Frame() then makes it visible, so events sent between two Frame calls are seen together.
 * The touch test also opens an offscreen window, which is needed to turn SDL's normalized finger
 * positions into pixels.
 */
#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"
#include "platform/window/GlDriverModules.h"
#include "platform/window/Window.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

// SDL events handed out by the window's event hook, as its pump does, reach the input state.
class SdlInputTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    app->AddSystem<InputSystem>();
  }
  static void Dispatch(SDL_Event e) { WindowEvents::Dispatch(e); }
  static SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }
  // SDL gives finger positions as fractions of the window, with y counted down from the top, so x
  // and y here are not pixels.
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
};

TEST_F(SdlInputTest, KeysAreTranslatedAndRepeatsIgnored) {
  Dispatch(Key(SDL_KEYDOWN, SDLK_r));
  // The repeat flag is set on this one. F1, sent after it, must still arrive.
  Dispatch(Key(SDL_KEYDOWN, SDLK_r, true));
  Dispatch(Key(SDL_KEYDOWN, SDLK_F1));
  app->Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::F1));
  Dispatch(Key(SDL_KEYUP, SDLK_r));
  app->Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::R));
  EXPECT_FALSE(Input::GetKey(KeyCode::R));
}

TEST_F(SdlInputTest, FingersBecomeSmallIdsInScreenPixelsAndTouchMiceAreDropped) {
  Screen::SetDevice(360, 640, 160.f);
  WindowSettings settings;
  settings.offscreen = true;
  settings.width = 360;
  settings.height = 640;
  std::string error;
  std::shared_ptr<Window> window = Window::Open(settings, error);
  ASSERT_TRUE(window) << error;
  PinGlDriverModules();
  window->SetContentSize({360, 640});

  Dispatch(Finger(SDL_FINGERDOWN, 987654321, 0.5f, 0.25f));
  // SDL can mirror a touch as mouse events marked SDL_TOUCH_MOUSEID. Letting this one through
  // would make a single tap count as a touch and as a left click.
  SDL_Event mouse{};
  mouse.type = SDL_MOUSEBUTTONDOWN;
  mouse.button.which = SDL_TOUCH_MOUSEID;
  mouse.button.button = SDL_BUTTON_LEFT;
  Dispatch(mouse);
  app->Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  // SDL's finger id is an arbitrary large number. The first finger down gets 0 in its place.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  const glm::vec2 expected = window->NormalizedToContent({0.5f, 0.25f});
  EXPECT_EQ(Input::GetTouch(0).position, expected);
  // SDL's y of 0.25 is flipped to count from the bottom: (1 - 0.25) * 640 = 480 pixels, with two
  // pixels of leeway.
  EXPECT_NEAR(expected.y, 480.f, 2.f) << "a quarter from the top is three quarters up";
  EXPECT_FALSE(Input::GetMouseButtonDown(0));

  // The second finger lands before the first lifts, so id 0 is still taken and it gets 1. The
  // ended touch is still listed this frame, hence the count of two.
  Dispatch(Finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
  Dispatch(Finger(SDL_FINGERUP, 987654321, 0.5f, 0.25f));
  app->Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

  // By now the ended touch is gone, so index 0 is the second finger. It never lifted, and the loss
  // of focus cancels it.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Dispatch(focus);
  app->Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  window.reset();
  Screen::Reset();
}

}  // namespace
