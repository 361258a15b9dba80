// The scenario step {"screenshot": "file.png"}: captures the current frame into that file, drawing it
// on demand when frames are not drawn for a screen.
#pragma once

#include <functional>
#include <string>

namespace rb {

class Engine;
class Renderer;
class ScenarioRunner;

// Gives the renderer to capture with, opening a display on first use when the run has none; null with
// the reason in `error`.
using ScreenshotDisplay = std::function<Renderer*(Engine& engine, std::string& error)>;

void RegisterScreenshotStep(ScenarioRunner& runner, ScreenshotDisplay display);

}  // namespace rb
