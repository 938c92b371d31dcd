// Encoding speed of replay clips: RGBA frames of a moving picture through Mp4Writer (RGBA to YUV, H.264,
// MP4) at the phone's portrait size and at half of it. The rate is in frames per second ("items_per_second").
// The whole export (rendering and read-back included) is logged by every `--export-replay` run.
//
//   build/release/bench/video/bench_video

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/video/Mp4Writer.h"

namespace {

// A gradient with a bright square that moves with the frame number, so each frame differs from the last.
void Paint(std::vector<std::uint8_t>& rgba, int width, int height, std::int64_t frame) {
  const int side = width / 5;
  const int left = static_cast<int>((frame * 7) % (width - side));
  const int top = static_cast<int>((frame * 11) % (height - side));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const bool inSquare = x >= left && x < left + side && y >= top && y < top + side;
      p[0] = inSquare ? 250 : static_cast<std::uint8_t>(x * 255 / width);
      p[1] = inSquare ? 240 : static_cast<std::uint8_t>(y * 255 / height);
      p[2] = inSquare ? 200 : 90;
      p[3] = 255;
    }
  }
}

void BM_EncodeClip(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  const auto file = std::filesystem::temp_directory_path() / "slowstrike_bench_clip.mp4";
  // A loop of pictures painted up front: the painting is not the encoder's cost.
  std::vector<std::vector<std::uint8_t>> frames(30,
                                                std::vector<std::uint8_t>(std::size_t(width) * height * 4));
  for (std::size_t i = 0; i < frames.size(); ++i)
    Paint(frames[i], width, height, static_cast<std::int64_t>(i));
  platform::Mp4Writer writer;
  std::string error;
  if (!writer.Open(file, width, height, 30, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    if (!writer.WriteFrame(frames[next], true, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    next = (next + 1) % frames.size();
  }
  if (!writer.Finish(error)) state.SkipWithError(error.c_str());
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(writer.encoderName());
  std::filesystem::remove(file);
}
BENCHMARK(BM_EncodeClip)->Args({1080, 2340})->Args({540, 1170})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
