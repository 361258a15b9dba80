/*
 * Builds two or three buttons on a match's end panel and wires each press to the engine's replay
 * player or recorder. Both are looked up at the moment of the press, and a press does nothing if
 * the object it needs is missing or a replay is playing.
 */
#include "content/ReplayButtons.h"

#include "content/MenuHud.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"

namespace rb {

using namespace menuhud;

void AddReplayButtons(SceneObject& panel) {
  Engine& engine = panel.GetScene().GetEngine();
  // The row stays centred: a win panel puts watch, keep and kill-cam at x = -420, 0 and 420, any
  // other panel puts watch and keep at -210 and 210.
  RectSpec cell = RectSpec::At({0.5f, 0.0f}, {-210.0f, 150.0f}, {380.0f, 78.0f});
  const bool win = panel.Name() == "PanelWin";
  if (win) cell.position.x -= 210.0f;  // three in the row: watch, keep, the kill-cam
  Button& watch = KeyButton(panel, "ReplayButton", cell, "panel.watchReplay", kButtonQuiet, 32.0f);
  watch.OnClick().AddPersistentListener([&engine] {
    // Inside a replay the same press was recorded: it only marks where the recording ended.
    ReplayPlayer* player = ReplayPlayer::Find(engine);
    if (!player || player->Playing()) return;
    player->RequestWatch();
  });
  if (win) {
    RectSpec last = cell;
    last.position.x += 840.0f;
    Button& kill = KeyButton(panel, "KillCamButton", last, "panel.killCam", kButtonQuiet, 32.0f);
    kill.OnClick().AddPersistentListener([&engine] {
      ReplayPlayer* player = ReplayPlayer::Find(engine);
      if (!player || player->Playing()) return;
      player->RequestWatch({}, true);
    });
  }
  cell.position.x += 420.0f;
  Button& keep = KeyButton(panel, "KeepReplayButton", cell, "panel.keepReplay", kButtonQuiet, 32.0f);
  Ref<Button> keepRef = &keep;
  keep.OnClick().AddPersistentListener([&engine, keepRef] {
    ReplayRecorder* recorder = ReplayRecorder::Find(engine);
    ReplayPlayer* player = ReplayPlayer::Find(engine);
    // A missing player does not stop keeping; only a missing recorder or a running replay does.
    if (!recorder || (player && player->Playing())) return;
    recorder->KeepCurrent();
    if (Button* b = keepRef.Get()) ButtonText(*b).SetKey("panel.replayKept");
  });
}

}  // namespace rb
