/*
 * Runs the real content_check program on a temporary content folder and reads its exit status and
 * output. Builder functions put together JSON for a fighter, an enemy, levels and timelines that
 * pass the rules, and the tests then spoil one thing at a time through parameters or by editing
 * the result. A level refers to its models and its timeline by path, so all of these have to be
 * written to the folder before the check runs. One test expects no errors at all; the other puts
 * the broken copies into one folder and expects one error from each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/SceneFixture.h"

// The game's own content rules in content_check, on a small content folder of its own: one sound fighter,
// enemy and level, and one broken copy per rule.
namespace {

using Json = nlohmann::ordered_json;

// Serves as the skeleton and, passed whole as the bare list, gives an enemy without any bodies.
const char* const kBones[] = {"Hips",          "Spine",         "Chest",         "Head",
                              "LeftUpperArm",  "LeftLowerArm",  "LeftHand",      "RightUpperArm",
                              "RightLowerArm", "RightHand",     "LeftUpperLeg",  "LeftLowerLeg",
                              "LeftFoot",      "RightUpperLeg", "RightLowerLeg", "RightFoot"};

// An animator over a flat humanoid skeleton (bones are found by name), with a body on every bone but those
// in `bare`; the bodies carry `tag`.
Json Rig(const std::vector<std::string>& bare = {}, const std::string& tag = "") {
  Json bones = Json::array();
  for (const char* name : kBones) {
    Json bone = {{"name", name}};
    // A bare bone stays in the skeleton under its name and merely lacks the body, so a missing
    // body is told apart from a missing bone.
    if (std::find(bare.begin(), bare.end(), name) == bare.end()) {
      bone["components"] = Json::array({{{"type", "Rigidbody"}, {"isKinematic", true}},
                                        {{"type", "BoxCollider"}, {"size", {0.1, 0.1, 0.1}}}});
      if (!tag.empty()) bone["tag"] = tag;
    }
    bones.push_back(bone);
  }
  return {{"name", "Rig"}, {"components", Json::array({{{"type", "Animator"}}})}, {"children", bones}};
}

// The defaults describe a fighter that passes; a test changes one field to break one rule.
struct FighterParts {
  bool humanoid = true;
  bool solver = true;
  // Pairs of IK type and the bone it drives. The order matters to the test that removes LeftLeg by
  // its index.
  std::vector<std::pair<std::string, std::string>> targets = {{"Body", "Hips"},
                                                              {"LeftHand", "LeftHand"},
                                                              {"RightHand", "RightHand"},
                                                              {"LeftLeg", "LeftFoot"},
                                                              {"RightLeg", "RightFoot"}};
  bool pressAreaActive = true;
  Json rig = Rig();
};

// Builds the fighter from its parts: the player and solver sit on the root and point at the child
// named Rig, the IK targets follow as children, and the press area lies under a canvas. Leaving
// out a part removes just its component or child, so the rest still passes.
Json Fighter(const FighterParts& parts = {}) {
  Json components = Json::array();
  components.push_back(parts.humanoid ? Json{{"type", "Player"}, {"_humanoid", "Rig"}}
                                      : Json{{"type", "Player"}});
  if (parts.solver) components.push_back({{"type", "FullBodyBipedIK"}, {"animator", "Rig"}});
  Json children = Json::array({parts.rig});
  for (const auto& [ik, bone] : parts.targets) {
    children.push_back(
        {{"name", "Ik" + ik},
         {"components", Json::array({{{"type", "PlayerIkTransform"}, {"_ikType", ik}, {"_boneType", bone}},
                                     {{"type", "Rigidbody"}, {"isKinematic", true}}})}});
  }
  Json pressArea = {
      {"name", "PressArea"},
      {"active", parts.pressAreaActive},
      {"components",
       Json::array({{{"type", "RectTransform"}}, {{"type", "Image"}}, {{"type", "DfButton"}}})}};
  children.push_back({{"name", "IkCanvas"},
                      {"components", Json::array({{{"type", "Canvas"}}})},
                      {"children", Json::array({pressArea})}});
  return {{"name", "Fighter"}, {"components", components}, {"children", children}};
}

// The animator path is relative to this template's root, which fits as long as the enemy is a
// template of its own.
Json Enemy(Json rig = Rig()) {
  return {{"name", "Enemy"},
          {"components", Json::array({{{"type", "Enemy"}, {"_animation", "Rig"}}})},
          {"children", Json::array({rig})}};
}

Json Markers(std::initializer_list<std::pair<double, const char*>> markers) {
  Json list = Json::array();
  for (const auto& [time, entryPoint] : markers) list.push_back({{"time", time}, {"entryPoint", entryPoint}});
  return list;
}

// The markers on a track "Level", then `more` tracks.
Json Timeline(std::initializer_list<std::pair<double, const char*>> markers, Json more = Json::array()) {
  // This track comes first and is called Level; in the levels here no binding names it, so its
  // markers go to the level itself.
  Json tracks = Json::array({{{"type", "Signal"}, {"name", "Level"}, {"markers", Markers(markers)}}});
  for (const Json& track : more) tracks.push_back(track);
  return {{"$type", "Timeline"}, {"duration", 5.0}, {"tracks", tracks}};
}

// A control track whose one clip calls `entryPoint` at `start`.
Json ControlTrack(const std::string& name, double start, const std::string& entryPoint) {
  return {{"type", "Control"},
          {"name", name},
          {"clips", Json::array({{{"start", start}, {"duration", 0.5}, {"entryPoint", entryPoint}}})}};
}

// A level nesting the fighter and enemies at "Models/Fighter" and "Models/Enemy".
Json Level(const std::string& name, int enemies) {
  // The director has to stay the second component, since other code here reaches it as
  // components[1] to set its bindings. The enemies get the names Enemy0, Enemy1 and so on, so that
  // a binding can point at one of them.
  Json children = Json::array({{{"template", "Models/Fighter"}}});
  for (int i = 0; i < enemies; ++i)
    children.push_back({{"template", "Models/Enemy"}, {"name", "Enemy" + std::to_string(i)}});
  return {{"name", "Level"},
          {"components",
           Json::array({{{"type", "Level"}},
                        {{"type", "PlayableDirector"}, {"playableAsset", "Levels/" + name + "/Timeline"}}})},
          {"children", children}};
}

// A level whose one enemy, "Enemy", carries an attack trail at "Enemy/Trail"; `bindings` go to the director.
Json TrailLevel(const std::string& name, const Json& bindings) {
  // The enemy is written out inside the level instead of nested as a template, so that the trail
  // can be added to it.
  Json enemy = Enemy();
  enemy["components"][0]["_animation"] = "Enemy/Rig";  // paths start at the level's root
  enemy["children"].push_back(
      {{"name", "Trail"},
       {"components", Json::array({{{"type", "LineRenderer"}}, {{"type", "EnemyAttackTrail"}}})}});
  // Asks for no nested enemies, so the one pushed next is the level's only enemy and one IK marker
  // suits it.
  Json level = Level(name, 0);
  level["children"].push_back(enemy);
  // Bindings map a track's name to the path of the object it acts on, such as TrailSetUp to
  // Enemy/Trail.
  level["components"][1]["bindings"] = bindings;
  return level;
}

class ContentCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every level nests these two sound models. Broken models go to other paths, so a fault in one
    // cannot spread into the levels.
    Write("Models/Fighter", Fighter());
    Write("Models/Enemy", Enemy());
  }
  void Write(const std::string& path, const Json& json) { content.Write(path + ".json", json.dump(2)); }
  test::ProcessResult Check() { return test::RunProcess(CONTENT_CHECK_BINARY, {content.path().string()}); }

  test::TempDir content;
};

TEST_F(ContentCheckTest, SoundFighterEnemyAndLevelPass) {
  Write("Levels/Two/Level", Level("Two", 2));
  // SetIk and SetLeftLeg are both IK markers, one for each of the two enemies, and the level is
  // cleared after the last of them.
  Write("Levels/Two/Timeline", Timeline({{1.0, "SetIk"}, {2.0, "SetLeftLeg"}, {4.0, "SetClearLevel"}}));
  // The trail's set-up at the level's start is a control clip, not a marker, so there is one IK time.
  Write("Levels/Trail/Level", TrailLevel("Trail", {{"TrailSetUp", "Enemy/Trail"}}));
  Write("Levels/Trail/Timeline", Timeline({{1.0, "SetIk"}, {4.0, "SetClearLevel"}},
                                          Json::array({ControlTrack("TrailSetUp", 0.0, "StartLevel")})));
  const auto run = Check();
  EXPECT_EQ(run.status, 0) << run.output;
  // The leading space keeps a count such as 10 errors from matching.
  EXPECT_NE(run.output.find(" 0 errors"), std::string::npos) << run.output;
}

TEST_F(ContentCheckTest, EachBrokenRuleIsRejectedNamingFileAndObject) {
  struct Case {
    std::string path;
    Json json;
    // The full line with path and object, so an error reported in the wrong place does not pass.
    std::string expected;  // file: object: what
  };
  FighterParts noHumanoid;
  noHumanoid.humanoid = false;
  FighterParts noSolver;
  noSolver.solver = false;
  FighterParts noLeftLeg;
  // Index 3 is LeftLeg in the default list.
  noLeftLeg.targets.erase(noLeftLeg.targets.begin() + 3);
  FighterParts hiddenPressArea;
  hiddenPressArea.pressAreaActive = false;
  FighterParts bareHead;
  bareHead.rig = Rig({"Head"});
  Json onTheEnemy = Level("IkOnTheEnemy", 1);
  // Sends the Strike track to an enemy, so its IK marker no longer reaches the Level component.
  onTheEnemy["components"][1]["bindings"] = {{"Strike", "Enemy0"}};
  const std::vector<Case> cases = {
      {"Levels/TooMany/Level", Level("TooMany", 1),
       "Levels/TooMany/Level.json: Level: the timeline has 2 IK markers but the level has 1 enemy"},
      {"Levels/Early/Level", Level("Early", 2),
       "Levels/Early/Level.json: Level: the timeline's marker \"SetClearLevel\" fires before an IK marker"},
      {"Levels/Unwinnable/Level", Level("Unwinnable", 1),
       "Levels/Unwinnable/Level.json: Level: the timeline has no SetClearLevel marker after its last IK "
       "marker"},
      {"Models/NoHumanoid", Fighter(noHumanoid),
       "Models/NoHumanoid.json: Fighter: the fighter has no humanoid animator in _humanoid"},
      {"Models/NoSolver", Fighter(noSolver),
       "Models/NoSolver.json: Fighter: the fighter has no active FullBodyBipedIK"},
      {"Models/NoLeftLeg", Fighter(noLeftLeg),
       "Models/NoLeftLeg.json: Fighter: the fighter has no PlayerIkTransform of type LeftLeg"},
      {"Models/HiddenPressArea", Fighter(hiddenPressArea),
       "Models/HiddenPressArea.json: Fighter: the fighter has no active DfButton"},
      {"Models/BareHead", Fighter(bareHead),
       "Models/BareHead.json: Fighter/Rig/Head: the fighter's Head bone has no Rigidbody"},
      {"Models/EnemyWithoutBodies",
       Enemy(Rig(std::vector<std::string>(std::begin(kBones), std::end(kBones)))),
       "Models/EnemyWithoutBodies.json: Enemy: the enemy has no body for the fighter to hit"},
      {"Models/EnemyAllShield", Enemy(Rig({}, "EnemyShield")),
       "Models/EnemyAllShield.json: Enemy: the enemy has no body for the fighter to hit"},
      {"Levels/TrailNeverSetUp/Level", TrailLevel("TrailNeverSetUp", Json::object()),
       "Levels/TrailNeverSetUp/Level.json: Level/Enemy/Trail: no control clip of the level's timeline calls "
       "StartLevel on this attack trail"},
      {"Levels/IkFromAClip/Level", Level("IkFromAClip", 2),
       "Levels/IkFromAClip/Level.json: Level: the timeline's control clip at 2 s calls \"SetBody\"; only a "
       "marker may start an IK moment"},
      {"Levels/IkOnTheEnemy/Level", onTheEnemy,
       "Levels/IkOnTheEnemy/Level.json: Level/Enemy0: the timeline's IK marker \"SetIk\" at 1 s is bound "
       "here, "
       "where there is no Level"},
  };
  for (const Case& c : cases) Write(c.path, c.json);
  // SetBody counts as an IK marker as well, which makes two moments for a single enemy.
  Write("Levels/TooMany/Timeline", Timeline({{1.0, "SetIk"}, {2.0, "SetBody"}, {4.0, "SetClearLevel"}}));
  // The clear at 1.5 s comes before the IK marker at 2 s. The second clear at 4 s keeps the rule
  // about a clear after the last IK marker satisfied, so this level gives one error and not two.
  Write("Levels/Early/Timeline",
        Timeline({{1.0, "SetIk"}, {1.5, "SetClearLevel"}, {2.0, "SetBody"}, {4.0, "SetClearLevel"}}));
  // There is no clear marker at all, so the level could not be won.
  Write("Levels/Unwinnable/Timeline", Timeline({{1.0, "SetIk"}}));
  // The markers are fine for one enemy; what is lacking is a control clip that calls StartLevel on
  // the trail.
  Write("Levels/TrailNeverSetUp/Timeline", Timeline({{1.0, "SetIk"}, {4.0, "SetClearLevel"}}));
  // Two enemies leave room for both the marker at 1 s and the clip at 2 s, so what breaks here is
  // not the enemy count but the clip starting an IK moment.
  Write("Levels/IkFromAClip/Timeline", Timeline({{1.0, "SetIk"}, {4.0, "SetClearLevel"}},
                                                Json::array({ControlTrack("Second", 2.0, "SetBody")})));
  // The IK marker sits on the Strike track, while the Level track keeps just the clear. The marker
  // is early enough and matches the one enemy, so its binding is the only thing wrong.
  Write("Levels/IkOnTheEnemy/Timeline",
        Timeline(
            {{4.0, "SetClearLevel"}},
            Json::array({{{"type", "Signal"}, {"name", "Strike"}, {"markers", Markers({{1.0, "SetIk"}})}}})));

  const auto run = Check();
  EXPECT_EQ(run.status, 1) << run.output;
  for (const Case& c : cases)
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.expected << "\n" << run.output;
  // Finding the expected lines would not reveal extra ones. The total does: it matches the
  // thirteen cases, so no broken template causes a second error and the sound models add none.
  EXPECT_NE(run.output.find(" 13 errors"), std::string::npos) << "one error per broken template\n"
                                                              << run.output;
}

}  // namespace
