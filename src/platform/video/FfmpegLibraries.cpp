/*
 * Loads the FFmpeg shared libraries at run time and fills a table of function pointers, so the
 * program can start without them. Load opens the four libraries and resolves the functions,
 * stopping at the first failure; Libraries runs it once and hands out the table or the stored
 * error.
 */
#include "platform/video/internal/FfmpegLibraries.h"

#include <dlfcn.h>

#include <mutex>

extern "C" {
#include <libavutil/macros.h>
}

namespace platform::ffmpeg {

namespace {

// The same major versions as the headers: another major version may lay its structures out otherwise.
constexpr const char* kAvutil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kSwscale = "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

struct Loaded {
  Api api;
  std::string error;
  bool ok = false;
};

Loaded Load() {
  Loaded loaded;
  struct Library {
    const char* file;
    void* handle;
  };
  Library avutil{kAvutil, nullptr};
  Library swscale{kSwscale, nullptr};
  Library avcodec{kAvcodec, nullptr};
  Library avformat{kAvformat, nullptr};
  for (Library* library : {&avutil, &swscale, &avcodec, &avformat}) {
    // Never closed: the encoder's threads and the log callback live as long as the process.
    library->handle = dlopen(library->file, RTLD_NOW | RTLD_LOCAL);
    if (!library->handle) {
      const char* reason = dlerror();
      loaded.error = std::string("FFmpeg is not installed: ") + (reason ? reason : library->file);
      return loaded;
    }
  }
// The field's type comes from the header's own declaration of the function, so the pointer matches
// the signature compiled against. The macro returns from Load at the first missing symbol, with ok
// still false.
#define SLOWSTRIKE_FFMPEG_RESOLVE(library, name)                                       \
  loaded.api.name = reinterpret_cast<decltype(&::name)>(dlsym(library.handle, #name)); \
  if (!loaded.api.name) {                                                              \
    loaded.error = std::string("FFmpeg's ") + library.file + " has no " #name;         \
    return loaded;                                                                     \
  }
  SLOWSTRIKE_FFMPEG_FUNCTIONS(SLOWSTRIKE_FFMPEG_RESOLVE)
#undef SLOWSTRIKE_FFMPEG_RESOLVE
  loaded.ok = true;
  return loaded;
}

}  // namespace

// A failure is remembered too: later calls give the same error without another attempt. On success
// error is left untouched, and the returned pointer stays valid because the table is static.
const Api* Libraries(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = Load(); });
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

}  // namespace platform::ffmpeg
