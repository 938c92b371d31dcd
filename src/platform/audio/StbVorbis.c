/* The one place stb_vorbis is compiled; everything else includes it header-only. */
#include <stb_vorbis.h>
