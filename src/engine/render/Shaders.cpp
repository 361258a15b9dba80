/*
 * Holds the GLSL text of the renderer's programs as vertex and fragment pairs that meet through
 * varyings of the same name. No source has a #version line: the header and any defines go in front
 * when a program is built. Two macros paste shared code into the lit shaders, for lighting and for
 * the shadow lookup position. The lighting block has no default for SHADOW_TAPS, so whatever
 * contains it needs the text from LightingDefines; the FXAA and UI shaders fall back on defaults
 * of their own. All() is the table of pairs.
 */
#include "engine/render/Shaders.h"

#include <string>

// Sun, sky, fog and shadow: shared by every lit surface (meshes, decals, particles).
#define RB_LIGHTING_GLSL                                                                                 \
  "uniform vec3 uCameraPos;\n"                                                                           \
  "uniform vec3 uSunDirection;\n"                                                                        \
  "uniform vec3 uSunColour;\n"                                                                           \
  "uniform vec3 uSkyColour;\n"                                                                           \
  "uniform vec3 uGroundColour;\n"                                                                        \
  "uniform vec3 uFogColour;\n"                                                                           \
  "uniform vec2 uFogRange;\n"                                                                            \
  "uniform sampler2DShadow uShadowMap;\n"                                                                \
  "uniform sampler2DShadow uShadowTexels;  // the same map, unfiltered\n"                                \
  "uniform float uShadowTexel;\n"                                                                        \
  "float Tap(float x, float y, float z) { return texture(uShadowTexels, vec3(x, y, z)); }\n"             \
  "float ShadowFactor(vec3 c) {\n"                                                                       \
  "#if SHADOW_TAPS == 0\n"                                                                               \
  "  return 1.0;\n"                                                                                      \
  "#else\n"                                                                                              \
  "#if SHADOW_TAPS == 1\n"                                                                               \
  "  float sum = texture(uShadowMap, c);\n"                                                              \
  "#elif SHADOW_TAPS == 4\n"                                                                             \
  "  // Four filtered taps half a texel apart, as nine unfiltered ones: along each axis they weigh\n"    \
  "  // the three texels around by ((1-g)/2, 1/2, g/2), and nine texel reads cost less than 16.\n"       \
  "  vec2 w = c.xy / uShadowTexel - 1.0;\n"                                                              \
  "  vec2 k = floor(w);\n"                                                                               \
  "  vec2 g = w - k;\n"                                                                                  \
  "  vec3 x = (k.x + vec3(0.5, 1.5, 2.5)) * uShadowTexel;\n"                                             \
  "  vec3 y = (k.y + vec3(0.5, 1.5, 2.5)) * uShadowTexel;\n"                                             \
  "  vec3 wx = vec3(1.0 - g.x, 1.0, g.x);\n"                                                             \
  "  vec3 rows = vec3(dot(wx, vec3(Tap(x.x, y.x, c.z), Tap(x.y, y.x, c.z), Tap(x.z, y.x, c.z))),\n"      \
  "                   dot(wx, vec3(Tap(x.x, y.y, c.z), Tap(x.y, y.y, c.z), Tap(x.z, y.y, c.z))),\n"      \
  "                   dot(wx, vec3(Tap(x.x, y.z, c.z), Tap(x.y, y.z, c.z), Tap(x.z, y.z, c.z))));\n"     \
  "  float sum = 0.25 * dot(rows, vec3(1.0 - g.y, 1.0, g.y));\n"                                         \
  "#else\n"                                                                                              \
  "  // Nine filtered taps a texel apart, as four: along each axis they weigh the four texels around\n"  \
  "  // (1-f, 1, 1, f), which two filtered taps give exactly, each placed and weighted for its pair.\n"  \
  "  vec2 u = c.xy / uShadowTexel - 0.5;\n"                                                              \
  "  vec2 k = floor(u);\n"                                                                               \
  "  vec2 f = u - k;\n"                                                                                  \
  "  vec2 wa = 2.0 - f, wb = 1.0 + f;\n"                                                                 \
  "  vec2 pa = (k - 0.5 + 1.0 / wa) * uShadowTexel, pb = (k + 1.5 + f / wb) * uShadowTexel;\n"           \
  "  float sum = (wa.x * wa.y * texture(uShadowMap, vec3(pa.x, pa.y, c.z)) +\n"                          \
  "               wb.x * wa.y * texture(uShadowMap, vec3(pb.x, pa.y, c.z)) +\n"                          \
  "               wa.x * wb.y * texture(uShadowMap, vec3(pa.x, pb.y, c.z)) +\n"                          \
  "               wb.x * wb.y * texture(uShadowMap, vec3(pb.x, pb.y, c.z))) / 9.0;\n"                    \
  "#endif\n"                                                                                             \
  "  // Fade out towards the map's rim, and nothing beyond it (the clamped edge texels are lit).\n"      \
  "  vec2 edge = abs(c.xy - 0.5) * 2.0;\n"                                                               \
  "  float fade = smoothstep(0.85, 1.0, max(max(edge.x, edge.y), c.z));\n"                               \
  "  return mix(sum, 1.0, fade);\n"                                                                      \
  "#endif\n"                                                                                             \
  "}\n"                                                                                                  \
  "float FogAt(float d) {\n"                                                                             \
  "  if (uFogRange.y <= 0.0) return 0.0;\n"                                                              \
  "  float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);\n"            \
  "  return f * (2.0 - f);\n"                                                                            \
  "}\n"                                                                                                  \
  "float FogAmount(vec3 worldPos) { return FogAt(length(worldPos - uCameraPos)); }\n"                    \
  "vec3 Tonemap(vec3 c) {\n"                                                                             \
  "  // Straight up to 0.8, then a soft shoulder that never quite reaches 1 (highlights keep colour).\n" \
  "  vec3 t = max(c - 0.8, 0.0) * 5.0;\n"                                                                \
  "  return min(c, vec3(0.8)) + 0.2 * t / (1.0 + t);\n"                                                  \
  "}\n"

// The light-space position for the shadow lookup, pushed off the surface by about a texel so it does
// not shadow itself; the light's projection is orthographic, so it interpolates exactly.
#define RB_SHADOW_COORD_GLSL                                                    \
  "uniform mat4 uShadowMatrix;\n"                                               \
  "uniform float uShadowOffset;\n"                                              \
  "vec3 ShadowCoord(vec3 worldPos, vec3 n) {\n"                                 \
  "  vec3 c = (uShadowMatrix * vec4(worldPos + n * uShadowOffset, 1.0)).xyz;\n" \
  "  c.z -= 0.0008;\n"                                                          \
  "  return c;\n"                                                               \
  "}\n"

namespace rb::shaders {

// Attributes 3 to 6 are the columns of the instance's model matrix. The normal trick holds only
// while those axes are perpendicular: with a scale of 2 along x, the normal's x is divided by 4
// and then multiplied by 2, which leaves the 1/2 an inverse transpose gives. The floor of 1e-12
// guards an axis scaled to nothing. aEmissive.a is the roughness: 0 gives a highlight exponent of
// 90 and strength 0.5, 1 gives 6 and no highlight. The log2 e factor is there because the fragment
// shader feeds a natural logarithm to exp2.
const char* const kMeshVertex = RB_SHADOW_COORD_GLSL R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
layout(location = 8) in vec4 aEmissive;
layout(location = 9) in vec4 aFlash;
layout(location = 10) in vec4 aFade;
uniform mat4 uViewProj;
invariant gl_Position;
// Per instance, so the same at every corner: flat ones are not interpolated per pixel.
flat out float vFade;
out vec3 vWorldPos;
out vec3 vNormal;
out vec3 vShadow;
out vec4 vColour;
flat out vec4 vEmissive;
flat out vec4 vFlash;
flat out vec2 vSpecular;  // the highlight's exponent (times log2 e) and strength, from the roughness
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
  // The inverse transpose of a rotation times a scale, without an inverse per vertex: each axis
  // divided by its squared length.
  vec3 axes = vec3(dot(aModel0.xyz, aModel0.xyz), dot(aModel1.xyz, aModel1.xyz), dot(aModel2.xyz, aModel2.xyz));
  vNormal = mat3(model) * (aNormal / max(axes, vec3(1e-12)));
  vShadow = ShadowCoord(world.xyz, normalize(vNormal));
  // Vertex colours are sRGB bytes; light works in linear.
  vColour = vec4(pow(aColour.rgb, vec3(2.2)), aColour.a) * aTint;
  vEmissive = aEmissive;
  vSpecular = vec2(mix(90.0, 6.0, aEmissive.a) * 1.4426950, (1.0 - aEmissive.a) * 0.5);
  vFlash = aFlash;
  vFade = aFade.x;
  gl_Position = uViewProj * world;
}
)";

// Solid meshes and faded ones (built with kFadedDefines) get separate programs: a shader that may
// discard keeps a software rasteriser from writing depth before shading, and the dither costs every
// pixel.
const char* const kMeshFragment = RB_LIGHTING_GLSL R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vShadow;
in vec4 vColour;
flat in vec4 vEmissive;
flat in vec4 vFlash;
flat in float vFade;
flat in vec2 vSpecular;
layout(location = 0) out vec4 fragColour;
#ifdef DITHERED_FADE
// A 4x4 ordered dither: a faded body (one between the camera and the player) keeps that share of its
// pixels, so what is behind shows through without sorting or blending.
float Dither4x4(vec2 p) {
  int x = int(mod(p.x, 4.0));
  int y = int(mod(p.y, 4.0));
  int i = x + y * 4;
  const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  return (m[i] + 0.5) / 16.0;
}
#endif
void main() {
#ifdef DITHERED_FADE
  if (vFade <= Dither4x4(gl_FragCoord.xy)) discard;
#endif
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 l = -uSunDirection;
  // One inverse square root gives both the view direction and the fog's distance.
  vec3 toEye = uCameraPos - vWorldPos;
  float eye2 = max(dot(toEye, toEye), 1e-12);
  float invEye = inversesqrt(eye2);
  vec3 v = toEye * invEye;
  float ndl = dot(n, l);
  float diffuse = max(ndl, 0.0);
  float shadow = ShadowFactor(vShadow);
  vec3 ambient = mix(uGroundColour, uSkyColour, n.y * 0.5 + 0.5);
  vec3 h = normalize(l + v);
  // pow(x, e) as exp2(e log2 x), with ln x from its series about 1 (x = 1 - t): the highlight lives
  // where x is near 1 (the series is exact to 1e-4 of the peak there), and a CPU rasteriser's pow,
  // a logarithm and an exponential done in full, cost more than the rest of the lighting.
  float t = 1.0 - max(dot(n, h), 0.0);
  float spec = exp2(-vSpecular.x * t * (1.0 + t * (0.5 + t * (1.0 / 3.0)))) * vSpecular.y;
  // A thin sky-coloured rim keeps silhouettes readable against dark ground.
  float facing = 1.0 - max(dot(n, v), 0.0);
  facing *= facing;
  float rim = facing * facing * 0.3;
  vec3 albedo = vColour.rgb;
  vec3 c = albedo * (ambient + uSunColour * diffuse * shadow) + uSunColour * spec * shadow + uSkyColour * rim * 0.5;
  c += vEmissive.rgb;
  c = mix(c, vFlash.rgb, vFlash.a);
  c = mix(Tonemap(c), uFogColour, FogAt(eye2 * invEye));
  fragColour = vec4(c, vColour.a);
}
)";

// Switches on the dither in kMeshFragment, which tests this very name. Its thresholds run from
// 0.5/16 to 15.5/16, and a pixel stays while vFade is above its own: at 0.5 the entries 0 to 7
// stay, 8 pixels of 16. A fade of 1 keeps them all and 0 drops them all.
const char* const kFadedDefines = "#define DITHERED_FADE 1\n";

// Locations 0 and 3 to 6 mean the same here as in kMeshVertex, so one vertex layout can feed both.
// Any change to how that shader reaches gl_Position must be made here too, down to the grouping of
// the products: another order may round differently, and the depths would no longer match.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProj;
// The same expression as the mesh shader's, held invariant: the depth pre-pass must land on exactly
// the depths the shading pass then finds.
invariant gl_Position;
void main() {
  vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
  gl_Position = uViewProj * world;
}
)";

// The colour is a constant, as the pass is about depth, which the rasteriser supplies. The stage
// has to exist all the same: a GLSL ES program does not link without one.
const char* const kDepthFragment = R"(
layout(location = 0) out vec4 fragColour;
void main() { fragColour = vec4(1.0); }
)";

// Builds a square that faces the camera. Corners run from -1 to 1 and aCentre.w is the full width,
// hence the half: a width of 0.4 puts corner (1, -1) at 0.2 right and 0.2 down from the centre.
// That holds while the two camera vectors have unit length.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentre;
layout(location = 2) in vec4 aColour;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vUv;
out vec4 vColour;
out vec3 vWorldPos;
void main() {
  vec3 p = aCentre.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * (aCentre.w * 0.5);
  vUv = aCorner;
  vColour = aColour;
  vWorldPos = p;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Writes colour already multiplied by alpha, so that one blend of ONE, ONE_MINUS_SRC_ALPHA would
// serve both kinds: a drop covers what is behind it, while a spark writes alpha 0 and only adds.
// Fog differs for the same reason. A drop turns towards the fog colour, but a spark would add that
// colour to the picture, so it fades out instead: alpha 0.8 in fog of 0.75 leaves 0.2. Shadows are
// not looked up here, though the pasted block still needs SHADOW_TAPS.
const char* const kParticleFragment = RB_LIGHTING_GLSL R"(
uniform float uAdditive;
in vec2 vUv;
in vec4 vColour;
in vec3 vWorldPos;
layout(location = 0) out vec4 fragColour;
void main() {
  float d = length(vUv);
  float a = vColour.a * (1.0 - smoothstep(0.6, 1.0, d));
  if (a <= 0.004) discard;
  // Drops are lit like a small ball (bright on top); sparks glow as they are.
  float top = clamp(0.6 + vUv.y * 0.4, 0.0, 1.0);
  vec3 lit = vColour.rgb * (uSkyColour + uSunColour * 0.8 * top);
  vec3 c = mix(lit, vColour.rgb, uAdditive);
  float fog = FogAmount(vWorldPos);
  c = mix(Tonemap(c), uFogColour, fog * (1.0 - uAdditive));
  a *= 1.0 - fog * uAdditive;
  fragColour = vec4(c * a, uAdditive > 0.5 ? 0.0 : a);
}
)";

// Lays a square flat on a surface, turned by aNormalTurn.w radians about the normal. The tangent
// comes from a cross product with the y axis, which vanishes when the normal points along it, so
// steep normals use the x axis: a floor's (0, 1, 0) gives t = (0, 0, 1) and b = (1, 0, 0). The
// lift of 0.004 keeps the decal off the surface's own depth. vUv keeps the unturned corner, so the
// splat's pattern turns with the square.
const char* const kDecalVertex = RB_SHADOW_COORD_GLSL R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentre;
layout(location = 2) in vec4 aNormalTurn;
layout(location = 3) in vec4 aColour;
layout(location = 4) in float aSeed;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColour;
out vec3 vWorldPos;
out vec3 vNormal;
out vec3 vShadow;
out float vSeed;
void main() {
  vec3 n = normalize(aNormalTurn.xyz);
  vec3 t = normalize(cross(abs(n.y) < 0.99 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), n));
  vec3 b = cross(n, t);
  float cs = cos(aNormalTurn.w), sn = sin(aNormalTurn.w);
  vec2 c = vec2(cs * aCorner.x - sn * aCorner.y, sn * aCorner.x + cs * aCorner.y);
  vec3 p = aCentre.xyz + n * 0.004 + (t * c.x + b * c.y) * (aCentre.w * 0.5);
  vUv = aCorner;
  vColour = aColour;
  vWorldPos = p;
  vNormal = n;
  vShadow = ShadowCoord(p, n);
  vSeed = aSeed;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// The waves add up to 0.16 at most, so the outline stays between 0.50 and 0.82 and is not cut by
// the square's border at 1. Their counts (3, 7, 13) must be whole numbers: atan jumps from pi to
// -pi on the left side, and only whole waves meet there without a step. The colour rises from 75%
// in the middle to full at the outline. Unlike the particle shader, this one writes colour not
// multiplied by alpha.
const char* const kDecalFragment = RB_LIGHTING_GLSL R"(
in vec2 vUv;
in vec4 vColour;
in vec3 vWorldPos;
in vec3 vNormal;
in vec3 vShadow;
in float vSeed;
layout(location = 0) out vec4 fragColour;
void main() {
  float r = length(vUv);
  float ang = atan(vUv.y, vUv.x);
  // A splat: a lumpy outline from a few waves, different for every seed.
  float edge = 0.66 + 0.08 * sin(ang * 3.0 + vSeed) + 0.05 * sin(ang * 7.0 + vSeed * 1.7) + 0.03 * sin(ang * 13.0 + vSeed * 3.1);
  float a = vColour.a * (1.0 - smoothstep(edge - 0.05, edge, r));
  if (a <= 0.004) discard;
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, -uSunDirection), 0.0);
  float shadow = ShadowFactor(vShadow);
  vec3 albedo = vColour.rgb * mix(0.75, 1.0, r / max(edge, 0.01));
  vec3 c = albedo * (mix(uGroundColour, uSkyColour, n.y * 0.5 + 0.5) + uSunColour * ndl * shadow);
  c = mix(Tonemap(c), uFogColour, FogAmount(vWorldPos));
  fragColour = vec4(c, a);
}
)";

// One triangle that covers the screen, made from the vertex number alone, so it needs a draw of
// three vertices and no attributes. Numbers 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence the
// corners (-1,-1), (3,-1) and (-1,3). What sticks out is clipped, and vUv runs from 0 to 1 over
// the visible part. The FXAA pass uses it too.
const char* const kPresentVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The scene target onto the screen. PRESENT_STORED: the target is read with its sRGB decoding
// skipped, so its stored (already encoded) values go out as they are, like a blit without conversion.
const char* const kPresentFragment = R"(
uniform sampler2D uScene;
in vec2 vUv;
layout(location = 0) out vec4 fragColour;
vec3 LinearToSrgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
#ifdef PRESENT_STORED
  fragColour = vec4(texture(uScene, vUv).rgb, 1.0);
#else
  fragColour = vec4(LinearToSrgb(texture(uScene, vUv).rgb), 1.0);
#endif
}
)";

// Edge smoothing after the scene is drawn, in place of multisampling on a CPU rasteriser (a quarter
// of the cost at 4x), over a plain copy of it: each pixel looks at its four diagonal neighbours and,
// on an edge, blends along it. It reads the target's stored sRGB values (decoding skipped), which is the perceptual
// space the edge test wants, and writes them as they are; without the skip it decodes and encodes itself.
const char* const kFxaaFragment = R"(
#ifndef FXAA_SPAN
#define FXAA_DECODED 0
#define FXAA_SPAN 8.0
#define FXAA_EDGE_THRESHOLD 0.125
#define FXAA_EDGE_MIN 0.0312
#endif
uniform sampler2D uScene;
uniform sampler2D uSceneExact;  // the same target unfiltered, for reads at texel centres (or uScene)
uniform vec2 uTexel;
in vec2 vUv;
layout(location = 0) out vec4 fragColour;
vec3 Stored(vec3 c) {
#if FXAA_DECODED
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
#else
  return c;
#endif
}
vec3 Load(vec2 uv) { return Stored(texture(uScene, uv).rgb); }
vec3 LoadTexel(vec2 uv) { return Stored(texture(uSceneExact, uv).rgb); }
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec3 m = LoadTexel(vUv);
  float lm = Luma(m);
  float nw = Luma(LoadTexel(vUv + vec2(-uTexel.x, -uTexel.y)));
  float ne = Luma(LoadTexel(vUv + vec2(uTexel.x, -uTexel.y)));
  float sw = Luma(LoadTexel(vUv + vec2(-uTexel.x, uTexel.y)));
  float se = Luma(LoadTexel(vUv + vec2(uTexel.x, uTexel.y)));
  float lo = min(lm, min(min(nw, ne), min(sw, se)));
  float hi = max(lm, max(max(nw, ne), max(sw, se)));
  // Not on an edge: the plain copy drawn before stays. (A CPU rasteriser runs both sides of a branch,
  // but stops work on a block of pixels once all of them are discarded.)
  if (hi - lo < max(FXAA_EDGE_MIN, hi * FXAA_EDGE_THRESHOLD)) discard;
  vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-FXAA_SPAN), vec2(FXAA_SPAN)) * uTexel;
  vec3 a = 0.5 * (Load(vUv + dir * (1.0 / 3.0 - 0.5)) + Load(vUv + dir * (2.0 / 3.0 - 0.5)));
  vec3 b = a * 0.5 + 0.25 * (Load(vUv - dir * 0.5) + Load(vUv + dir * 0.5));
  float lb = Luma(b);
  fragColour = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
)";

// Sets all four FXAA names together, because the shader's own defaults hang on FXAA_SPAN alone:
// defining just that one would leave the rest undefined. Pass `decoded` when sampling the scene
// returns linear values, so the shader encodes them before it compares. With luma from 0.68 to
// 0.80, a contrast of 0.12, quality 2 smooths (threshold 0.100) and quality 1 leaves the pixel
// alone (0.133).
std::string FxaaDefines(int quality, bool decoded) {
  // 1: the common settings; 2 and up also smooths fainter edges along longer runs.
  const bool fine = quality >= 2;
  // The numbers are text with a decimal point because GLSL ES turns no int into a float by itself;
  // FXAA_DECODED stays an integer for #if. The span caps the blend direction in texels: the outer
  // samples lie half of it to each side, so up to 4 texels at 8.0 and 3 at 6.0. If their average
  // leaves the local luma range, the shader takes the inner pair alone.
  return std::string("#define FXAA_DECODED ") + (decoded ? "1" : "0") + "\n#define FXAA_SPAN " +
         (fine ? "8.0" : "6.0") + "\n#define FXAA_EDGE_THRESHOLD " + (fine ? "0.125" : "0.166") +
         "\n#define FXAA_EDGE_MIN " + (fine ? "0.0312" : "0.0625") + "\n";
}

// Takes pixels from the top-left corner with y down and flips y for GL: on a 1280 by 720 screen
// (0, 0) becomes (-1, 1) and (1280, 720) becomes (1, -1). aRect.xy must differ per corner, as its
// interpolated value is each pixel's offset from the shape's centre.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aRect;
layout(location = 4) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
out vec4 vRect;
out vec4 vShape;
void main() {
  vUv = aUv;
  vColour = aColour;
  vRect = aRect;
  vShape = aShape;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// UI_MODE: 0 a flat shape, 1 a glyph (coverage in the atlas's red channel), 2 an image. One program
// per kind: a CPU rasteriser runs both sides of a branch on a pixel varying, so a single program that
// chose the kind per pixel sampled its texture twice for every pixel of every panel.
// Shapes are rounded rectangles measured in pixels: vRect = (offset from the centre, half size),
// vShape = (corner radius, outline width or 0 for filled, kind, unused).
const char* const kUiFragment = R"(
#ifndef UI_MODE
#define UI_MODE 0
#endif
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColour;
in vec4 vRect;
in vec4 vShape;
layout(location = 0) out vec4 fragColour;
void main() {
  vec4 c = vColour;
#if UI_MODE == 1
  c.a *= texture(uTexture, vUv).r;
#else
#if UI_MODE == 2
  c *= texture(uTexture, vUv);
#endif
  float radius = min(vShape.x, min(vRect.z, vRect.w));
  vec2 q = abs(vRect.xy) - vRect.zw + radius;
  float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
  float cover = clamp(0.5 - dist, 0.0, 1.0);
  if (vShape.y > 0.0) cover *= clamp(0.5 + dist + vShape.y, 0.0, 1.0);
  c.a *= cover;
#endif
  if (c.a <= 0.0) discard;
  fragColour = c;
}
)";

// Only modes 1 and 2 are tested for, so any other number draws a flat shape. Modes 0 and 2 share
// the rounded outline, which fades over one pixel: with half size (50, 20) and radius 8, the
// offset (50, 0) gives q = (8, -12), distance 0 and a cover of 0.5, while the centre lies at -20
// and is fully covered. Glyphs skip it and take their coverage from the atlas.
std::string UiDefines(int mode) { return "#define UI_MODE " + std::to_string(mode) + "\n"; }

// Built on the first call and kept until the program ends, so the reference stays good. The flag
// is true for exactly the pairs whose fragment shader contains the lighting block, and so needs
// SHADOW_TAPS. A new lit shader has to set it. Both mesh entries share their sources and differ
// only in the defines.
const std::vector<Source>& All() {
  static const std::vector<Source> kAll = {
      {"mesh", kMeshVertex, kMeshFragment, true},     {"mesh-faded", kMeshVertex, kMeshFragment, true, kFadedDefines},
      {"depth", kDepthVertex, kDepthFragment, false}, {"particle", kParticleVertex, kParticleFragment, true},
      {"decal", kDecalVertex, kDecalFragment, true},  {"present", kPresentVertex, kPresentFragment, false},
      {"fxaa", kPresentVertex, kFxaaFragment, false}, {"ui", kUiVertex, kUiFragment, false}};
  return kAll;
}

// Rounds down to a count the shader has code for: 6 becomes 4, 20 becomes 9, and a negative count
// 0. At 0 ShadowFactor returns 1.0 without reading the map.
std::string LightingDefines(int shadowTaps) {
  int taps = shadowTaps >= 9 ? 9 : shadowTaps >= 4 ? 4 : shadowTaps >= 1 ? 1 : 0;
  // The shader's last #else takes whatever is not 0, 1 or 4, so a raw 2 would cost as much as 9.
  // The counts name the softness, not the reads: 4 makes nine unfiltered reads and 9 makes four
  // filtered ones. For 9, with f = 0.25 along an axis, the texels weigh 0.75, 1, 1 and 0.25; the
  // pairs weigh 1.75 and 1.25, which add up to 3 per axis and explain the division by 9.
  return "#define SHADOW_TAPS " + std::to_string(taps) + "\n";
}

}  // namespace rb::shaders
