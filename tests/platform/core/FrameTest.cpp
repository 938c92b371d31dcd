/*
 * Checks the order of work inside one application frame, and how a run ends when an engine system
 * throws. In the first test, recording systems and one component append a line to a shared journal
 * for each hook, and the whole journal is compared with a list built from the expected phases and
 * system order. The journal outlives a test, so it has to be cleared before use. The second test
 * drives Run instead of a single Frame and looks at the status, the reason and the log.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

std::vector<std::string> journal;

// Writes "name.hook" for each engine hook, so a journal line shows both the phase and the system
// that ran in it.
class Recorder final : public EngineSystem {
 public:
  Recorder(std::string name, SystemOrder order) : _name(std::move(name)), _order(order) {}
  SystemOrder order() const override { return _order; }
  void OnFrameStart() override { Note("FrameStart"); }
  void OnFixedStep() override { Note("FixedStep"); }
  void OnAnimate() override { Note("Animate"); }
  void OnSolveIk() override { Note("SolveIk"); }
  void OnAfterLateUpdate() override { Note("AfterLateUpdate"); }
  void OnRender() override { Note("Render"); }
  void OnEndOfFrame() override { Note("EndOfFrame"); }

 private:
  void Note(const char* hook) { journal.push_back(_name + "." + hook); }
  std::string _name;
  SystemOrder _order;
};

// Writes bare hook names, which is enough because only one such component exists.
struct Hooks final : Component {
  void FixedUpdate() override { journal.push_back("FixedUpdate"); }
  void Update() override { journal.push_back("Update"); }
  void LateUpdate() override { journal.push_back("LateUpdate"); }
};

// Every phase in its place, and inside a phase the systems by their order whatever order they were added
// in; systems of one order keep the order of adding.
TEST(FrameTest, PhasesRunInOrderAndSystemsByTheirOrderNotByAdding) {
  journal.clear();
  Application app;
  Time::SetFixedDeltaTime(0.02f);
  app.SetFixedFrameDelta(0.02f);  // one fixed step
  GameObject::Create("hooks")->AddComponent<Hooks>();
  // "first" and "second" share an order and have other systems added between them, so their place
  // at the end of the expected list tests both the sorting and the tie rule.
  app.AddSystem<Recorder>("first", SystemOrder::Program);
  app.AddSystem<Recorder>("render", SystemOrder::Render);
  app.AddSystem<Recorder>("ik", SystemOrder::FullBodyIk);
  app.AddSystem<Recorder>("animator", SystemOrder::Animator);
  app.AddSystem<Recorder>("second", SystemOrder::Program);
  app.AddSystem<Recorder>("timeline", SystemOrder::Timeline);
  app.AddSystem<Recorder>("ui", SystemOrder::Ui);
  app.AddSystem<Recorder>("window", SystemOrder::Window);
  app.Frame();

  const std::vector<std::string> systems = {"window", "ui",     "timeline", "animator",
                                            "ik",     "render", "first",    "second"};
  const std::vector<std::string> steps = {"FrameStart", "FixedUpdate", "FixedStep",  "Update",
                                          "Animate",    "SolveIk",     "LateUpdate", "AfterLateUpdate",
                                          "Render",     "EndOfFrame"};
  std::vector<std::string> expected;
  for (const std::string& step : steps) {
    // These three phases belong to the component and give one line each. The other seven give one
    // line per system: 7 * 8 + 3 = 59 entries in all.
    if (step == "FixedUpdate" || step == "Update" || step == "LateUpdate") {
      expected.push_back(step);
      continue;
    }
    for (const std::string& system : systems) expected.push_back(system + "." + step);
  }
  EXPECT_EQ(journal, expected);
}

class Failing final : public EngineSystem {
 public:
  void OnRender() override {
    // Lets the earlier frames complete, so the failure comes from a loop that is already running.
    if (Time::frameCount() < 3) return;
    Application::instance()->Quit(0);  // a quit asked for earlier in the frame does not hide the failure
    throw std::runtime_error("no device");
  }
};

// A failing engine system ends the run with status 1 and says why; the frame before it completes.
TEST(FrameTest, AnExceptionFromASystemEndsTheRunWithItsReason) {
  test::LogCapture log;
  Application app;
  app.SetFixedFrameDelta(0.02f);
  app.AddSystem<Failing>();
  // The limit of 10 frames lies well past the failing one, so the run cannot end by reaching it.
  // Status 1 also shows that the failure outranks the Quit(0) asked for just before the throw.
  EXPECT_EQ(app.Run({.frames = 10, .seconds = {}}), 1);
  EXPECT_EQ(Time::frameCount(), 3);
  EXPECT_EQ(app.exitReason(), "the frame failed: no device");
  EXPECT_TRUE(log.HasError("no device"));
}

}  // namespace
