// Mesa's software GL driver keeps allocations for the life of the process (shader compiler state, driver
// options) that LeakSanitizer reports at exit. Only frames inside Mesa's own modules are suppressed; the
// modules are pinned in memory (PinGlDriverModules) so the report can name them once SDL has unloaded them.

#include <dlfcn.h>

#include <initializer_list>

#include "GlDriverModules.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libEGL_mesa.so\n"
         "leak:libLLVM-15.so\n"
         "leak:libglapi.so\n";
}

void PinGlDriverModules() {
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  for (const char* module : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "libLLVM-15.so.1", "libglapi.so.0"}) {
    // Already loaded by the driver: take one more reference that is never dropped.
    dlopen(module, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}
