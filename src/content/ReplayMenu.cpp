/*
 * Adds a button to the menu canvas and a hidden panel to the overlays, and fills the panel with
 * one row per replay file. The rows are made once, while the menu is built; opening and closing
 * only switch the panel's active state. Pressing a row hands its file path to the replay player,
 * looked up at that moment.
 */
#include "content/ReplayMenu.h"

#include <fmt/format.h>

#include "content/MenuHud.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"

namespace rb {

using namespace menuhud;

namespace {

constexpr int kRows = 7;

// "Game 2 · 2026-12-25 07:12 · 1:05 · win", or why the file does not play.
std::string RowText(const ReplayEntry& entry, const std::string& build) {
  // The file is read just for its label, once per row, so kRows also limits how many files are
  // read here.
  Replay r;
  ReplayReadResult read = ReplayFile::Read(entry.path, build, r);
  std::string kept = entry.kept ? "  (kept)" : "";
  if (!read.ok())
    return entry.name + (read.status == ReplayReadStatus::OtherBuild ? "  (another build)" : "  (damaged)") + kept;
  // Part seconds are dropped: 65.9 becomes 65 and shows as 1:05.
  int s = static_cast<int>(r.Seconds());
  std::string when = r.recordedAt.size() >= 16 ? r.recordedAt.substr(0, 16) : r.recordedAt;
  return fmt::format("{}  ·  {}  ·  {}:{:02}{}{}", r.scene, when, s / 60, s % 60,
                     r.result.empty() ? "" : "  ·  " + r.result, kept);
}

}  // namespace

void AddReplayMenu(SceneObject& canvas, SceneObject& overlays, Scene& scene) {
  Engine& engine = scene.GetEngine();
  ReplayRecorder* recorder = ReplayRecorder::Find(engine);
  Button& open = KeyButton(canvas, "ReplaysButton", RectSpec::At({0.0f, 1.0f}, {470.0f, -35.0f}, {230.0f, 100.0f}),
                           "menu.replays", kButtonQuiet, 32.0f);
  Image& shade = CreateImage(overlays, "ReplaysPanel", RectSpec::Stretch(), kPanelDark);
  SceneObject* panel = &shade.Object();
  Image& box = Panel(*panel, "ReplaysBox", RectSpec::At({0.5f, 0.5f}, {0.0f, 0.0f}, {1300.0f, 900.0f}));
  Caption(box.Object(), "ReplaysTitle", RectSpec::At({0.5f, 1.0f}, {0.0f, -30.0f}, {1200.0f, 90.0f}), "menu.replays",
          52.0f, kGold);

  std::vector<ReplayEntry> entries;
  if (recorder && recorder->Library()) {
    entries = recorder->Library()->Kept();
    // The full list is filtered so that a kept replay does not appear twice.
    for (const ReplayEntry& e : recorder->Library()->List())
      if (!e.kept) entries.push_back(e);
  }
  // Cutting after the merge gives kept replays the first claim on rows: 5 kept leave room for 2
  // others, 7 or more leave none.
  if (entries.size() > kRows) entries.resize(kRows);
  if (entries.empty())
    Caption(box.Object(), "NoReplays", RectSpec::At({0.5f, 0.5f}, {0.0f, 0.0f}, {1200.0f, 90.0f}), "menu.noReplays",
            36.0f);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    RectSpec row = RectSpec::At({0.5f, 1.0f}, {0.0f, -150.0f - 92.0f * static_cast<float>(i)}, {1220.0f, 80.0f});
    // Using the recorder unchecked holds here because entries is empty without one, so the loop
    // does not run.
    Button& b = CreateButton(box.Object(), fmt::format("ReplayEntry{}", i), row, RowText(entries[i], recorder->Build()),
                             entries[i].kept ? kButton : kButtonQuiet);
    // The listener needs its own copy of the path, since entries is gone when this function
    // returns.
    std::filesystem::path file = entries[i].path;
    b.OnClick().AddPersistentListener([&engine, file] {
      if (ReplayPlayer* player = ReplayPlayer::Find(engine)) player->RequestWatch(file);
    });
  }
  Button& close =
      KeyButton(box.Object(), "ReplaysCloseButton", RectSpec::At({0.5f, 0.0f}, {0.0f, 40.0f}, {380.0f, 90.0f}),
                "ad.close", kButtonQuiet, 32.0f);
  Ref<SceneObject> ref = panel;
  close.OnClick().AddPersistentListener([ref] {
    if (SceneObject* p = ref.Get()) p->SetActive(false);
  });
  panel->AddComponent<FocusScope>().onBack = [ref] {
    if (SceneObject* p = ref.Get()) p->SetActive(false);
  };
  open.OnClick().AddPersistentListener([ref] {
    if (SceneObject* p = ref.Get()) p->SetActive(true);
  });
  panel->SetActive(false);
}

}  // namespace rb
