/*
 * Checks that preloading a template also caches the templates it names, and that a missing or
 * unreadable file is reported as false. The tests write their templates into a temporary folder;
 * the fixture makes it the content root with an empty cache and undoes both afterwards, because
 * the cache and root are shared by the whole process.
 */
#include <gtest/gtest.h>

#include "core/ResourcesUtil.h"
#include "platform/resources/Resources.h"
#include "support/SceneFixture.h"

using platform::Resources;

namespace {

class ResourcesUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::UnloadAll();
    Resources::SetContentRoot(content.path());
  }
  void TearDown() override {
    Resources::UnloadAll();
    Resources::SetContentRoot({});
  }
  test::TempDir content;
  test::LogCapture log;
};

TEST_F(ResourcesUtilTest, PreloadCachesATemplateWithTheTemplatesItNamesAndSurvivesACycle) {
  content.Write("Effects/Burst.json", R"({ "name": "Burst",
      "children": [ { "template": "Effects/Spray" },
                    { "name": "Aim", "components": [ { "type": "Follow", "target": "Body/Hips" } ] } ] })");
  // Names Burst again, which closes the cycle, so the preload has to stop at templates it has
  // already met. Drop is named nowhere else.
  content.Write("Effects/Spray.json",
                R"({ "name": "Spray", "components": [ { "type": "Echo", "next": "Effects/Burst",
                                                        "extra": "Effects/Drop" } ] })");
  content.Write("Effects/Drop.json", R"({ "name": "Drop" })");

  EXPECT_TRUE(ResourcesUtil::Preload("Effects/Burst"));
  for (const char* path : {"Effects/Burst", "Effects/Spray", "Effects/Drop"})
    EXPECT_TRUE(Resources::IsLoaded(path)) << path;
  EXPECT_FALSE(Resources::IsLoaded("Body/Hips")) << "an object path finds nothing and caches nothing";
}

TEST_F(ResourcesUtilTest, PreloadOfNothingOrABrokenFileAnswersFalse) {
  // Cut off after the key, so it is not valid JSON.
  content.Write("Effects/Broken.json", "{ \"name\": ");
  EXPECT_FALSE(ResourcesUtil::Preload("Effects/Missing"));
  EXPECT_FALSE(ResourcesUtil::Preload("Effects/Broken"));
  EXPECT_FALSE(Resources::IsLoaded("Effects/Broken"));
}

}  // namespace
