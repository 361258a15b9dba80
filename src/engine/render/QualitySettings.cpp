/*
 * Keeps the table of graphics levels, the current level and the listeners told of a change. The
 * constructor takes a level from the configuration, AdaptToRenderer reworks the table for CPU
 * rendering and picks a level if none was chosen, and SetQualityLevel does the switching for both
 * it and the console command. A level chosen explicitly is marked as configured, which stops
 * AdaptToRenderer from replacing it.
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <cctype>

#include "engine/core/Console.h"
#include "engine/core/Log.h"

namespace rb {

// Each QualitySettings copies this table, so AdaptToRenderer's edits touch that copy alone.
const std::vector<QualityLevel>& QualitySettings::BuiltinLevels() {
  // Low and Medium must hold 60 frames a second on a software rasteriser at 720p.
  static const std::vector<QualityLevel> kLevels = {
      {"Low", 0, 1, 0, 0.75f, 0.35f, 0.6f, 0},
      {"Medium", 1024, 1, 0, 1.0f, 0.65f, 0.8f, 0},
      {"High", 2048, 4, 4, 1.0f, 1.0f, 1.0f, 0},
      {"Ultra", 4096, 9, 8, 1.0f, 1.5f, 1.3f, 0},
  };
  return kLevels;
}

// -1 passes without a warning as "nothing configured"; another index outside the table is reported
// if there is a log.
QualitySettings::QualitySettings(int configured, Log* log) : levels(BuiltinLevels()) {
  if (configured >= 0 && configured < Count()) {
    current = configured;
    this->configured = true;
  } else if (configured != -1 && log) {
    log->Warningf("quality level {} does not exist (0 to {}); using \"{}\"", configured, Count() - 1,
                  levels[kDefaultLevel].name);
  }
}

bool QualitySettings::IsSoftwareRenderer(const std::string& glRenderer) {
  std::string r = glRenderer;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (r.find(name) != std::string::npos) return true;
  return false;
}

void QualitySettings::AdaptToRenderer(const std::string& glRenderer, Log& log) {
  if (!IsSoftwareRenderer(glRenderer)) return;
  // Multisampling multiplies a CPU rasteriser's work per pixel; edge smoothing after the frame costs
  // one pass. Shadow maps of more texels than the screen cost more to draw than they show.
  for (QualityLevel& l : levels) {
    // The sample count is read before it is cleared: 8 or more give smoothing 2, 1 to 7 give 1. A
    // level without multisampling keeps its own setting.
    if (l.msaaSamples > 0) {
      l.edgeSmoothing = l.msaaSamples >= 8 ? 2 : 1;
      l.msaaSamples = 0;
    }
    l.shadowMapSize = std::min(l.shadowMapSize, kSoftwareShadowMap);
  }
  // The table has already changed at this point, so an explicitly chosen level keeps its index but
  // runs with the reduced settings.
  if (configured || current == kSoftwareLevel) return;
  SetQualityLevel(kSoftwareLevel);
  log.Infof(
      "OpenGL draws on the CPU here ({}): starting at \"{}\" quality; --quality or the settings "
      "file chooses another level",
      glRenderer, levels[kSoftwareLevel].name);
}

std::vector<std::string> QualitySettings::Names() const {
  std::vector<std::string> out;
  for (auto& l : levels) out.push_back(l.name);
  return out;
}

void QualitySettings::SetRenderScale(float scale) {
  // Zero, negative and NaN all store 0; NaN needs its own test because clamp would let it through.
  // 0.1 becomes 0.25 and 2 becomes 1.
  renderScaleOverride = std::isnan(scale) || scale <= 0.0f ? 0.0f : std::clamp(scale, 0.25f, 1.0f);
}

bool QualitySettings::SetQualityLevel(int index) {
  if (index < 0 || index >= Count()) return false;
  // Set even when the level stays the same: asking for the current level is also a choice that
  // AdaptToRenderer must respect.
  configured = true;
  if (index == current) return true;
  current = index;
  // A listener may remove itself: call a copy.
  auto calls = listeners;
  for (auto& l : calls) l.call(index);
  return true;
}

int QualitySettings::AddListener(std::function<void(int)> listener) {
  listeners.push_back({nextListener, std::move(listener)});
  return nextListener++;
}

void QualitySettings::RemoveListener(int id) {
  std::erase_if(listeners, [id](const Listener& l) { return l.id == id; });
}

// The lambda holds a shared pointer, so the settings live as long as the registered command. An N
// out of range returns an error and changes nothing; otherwise the list is printed with the
// current level starred.
void RegisterQualityCommand(Console& console, std::shared_ptr<QualitySettings> quality) {
  console.Register("quality", {{"N", ArgKind::Int, true}}, "shows the graphics quality levels, or switches to level N",
                   [quality](const ConsoleArgs& a) {
                     if (a.Has(0)) {
                       int n = a.Int(0);
                       if (!quality->SetQualityLevel(n))
                         return ConsoleResult{false, fmt::format("N must be between 0 and {}", quality->Count() - 1)};
                     }
                     std::string text;
                     for (int i = 0; i < quality->Count(); ++i)
                       text += fmt::format("{}{} {}\n", i == quality->GetQualityLevel() ? "* " : "  ", i,
                                           quality->Levels()[static_cast<std::size_t>(i)].name);
                     if (!text.empty()) text.pop_back();
                     return ConsoleResult{true, text};
                   });
}

}  // namespace rb
