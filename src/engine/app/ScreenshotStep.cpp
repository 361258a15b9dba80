/*
 * Registers the scripted step that saves a picture: one lambda checks the step's file name at
 * validation, the other gets a renderer from the caller's display callback and has it write the
 * file.
 */
#include "engine/app/ScreenshotStep.h"

#include <nlohmann/json.hpp>

#include "engine/app/ScenarioRunner.h"
#include "engine/render/Renderer.h"

namespace rb {

void RegisterScreenshotStep(ScenarioRunner& runner, ScreenshotDisplay display) {
  runner.RegisterStep("screenshot", {[](const nlohmann::json& s) {
                                       return s["screenshot"].is_string() && !s["screenshot"].get<std::string>().empty()
                                                  ? std::string()
                                                  : std::string("expected a file name");
                                     },
                                     [display = std::move(display)](ScenarioRunner& r, const nlohmann::json& s) {
                                       std::string error;
                                       // The callback is asked only when the step runs, so a
                                       // scenario refused at validation never gets as far as a
                                       // display. Null ends the step with its reason; the
                                       // non-empty text marks failure.
                                       Renderer* renderer = display(r.GetEngine(), error);
                                       if (!renderer) return "no display for the screenshot: " + error;
                                       std::string file = s["screenshot"].get<std::string>();
                                       return renderer->SaveScreenshot(r.GetEngine(), file) ? std::string()
                                                                                            : "could not write " + file;
                                     }});
}

}  // namespace rb
