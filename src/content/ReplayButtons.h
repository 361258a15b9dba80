// ReplayButtons: "Watch replay" ("ReplayButton") and "Keep replay" ("KeepReplayButton") on a match's
// end panel. Watching ends the match's recording there and plays it in the window; keeping files the
// recording among the kept replays, which are never pruned.
#pragma once

namespace rb {

class SceneObject;

// Above the panel's row of buttons at the bottom.
void AddReplayButtons(SceneObject& panel);

}  // namespace rb
