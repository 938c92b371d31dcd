/*
 * Checks decoding of WAV and Ogg Vorbis bytes into float clips, and loading of such files by name
 * through Resources. WAV input is built in memory: Wav fills in a header, Samples adds the data
 * and Build returns the bytes, so a test can spoil one field or cut the end. Unusable input must
 * throw AudioDecodeError from the decoders, whereas through Resources it gives an empty asset and
 * a log line. The content root is shared state, so the loader test resets it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "WavBuilder.h"
#include "platform/audio/AudioClip.h"
#include "platform/resources/Resources.h"
#include "support/SceneFixture.h"

using platform::AudioClip;
using platform::AudioDecodeError;
using platform::DecodeWav;

namespace {

struct DecodeCase {
  const char* label;
  WavBuilder wav;
  // Interleaved by frame, so a stereo case lists left, right, left, right.
  std::vector<float> expected;
  int channels;
};

// Format uses the WAV codes: 1 is integer PCM, 2 is ADPCM and 3 is IEEE float. The sample rate is
// left at the builder's own value.
WavBuilder Wav(std::uint16_t format, std::uint16_t channels, std::uint16_t bits, bool extensible = false) {
  WavBuilder w;
  w.format = format;
  w.channels = channels;
  w.bits = bits;
  w.extensible = extensible;
  return w;
}

}  // namespace

TEST(WavDecoding, EverySampleFormatGivesTheSameFloats) {
  // Integer samples are divided by half their range: 16384 / 32768 = 0.5. The 8-bit format is
  // unsigned with silence at 128, so 192 gives (192 - 128) / 128 = 0.5 and 0 gives -1.
  const std::vector<DecodeCase> cases = {
      {"8-bit unsigned", Wav(1, 1, 8).Samples<std::uint8_t>({128, 192, 0}), {0.f, 0.5f, -1.f}, 1},
      {"16-bit", Wav(1, 1, 16).Samples<std::int16_t>({0, 16384, -32768}), {0.f, 0.5f, -1.f}, 1},
      {"24-bit",
       [] {
         WavBuilder w = Wav(1, 1, 24);
         // C++ has no 24-bit type, so the bytes are written by hand, lowest first: 0x400000 /
         // 0x800000 = 0.5, and 0x800000 with its sign bit set is -1.
         w.data = {0, 0, 0, 0, 0, 0x40, 0, 0, 0x80};
         return w;
       }(),
       {0.f, 0.5f, -1.f},
       1},
      {"32-bit", Wav(1, 1, 32).Samples<std::int32_t>({0, 1 << 30, INT32_MIN}), {0.f, 0.5f, -1.f}, 1},
      {"32-bit float", Wav(3, 1, 32).Samples<float>({0.f, 0.5f, -1.f}), {0.f, 0.5f, -1.f}, 1},
      {"64-bit float", Wav(3, 1, 64).Samples<double>({0.0, 0.5, -1.0}), {0.f, 0.5f, -1.f}, 1},
      {"extensible 16-bit stereo",
       Wav(1, 2, 16, true).Samples<std::int16_t>({16384, -16384, 0, 8192}),
       {0.5f, -0.5f, 0.f, 0.25f},
       2},
      {"non-finite floats become silence",
       Wav(3, 1, 32).Samples<float>({0.25f, NAN, INFINITY}),
       {0.25f, 0.f, 0.f},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto bytes = c.wav.Build();
    auto clip = DecodeWav(bytes);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), 8000);
    // samples() counts frames, not single values: the stereo case has four values and two frames.
    EXPECT_EQ(clip->samples(), static_cast<std::int64_t>(c.expected.size()) / c.channels);
    // Pointwise also fails when the lengths differ, so missing or extra samples are caught.
    EXPECT_THAT(clip->data(), testing::Pointwise(testing::FloatNear(1e-6f), c.expected));
  }
}

TEST(WavDecoding, MalformedFilesAreRefusedWithAReason) {
  auto bytesOf = [](WavBuilder w) { return w.Build(); };
  // Takes its bytes by value, so the good file stays whole for the next cut.
  auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
    b.resize(n);
    return b;
  };
  // The cut lengths used below, 36 and 48, depend on the layout that Build gives this file and
  // must follow any change to it.
  const auto good = bytesOf(Wav(1, 1, 16).Samples<std::int16_t>({1, 2, 3, 4}));
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "not a RIFF/WAVE"},
      {"other RIFF kind",
       [] {
         std::vector<std::uint8_t> b(12, 0);
         // The text contains zero bytes, so the length is given explicitly; a string copy would
         // stop after RIFF.
         std::memcpy(b.data(), "RIFF\0\0\0\0AVI ", 12);
         return b;
       }(),
       "not a RIFF/WAVE"},
      {"cut inside the format chunk", cut(good, 36), "cut short before the sample data"},
      {"cut before the data chunk", cut(good, 48), "no data chunk"},
      {"ADPCM", bytesOf(Wav(2, 1, 4).Samples<std::int16_t>({1})), "unsupported encoding"},
      {"12-bit", bytesOf(Wav(1, 1, 12).Samples<std::int16_t>({1})), "unsupported encoding"},
      {"no channels", bytesOf(Wav(1, 0, 16).Samples<std::int16_t>({1})), "0 channels"},
      {"six channels", bytesOf(Wav(1, 6, 16).Samples<std::int16_t>({1, 2, 3, 4, 5, 6})), "6 channels"},
      {"zero rate",
       [] {
         WavBuilder w = Wav(1, 1, 16).Samples<std::int16_t>({1});
         w.rate = 0;
         return w.Build();
       }(),
       "sample rate 0"},
      {"block size lies",
       [] {
         WavBuilder w = Wav(1, 1, 16).Samples<std::int16_t>({1});
         // One channel of 16 bits needs 2 bytes per frame, so 0 contradicts the other fields.
         w.blockAlign = 0;
         return w.Build();
       }(),
       "block size"},
      {"no frames", bytesOf(Wav(1, 1, 16)), "no sample data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      DecodeWav(c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const AudioDecodeError& e) {
      // Matching the reason shows that the file failed for the intended defect and not for some
      // other one.
      EXPECT_THAT(e.what(), testing::HasSubstr(c.reason));
    }
  }
}

TEST(WavDecoding, DataCutShortKeepsTheWholeFramesAndWarns) {
  test::LogCapture log;
  WavBuilder w = Wav(1, 2, 16).Samples<std::int16_t>({100, 200, 300, 400});
  // The header promises far more than the 8 bytes present, as in a file whose end was lost.
  w.declaredDataSize = 1000;
  auto bytes = w.Build();
  // Seven bytes remain at 4 bytes per frame, so only one whole frame can be kept.
  bytes.pop_back();  // half a sample of the second frame is gone too
  auto clip = DecodeWav(bytes, "Sounds/cut.wav");
  EXPECT_EQ(clip->samples(), 1);
  EXPECT_THAT(log.messages,
              testing::ElementsAre(testing::HasSubstr("Sounds/cut.wav: sample data is cut short")));
}

TEST(OggDecoding, AnEncodedStereoToneDecodesToItsRateLengthAndPitch) {
  // 0.25 s at 22050 Hz, 440 Hz on the left and 880 Hz on the right at half scale, encoded with oggenc.
  std::ifstream in(std::string(AUDIO_FIXTURES) + "/tone_440_880.ogg", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fixture that cannot be opened also reads as empty, so the test stops here before decoding.
  ASSERT_FALSE(bytes.empty());
  auto clip = platform::DecodeOggVorbis(bytes);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 22050);
  // 0.25 * 22050 is 5512.5, and only whole frames count.
  EXPECT_EQ(clip->samples(), 5512);
  // Count rising zero crossings per channel over the clip: about 110 and 220 cycles.
  int crossings[2] = {0, 0};
  float peak = 0.f;
  const auto& d = clip->data();
  for (std::size_t i = 2; i < d.size(); ++i) {
    // Samples are interleaved, so the previous one of the same channel is two places back and i %
    // 2 names the channel. A tone crosses upwards once per cycle: 440 * 0.25 = 110 and 880 * 0.25
    // = 220.
    if (d[i - 2] < 0.f && d[i] >= 0.f) ++crossings[i % 2];
    peak = std::max(peak, std::abs(d[i]));
  }
  EXPECT_NEAR(crossings[0], 110, 3);
  EXPECT_NEAR(crossings[1], 220, 3);
  // Vorbis is lossy, so the peak is only expected near half scale.
  EXPECT_NEAR(peak, 0.5f, 0.05f);
}

TEST(OggDecoding, GarbageAndCutStreamsAreRefused) {
  std::vector<std::uint8_t> junk(4096);
  // A fixed formula gives noise-like bytes that are the same on every run and do not start with
  // OggS.
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 131 + 7);
  // An Ogg page header that announces a Vorbis stream and then stops.
  std::vector<std::uint8_t> cut = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0,  0, 0,   0,   0,   1,   0,   0,  0,
                                   0,   0,   0,   0,   0, 0, 0, 0, 1, 30, 1, 'v', 'o', 'r', 'b', 'i', 's'};
  for (const auto& bytes : {std::vector<std::uint8_t>{}, junk, cut}) {
    EXPECT_THROW(platform::DecodeOggVorbis(bytes), AudioDecodeError);
  }
}

TEST(AudioLoaders, ResourcesDecodeFilesAndLogBadOnesWithTheirName) {
  // The process id keeps test processes running side by side out of each other's directory.
  const auto root = std::filesystem::temp_directory_path() / ("audio_loaders_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Sounds");
  const std::vector<float> tone = {0.f, 0.5f, -0.5f, 0.25f};
  ASSERT_TRUE(platform::WriteWav(root / "Sounds/tone.wav", tone, 2, 22050));
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // loading starts. It has a valid opening but ends right after the format chunk's name.
  std::ofstream(root / "Sounds/broken.wav") << "RIFF1234WAVEfmt ";
  std::ofstream(root / "Sounds/broken_ogg.ogg") << "OggS not really";
  platform::RegisterAudioLoaders();
  platform::Resources::SetContentRoot(root);
  test::LogCapture log;

  // Assets are named without their extension, while the log lines below carry it.
  auto clip = platform::Resources::Load<AudioClip>("Sounds/tone");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->samples(), 2);
  EXPECT_FLOAT_EQ(clip->length(), 2.f / 22050.f);
  // Allows one step of a 16-bit sample for the rounding done when writing.
  EXPECT_THAT(clip->data(), testing::Pointwise(testing::FloatNear(1.f / 32767), tone));

  auto request = platform::Resources::LoadAsync("Sounds/broken");
  EXPECT_FALSE(platform::Resources::Load("Sounds/broken_ogg"));
  // Waits for the load running in the background; only after that can the request be done and its
  // log line be waiting for delivery.
  platform::Resources::FinishAsyncLoads();
  platform::Log::DeliverPending();  // the loading thread's line
  EXPECT_TRUE(request->isDone());
  EXPECT_FALSE(request->asset());
  // One failure comes from a loading thread and the other from this one, so their order is not
  // fixed.
  EXPECT_THAT(log.messages, testing::UnorderedElementsAre(testing::HasSubstr("Sounds/broken.wav: "),
                                                          testing::HasSubstr("Sounds/broken_ogg.ogg: ")));
  // The root is reset before its directory is deleted, so that later loads do not look in a place
  // that is gone.
  platform::Resources::SetContentRoot({});
  std::filesystem::remove_all(root);
}
