// Mesa's software GL driver keeps allocations for the life of the process (shader compiler state, driver
// options) that LeakSanitizer reports at exit, and fontconfig keeps its configuration. Only frames inside
// those modules are suppressed; the driver modules are pinned in memory (PinGlDriverModules, called when a
// window's context is made) so that the report can still name them after SDL has unloaded them. Without a
// sanitizer the suppression list is never read.

#include <dlfcn.h>

#include <initializer_list>

#include "platform/window/GlDriverModules.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libEGL_mesa.so\n"
         "leak:libLLVM-15.so\n"
         "leak:libglapi.so\n"
         "leak:libfontconfig.so\n";
}

void PinGlDriverModules() {
#if defined(__EMSCRIPTEN__)
  return;  // the browser's WebGL is no module of ours to load or keep
#else
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  for (const char* module : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "libLLVM-15.so.1", "libglapi.so.0"}) {
    // Already loaded by the driver: take one more reference that is never dropped.
    dlopen(module, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
#endif
}
