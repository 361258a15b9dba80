#include "engine/render/SceneRenderer.h"

#include "engine/render/Gl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Colour.h"
#include "engine/render/DecalSystem.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Shaders.h"

namespace rb {

namespace {
using Planes = std::array<glm::vec4, 6>;

Planes FrustumPlanes(const glm::mat4& m) {
  glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  Planes p = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (auto& v : p) v /= glm::length(glm::vec3(v));
  return p;
}

bool SphereVisible(const Planes& planes, const glm::vec3& c, float r) {
  for (const auto& p : planes)
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  return true;
}

float MaxScale(const glm::mat4& m) {
  return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                             glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

void Uniform(ShaderProgram& p, const char* n, const glm::vec3& v) { glUniform3fv(p.Uniform(n), 1, glm::value_ptr(v)); }
void Uniform(ShaderProgram& p, const char* n, const glm::vec2& v) { glUniform2fv(p.Uniform(n), 1, glm::value_ptr(v)); }
void Uniform(ShaderProgram& p, const char* n, const glm::mat4& v) {
  glUniformMatrix4fv(p.Uniform(n), 1, GL_FALSE, glm::value_ptr(v));
}
}  // namespace

struct SceneRenderer::Lighting {
  glm::mat4 viewProj{1.0f};
  glm::vec3 cameraPos{0.0f};
  glm::vec3 sunDirection{-0.35f, -0.8f, 0.45f};
  glm::vec3 sunColour{1.0f};
  glm::vec3 sky{0.3f};
  glm::vec3 ground{0.15f};
  glm::vec3 fogColour{0.5f};
  glm::vec2 fogRange{0.0f};
  glm::mat4 shadowMatrix{1.0f};
  int shadowTaps = 0;  // 0 without shadows
  float shadowTexel = 0.0f;
  float shadowOffset = 0.0f;
};

void SceneRenderer::BatchList::Reset() {
  for (std::size_t i = 0; i < used; ++i) batches[i].instances.clear();
  // Keep the slots (and their memory) but forget which mesh owns which: meshes may have been freed.
  index.clear();
  used = 0;
}

SceneRenderer::Batch& SceneRenderer::BatchList::For(GpuMesh* mesh, bool doubleSided) {
  std::uint64_t key = reinterpret_cast<std::uintptr_t>(mesh) * 2u + (doubleSided ? 1u : 0u);
  auto it = index.find(key);
  if (it != index.end()) return batches[it->second];
  if (used == batches.size()) batches.push_back({});
  Batch& b = batches[used];
  b.mesh = mesh;
  b.doubleSided = doubleSided;
  b.large = false;
  b.instances.clear();
  index.emplace(key, used);
  return batches[used++];
}

SceneRenderer::~SceneRenderer() {
  FreeTargets();
  EnsureShadowMap(0);
  unsigned int buffers[] = {instanceBuffer, quadBuffer, particleBuffer, decalBuffer};
  for (unsigned int b : buffers)
    if (b) glDeleteBuffers(1, &b);
  unsigned int arrays[] = {particleVao, decalVao, emptyVao};
  for (unsigned int a : arrays)
    if (a) glDeleteVertexArrays(1, &a);
  if (dummyShadow) glDeleteTextures(1, &dummyShadow);
  if (exactSampler) glDeleteSamplers(1, &exactSampler);
  if (shadowTexelSampler) glDeleteSamplers(1, &shadowTexelSampler);
}

int SceneRenderer::VariantFor(int taps) { return taps >= 9 ? 3 : taps >= 4 ? 2 : taps >= 1 ? 1 : 0; }

bool SceneRenderer::Init(std::string& error, ShaderBinaryCache* cache) {
  binaryCache = cache;
#ifdef RB_GLES
  skipDecode = false;  // no decode switch in WebGL 2: the smoothing shader converts the colours itself
#else
  skipDecode = epoxy_has_gl_extension("GL_EXT_texture_sRGB_decode");
#endif
  const int taps[kShadowVariants] = {0, 1, 4, 9};
  lazy.clear();
  lazy.push_back({&depthProgram, "depth", shaders::kDepthVertex, shaders::kDepthFragment, "", nullptr});
  lazy.push_back({&presentProgram, "present", shaders::kPresentVertex, shaders::kPresentFragment,
                  skipDecode ? "#define PRESENT_STORED 1\n" : "", nullptr});
  for (int v = 0; v < kShadowVariants; ++v) {
    // A variant that does not build falls back on the one without shadows.
    std::string defines = shaders::LightingDefines(taps[v]);
    lazy.push_back({&meshPrograms[v], "mesh", shaders::kMeshVertex, shaders::kMeshFragment, defines,
                    v > 0 ? &meshPrograms[0] : nullptr});
    lazy.push_back({&decalPrograms[v], "decal", shaders::kDecalVertex, shaders::kDecalFragment, defines,
                    v > 0 ? &decalPrograms[0] : nullptr});
  }
  lazy.push_back({&particleProgram, "particle", shaders::kParticleVertex, shaders::kParticleFragment,
                  shaders::LightingDefines(0), nullptr});
  for (int q = 0; q < 2; ++q)
    lazy.push_back({&fxaaPrograms[q], "fxaa", shaders::kPresentVertex, shaders::kFxaaFragment,
                    shaders::FxaaDefines(q + 1, !skipDecode), &presentProgram});
  for (int v = 0; v < kShadowVariants; ++v)
    lazy.push_back({&fadedPrograms[v], "mesh-faded", shaders::kMeshVertex, shaders::kMeshFragment,
                    std::string(shaders::kFadedDefines) + shaders::LightingDefines(taps[v]), &meshPrograms[v]});
  for (int i = 0; i < 2; ++i)  // depth and present
    if (!Build(lazy[static_cast<std::size_t>(i)], error)) return false;
  // The shadow map read texel by texel, compared: the wider filters are weighed from these.
  glGenSamplers(1, &shadowTexelSampler);
  glSamplerParameteri(shadowTexelSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(shadowTexelSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(shadowTexelSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(shadowTexelSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(shadowTexelSampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glSamplerParameteri(shadowTexelSampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  // The present at the screen's size, and the edge smoothing's reads at texel centres, take each texel
  // unfiltered (and as it is stored, when the decode switch exists): a filtered read costs a CPU
  // rasteriser about twice as much. (texelFetch would ignore the decode switch.)
  glGenSamplers(1, &exactSampler);
  glSamplerParameteri(exactSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(exactSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(exactSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(exactSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#ifndef RB_GLES
  if (skipDecode) glSamplerParameteri(exactSampler, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
#endif
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
#ifndef RB_GLES
  {
    // The window's own buffer takes the scene directly when it stores sRGB and has a depth buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint encoding = 0, depthBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                                          &encoding);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    windowTakesScene = glGetError() == GL_NO_ERROR && encoding == GL_SRGB && depthBits >= 16;
  }
#endif
  glGenBuffers(1, &instanceBuffer);
  glGenBuffers(1, &particleBuffer);
  glGenBuffers(1, &decalBuffer);
  glGenBuffers(1, &quadBuffer);
  const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  // Billboards and decals: the quad's corners per vertex, the rest per instance.
  auto makeQuadVao = [&](unsigned int& vao, int instanceAttributes) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    for (int i = 1; i <= instanceAttributes; ++i) {
      glEnableVertexAttribArray(static_cast<GLuint>(i));
      glVertexAttribDivisor(static_cast<GLuint>(i), 1);
    }
  };
  makeQuadVao(particleVao, 2);
  makeQuadVao(decalVao, 4);
  glGenVertexArrays(1, &emptyVao);
  glBindVertexArray(0);

  // Bound when there are no shadows, so the shadow sampler always has a depth texture to read.
  glGenTextures(1, &dummyShadow);
  glBindTexture(GL_TEXTURE_2D, dummyShadow);
  const unsigned int one = 0xFFFFFFFFu;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &one);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return true;
}

bool SceneRenderer::Build(LazyProgram& entry, std::string& error) {
  entry.tried = true;
  return entry.program->Build(entry.name, entry.vertex, entry.fragment, error, entry.defines, ShaderProgram::kDialect,
                              binaryCache);
}

ShaderProgram& SceneRenderer::Ready(ShaderProgram& program) {
  if (program.Id()) return program;
  for (LazyProgram& entry : lazy) {
    if (entry.program != &program) continue;
    if (!entry.tried) {
      std::string error;
      if (Build(entry, error)) return program;
      // Every variant builds from the same sources as its fallback: draw with that rather than not at all.
      std::fprintf(stderr, "ragbrawl: the %s shader does not build%s: %s\n", entry.name,
                   entry.fallback ? "; drawing with a simpler one" : "; what it draws is left out", error.c_str());
    }
    return entry.fallback ? Ready(*entry.fallback) : program;
  }
  return program;
}

bool SceneRenderer::BuildPending() {
  for (LazyProgram& entry : lazy)
    if (!entry.tried) {
      Ready(*entry.program);
      return true;
    }
  return false;
}

void SceneRenderer::FreeTargets() {
  unsigned int fbos[] = {msaaFbo, sceneFbo};
  for (unsigned int f : fbos)
    if (f) glDeleteFramebuffers(1, &f);
  unsigned int rbs[] = {msaaColour, msaaDepth, sceneDepth};
  for (unsigned int r : rbs)
    if (r) glDeleteRenderbuffers(1, &r);
  if (sceneTexture) glDeleteTextures(1, &sceneTexture);
  msaaFbo = msaaColour = msaaDepth = sceneFbo = sceneTexture = sceneDepth = 0;
  targetSize = glm::ivec2(0);
  samples = 0;
}

void SceneRenderer::EnsureTargets(glm::ivec2 size, int wanted) {
  int s = std::min(wanted, maxSamples);
  if (s < 2) s = 0;
  if (size == targetSize && s == samples && sceneFbo) return;
  FreeTargets();
  targetSize = size;
  glGenTextures(1, &sceneTexture);
  glBindTexture(GL_TEXTURE_2D, sceneTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &sceneFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTexture, 0);
  glGenRenderbuffers(1, &sceneDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  if (s > 0) {
    glGenRenderbuffers(1, &msaaColour);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_SRGB8_ALPHA8, size.x, size.y);
    glGenRenderbuffers(1, &msaaDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, size.x, size.y);
    glGenFramebuffers(1, &msaaFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      samples = s;
    } else {
      // The driver refused this sample count: draw without multisampling rather than not at all.
      glDeleteFramebuffers(1, &msaaFbo);
      glDeleteRenderbuffers(1, &msaaColour);
      glDeleteRenderbuffers(1, &msaaDepth);
      msaaFbo = msaaColour = msaaDepth = 0;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

int SceneRenderer::ShadowMargin(int size) { return std::min(size / 8, 256) / 2 * 2; }

void SceneRenderer::EnsureShadowMap(int size) {
  if (size == shadowSize) return;
  unsigned int fbos[] = {shadowFbo, staticShadowFbo};
  for (unsigned int f : fbos)
    if (f) glDeleteFramebuffers(1, &f);
  unsigned int textures[] = {shadowTexture, staticShadowTexture};
  for (unsigned int t : textures)
    if (t) glDeleteTextures(1, &t);
  shadowFbo = shadowTexture = staticShadowFbo = staticShadowTexture = 0;
  shadowSize = size;
  shadowTexels = size > 0 ? size + ShadowMargin(size) : 0;
  staticShadow = {};
  if (size <= 0) return;
  auto make = [this](unsigned int& texture, unsigned int& fbo) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowTexels, shadowTexels, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
  };
  make(shadowTexture, shadowFbo);
  make(staticShadowTexture, staticShadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::SetLighting(ShaderProgram& p, const Lighting& l) {
  Uniform(p, "uViewProj", l.viewProj);
  Uniform(p, "uCameraPos", l.cameraPos);
  Uniform(p, "uSunDirection", l.sunDirection);
  Uniform(p, "uSunColour", l.sunColour);
  Uniform(p, "uSkyColour", l.sky);
  Uniform(p, "uGroundColour", l.ground);
  Uniform(p, "uFogColour", l.fogColour);
  Uniform(p, "uFogRange", l.fogRange);
  Uniform(p, "uShadowMatrix", l.shadowMatrix);
  glUniform1i(p.Uniform("uShadowMap"), 1);
  glUniform1i(p.Uniform("uShadowTexels"), 3);
  glUniform1f(p.Uniform("uShadowTexel"), l.shadowTexel);
  glUniform1f(p.Uniform("uShadowOffset"), l.shadowOffset);
}

void SceneRenderer::DrawBatches(BatchList& list, bool depthOnly, PassStats& stats, Order order) {
  // The batches in drawing order: for SmallFirst two sweeps, the small meshes and then the large.
  auto drawn = [order](const Batch& b, int sweep) {
    switch (order) {
      case Order::All:
        return sweep == 0;
      case Order::LargeOnly:
        return sweep == 0 && b.large;
      case Order::SmallFirst:
        return b.large == (sweep == 1);
    }
    return false;
  };
  std::vector<MeshInstance>& all = upload;
  all.clear();
  for (int sweep = 0; sweep < 2; ++sweep)
    for (std::size_t i = 0; i < list.used; ++i)
      if (drawn(list.batches[i], sweep))
        all.insert(all.end(), list.batches[i].instances.begin(), list.batches[i].instances.end());
  if (all.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(MeshInstance)), all.data(), GL_STREAM_DRAW);
  std::size_t first = 0;
  auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
  for (int sweep = 0; sweep < 2; ++sweep)
    for (std::size_t i = 0; i < list.used; ++i) {
      Batch& b = list.batches[i];
      auto n = static_cast<GLsizei>(b.instances.size());
      if (n == 0 || !drawn(b, sweep)) continue;
      glBindVertexArray(b.mesh->vao);
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
      std::size_t base = first * sizeof(MeshInstance);
      for (GLuint k = 0; k < 8; ++k)
        glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + k * 16));
      if (!depthOnly) {
        if (b.doubleSided)
          glDisable(GL_CULL_FACE);
        else
          glEnable(GL_CULL_FACE);
      }
      glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, n);
      ++stats.drawCalls;
      stats.triangles += b.mesh->indexCount / 3 * n;
      first += b.instances.size();
    }
  glBindVertexArray(0);
}

// The scene's sun, or without a Light a warm late-afternoon one.
void SceneRenderer::ApplySun(Lighting& l, const Light* sun, const QualityLevel& quality) {
  if (sun) {
    l.sunDirection = sun->Direction();
    l.sunColour = SrgbToLinear(sun->Colour()) * sun->Intensity();
    l.sky = SrgbToLinear(sun->AmbientSky()) * sun->AmbientIntensity();
    l.ground = SrgbToLinear(sun->AmbientGround()) * sun->AmbientIntensity();
    l.fogColour = SrgbToLinear(sun->FogColour());
    if (sun->FogEnd() > 0.0f) l.fogRange = glm::vec2(sun->FogStart(), sun->FogEnd()) * quality.fogDistanceScale;
  } else {
    l.sunDirection = glm::normalize(l.sunDirection);
    l.sunColour = SrgbToLinear(glm::vec3(1.0f, 0.93f, 0.8f)) * 1.1f;
    l.sky = SrgbToLinear(glm::vec3(0.55f, 0.65f, 0.8f)) * 0.55f;
    l.ground = SrgbToLinear(glm::vec3(0.4f, 0.33f, 0.26f)) * 0.55f;
  }
}

// Fits the sun's shadow map to the view and fills the lighting's shadow fields; returns the radius of
// the sphere the map covers.
float SceneRenderer::FitShadow(const Camera& camera, const Light* sun, float aspect, const QualityLevel& quality,
                               Lighting& l, glm::mat4& lightView, glm::mat4& lightViewProj) {
  // The bounding sphere of the view's first stretch (up to the shadow distance): it does not change
  // as the camera turns, and snapping it to whole texels keeps shadow edges from crawling.
  float n = camera.NearClip();
  float f = std::min(camera.FarClip(), sun ? sun->ShadowDistance() : 30.0f);
  float ty = std::tan(glm::radians(camera.FieldOfView()) * 0.5f), tx = ty * aspect;
  float k = tx * tx + ty * ty;
  float c = std::min(f, (f + n) * (1.0f + k) * 0.5f);
  float r = std::sqrt((f - c) * (f - c) + f * f * k);
  r = std::ceil(r);
  glm::vec3 centre = l.cameraPos + camera.GetTransform().Forward() * c;
  glm::vec3 dir = l.sunDirection;
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const float kReach = 40.0f;  // casters this far up-sun of the sphere still throw shadows into it
  // The map covers the sphere plus a margin, at the texel size the level asks for, and stays where it
  // is until the sphere nears the margin's edge: while it stays, the scenery's shadows are kept from
  // an earlier frame (see DrawShadowPass). Its corner sits on whole texels of the light's grid, so
  // shadow edges do not crawl.
  const float texel = 2.0f * r / static_cast<float>(shadowSize);
  const float margin = 0.5f * static_cast<float>(ShadowMargin(shadowSize)) * texel;
  const float half = r + margin;
  glm::mat3 toLight = glm::mat3(glm::lookAt(glm::vec3(0.0f), dir, up));
  glm::vec3 local = toLight * centre;
  ShadowRegion& region = shadowRegion;
  if (region.direction != dir || region.radius != r || region.texels != shadowTexels ||
      std::abs(local.x - region.anchor.x) > margin || std::abs(local.y - region.anchor.y) > margin ||
      std::abs(local.z - region.anchor.z) > margin) {
    region.direction = dir;
    region.radius = r;
    region.texels = shadowTexels;
    region.anchor = glm::vec3(glm::round(glm::vec2(local) / texel) * texel, local.z);
  }
  // Light space: x and y across the map, looking down -z along the sun; depth from the near plane.
  glm::vec3 a = region.anchor;
  const float front = r + kReach + margin;
  lightView = glm::translate(glm::mat4(1.0f), -glm::vec3(a.x, a.y, a.z + front)) * glm::mat4(toLight);
  glm::mat4 lightProj = glm::ortho(-half, half, -half, half, 0.05f, front + r + margin);
  lightViewProj = lightProj * lightView;
  glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
  l.shadowMatrix = bias * lightViewProj;
  l.shadowTaps = quality.shadowFilterTaps >= 9 ? 9 : quality.shadowFilterTaps >= 4 ? 4 : 1;
  l.shadowTexel = 1.0f / static_cast<float>(shadowTexels);
  l.shadowOffset = texel * 1.5f;
  return half;
}

// Sorts every visible mesh into the opaque or see-through batches, and the shadow casters near the
// shadow's sphere into theirs.
void SceneRenderer::CollectMeshes(const Scene& scene, const Planes& planes, bool shadows, const glm::mat4& lightView,
                                  float shadowRadius, PassStats& stats) {
  for (MeshRenderer* mr : scene.Kept<MeshRenderer>()) {
    if (!mr->Enabled()) continue;
    const auto& mesh = mr->GetMesh();
    if (!mesh || mesh->Empty()) continue;
    GpuMesh* g = meshes.Get(mesh);
    glm::mat4 model = mr->GetTransform().WorldMatrix();
    if (mr->HasMeshPose()) model = model * mr->MeshPose();
    glm::vec3 centre = glm::vec3(model * glm::vec4(g->bounds.Centre(), 1.0f));
    float radius = g->bounds.Radius() * MaxScale(model);
    const Material& m = mr->GetMaterial();
    glm::vec4 base = m.baseColour * mr->Tint();
    bool seeThrough = base.a < 0.999f;
    MeshInstance inst{model, SrgbToLinear(base),
                      glm::vec4(SrgbToLinear(m.emissive), std::clamp(m.roughness, 0.0f, 1.0f)),
                      glm::vec4(SrgbToLinear(mr->FlashColour()), mr->FlashAmount()),
                      glm::vec4(std::clamp(mr->Fade(), 0.0f, 1.0f), 0.0f, 0.0f, 0.0f)};
    if (SphereVisible(planes, centre, radius)) {
      BatchList& list = seeThrough ? transparent : inst.fade.x < 0.999f ? faded : opaque;
      Batch& b = list.For(g, m.doubleSided);
      b.instances.push_back(inst);
      b.large = b.large || radius >= kPrepassRadius;
      ++stats.instances;
    }
    if (shadows && m.castShadows && !seeThrough) {
      glm::vec3 lc = glm::vec3(lightView * glm::vec4(centre, 1.0f));
      if (std::abs(lc.x) <= shadowRadius + radius && std::abs(lc.y) <= shadowRadius + radius) {
        if (KeepStill(mr, g, model)) {
          stillCasters.For(g, false).instances.push_back(inst);
        } else {
          shadowCasters.For(g, false).instances.push_back(inst);
          // Where in the map the moving casters draw: next frame only that part is restored.
          glm::vec2 lo = (glm::vec2(lc) - radius + shadowRadius) / (2.0f * shadowRadius);
          glm::vec2 hi = (glm::vec2(lc) + radius + shadowRadius) / (2.0f * shadowRadius);
          glm::vec2 t(static_cast<float>(shadowTexels));
          glm::ivec2 a = glm::clamp(glm::ivec2(glm::floor(lo * t)) - 2, glm::ivec2(0), glm::ivec2(shadowTexels));
          glm::ivec2 b = glm::clamp(glm::ivec2(glm::ceil(hi * t)) + 2, glm::ivec2(0), glm::ivec2(shadowTexels));
          movingNow = movingNow.x < movingNow.z ? glm::ivec4(glm::min(glm::ivec2(movingNow), a),
                                                             glm::max(glm::ivec2(movingNow.z, movingNow.w), b))
                                                : glm::ivec4(a, b);
        }
        ++stats.shadowCasters;
      }
    }
  }
}

bool SceneRenderer::KeepStill(const MeshRenderer* mr, GpuMesh* mesh, const glm::mat4& model) {
  Still& s = still[mr];
  if (s.mesh != mesh || s.model != model) {
    if (s.kept) staticShadow.valid = false;  // it moved: the kept shadows hold it where it was
    s = Still{mesh, model, 0, frames, false};
    return false;
  }
  s.seen = frames;
  if (++s.frames < kStillFrames) return false;
  if (!s.kept) staticShadow.valid = false;  // newly settled: the kept shadows lack it
  ++staticShadow.seen;
  return true;
}

void SceneRenderer::DrawShadowPass(const glm::mat4& lightViewProj, PassStats& stats) {
  glDisable(GL_CULL_FACE);
  glPolygonOffset(1.5f, 3.0f);
  Ready(depthProgram).Use();
  Uniform(depthProgram, "uViewProj", lightViewProj);
  glViewport(0, 0, shadowTexels, shadowTexels);
  // The casters that have not moved for a while are drawn into a map of their own, kept while the
  // region, the sun and that set stay the same (one that is gone, moved or newly still changes it);
  // each frame starts from a copy of it and draws only the moving casters.
  if (staticShadow.seen != staticShadow.kept) staticShadow.valid = false;
  const bool rebuilt = !staticShadow.valid || staticShadow.viewProj != lightViewProj;
  if (rebuilt) {
    glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    DrawBatches(stillCasters, true, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
    for (auto& [mr, s] : still) s.kept = s.seen == frames && s.frames >= kStillFrames;
    staticShadow = {lightViewProj, staticShadow.seen, staticShadow.seen, true};
    ++stats.shadowRebuilds;
  }
  // The map already holds the kept depths everywhere but where last frame's moving casters were
  // drawn: only that part is copied back (all of it after a redraw of the kept map).
  glm::ivec4 restore = rebuilt ? glm::ivec4(0, 0, shadowTexels, shadowTexels) : movingDrawn;
  if (restore.x < restore.z && restore.y < restore.w) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staticShadowFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
    glBlitFramebuffer(restore.x, restore.y, restore.z, restore.w, restore.x, restore.y, restore.z, restore.w,
                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  movingDrawn = movingNow;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glEnable(GL_POLYGON_OFFSET_FILL);
  DrawBatches(shadowCasters, true, stats);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Forget the meshes gone for a while (a freed renderer's address may come back as another).
  if (frames % 120 == 0) std::erase_if(still, [this](const auto& e) { return e.second.seen + 2 < frames; });
}

void SceneRenderer::Draw(const Scene& scene, const Camera& camera, glm::ivec2 screen, const QualityLevel& quality,
                         double gameTime, PassStats& stats) {
  if (++frames % 120 == 0) meshes.Sweep();
  opaque.Reset();
  faded.Reset();
  transparent.Reset();
  shadowCasters.Reset();
  stillCasters.Reset();
  staticShadow.seen = 0;
  movingNow = glm::ivec4(0);
  screen = glm::max(screen, glm::ivec2(1));
  glm::ivec2 size = glm::max(glm::ivec2(glm::round(glm::vec2(screen) * quality.renderScale)), glm::ivec2(1));
  smoothing = quality.edgeSmoothing;
  // At the screen's size, with nothing to do after the scene (no multisamples to resolve, no edge
  // smoothing), the scene is drawn into the window itself: no copy of the whole screen afterwards.
  direct = windowTakesScene && size == screen && quality.msaaSamples < 2 && smoothing == 0;
  if (direct) {
    FreeTargets();
    targetSize = size;
  } else {
    EnsureTargets(size, quality.msaaSamples);
  }

  float aspect = static_cast<float>(screen.x) / static_cast<float>(screen.y);
  glm::mat4 view = camera.ViewMatrix();
  glm::mat4 proj = camera.ProjectionMatrix(aspect);
  Lighting l;
  l.viewProj = proj * view;
  l.cameraPos = camera.GetTransform().Position();
  Planes planes = FrustumPlanes(l.viewProj);

  const Light* sun = Light::FindSun(scene);
  ApplySun(l, sun, quality);

  bool shadows = quality.shadowMapSize > 0 && (!sun || sun->CastsShadows());
  EnsureShadowMap(shadows ? quality.shadowMapSize : 0);
  glm::mat4 lightViewProj(1.0f), lightView(1.0f);
  float shadowRadius = shadows ? FitShadow(camera, sun, aspect, quality, l, lightView, lightViewProj) : 0.0f;

  CollectMeshes(scene, planes, shadows, lightView, shadowRadius, stats);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  if (shadows) DrawShadowPass(lightViewProj, stats);

  glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : samples > 0 ? msaaFbo : sceneFbo);
  glViewport(0, 0, size.x, size.y);
#ifndef RB_GLES
  glEnable(GL_FRAMEBUFFER_SRGB);  // always on for sRGB targets in GL ES
#endif
  glm::vec4 clear = SrgbToLinear(camera.ClearColour());
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture : dummyShadow);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture : dummyShadow);
  glBindSampler(3, shadowTexelSampler);
  glActiveTexture(GL_TEXTURE0);

  // The big meshes' depths first, then shading: a pixel of floor, wall or stand is lit once however
  // many layers lie under it (sand with painted rings on it). On a software rasteriser shading is the
  // cost; small meshes hide little and would only add draw calls here.
  depthProgram.Use();
  Uniform(depthProgram, "uViewProj", l.viewProj);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  DrawBatches(opaque, false, stats, Order::LargeOnly);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The small meshes (fighters, props, the worn earth on the grass) stand in front of the large ones
  // or on them: shaded first, they keep the large ones' pixels behind them from being lit at all.
  ShaderProgram& meshProgram = Ready(meshPrograms[VariantFor(l.shadowTaps)]);
  meshProgram.Use();
  SetLighting(meshProgram, l);
  DrawBatches(opaque, false, stats, Order::SmallFirst);
  if (faded.used > 0 || transparent.used > 0) {
    ShaderProgram& fadedProgram = FadedProgram(VariantFor(l.shadowTaps));
    fadedProgram.Use();
    SetLighting(fadedProgram, l);
    DrawBatches(faded, false, stats);
  }

  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  DrawDecals(scene, l, Ready(decalPrograms[VariantFor(l.shadowTaps)]), gameTime, stats);
  if (transparent.used > 0) {
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    FadedProgram(VariantFor(l.shadowTaps)).Use();  // a see-through mesh may be faded too
    DrawBatches(transparent, false, stats);
  }
  glDisable(GL_CULL_FACE);
  DrawParticles(scene, l, camera, stats);

  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
#ifndef RB_GLES
  glDisable(GL_FRAMEBUFFER_SRGB);
#endif
  // Nothing stays on the shadow units: the present and the UI then bind one texture, which a CPU
  // rasteriser draws through its fast path for plain textured quads.
  glBindSampler(3, 0);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::DrawDecals(const Scene& scene, const Lighting& l, ShaderProgram& decalProgram, double now,
                               PassStats& stats) {
  const DecalSystem* system = scene.FindSystem<DecalSystem>();
  if (!system || system->Decals().empty()) return;
  scratch.clear();
  for (const Decal& d : system->Decals()) {
    float opacity = DecalSystem::Opacity(d, now);
    if (opacity <= 0.0f) continue;
    glm::vec3 c = SrgbToLinear(glm::vec3(d.colour));
    scratch.insert(scratch.end(), {d.position.x, d.position.y, d.position.z, d.size, d.normal.x, d.normal.y, d.normal.z,
                                   d.rotation, c.r, c.g, c.b, d.colour.a * opacity, d.seed, 0, 0, 0});
  }
  auto n = static_cast<GLsizei>(scratch.size() / 16);
  if (n == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, decalBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), scratch.data(),
               GL_STREAM_DRAW);
  glBindVertexArray(decalVao);
  const GLsizei stride = 16 * sizeof(float);
  for (GLuint k = 0; k < 4; ++k)
    glVertexAttribPointer(1 + k, k == 3 ? 1 : 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(k * 16));
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  decalProgram.Use();
  SetLighting(decalProgram, l);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, n);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  ++stats.drawCalls;
  stats.triangles += 2 * n;
  stats.decals += n;
}

void SceneRenderer::DrawParticles(const Scene& scene, const Lighting& l, const Camera& camera, PassStats& stats) {
  scratch.clear();
  std::size_t blended = 0;
  std::vector<const ParticleSystem*> systems;
  for (const ParticleSystem* ps : scene.Kept<ParticleSystem>())
    if (ps->Enabled() && !ps->Particles().empty()) systems.push_back(ps);
  if (systems.empty()) return;
  // Blended ones first, then the glowing ones on top.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ParticleSystem* ps : systems) {
      if (ps->Additive() != (pass == 1)) continue;
      for (const Particle& p : ps->Particles()) {
        glm::vec3 c = SrgbToLinear(glm::vec3(p.colour));
        scratch.insert(scratch.end(), {p.position.x, p.position.y, p.position.z, p.size, c.r, c.g, c.b, p.colour.a});
      }
    }
    if (pass == 0) blended = scratch.size() / 8;
  }
  std::size_t total = scratch.size() / 8;
  if (total == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(float)), scratch.data(),
               GL_STREAM_DRAW);
  glBindVertexArray(particleVao);
  ShaderProgram& particleProgram = Ready(this->particleProgram);
  particleProgram.Use();
  SetLighting(particleProgram, l);
  glm::mat4 view = camera.ViewMatrix();
  Uniform(particleProgram, "uCameraRight", glm::vec3(view[0][0], view[1][0], view[2][0]));
  Uniform(particleProgram, "uCameraUp", glm::vec3(view[0][1], view[1][1], view[2][1]));
  const GLsizei stride = 8 * sizeof(float);
  auto draw = [&](std::size_t first, std::size_t count, bool additive) {
    if (count == 0) return;
    std::size_t base = first * 8 * sizeof(float);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 16));
    glUniform1f(particleProgram.Uniform("uAdditive"), additive ? 1.0f : 0.0f);
    if (additive)
      glBlendFunc(GL_ONE, GL_ONE);
    else
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.triangles += 2 * static_cast<int>(count);
  };
  draw(0, blended, false);
  draw(blended, total - blended, true);
  glBindVertexArray(0);
  stats.particles += static_cast<int>(total);
}

void SceneRenderer::Present(glm::ivec2 screen, PassStats& stats) {
  glDisable(GL_SCISSOR_TEST);
  const glm::ivec2 size = targetSize;
  auto onScreen = [&] {  // the state the UI expects after a present
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
  };
  if (direct) {  // already on the screen
    onScreen();
    return;
  }
  // Multisamples resolve first into a target of the same format, as a resolving blit into the
  // window's own buffer would need identical formats.
  if (samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  const bool smooth = smoothing > 0;
#ifndef RB_GLES
  if (!smooth && !skipDecode) {
    // Without the decode switch, a blit with sRGB conversion off copies the stored bytes.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, screen.x, screen.y, GL_COLOR_BUFFER_BIT,
                      size == screen ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    return;
  }
#endif
  // A full-screen draw of the stored (already encoded) values as they are, then the edge smoothing on
  // top. A blit between the sRGB target and the window's format would do the former too, but a CPU
  // rasteriser runs it through its own internal shaders, compiled at the first frame (half of the
  // time to the first picture); GL ES converts sRGB on every blit, so there it is always a draw.
  onScreen();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneTexture);
#ifndef RB_GLES
  if (skipDecode) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
#endif
  auto fullScreen = [&](ShaderProgram& p) {
    glUniform1i(p.Uniform("uScene"), 0);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++stats.drawCalls;
    ++stats.triangles;
  };
  // At the screen's size every read is at a texel's centre: the unfiltered sampler gives the same
  // values for a quarter of the texel reads.
  const bool exact = size == screen;
  presentProgram.Use();
  if (exact) glBindSampler(0, exactSampler);
  fullScreen(presentProgram);
  if (exact) glBindSampler(0, 0);
  if (smooth) {
    // It draws only the pixels on an edge, over the copy: a CPU rasteriser skips the rest of its work
    // for every block of pixels without one, which is most of the screen.
    ShaderProgram& p = Ready(fxaaPrograms[smoothing >= 2 ? 1 : 0]);
    p.Use();
    glUniform2f(p.Uniform("uTexel"), 1.0f / static_cast<float>(size.x), 1.0f / static_cast<float>(size.y));
    glUniform1i(p.Uniform("uSceneExact"), exact ? 2 : 0);
    if (exact) {
      glActiveTexture(GL_TEXTURE2);
      glBindTexture(GL_TEXTURE_2D, sceneTexture);
      glBindSampler(2, exactSampler);
      glActiveTexture(GL_TEXTURE0);
    }
    fullScreen(p);
    if (exact) {
      glBindSampler(2, 0);
      glActiveTexture(GL_TEXTURE2);
      glBindTexture(GL_TEXTURE_2D, 0);
      glActiveTexture(GL_TEXTURE0);
    }
  }
#ifndef RB_GLES
  if (skipDecode) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, GL_DECODE_EXT);
#endif
}

}  // namespace rb
