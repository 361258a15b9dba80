/*
 * Shows a playing replay in the window with its own speed, cameras and status panel. Frame reads
 * the controls, turns real time into recorded frames through `owed`, and draws by itself when no
 * drawn frame ran. The free camera is an object inside the replay's scene, so whatever restarts
 * the replay must clear both camera handles and let UpdateCamera build it again. Code that runs
 * frames unseen switches the renderer's drawing off and has to switch it back on afterwards.
 */
#include "replay/ReplayViewer.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiPainter.h"
#include "replay/ReplayPlayer.h"

namespace rb {

namespace {

constexpr const char* kFreeCameraName = "ReplayCamera";
constexpr int kMaxFramesPerPass = 8;  // 2x at a slow frame rate, without spiralling

// Drops fractions and has no hours: 125.9 gives "2:05" and 3700 gives "61:40".
std::string Clock(double seconds) {
  int s = static_cast<int>(seconds);
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

}  // namespace

ReplayViewer::ReplayViewer(Engine& e, ReplayPlayer& p, Renderer* r, EngineModule* w)
    : engine(e), player(p), renderer(r), window(w) {
  if (renderer)
    overlay = renderer->AddOverlay([this](UiPainter& painter, glm::ivec2 screen) {
      if (clean) return;
      // A fortieth of the screen height, so 1080 lines give 27; below 560 lines the minimum of 14
      // takes over.
      float size = std::max(14.0f, std::round(static_cast<float>(screen.y) / 40.0f));
      TextStyle style;
      style.size = size;
      style.wrap = false;
      style.colour = glm::vec4(1.0f, 0.93f, 0.75f, 1.0f);
      std::string text = StatusLine();
      std::string help =
          "Space pause  Right step  1-4 speed  Left back 10 s  C camera  Tab fighter  - = field of view  H clean view  "
          "F12 picture  Esc menu";
      glm::vec2 extent = painter.MeasureText(text, size);
      float pad = std::round(size * 0.5f);
      // The panel is `extent.y * 2.6 + pad * 2` high, so the third `pad` is the gap left under it.
      float y = static_cast<float>(screen.y) - extent.y * 2.6f - pad * 3;
      painter.DrawRect({pad, y, static_cast<float>(screen.x) - pad * 2, extent.y * 2.6f + pad * 2},
                       glm::vec4(0.03f, 0.03f, 0.05f, 0.7f), pad);
      painter.DrawText(text, {pad * 2, y + pad, static_cast<float>(screen.x), extent.y + 4}, style);
      style.size = size * 0.7f;
      style.colour = glm::vec4(0.85f, 0.88f, 0.92f, 1.0f);
      painter.DrawText(help, {pad * 2, y + pad + extent.y * 1.35f, static_cast<float>(screen.x), extent.y + 4}, style);
      // The progress bar along the top of the panel.
      double total = 0.0;
      if (const Replay* rep = player.Current()) total = rep->Seconds();
      float fraction = total > 0 ? static_cast<float>(std::clamp(player.Elapsed() / total, 0.0, 1.0)) : 0.0f;
      painter.DrawRect({pad, y - 6, (static_cast<float>(screen.x) - pad * 2) * fraction, 4},
                       glm::vec4(0.95f, 0.55f, 0.2f, 1.0f));
    });
}

// Takes the overlay away, as its lambda holds `this`, and undoes a clean view that is still on.
ReplayViewer::~ReplayViewer() {
  if (renderer) {
    renderer->RemoveOverlay(overlay);
    renderer->SetSceneUiHidden(false);
    renderer->SetDrawEveryFrame(true);
  }
}

std::string ReplayViewer::StatusLine() const {
  static constexpr const char* kSpeedNames[] = {"1/4", "1/2", "1x", "2x"};
  const Replay* r = player.Current();
  std::string camera = mode == CameraMode::Game ? "game camera" : mode == CameraMode::Orbit ? "orbit" : "flying";
  if (mode == CameraMode::Orbit) {
    // Target is not const but changes no member, so the cast is only there to call it.
    if (SceneObject* t = const_cast<ReplayViewer*>(this)->Target()) camera += " " + t->Name();
  }
  return fmt::format("REPLAY  {}  {} / {}  {}{}  {}  fov {:.0f}", r ? r->scene : std::string(), Clock(player.Elapsed()),
                     Clock(r ? r->Seconds() : 0.0), kSpeedNames[speedIndex], paused ? "  PAUSED" : "", camera, fov);
}

// The clamp also keeps StatusLine's lookup inside its four speed names.
void ReplayViewer::SetSpeedIndex(int index) { speedIndex = std::clamp(index, 0, 3); }

void ReplayViewer::StepOneFrame() {
  paused = true;
  player.Step();
}

// Playback only runs forward, so going back means playing again from the start: at 25 s, a jump of
// 10 s restarts up to the frame at 15 s. A jump past the beginning lands on frame 0's time.
// `stopAt` stays, so a kill cam still ends at the same frame.
void ReplayViewer::JumpBack(double seconds) {
  std::size_t target = player.FrameAt(std::max(0.0, player.Elapsed() - seconds));
  std::string error;
  // The replay's own frames drawn on the way would only slow the jump down.
  if (renderer) renderer->SetDrawEveryFrame(false);
  if (!player.Restart(target, error)) engine.GetLog().Warning("replay: " + error);
  if (renderer) renderer->SetDrawEveryFrame(true);
  freeCamera = nullptr;  // it went with the old scene
  gameCamera = nullptr;
  // Time owed or held before the jump must not count at the new position.
  owed = 0.0;
  endHeld = 0.0;
  UpdateCamera();
}

void ReplayViewer::KillCam(std::size_t from, std::size_t to) {
  if (renderer) renderer->SetDrawEveryFrame(false);
  std::string error;
  if (!player.Restart(from, error)) engine.GetLog().Warning("replay: " + error);
  if (renderer) renderer->SetDrawEveryFrame(true);
  freeCamera = nullptr;
  gameCamera = nullptr;
  // At least one frame plays, and the value cannot be 0, which stands for no stop.
  stopAt = std::max(to, from + 1);
  targetIndex = 0;  // the player comes first
  SetSpeedIndex(0);
  SetOrbit(35.0f, 12.0f, 3.5f);
  SetCameraMode(CameraMode::Orbit);
}

// Plays on undrawn until `ended` reports true, then shows the stretch around that moment: found at
// 62 s with 3 before and 1 after, it covers 59 to 63 s. `ended` is asked only after a Step. When
// it stays false the replay is left played to its end and no kill cam starts.
bool ReplayViewer::KillCamAt(const std::function<bool()>& ended, double before, double after) {
  if (renderer) renderer->SetDrawEveryFrame(false);
  bool found = false;
  while (!player.Finished()) {
    player.Step();
    if ((found = ended())) break;
  }
  if (renderer) renderer->SetDrawEveryFrame(true);
  if (!found) return false;
  const double at = player.Elapsed();
  KillCam(player.FrameAt(std::max(0.0, at - before)), std::min(player.FrameCount(), player.FrameAt(at + after)));
  return true;
}

void ReplayViewer::SetCameraMode(CameraMode m) {
  mode = m;
  UpdateCamera();
}

// The index just grows; Target wraps it, so with two fighters index 2 is the first one again.
void ReplayViewer::NextTarget() {
  ++targetIndex;
  UpdateCamera();
}

// The angle applies to the free camera alone, so changing it leaves the game camera for the orbit.
void ReplayViewer::SetFieldOfView(float degrees) {
  fov = std::clamp(degrees, 15.0f, 110.0f);
  if (mode == CameraMode::Game) mode = CameraMode::Orbit;
  UpdateCamera();
}

void ReplayViewer::SetCleanView(bool on) {
  clean = on;
  if (renderer) renderer->SetSceneUiHidden(on);
}

// The pitch limit stops short of straight up or down, where the view would be vertical and yaw
// would no longer move the eye.
void ReplayViewer::SetOrbit(float yawDegrees, float pitchDegrees, float dist) {
  yaw = yawDegrees;
  pitch = std::clamp(pitchDegrees, -80.0f, 80.0f);
  distance = std::clamp(dist, 1.0f, 40.0f);
  UpdateCamera();
}

// Looks the fighters up afresh on each call, so no pointer outlives a restarted scene. Objects
// tagged "Player" come before those tagged "Ai", which is why index 0 is the player. Null without
// a scene or fighters.
SceneObject* ReplayViewer::Target() {
  Scene* scene = engine.CurrentScene();
  if (!scene) return nullptr;
  std::vector<SceneObject*> fighters = scene->FindAllWithTag("Player");
  for (SceneObject* ai : scene->FindAllWithTag("Ai")) fighters.push_back(ai);
  if (fighters.empty()) return nullptr;
  return fighters[static_cast<std::size_t>(targetIndex) % fighters.size()];
}

void ReplayViewer::UpdateCamera() {
  Scene* scene = engine.CurrentScene();
  if (!scene) return;
  if (mode == CameraMode::Game) {
    // The game's camera gets back the main flag it had. The free one is only switched off, ready
    // for the next change of mode.
    if (Camera* game = gameCamera.Get()) game->SetMain(gameCameraWasMain);
    if (SceneObject* cam = freeCamera.Get()) cam->SetActive(false);
    gameCamera = nullptr;
    return;
  }
  if (!freeCamera) {
    // Taken before the free camera exists, so the game's is what FindMain gives.
    if (Camera* game = Camera::FindMain(*scene)) {
      gameCamera = game;
      gameCameraWasMain = game->IsMain();
      // Start from where the game's camera looks, so switching does not jump.
      glm::vec3 at = game->GetTransform().Position();
      glm::vec3 f = game->GetTransform().Forward();
      flyAt = at;
      // Yaw 0 looks along +z and 90 along +x; positive pitch looks down, matching the direction
      // built for flying below. The clamp keeps a rounding error from taking asin out of its
      // range.
      flyYaw = glm::degrees(std::atan2(f.x, f.z));
      flyPitch = glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f)));
    }
    SceneObject& o = scene->CreateObject(kFreeCameraName);
    Camera& c = o.AddComponent<Camera>();
    if (Camera* game = gameCamera.Get()) {
      c.SetClearColour(game->ClearColour());
      c.SetClipPlanes(game->NearClip(), game->FarClip());
    }
    freeCamera = &o;
  }
  SceneObject& o = *freeCamera.Get();
  o.SetActive(true);
  Camera* c = o.GetComponent<Camera>();
  if (!c) return;
  if (Camera* game = gameCamera.Get()) game->SetMain(false);
  c->SetMain(true);
  c->SetFieldOfView(fov);
  if (mode == CameraMode::Orbit) {
    // The point to circle when there is no fighter to follow.
    glm::vec3 centre(0.0f, 1.0f, 0.0f);
    if (SceneObject* t = Target()) centre = t->GetTransform().Position() + glm::vec3(0.0f, 1.1f, 0.0f);
    float y = glm::radians(yaw), p = glm::radians(pitch);
    // A unit vector from the centre to the eye. Yaw 35, pitch 12 and distance 3.5 put the eye
    // about 1.96 along x, 0.73 up and 2.80 along z.
    glm::vec3 offset(std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p));
    glm::vec3 eye = centre + offset * distance;
    o.GetTransform().SetPositionAndRotation(eye, LookRotation(centre - eye));
  } else {
    float y = glm::radians(flyYaw), p = glm::radians(flyPitch);
    glm::vec3 forward(std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p));
    o.GetTransform().SetPositionAndRotation(flyAt, LookRotation(forward));
  }
}

// Held keys and the stick are scaled by real time, so the camera moves at the same rate whatever
// the playback speed, and also while paused.
void ReplayViewer::ReadControls(Input& in, double realDelta) {
  if (in.GetKeyDown(Key::Escape)) done = true;
  if (in.GetKeyDown(Key::Space)) paused = !paused;
  if (in.GetKeyDown(Key::Right) && paused) StepOneFrame();
  if (in.GetKeyDown(Key::Left) || in.GetKeyDown(Key::Backspace)) JumpBack();
  // Relies on the digit keys having consecutive values from Digit1.
  for (int i = 0; i < 4; ++i)
    if (in.GetKeyDown(static_cast<Key>(static_cast<int>(Key::Digit1) + i))) SetSpeedIndex(i);
  if (in.GetKeyDown(Key::C))
    SetCameraMode(mode == CameraMode::Game    ? CameraMode::Orbit
                  : mode == CameraMode::Orbit ? CameraMode::Fly
                                              : CameraMode::Game);
  if (in.GetKeyDown(Key::Tab)) NextTarget();
  if (in.GetKeyDown(Key::H)) SetCleanView(!clean);
  if (in.GetKey(Key::Minus) || in.GetKey(Key::Equals))
    SetFieldOfView(fov + (in.GetKey(Key::Equals) ? 30.0f : -30.0f) * static_cast<float>(realDelta));
  if (mode == CameraMode::Game) return;
  const float dt = static_cast<float>(realDelta);
  glm::vec2 look(0.0f);
  // The mouse delta is already the movement of this pass, so unlike the stick it is not multiplied
  // by `dt`.
  if (in.GetMouseButton(1)) look += in.MouseDelta() * 0.25f;
  look += in.RightStick() * 120.0f * dt;
  if (mode == CameraMode::Orbit) {
    if (in.GetKey(Key::Up)) look.y += 60.0f * dt;
    if (in.GetKey(Key::Down)) look.y -= 60.0f * dt;
    // Each unit of scroll multiplies the distance by 0.9, so 3.5 becomes 3.15, and scrolling the
    // other way moves out. SetOrbit applies the limits and updates the camera.
    SetOrbit(yaw + look.x, pitch - look.y, distance * std::pow(0.9f, in.ScrollDelta()));
  } else {
    flyYaw += look.x;
    flyPitch = std::clamp(flyPitch + look.y, -85.0f, 85.0f);
    float y = glm::radians(flyYaw);
    // Both directions are level, so looking down does not make W lose height; only E and Q change
    // it.
    glm::vec3 forward(std::sin(y), 0.0f, std::cos(y)), right(-std::cos(y), 0.0f, std::sin(y));
    float speed = (in.GetKey(Key::LeftShift) ? 12.0f : 4.0f) * dt;
    if (in.GetKey(Key::W)) flyAt += forward * speed;
    if (in.GetKey(Key::S)) flyAt -= forward * speed;
    if (in.GetKey(Key::D)) flyAt += right * speed;
    if (in.GetKey(Key::A)) flyAt -= right * speed;
    if (in.GetKey(Key::E)) flyAt.y += speed;
    if (in.GetKey(Key::Q)) flyAt.y -= speed;
    UpdateCamera();
  }
}

void ReplayViewer::Frame(double realDelta) {
  Input& controls = player.Controls();
  controls.Update(realDelta);
  ReadControls(controls, realDelta);
  if (done) return;

  bool stepped = false;
  const bool ended = stopAt > 0 && player.FrameIndex() >= stopAt;
  if (!paused && !player.Finished() && !ended) {
    // `owed` carries leftovers between passes. If Speed() gives 0.25, passes of 1/60 s add 1/240
    // each, and a recorded frame of 1/60 s runs on every fourth one.
    owed += realDelta * Speed();
    int frames = 0;
    // Frames the speed owes, each at its recorded length; only the last of a pass is drawn.
    while (!player.Finished() && frames < kMaxFramesPerPass && !(stopAt > 0 && player.FrameIndex() >= stopAt)) {
      double next = player.Current()->frames[player.FrameIndex()].realDelta;
      if (owed + 1e-9 < next) break;
      owed -= next;
      // Worked out before Step, so FrameIndex() is still the frame about to run and the one after
      // it decides whether the pass goes on. The min keeps that lookup inside the list at the
      // final frame.
      bool last =
          player.Finished() || frames + 1 == kMaxFramesPerPass ||
          owed + 1e-9 < player.Current()->frames[std::min(player.FrameIndex() + 1, player.FrameCount() - 1)].realDelta;
      if (renderer) renderer->SetDrawEveryFrame(last);
      player.Step();
      stepped = stepped || last;
      ++frames;
    }
    // A pass that reached the limit forgets the rest of its debt: a slow machine plays slower
    // instead of falling ever further behind.
    if (frames == kMaxFramesPerPass) owed = 0.0;
    if (renderer) renderer->SetDrawEveryFrame(true);
    if (mode != CameraMode::Game) UpdateCamera();
  }
  if (player.Finished() || (stopAt > 0 && player.FrameIndex() >= stopAt)) {
    // At the end of a kill cam a pause is lifted, so it closes after kEndHold; a full replay that
    // is paused at its end stays open.
    paused = paused && stopAt == 0;
    endHeld += realDelta;
    if (endHeld >= kEndHold && !paused) done = true;
  }
  // Only a drawn frame sets `stepped`, so a pass cut short by `stopAt` or the replay's end after
  // undrawn frames still gets its picture here.
  if (!stepped) Draw(false);
}

// Polls, places the camera and then renders, so the picture has the current placement. Frame has
// already read the controls by now, so input polled here counts in the next pass.
void ReplayViewer::Draw(bool) {
  // No frame ran: the window still polls (the controls arrive that way) and the picture still draws,
  // so the free camera moves over a paused match.
  if (window) window->BeginFrame(engine);
  if (mode != CameraMode::Game) UpdateCamera();
  if (renderer) renderer->Render(engine);
}

}  // namespace rb
