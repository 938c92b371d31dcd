/*
 * Exercises the analytics and remote configuration wrapper without the system service around it.
 * Events wait in a queue until the dependency check has passed and the user properties are known;
 * a failed check or a player in China drops them instead. Configuration comes from a cache file
 * read at construction, so a test writes that file before it creates the wrapper. Results are read
 * back from the logged events, the log lines and the cache file.
 */
#include "services/FirebaseWrapper.h"

#include <gtest/gtest.h>

#include "services/ServiceFixture.h"

using Vorlan::ConfigData;
using Vorlan::EventType;
using Vorlan::FirebaseWrapper;
using Vorlan::Param;

namespace {

class FirebaseTest : public servicetest::ServiceTest {
 protected:
  // Creates the application first if there is none, since that installs the SDKs, and reuses it
  // for a second wrapper in the same test. The caller owns the wrapper.
  std::unique_ptr<FirebaseWrapper> Make() {
    if (!app) StartApp();
    return std::make_unique<FirebaseWrapper>(std::make_shared<Vorlan::FileWriter>(), std::nullopt);
  }
};

TEST_F(FirebaseTest, EventsWaitForTheCheckAndTheUserPropertiesThenGoOldestFirst) {
  auto firebase = Make();
  firebase->AddEvent("first");
  firebase->AddEvent(EventType::LevelStart, {Param("total_play_time", 1.0)});
  firebase->Initialize(false, false);
  Frames(10);  // the check has answered, but the user properties are not known yet
  EXPECT_TRUE(firebase->AnalyticsReady());
  EXPECT_TRUE(data.Events().empty());
  // Supplies the second condition and so releases the queue: the property is written first, then
  // the waiting events, with app_open behind the two added earlier.
  firebase->SetUserProperty({{"test_group_0", "df_Default"}});
  firebase->AddEvent("last");
  const auto events = data.Events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0]["type"], "user_property");
  EXPECT_EQ(data.EventNames(), (std::vector<std::string>{"first", "level_start", "app_open", "last"}));
  EXPECT_TRUE(events[3]["parameters"]["arg"].is_number_integer());
}

TEST_F(FirebaseTest, ChinaAndFailedChecksDropEveryEvent) {
  for (const char* status : {"china", "UnavailableMissing", "error"}) {
    // The status is handed over when the SDK is installed, so each case takes down the application
    // and the SDK first.
    settings.analyticsStatus = status;
    app.reset();
    platform::Sdk::Uninstall();
    auto firebase = Make();
    firebase->SetUserProperty({{"test_group_0", "x"}});
    firebase->AddEvent("queued");
    firebase->Initialize(false, std::string(status) == "china");
    Frames(10);
    firebase->AddEvent("later");
    EXPECT_FALSE(firebase->AnalyticsReady()) << status;
    EXPECT_FALSE(firebase->AnalyticsInitializing()) << status;
    // Remote configuration must be ready for "china" and "error"; for "UnavailableMissing" either
    // state passes.
    EXPECT_TRUE(firebase->RemoteConfigReady() || std::string(status) == "UnavailableMissing") << status;
    EXPECT_TRUE(data.EventNames().empty()) << status;
  }
  EXPECT_TRUE(log.Contains("FirebaseManager() IsInChina() == true. skip all."));
  EXPECT_TRUE(log.Contains("Firebase Dependencies error: UnavailableMissing"));
}

TEST_F(FirebaseTest, StringParametersAreCutToNinetyNineCharacters) {
  EXPECT_EQ(Param("p", std::string(150, 'a')).stringValue, std::string(99, 'a'));
  EXPECT_EQ(Param("p", static_cast<const char*>(nullptr)).stringValue, "");
  EXPECT_EQ(Param("p", std::optional<std::string>()).stringValue, "");
  // Characters, not bytes: a multi-byte character is never split.
  std::string kana;
  for (int i = 0; i < 120; ++i) kana += "あ";
  // This character takes three bytes in UTF-8, so 99 of them make 297 bytes.
  EXPECT_EQ(Param("p", kana).stringValue.size(), 99u * 3u);
  EXPECT_EQ(Param(Param::Type::Index, 3).valueType, Param::ValueType::Int);
  EXPECT_EQ(Param("p", 1.5).valueType, Param::ValueType::Float);
}

TEST_F(FirebaseTest, ConfigurationIsReadFromTheCacheThroughTypedGetters) {
  ConfigData cache;
  cache.items = {{"flag", "TRUE"},      {"word", "yes"},  {"count", "12"},
                 {"bad", "abc"},        {"ratio", "2.5"}, {"long", std::string(40, 'v')},
                 {"wide", "4294967308"}};
  data.Write(FirebaseWrapper::kCacheFileName, FirebaseWrapper::ToJson(cache));
  auto firebase = Make();
  EXPECT_TRUE(firebase->RemoteConfigReady());
  EXPECT_TRUE(firebase->GetConfigBool("flag", false));
  EXPECT_FALSE(firebase->GetConfigBool("word", false));
  EXPECT_EQ(firebase->GetConfigInt("count", -1), 12);
  EXPECT_EQ(firebase->GetConfigInt("absent", -1), -1);
  // A key that is present but holds no valid integer gives 0; the caller's default is for an
  // absent key.
  EXPECT_EQ(firebase->GetConfigInt("bad", -1), 0);
  EXPECT_EQ(firebase->GetConfigInt("wide", -1), 0) << "2^32 + 12 is no 32-bit number, not 12";
  EXPECT_FLOAT_EQ(firebase->GetConfigFloat("ratio", 0.f), 2.5f);
  EXPECT_EQ(firebase->GetConfigString("word", ""), "yes");
  EXPECT_TRUE(log.Contains("[Fireabse.RemoteConfig]\n\tflag = TRUE\n"));
  // The log shortens long values: of 40 characters it shows 32 and three dots.
  EXPECT_TRUE(log.Contains("\tlong = " + std::string(32, 'v') + "...\n"));

  firebase->SetConfig("added", "1");
  firebase->SaveCache();
  // The save goes through the file writer, so it is flushed before the file is read back.
  platform::FileWriter::Flush();
  const ConfigData saved = FirebaseWrapper::FromJson(data.Read(FirebaseWrapper::kCacheFileName));
  ASSERT_EQ(saved.items.size(), 8u);
  EXPECT_EQ(saved.items.back().key, "added");
  firebase->DeleteCache();
  EXPECT_FALSE(std::filesystem::exists(data.path() / FirebaseWrapper::kCacheFileName));
}

TEST_F(FirebaseTest, AMissingOrCorruptCacheLeavesAnEmptyStore) {
  auto missing = Make();
  EXPECT_FALSE(missing->RemoteConfigReady());
  EXPECT_EQ(log.Count(platform::LogType::Warning), 1);
  // Well-formed JSON of the wrong shape, with a number as the key. It is logged as an error, while
  // a missing file is a warning.
  data.Write(FirebaseWrapper::kCacheFileName, R"({"items": [{"key": 5}]})");
  auto corrupt = Make();
  EXPECT_FALSE(corrupt->RemoteConfigReady());
  EXPECT_EQ(corrupt->GetConfigString("x", "d"), "d");
  EXPECT_EQ(log.Count(platform::LogType::Error), 1);
}

}  // namespace
