/*
 * Covers how the player's record is loaded, repaired and saved, along with a few flags derived
 * from level and ad data. The save tests work on one file in a temporary folder and compare its
 * exact text, so the order of the members counts too. Saving hands the write to a background
 * thread, so a test that looks at the file system or the log afterwards first waits for the
 * writer, while loading a record sees the last save by itself.
 */
#include <limits>

#include <gtest/gtest.h>

#include "core/Data.h"
#include "core/FileIoUtil.h"
#include "platform/core/MainThread.h"
#include "platform/core/Random.h"
#include "platform/io/FileWriter.h"
#include "platform/io/PersistentData.h"
#include "support/SceneFixture.h"

namespace {

constexpr const char* kFile = "SaveData/UserData/user_data.txt";

class SaveDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PersistentData::SetPath(dir.path());
    // The echo setting is shared by the whole process: it is off here because many tests provoke
    // errors on purpose, and TearDown turns it on again.
    platform::Log::SetEchoToStderr(false);
  }
  void TearDown() override { platform::Log::SetEchoToStderr(true); }
  test::TempDir dir;
  test::LogCapture log;
};

TEST_F(SaveDataTest, FirstStartWritesTheDefaultRecordExactly) {
  // Constructing Data is enough to load the user, and with no file there the defaults are written
  // at once.
  Data data;
  EXPECT_EQ(dir.Read(kFile),
            "{\"level\":0,\"totalLevel\":0,\"drawLineVibration\":false,\"test\":\"Default\"}\n");
  EXPECT_TRUE(log.Contains("[UserData.Load] Test: Default"));
  EXPECT_TRUE(data.user->testReplay);
  EXPECT_FALSE(data.user->testWhite);
}

TEST_F(SaveDataTest, LoadingKeepsDefaultsForMissingMembersAndDropsUnknownOnes) {
  dir.Write(kFile, R"({"totalLevel":9,"level":4,"extra":[1,2],"test":"TestWhite"})");
  UserData user = UserData::Load();
  EXPECT_EQ(user.level, 4);
  EXPECT_EQ(user.totalLevel, 9);
  EXPECT_FALSE(user.drawLineVibration);
  EXPECT_EQ(user.test, "Default") << "TestWhite is not one of the player's tests";
  EXPECT_FALSE(user.testWhite);
  // Loading also writes the cleaned record back: the unknown member is gone, the missing one is
  // filled in and the order is the usual one.
  EXPECT_EQ(dir.Read(kFile),
            "{\"level\":4,\"totalLevel\":9,\"drawLineVibration\":false,\"test\":\"Default\"}\n");
  user.ClearLevel();
  EXPECT_EQ(user.level, 5);
  EXPECT_EQ(user.totalLevel, 10);
  // Read back from the file, which shows that ClearLevel saves as well as counts.
  EXPECT_EQ(FileIoUtil::Load<UserData>(kFile)->level, 5);

  // At the largest value one more step would overflow a signed integer, so ClearLevel has to leave
  // the counters where they are.
  user.level = user.totalLevel = std::numeric_limits<std::int32_t>::max();
  user.ClearLevel();
  EXPECT_EQ(dir.Read(kFile),
            "{\"level\":2147483647,\"totalLevel\":2147483647,\"drawLineVibration\":false,"
            "\"test\":\"Default\"}\n")
      << "the counters saturate";
}

TEST_F(SaveDataTest, AWhiteVariantIsReachedThroughTheTestList) {
  dir.Write(kFile, R"({"level":1,"test":"TestWhiteB"})");
  // Goes round UserData::Load, which would replace a test name outside the player's list with
  // Default. OnLoad is then called by hand once the list holds the name, and it derives testWhite.
  auto user = *FileIoUtil::Load<UserData>(kFile);
  user.tests = {"Default", "TestWhiteB"};
  user.OnLoad();
  EXPECT_TRUE(user.testWhite);
}

TEST_F(SaveDataTest, AMalformedFileIsLoggedReplacedAndKeptAside) {
  const char* bad[] = {"{\"level\":", "[1,2]", "{\"level\":\"three\"}", "{\"level\":1e20}", "\xff\xfe",
                       // Numbers no 32-bit counter can hold, in each of JSON's number forms.
                       "{\"level\":1e308}", "{\"level\":19979229422147483648}",
                       "{\"level\":18446744073709551615}", "{\"totalLevel\":-2147483649}", "{\"level\":2.5}"};
  for (const char* text : bad) {
    dir.Write(kFile, text);
    // Without this an error from an earlier text would satisfy the check for the current one.
    log.Clear();
    UserData user = UserData::Load();
    EXPECT_EQ(user.level, 0) << text;
    bool logged = false;
    for (const auto& line : log.lines) logged = logged || line.type == platform::LogType::Error;
    EXPECT_TRUE(logged) << text;
    EXPECT_EQ(dir.Read(kFile),
              "{\"level\":0,\"totalLevel\":0,\"drawLineVibration\":false,\"test\":\"Default\"}\n");
    // The rounds share one .bad file, so it has to hold the newest bad text and not the first.
    EXPECT_EQ(dir.Read(std::string(kFile) + ".bad"), text) << "the unreadable file is not lost";
  }
}

TEST_F(SaveDataTest, AnInterruptedSaveLeavesALoadableFile) {
  UserData user = UserData::Load();
  user.level = 3;
  user.Save();
  // What a crash in the middle of the next save leaves behind: a stray temporary file beside the old one.
  dir.Write("SaveData/UserData/.user_data.txt.tmp123", "{\"level\":");
  EXPECT_EQ(UserData::Load().level, 3);
  EXPECT_FALSE(log.Contains("error"));
}

// Saves are written on the file writer's thread; whatever reads or removes the file right after sees the
// last save, never an older file or one a late write brings back.
TEST_F(SaveDataTest, ASaveIsSeenByTheNextLoadAndGoneAfterADelete) {
  for (int level : {1, 2, 3}) {
    UserData user;
    user.level = level;
    user.Save();
    EXPECT_EQ(FileIoUtil::Load<UserData>(kFile)->level, level);
  }
  UserData{}.Save();
  FileIoUtil::Delete(kFile);
  // Waits for the writer, so a save still in its queue would have reached the disk before the
  // check.
  platform::FileWriter::Flush();
  EXPECT_FALSE(FileIoUtil::Exists(kFile)) << "a queued save must not bring the file back";
}

TEST_F(SaveDataTest, ASaveDuringPlayThatCannotBeWrittenIsLoggedNotThrown) {
  // Puts a folder with something in it at the save file's own path, so no file can be written or
  // moved there.
  std::filesystem::create_directories(dir.path() / kFile / "in-the-way");
  EXPECT_NO_THROW(UserData{}.Save());
  // The write is tried on the writer's thread, so it is waited for first; then the main thread's
  // queue is drained, and only after that is the log read.
  platform::FileWriter::Flush();
  platform::MainThread::Drain();
  EXPECT_TRUE(log.HasError("FileIoUtil.SaveInBackground"));
}

TEST_F(SaveDataTest, MissingTextFileIsLoggedWithItsFullPath) {
  EXPECT_FALSE(FileIoUtil::Load("nothing.txt"));
  EXPECT_TRUE(log.Contains("次のファイルが存在しません: " + (dir.path() / "nothing.txt").string()));
  EXPECT_FALSE(FileIoUtil::Load<UserData>("nothing.txt")) << "silently nothing for a record";
}

TEST(LevelRecordsTest, DerivedFlags) {
  LevelData level;
  EXPECT_TRUE(level.loop());
  // Walks the flags through member pointers with a fresh record each time, so one flag alone must
  // be enough to end the loop state.
  for (bool LevelData::*flag : {&LevelData::cleared, &LevelData::failed, &LevelData::retry}) {
    LevelData l;
    l.*flag = true;
    EXPECT_FALSE(l.loop());
  }
  LevelProcess p;
  p.attack = p.damage = p.shield = false;
  EXPECT_FALSE(p.eventEnabled()) << "no IK moment";
  p.setIk = true;
  EXPECT_TRUE(p.eventEnabled());
  // A shield rules the event out even though the IK moment is set.
  p.shield = true;
  EXPECT_FALSE(p.eventEnabled());
  EXPECT_FLOAT_EQ(level.constants.defaultSlowTimeScale, 0.00083333335f);
}

TEST(AdDataTest, RequestNeedsTimeToHavePassed) {
  // The clock's offset is shared by the whole process, so the test starts from none and puts it
  // back at the end.
  platform::WallClock::ResetOffset();
  AdData ad;
  ad._interstitialTime = platform::WallClock::Now() + std::chrono::seconds(5);  // nothing elapsed yet
  EXPECT_FALSE(ad.RequestInterstitial());
  ad._interstitialTime = platform::WallClock::Now() - std::chrono::milliseconds(1);
  EXPECT_TRUE(ad.RequestInterstitial());
  ad._interstitialTime = platform::WallClock::Now() - std::chrono::minutes(2);
  EXPECT_TRUE(ad.RequestInterstitial());
  ad.OnCompleteShowInterstitial();
  // Moves the clock forward instead of sleeping for a second.
  platform::WallClock::Advance(std::chrono::seconds(1));
  EXPECT_TRUE(ad.RequestInterstitial());
  platform::WallClock::ResetOffset();
}

}  // namespace
