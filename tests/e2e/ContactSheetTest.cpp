// The contact sheet on a list with one sound level and one that does not exist: a picture and a marked cell.

#include <string>

#include <gtest/gtest.h>

#include "LevelSandbox.h"
#include "platform/render/Texture.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

TEST(ContactSheet, DrawsASoundLevelAndMarksAMissingOneWithItsReason) {
  test::TempDir folder;
  const auto aliases = level_sandbox::Build(SLOWSTRIKE_CONTENT_DIR, {"stage_01"}, folder.path());
  folder.Write("content/Levels/LevelList.json",
               R"({"$type": "LevelList", "names": [")" + aliases[0] + R"(", "missing_level"]})");
  const std::string out = (folder.path() / "sheet.png").string();
  const auto run =
      test::RunProcess(CONTACT_SHEET_BINARY,
                       {"--out", out, "--screen", "200x400@80", "--columns", "2", "--content",
                        level_sandbox::ContentOf(folder.path()).string(), "--binary", SLOWSTRIKE_BINARY});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("missing_level: failed: no folder Levels/missing_level"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("2 levels, 1 without a picture"), std::string::npos) << run.output;
  std::string error;
  const auto sheet = platform::Texture::LoadFile(out, error);
  ASSERT_TRUE(sheet) << error;
  // Two cells of 200 x 400 under a 40-pixel label, 8 pixels apart and from the edges.
  ASSERT_EQ(sheet->width(), 2 * 208 + 8);
  ASSERT_EQ(sheet->height(), 400 + 40 + 16);
  // Near the bottom-left corner of each picture: the game's frame, then the empty cell's dark red.
  const glm::u8vec4 picture = sheet->GetPixel(8 + 20, 8 + 60);
  const glm::u8vec4 empty = sheet->GetPixel(8 + 208 + 100, 8 + 60);
  EXPECT_NE(picture, glm::u8vec4(24, 24, 28, 255)) << "the level's picture is missing";
  EXPECT_NE(picture, glm::u8vec4(70, 16, 20, 255));
  EXPECT_EQ(empty, glm::u8vec4(70, 16, 20, 255));
}

}  // namespace
