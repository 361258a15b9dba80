// Canvas: the root of a screen-space UI. It scales a layout made for 1920x1080 to the real screen and
// places its tree; several canvases stack by sort order (higher on top, equal ones in creation order).
//
// The canvas object's own LayoutRect covers the screen: its Transform sits at the screen's centre with
// the scale factor as its scale, so every element's world position is its pivot in screen pixels.
// A Canvas below another Canvas adds nothing; its element is laid out like any other.
#pragma once

#include <glm/glm.hpp>
#include <optional>

#include "engine/core/Behaviour.h"

namespace rb {

class LayoutRect;
class SceneObject;

class Canvas : public Behaviour {
  RB_BEHAVIOUR(Canvas)
 public:
  static constexpr glm::vec2 kReferenceResolution{1920.0f, 1080.0f};

  explicit Canvas(int sortOrder = 0) : sortOrder(sortOrder) {}

  int SortOrder() const { return sortOrder; }
  void SetSortOrder(int order) { sortOrder = order; }
  glm::vec2 ReferenceResolution() const { return reference; }
  void SetReferenceResolution(glm::vec2 size);
  // 0 scales by the width alone, 1 by the height alone, between them a blend (in log space).
  float MatchWidthOrHeight() const { return match; }
  void SetMatchWidthOrHeight(float value);
  // Scales by the smaller of the two ratios instead, so the whole reference layout stays on the screen
  // at any shape (a layout that fills 1920 wide would overlap itself on a 4:3 window otherwise).
  bool KeepsWholeLayout() const { return keepWhole; }
  void SetKeepWholeLayout(bool on) { keepWhole = on; }

  // The screen this canvas fills: the Input module's screen, or one set here (headless tests).
  glm::vec2 ScreenSize() const;
  void SetScreenSize(glm::vec2 size);
  void UseEngineScreenSize() { screenOverride.reset(); }
  void CopySettingsFrom(const Canvas& other);  // reference, match, keeping the whole layout and screen

  float ScaleFactor() const;
  glm::vec2 Size() const;  // in canvas units: the screen divided by the scale factor
  bool IsRoot() const;     // no Canvas above it

  // Places every element below the canvas and tells the LayoutChangeHandlers of elements whose size
  // on screen changed. The EventSystem runs it at the start of every frame and before drawing.
  void UpdateLayout();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void Describe(nlohmann::json& out) const override;

 private:
  // What an element's children need of it: the pass walks down once, so that no element has to look
  // its parents up again.
  struct Placed {
    glm::vec2 size;
    glm::vec2 pivot;
    glm::vec3 scale;  // lossy
    bool active;
  };
  void Visit(SceneObject& object, const Placed& parent, std::vector<LayoutRect*>& changed);
  void Measure(SceneObject& object, LayoutRect& rect, const Placed& placed, std::vector<LayoutRect*>& changed);

  int sortOrder = 0;
  glm::vec2 reference = kReferenceResolution;
  float match = 0.5f;
  bool keepWhole = false;
  std::optional<glm::vec2> screenOverride;
};

}  // namespace rb
