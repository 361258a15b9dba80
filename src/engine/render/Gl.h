// Gl: the OpenGL entry points. Desktops load OpenGL 3.3 core through libepoxy; the browser build has
// WebGL 2, which is OpenGL ES 3.0 (the renderer keeps to that common subset).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
