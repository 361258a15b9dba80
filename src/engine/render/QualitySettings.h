// QualitySettings: the engine's graphics quality levels ("Low", "Medium", "High", "Ultra") and the one
// in use. It belongs to the engine (a service), lasts for the run and is never stored: each run starts
// at the default level the game passes in. Switching applies at once: the renderer reads it every frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rb {

class Console;
class Log;

struct QualityLevel {
  std::string name;
  int shadowMapSize = 0;            // texels along a side; 0 draws no shadows
  int shadowFilterTaps = 1;         // 1, 4 or 9 samples: harder or softer shadow edges
  int msaaSamples = 0;              // 0 for none
  float renderScale = 1.0f;         // of the window's pixels; below 1 is upscaled
  float particleMultiplier = 1.0f;  // scales emitted particle counts
  float fogDistanceScale = 1.0f;    // stretches the scene's fog distances (less fog is more to draw)
  int edgeSmoothing = 0;            // post-process anti-aliasing: 0 none, 1 common, 2 finer
};

class QualitySettings {
 public:
  static constexpr int kDefaultLevel = 2;          // "High"
  static constexpr int kSoftwareLevel = 1;         // "Medium": the most a software rasteriser draws at 60 fps
  static constexpr int kSoftwareShadowMap = 2048;  // the largest shadow map on a software rasteriser

  // `configured` comes from the settings file or --quality: -1 means unset and picks "High"; a value
  // out of range picks "High" too, with a warning naming the value when a log is given.
  explicit QualitySettings(int configured = -1, Log* log = nullptr);

  static const std::vector<QualityLevel>& BuiltinLevels();
  const std::vector<QualityLevel>& Levels() const { return levels; }
  std::vector<std::string> Names() const;
  int Count() const { return static_cast<int>(levels.size()); }

  // True once a level was chosen: by the settings file or --quality (a level that exists), or by a
  // switch since.
  bool Configured() const { return configured; }
  // An OpenGL renderer string of a CPU rasteriser (Mesa's llvmpipe, softpipe, swrast).
  static bool IsSoftwareRenderer(const std::string& glRenderer);
  // On a software rasteriser the levels trade multisampling for edge smoothing and keep their shadow
  // maps to kSoftwareShadowMap; a run in which no level was chosen yet starts at kSoftwareLevel, and
  // says so. On hardware nothing changes.
  void AdaptToRenderer(const std::string& glRenderer, Log& log);

  int GetQualityLevel() const { return current; }
  const QualityLevel& Current() const { return levels[static_cast<std::size_t>(current)]; }
  // The share of the window's pixels drawn: the player's choice when set (0.5..1), else the level's.
  float RenderScale() const { return renderScaleOverride > 0.0f ? renderScaleOverride : Current().renderScale; }
  void SetRenderScale(float scale);  // 0 (or below) hands it back to the level
  // Switches to level `index`; an index out of range changes nothing and returns false.
  bool SetQualityLevel(int index);

  // Called with the new index after every change (not for setting the level already in use).
  int AddListener(std::function<void(int)> listener);
  void RemoveListener(int id);

 private:
  std::vector<QualityLevel> levels;
  int current = kDefaultLevel;
  float renderScaleOverride = 0.0f;
  bool configured = false;
  struct Listener {
    int id;
    std::function<void(int)> call;
  };
  std::vector<Listener> listeners;
  int nextListener = 1;
};

// The console's "quality [N]": shows the levels and the one in use, or switches to level N.
void RegisterQualityCommand(Console& console, std::shared_ptr<QualitySettings> quality);

}  // namespace rb
