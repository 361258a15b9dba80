// OptionsScreen: the "OptionsPanel", built into a canvas of the menu or a level's pause menu. Sections for
// Audio, Controls, Display, Graphics, Gameplay and Accessibility, picked by the tabs on its left; each
// setting has one control named after its key with "Option" appended ("musicVolumeOption"): a slider
// with its value beside it, an on/off button or a dropdown. Every change goes through ChangeSetting and
// so applies at once and is written; the controls follow changes made elsewhere (the console).
#pragma once

#include <string>

#include "engine/ui/LayoutRect.h"

namespace rb {

class Button;
class SceneObject;

// Builds the panel (hidden) to fill `parent`, with its own focus scope: the keys and the pad stay in it
// and Escape or the pad's B closes it. Returns the panel.
SceneObject& BuildOptionsPanel(SceneObject& parent);
// The "OptionsButton" under `parent` at `rect`, opening `panel`.
Button& AddOptionsButton(SceneObject& parent, const RectSpec& rect, SceneObject& panel, bool quiet);
// Opens and closes the panel; the panel's "OptionsCloseButton" and Escape while it is up close it.
void ShowOptionsPanel(SceneObject& panel, bool show);

}  // namespace rb
