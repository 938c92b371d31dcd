/*
 * Breaks a box-shaped vase into pieces and checks their number, placement, reuse and physics. Each
 * test fills the breaker's fields through the content reader while activation is suspended, then
 * lets it wake and calls Break or BreakAndExplode. The pieces are judged by their renderers' world
 * bounds and their parents, so the tests don't depend on where exactly a cut falls.
 */
#include <gtest/gtest.h>

#include "PhysicsSceneTest.h"
#include "level/Debris.h"
#include "level/MeshBreaker.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/ComponentRegistry.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

class MeshBreakerTest : public PhysicsSceneTest {
 protected:
  void SetUp() override {
    PhysicsSceneTest::SetUp();
    // A fixed seed makes every random draw repeat from run to run.
    Random::Seed(7);
    // The registry outlives a single test, so the type is registered only when an earlier test
    // hasn't already done it.
    if (!ComponentRegistry::Find("MeshBreaker")) ComponentRegistry::Register<MeshBreaker>("MeshBreaker");
    root = GameObject::Create("Level");
    vase = GameObject::Create("Vase", root->transform());
    vase->transform()->SetLocalPosition({0, 1, 0});
    vase->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreateBox({0.4f, 1.f, 0.4f}));
    vase->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>());
    pieces = GameObject::Create("Pieces", root->transform());
    host = GameObject::Create("Breaker", root->transform());
  }

  // The breaker with its fields read as content would set them, before it wakes.
  MeshBreaker* MakeBreaker(const Json& fields) {
    Scene& scene = app->scene();
    // Without the suspension the component could wake as soon as it is added, with its target
    // still unset. That matters most for pre-break, which cuts during the wake-up.
    scene.SuspendActivation();
    auto* breaker = host->AddComponent<MeshBreaker>();
    ContentReader reader("test", root);
    ComponentRegistry::Find("MeshBreaker")->readFields(*breaker, fields, reader, "");
    // References to other objects are filled in here, which has to come before activation resumes.
    reader.ResolveDeferred();
    scene.ResumeActivation(host);
    return breaker;
  }
  static Json Fields(int level, bool preBreak = false) {
    return Json{{"_target", "Vase"},
                {"_pieceRoot", "Pieces"},
                {"_breakLevel", level},
                {"_preBreakOnAwake", preBreak}};
  }

  GameObject* root = nullptr;
  GameObject* vase = nullptr;
  GameObject* pieces = nullptr;
  GameObject* host = nullptr;
};

TEST_F(MeshBreakerTest, LevelZeroCutsNothingAndStaysUnbroken) {
  MeshBreaker* breaker = MakeBreaker(Fields(0));
  EXPECT_TRUE(breaker->Break().empty());
  EXPECT_FALSE(breaker->IsBroken());
  EXPECT_TRUE(breaker->Break().empty());
  // An unbroken vase also stays where it was instead of moving under Pieces.
  EXPECT_EQ(vase->transform()->parent(), root->transform());
}

TEST_F(MeshBreakerTest, LevelOneGivesTwoPiecesWithPivotsAtTheirCentresThatLookUnchanged) {
  const Bounds before = vase->GetComponent<MeshRenderer>()->bounds();
  MeshBreaker* breaker = MakeBreaker(Fields(1));
  const std::vector<Renderer*> result = breaker->Break();
  // This has to stop the test on failure, because result[0] is read just below to start the union.
  ASSERT_EQ(result.size(), 2u);
  EXPECT_TRUE(breaker->IsBroken());
  Bounds together = result[0]->bounds();
  for (Renderer* piece : result) {
    EXPECT_EQ(piece->transform()->parent(), pieces->transform());
    const Bounds b = piece->bounds();
    EXPECT_LT(glm::length(piece->transform()->position() - b.center), 1e-4f);
    together.Encapsulate(b);
  }
  // The union of the pieces must match the box from before the break at both corners, so cutting
  // and re-centring the pivots neither shifts nor loses any part.
  EXPECT_LT(glm::length(together.min() - before.min()), 1e-4f);
  EXPECT_LT(glm::length(together.max() - before.max()), 1e-4f);
}

TEST_F(MeshBreakerTest, DefaultLevelGivesUpToEightPiecesAndASecondBreakReturnsTheSame) {
  MeshBreaker* breaker = MakeBreaker(Json{{"_target", "Vase"}});
  const std::vector<Renderer*> first = breaker->Break();
  EXPECT_GE(first.size(), 2u);
  // Every level can at most double the pieces, so eight is three doublings. Fewer are accepted
  // because a cut may leave one side empty.
  EXPECT_LE(first.size(), 8u);
  const std::size_t objects = app->scene().objectCount();
  EXPECT_EQ(breaker->Break(), first);
  // An unchanged object count shows that the second call built nothing, not merely that it
  // returned equal pointers.
  EXPECT_EQ(app->scene().objectCount(), objects);
  // Without a piece root the pieces go to the breaker's own parent.
  for (Renderer* piece : first) EXPECT_EQ(piece->transform()->parent(), root->transform());
}

TEST_F(MeshBreakerTest, ACutThatKeepsEverythingOnOneSideIsCutAgainAloneAndEndsWithFewerPieces) {
  // Bounds that lie far from the triangles put every cut plane (through their centre) beside the mesh.
  auto mesh = Mesh::CreateBox({0.4f, 1.f, 0.4f});
  // The box lies around the origin while its stated centre is at x = 100, so a plane through that
  // centre has all the triangles on one side.
  mesh->SetBounds(Bounds({100, 0, 0}, {1, 1, 1}));
  vase->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
  MeshBreaker* breaker = MakeBreaker(Fields(3));
  const std::vector<Renderer*> result = breaker->Break();
  ASSERT_EQ(result.size(), 1u);
  // The single survivor is the vase object itself, not a copy, after three levels that could have
  // made eight pieces.
  EXPECT_EQ(result[0]->gameObject(), vase);
  EXPECT_EQ(mesh->bounds().center, glm::vec3(100, 0, 0));  // the shared mesh itself is never moved
}

TEST_F(MeshBreakerTest, BreaksWhenCreatedWithPreBreak) {
  MeshBreaker* breaker = MakeBreaker(Fields(1, true));
  // Break is never called here; the cut happened inside MakeBreaker when activation resumed.
  EXPECT_TRUE(breaker->IsBroken());
  EXPECT_EQ(vase->transform()->parent(), pieces->transform());
}

TEST_F(MeshBreakerTest, ExplodeAfterBreakThrowsTheSamePiecesAwayAsConvexDebris) {
  // With gravity off, the velocities checked below come from the blast alone.
  Physics::SetGravity({0, 0, 0});
  host->SetLayer(9);
  MeshBreaker* breaker = MakeBreaker(Fields(2));
  const std::vector<Renderer*> broken = breaker->Break();
  // Read after Break, so the bounds are those of the mesh the vase shows now. The blast goes 0.6
  // below their centre.
  const glm::vec3 blast = vase->GetComponent<MeshRenderer>()->bounds().center - glm::vec3(0, 0.6f, 0);
  const std::vector<Renderer*> thrown = breaker->BreakAndExplode(blast, 500.f, 5.f);
  EXPECT_EQ(thrown, broken);
  // The frame runs one physics step, so the push can show up as velocity.
  app->Frame();
  for (Renderer* piece : thrown) {
    GameObject* go = piece->gameObject();
    ASSERT_NE(go->GetComponent<Rigidbody>(), nullptr);
    ASSERT_NE(go->GetComponent<MeshCollider>(), nullptr);
    EXPECT_TRUE(go->GetComponent<MeshCollider>()->convex());
    EXPECT_NE(go->GetComponent<Debris>(), nullptr);
    // The pieces take the layer set on the breaker's object, not one of their own.
    EXPECT_EQ(go->layer(), 9);
    const glm::vec3 away = piece->bounds().center - blast;
    // A positive dot product means the piece moves within 90 degrees of the direction away from
    // the blast.
    EXPECT_GT(glm::dot(go->GetComponent<Rigidbody>()->velocity(), away), 0.f);
  }
  // Gravity is a global setting, so it is put back for the tests that follow.
  Physics::ResetSettings();
}

}  // namespace
