/*
 * Registers a console command that reports what animators are doing. The handler looks the name up
 * in the current scene when the command runs, gathers the matching objects and joins one status
 * line per animator. The lambda keeps a reference to the engine, so the engine must outlive the
 * registration.
 */
#include "engine/anim/AnimCommands.h"

#include <fmt/format.h>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb {

void RegisterAnimCommands(Engine& engine) {
  engine.GetConsole().Register(
      "anim", {{"NAME", ArgKind::Rest}},
      "lists the current state of every animation layer of the object NAME, or of every object tagged NAME",
      [&engine](const ConsoleArgs& args) {
        Scene* scene = engine.CurrentScene();
        if (!scene) return ConsoleResult{false, "no scene"};
        const std::string& name = args.Str(0);
        std::vector<SceneObject*> targets;
        // An object's name wins over a tag: tags are tried only when no object is found.
        if (SceneObject* o = scene->Find(name))
          targets.push_back(o);
        else
          targets = scene->FindAllWithTag(name);
        std::string text;
        for (SceneObject* o : targets)
          for (Animator* a : o->GetComponents<Animator>())
            text += fmt::format("{}{}: {}", text.empty() ? "" : "\n", o->Path(), a->StatusLine());
        if (targets.empty()) return ConsoleResult{false, fmt::format("no object or tag '{}'", name)};
        // Checked after the targets, so a wrong name and an object without an animator give
        // different messages.
        if (text.empty()) return ConsoleResult{false, fmt::format("'{}' has no animator", name)};
        return ConsoleResult{true, text};
      });
}

}  // namespace rb
