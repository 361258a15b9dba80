// The renderer's shader sources, without their #version header (ShaderProgram adds it). They keep to
// what GLSL ES 3.00 also accepts: no geometry stages, explicit locations, texture() lookups only.
#pragma once

#include <string>
#include <vector>

namespace rb::shaders {

struct Source {
  const char* name;
  const char* vertex;
  const char* fragment;
  bool lit;                  // uses the shared lighting code, which needs LightingDefines
  const char* defines = "";  // the program's own, before LightingDefines
};
const std::vector<Source>& All();  // every program the renderer builds

// Shadow filtering is chosen when a shader is built, not by branching per pixel (the software
// rasteriser pays for both sides of a branch): 0 (no shadows), 1, 4 or 9 samples.
std::string LightingDefines(int shadowTaps);
// Builds the mesh program that dithers away a share of a faded mesh's pixels.
extern const char* const kFadedDefines;

// The edge smoothing's settings for a quality (1 common, 2 finer), reading decoded (linear) texels
// when the driver cannot skip the decoding.
std::string FxaaDefines(int quality, bool decoded);
// The UI program for one kind of quad: 0 flat shapes, 1 glyphs, 2 images.
std::string UiDefines(int mode);

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kDecalVertex;
extern const char* const kDecalFragment;
extern const char* const kPresentVertex;
extern const char* const kPresentFragment;
extern const char* const kFxaaFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace rb::shaders
