// OpenGL ES 3's functions: through libepoxy on the desktop (Mesa's GL, loaded at run
// time), WebGL 2 through Emscripten's GLES 3 headers in the browser.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
