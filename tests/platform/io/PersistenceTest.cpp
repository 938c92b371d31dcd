/*
 * Checks what survives on disk when writes are killed, fail, or meet damaged files. The fixture
 * points PersistentData at a fresh temporary folder, and PreferenceStore keeps its
 * preferences.json there. Writes go through a queue: FileWriter does them on its own thread, Flush
 * waits for them, and MainThread::Drain then runs their callbacks. Tests that look at a reported
 * result therefore call Flush before Drain. Reload makes the store forget its values, so that the
 * next read comes from the file.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/MainThread.h"
#include "platform/io/FileWriter.h"
#include "platform/io/PersistentData.h"
#include "platform/io/PreferenceStore.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

class PersistenceTest : public ::testing::Test {
 protected:
  // The path comes first, so that after Reload the static store reads from this test's folder and
  // not from the one before.
  void SetUp() override {
    PersistentData::SetPath(dir.path());
    PreferenceStore::Reload();
  }
  // Forgets this test's values while the folder still exists; the dir member is destroyed only
  // after TearDown.
  void TearDown() override { PreferenceStore::Reload(); }
  test::TempDir dir;
};

TEST_F(PersistenceTest, AKilledWriterLeavesTheOldOrTheNewFileNeverATornOne) {
  const auto file = dir.path() / "save.txt";
  // Both texts have the same length but differ in each byte, so a file mixed from the two is
  // caught even when its size is right. The size gives a kill time to land in the middle of a
  // write.
  const std::string a(400000, 'a');
  const std::string b(400000, 'b');
  // Puts a whole file in place first, so that a child killed before it finishes a single write
  // still leaves something to read.
  AtomicFile::Write(file, a);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this loop. Only the kill ends it, so it cannot fall through into the
    // rest of the test or run the parent's cleanup.
    if (child == 0) {
      for (int i = 0;; ++i) AtomicFile::Write(file, i % 2 ? a : b);
    }
    // The delay grows from 3 to 14 ms over the twelve rounds, so the kills land at different
    // points of a write.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + round));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so nothing can replace the file while it is read, and
    // no zombie process is left.
    waitpid(child, &status, 0);
    const auto text = AtomicFile::Read(file);
    ASSERT_TRUE(text);
    EXPECT_TRUE(*text == a || *text == b) << "round " << round << ": " << text->size() << " bytes";
  }
}

TEST_F(PersistenceTest, DataPathsCannotLeaveTheFolder) {
  EXPECT_EQ(PersistentData::Resolve("SaveData/x.txt"), dir.path() / "SaveData/x.txt");
  // "a/../../x" starts inside the folder but climbs one level above it, so looking at the start of
  // the path is not enough. An empty path is refused as well.
  for (const char* bad : {"../x", "/etc/passwd", "a/../../x", ""}) {
    EXPECT_THROW(PersistentData::Resolve(bad), std::invalid_argument) << bad;
  }
}

TEST_F(PersistenceTest, PreferencesPersistAndACorruptFileIsKeptAside) {
  PreferenceStore::SetString("k", "v");
  PreferenceStore::SetInt("n", 42);
  PreferenceStore::SetFloat("f", 0.25f);
  PreferenceStore::Save();
  // Without this the getters could answer from memory and prove nothing about the file.
  PreferenceStore::Reload();
  EXPECT_EQ(PreferenceStore::GetString("k"), "v");
  EXPECT_EQ(PreferenceStore::GetInt("n"), 42);
  EXPECT_FLOAT_EQ(PreferenceStore::GetFloat("f"), 0.25f);
  EXPECT_EQ(PreferenceStore::GetInt("k", -1), -1) << "a non-number reads as the fallback";

  // Here "n" is a bare JSON number, a form the store does not accept from the file, unlike what
  // SetInt and Save leave there. The bad entry is dropped on its own and "k" survives.
  dir.Write("preferences.json", R"({"k":"v","n":42})");
  PreferenceStore::Reload();
  {
    // The capture starts after Reload and still sees the error, so the file is read at the first
    // access and not inside Reload.
    test::LogCapture log;
    EXPECT_EQ(PreferenceStore::GetString("k"), "v");
    EXPECT_FALSE(PreferenceStore::HasKey("n"));
    EXPECT_TRUE(log.HasError("PreferenceStore: \"n\" in ")) << "dropped, and said so";
  }

  // This text is not JSON at all, so no entry can be saved from it. The store starts empty and the
  // file moves to preferences.json.bad.
  dir.Write("preferences.json", "{ broken");
  PreferenceStore::Reload();
  test::LogCapture log;
  EXPECT_FALSE(PreferenceStore::HasKey("k"));
  EXPECT_TRUE(log.Contains("PreferenceStore: cannot read"));
  EXPECT_EQ(dir.Read("preferences.json.bad"), "{ broken") << "the player's old file is not destroyed";

  // Later damaged files push the earlier copies along; only the oldest beyond the fifth is dropped.
  for (int n = 2; n <= 6; ++n) {
    dir.Write("preferences.json", "{ broken " + std::to_string(n));
    PreferenceStore::Reload();
    EXPECT_FALSE(PreferenceStore::HasKey("k"));
  }
  // Six damaged files in turn leave five copies: .bad holds number 6, .bad.1 holds 5, and so on to
  // .bad.4 with 2. The very first, without a number, has dropped off the end.
  EXPECT_EQ(dir.Read("preferences.json.bad"), "{ broken 6");
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(dir.Read("preferences.json.bad." + std::to_string(n)), "{ broken " + std::to_string(6 - n));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "preferences.json.bad.5"));
}

// Saving runs on the writer's thread; one that fails is logged on the main thread and leaves the store
// changed, so the next end-of-frame save writes it.
TEST_F(PersistenceTest, AFailedPreferenceSaveIsLoggedAndTriedAgain) {
  PreferenceStore::SetString("k", "v");
  // A folder with something in it now sits at the file's own path, so the finished file cannot
  // take its place and the save fails.
  std::filesystem::create_directories(dir.path() / "preferences.json" / "in-the-way");
  test::LogCapture log;
  PreferenceStore::Save();
  // Flush lets the writer thread run into the error; Drain then brings its report to the main
  // thread, where it is logged. Swapped, Drain could run before there is anything to deliver.
  FileWriter::Flush();
  MainThread::Drain();
  EXPECT_TRUE(log.HasError("PreferenceStore: cannot save"));

  std::filesystem::remove_all(dir.path() / "preferences.json");
  // Nothing was set since the failed save, so this writes only because the store still counts as
  // changed.
  PreferenceStore::SaveIfChanged();
  PreferenceStore::Reload();
  EXPECT_EQ(PreferenceStore::GetString("k"), "v");
}

TEST_F(PersistenceTest, FileWriterWritesInOrderAndReportsOnTheMainThread) {
  // The callbacks fill this without a lock, since they run inside Drain on this same thread.
  std::vector<std::string> done;
  const auto file = dir.path() / "a" / "b.txt";
  for (int i = 0; i < 20; ++i) {
    FileWriter::Write(file, std::to_string(i), [&, i](const std::string& error) {
      EXPECT_TRUE(error.empty());
      done.push_back(std::to_string(i));
    });
  }
  FileWriter::AppendLine(dir.path() / "log.jsonl", "{\"n\":1}");
  FileWriter::AppendLine(dir.path() / "log.jsonl", "{\"n\":2}");
  dir.Write("plain", "x");  // a file where a folder would be needed: that write must fail and say so
  FileWriter::Write(dir.path() / "plain" / "child.txt", "x",
                    [&](const std::string& error) { done.push_back(error.empty() ? "?" : "error"); });
  FileWriter::Flush();
  EXPECT_TRUE(done.empty()) << "callbacks wait for the main thread";
  MainThread::Drain();
  // Twenty numbered writes plus the failed one make 21; the two appended lines pass no callback.
  ASSERT_EQ(done.size(), 21u);
  EXPECT_EQ(done[19], "19");
  EXPECT_EQ(done[20], "error");
  // All twenty writes went to the same path, so only the last text, "19", may remain.
  EXPECT_EQ(dir.Read("a/b.txt"), "19");
  EXPECT_EQ(dir.Read("log.jsonl"), "{\"n\":1}\n{\"n\":2}\n");
}

TEST_F(PersistenceTest, StaleTemporaryFilesOfInterruptedWritesAreRemoved) {
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // The names that count as temporaries start with a dot and end in ".tmp" plus digits.
  const std::vector<std::string> stale = {"SaveData/UserData/.user_data.txt.tmp1234",
                                          ".preferences.json.tmp9"};
  // Near misses: ".notes.tmp" has no digits after the ending and ".a.tmp12x" has a letter behind
  // them. They are made just as old, so only their names can spare them.
  const std::vector<std::string> kept = {"SaveData/UserData/user_data.txt", ".notes.tmp", ".a.tmp12x",
                                         "analytics/events.jsonl"};
  for (const auto& name : stale) dir.Write(name, "{\"level\":");
  for (const auto& name : kept) dir.Write(name, "x");
  // Writing a file sets its time to now, so the times are moved back an hour only after all these
  // files exist.
  for (const auto& name : stale) std::filesystem::last_write_time(dir.path() / name, old);
  for (const auto& name : kept) std::filesystem::last_write_time(dir.path() / name, old);
  dir.Write("SaveData/.user_data.txt.tmp55", "a write in progress elsewhere");

  EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(dir.path()), 2);
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(dir.path() / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "SaveData/.user_data.txt.tmp55"))
      << "too recent to be stale";
  // A folder that does not exist counts as nothing to remove and is not an error.
  EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(dir.path() / "missing"), 0);
}

}  // namespace
