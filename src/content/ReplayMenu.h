// ReplayMenu: the menu's "ReplaysButton" and its "ReplaysPanel", which lists the kept replays (then the
// most recent ones), newest first, each a button "ReplayEntry<i>" that plays it in the window.
#pragma once

namespace rb {

class Scene;
class SceneObject;

void AddReplayMenu(SceneObject& canvas, SceneObject& overlays, Scene& scene);

}  // namespace rb
