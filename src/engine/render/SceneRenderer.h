// SceneRenderer: the 3D passes of a frame. Gathers the scene's meshes (instanced per mesh), decals and
// particles, renders the sun's shadow map, lights and fogs everything into a linear sRGB target at the
// quality level's scale and multisampling, then presents that target gamma-correct to the screen.
#pragma once

#include <array>

#include <glm/glm.hpp>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/MeshCache.h"
#include "engine/render/ShaderProgram.h"

namespace rb {

class Scene;
class ShaderBinaryCache;
class Camera;
class Light;
class MeshRenderer;
struct QualityLevel;

struct PassStats {
  int drawCalls = 0;
  int triangles = 0;
  int instances = 0;  // meshes drawn in the main pass
  int shadowCasters = 0;
  int shadowRebuilds = 0;  // the kept shadows of the casters that stand still were drawn anew
  int particles = 0;
  int decals = 0;
};

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current GL context. Builds only the smallest programs, which shows that the driver takes
  // our shaders; the others are built at their first use or by BuildPending.
  bool Init(std::string& error, ShaderBinaryCache* cache = nullptr);
  // Builds one program not yet built; false when none is left. Called once a frame after the present,
  // so that the first picture waits only for the programs it draws with and later first uses (a
  // match, another quality level, a faded mesh) find theirs ready.
  bool BuildPending();

  // Renders the scene as seen by `camera` into the offscreen target for a screen of `screen` pixels.
  void Draw(const Scene& scene, const Camera& camera, glm::ivec2 screen, const QualityLevel& quality, double gameTime,
            PassStats& stats);
  // Copies the last drawn target onto framebuffer 0, filling `screen`, smoothing edges on the way
  // when the level asks for it.
  void Present(glm::ivec2 screen, PassStats& stats);

  glm::ivec2 TargetSize() const { return targetSize; }
  int Samples() const { return samples; }
  int ShadowMapSize() const { return shadowSize; }
  int MaxSamples() const { return maxSamples; }

 private:
  struct MeshInstance {
    glm::mat4 model;
    glm::vec4 colour;    // linear, tint applied
    glm::vec4 emissive;  // linear rgb, roughness
    glm::vec4 flash;     // linear rgb, amount
    glm::vec4 fade;      // x: the share of its pixels drawn, dithered (1: solid)
  };
  struct Batch {
    GpuMesh* mesh;
    bool doubleSided;
    bool large = false;  // some instance is big enough to hide a lot: it goes into the depth pre-pass
    std::vector<MeshInstance> instances;
  };
  struct BatchList {
    std::vector<Batch> batches;
    std::unordered_map<std::uint64_t, std::size_t> index;
    std::size_t used = 0;
    void Reset();
    Batch& For(GpuMesh* mesh, bool doubleSided);
  };
  // Meshes at least this big (bounding radius, metres) are laid into the depth buffer before shading.
  static constexpr float kPrepassRadius = 2.5f;
  struct Lighting;

  void EnsureTargets(glm::ivec2 size, int wantedSamples);
  void EnsureShadowMap(int size);
  void FreeTargets();
  // Which batches, in which order: all as listed, just the pre-pass ones, or the small ones first.
  enum class Order { All, LargeOnly, SmallFirst };
  // With the program in use.
  void DrawBatches(BatchList& list, bool depthOnly, PassStats& stats, Order order = Order::All);
  void SetLighting(ShaderProgram& program, const Lighting& l);
  void DrawDecals(const Scene& scene, const Lighting& l, ShaderProgram& program, double gameTime, PassStats& stats);
  void DrawParticles(const Scene& scene, const Lighting& l, const Camera& camera, PassStats& stats);
  // The stages of Draw, in their order.
  static void ApplySun(Lighting& l, const Light* sun, const QualityLevel& quality);
  float FitShadow(const Camera& camera, const Light* sun, float aspect, const QualityLevel& quality, Lighting& l,
                  glm::mat4& lightView, glm::mat4& lightViewProj);
  void CollectMeshes(const Scene& scene, const std::array<glm::vec4, 6>& planes, bool shadows,
                     const glm::mat4& lightView, float shadowRadius, PassStats& stats);
  void DrawShadowPass(const glm::mat4& lightViewProj, PassStats& stats);
  // Notes where a shadow caster is; true once it has stood still for kStillFrames frames (its shadow
  // then comes from the kept map).
  bool KeepStill(const MeshRenderer* mr, GpuMesh* mesh, const glm::mat4& model);
  static int ShadowMargin(int size);  // texels added to each side's length of the map, for its region to stay put

  // Lit programs come in one variant per shadow filter: none, 1, 4 and 9 samples.
  static constexpr int kShadowVariants = 4;
  static int VariantFor(int shadowTaps);
  ShaderProgram meshPrograms[kShadowVariants], decalPrograms[kShadowVariants];
  // The dithering mesh programs (most frames have no faded mesh).
  ShaderProgram fadedPrograms[kShadowVariants];
  ShaderProgram& FadedProgram(int variant) { return Ready(fadedPrograms[variant]); }
  ShaderBinaryCache* binaryCache = nullptr;
  ShaderProgram depthProgram, particleProgram, presentProgram;
  ShaderProgram fxaaPrograms[2];  // edge smoothing 1 and 2
  // A program built at its first use or by BuildPending, whichever comes first.
  struct LazyProgram {
    ShaderProgram* program;
    const char* name;
    const char* vertex;
    const char* fragment;
    std::string defines;
    ShaderProgram* fallback;  // drawn with instead when this one does not build (null: nothing to fall back on)
    bool tried = false;
  };
  std::vector<LazyProgram> lazy;
  ShaderProgram& Ready(ShaderProgram& program);
  bool Build(LazyProgram& entry, std::string& error);
  unsigned int shadowTexelSampler = 0;  // nearest, compared: the 4-tap filter's reads (unit 3)
  unsigned int exactSampler = 0;        // unfiltered, decoding skipped: the present at the screen's size
  bool windowTakesScene = false;        // the window's buffer stores sRGB and has depth: see `direct`
  bool direct = false;                  // this frame's scene is drawn straight into the window
  bool skipDecode = false;              // the driver can read the sRGB target's stored values as they are
  int smoothing = 0;                    // the last drawn level's edge smoothing, for Present
  MeshCache meshes;
  BatchList opaque, faded, transparent, shadowCasters,
      stillCasters;                  // faded: solid but dithered, drawn by fadedPrograms
  std::vector<MeshInstance> upload;  // one pass's instances, contiguous
  unsigned int instanceBuffer = 0;
  unsigned int quadBuffer = 0, particleVao = 0, particleBuffer = 0, decalVao = 0, decalBuffer = 0, emptyVao = 0;
  // Targets: draw into msaaFbo (when multisampling) or sceneFbo; sceneTexture is what Present samples.
  unsigned int msaaFbo = 0, msaaColour = 0, msaaDepth = 0;
  unsigned int sceneFbo = 0, sceneTexture = 0, sceneDepth = 0;
  unsigned int shadowFbo = 0, shadowTexture = 0, dummyShadow = 0;
  unsigned int staticShadowFbo = 0, staticShadowTexture = 0;  // the still casters' depths, kept
  int shadowTexels = 0;                                       // the maps' side: the level's size and a margin
  struct ShadowRegion {
    glm::vec3 direction{0.0f};
    float radius = 0.0f;
    int texels = 0;
    glm::vec3 anchor{0.0f};  // the map's centre in light space (x, y on whole texels)
  } shadowRegion;
  struct StaticShadow {
    glm::mat4 viewProj{0.0f};
    int kept = 0;  // still casters drawn into it
    int seen = 0;  // still casters this frame, all of them already kept while it stays valid
    bool valid = false;
  } staticShadow;
  struct Still {
    GpuMesh* mesh = nullptr;
    glm::mat4 model{0.0f};
    int frames = 0;         // frames at this place
    std::int64_t seen = 0;  // the last frame it was a caster
    bool kept = false;      // in the kept map
  };
  static constexpr int kStillFrames = 30;
  // Texel rectangles (x0, y0, x1, y1; empty when x0 >= x1) the moving casters cover in the shadow
  // map: this frame's, and the one drawn into it last (to be restored from the kept map).
  glm::ivec4 movingNow{0}, movingDrawn{0};
  std::unordered_map<const MeshRenderer*, Still> still;
  glm::ivec2 targetSize{0};
  int samples = 0;
  int shadowSize = 0;
  int maxSamples = 0;
  std::vector<float> scratch;  // particle and decal instance data
  std::int64_t frames = 0;
};

}  // namespace rb
