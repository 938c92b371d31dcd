#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Hand-made WAV bytes, so each test states exactly the header it means.
struct WavBuilder {
  std::uint16_t format = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  int blockAlign = -1;  // -1: derived from channels and bits
  bool extensible = false;
  std::vector<std::uint8_t> data;
  std::int64_t declaredDataSize = -1;  // -1: the real size

  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> out;
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    auto u32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint32_t v) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const std::uint16_t align =
        static_cast<std::uint16_t>(blockAlign >= 0 ? blockAlign : channels * bits / 8);
    tag("RIFF");
    u32(0);  // readers ignore the RIFF size, as real files often get it wrong
    tag("WAVE");
    tag("LIST");  // an unrelated chunk first, with an odd size and its pad byte
    u32(3);
    out.insert(out.end(), {'a', 'b', 'c', 0});
    tag("fmt ");
    u32(extensible ? 40 : 16);
    u16(extensible ? 0xFFFE : format);
    u16(channels);
    u32(rate);
    u32(rate * align);
    u16(align);
    u16(bits);
    if (extensible) {
      u16(22);
      u16(bits);
      u32(0);
      u16(format);
      for (int i = 0; i < 14; ++i) out.push_back(0);
    }
    tag("data");
    u32(static_cast<std::uint32_t>(declaredDataSize >= 0 ? declaredDataSize : data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }

  template <class T>
  WavBuilder& Samples(std::initializer_list<T> values) {
    for (T v : values) {
      std::uint8_t b[sizeof(T)];
      std::memcpy(b, &v, sizeof(T));
      data.insert(data.end(), b, b + sizeof(T));
    }
    return *this;
  }
};
