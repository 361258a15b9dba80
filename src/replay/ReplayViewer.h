// ReplayViewer: watching a replay in the window, with its controls and the photo mode.
//
//   Space pause · Right (paused) one frame · 1 2 3 4 speed 1/4, 1/2, 1x, 2x · Left / Backspace ten
//   seconds back (replayed from the start, fast) · C camera: the game's, orbiting a fighter, flying ·
//   Tab the next fighter · mouse with the right button held, or the arrows, turns the free camera; the
//   wheel zooms; W A S D, Q and E fly · - and = field of view · H the clean view (no HUD) · F12 a
//   screenshot · Escape back to the menu.
//
// The free camera is an object of its own in the replay's scene, made main while it is used; the
// game's camera keeps running, since the recorded fighter walks relative to it. Nothing the viewer
// does reaches the match: its keys arrive through the player's Controls(), never the game's input.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"

namespace rb {

class Camera;
class Engine;
class EngineModule;
class Input;
class Renderer;
class ReplayPlayer;
class SceneObject;

class ReplayViewer {
 public:
  enum class CameraMode { Game, Orbit, Fly };
  static constexpr double kSpeeds[] = {0.25, 0.5, 1.0, 2.0};
  static constexpr double kJumpBack = 10.0;  // seconds
  static constexpr double kEndHold = 2.0;    // real seconds the last frame stays before the menu

  // `window` polls the events while no frame runs (pause, slow motion); may be null headless.
  ReplayViewer(Engine& engine, ReplayPlayer& player, Renderer* renderer, EngineModule* window);
  ~ReplayViewer();
  ReplayViewer(const ReplayViewer&) = delete;
  ReplayViewer& operator=(const ReplayViewer&) = delete;

  // One pass of the window loop: reads the controls, plays as many frames as the speed owes (none
  // while paused), draws.
  void Frame(double realDelta);
  // The replay ended (and its hold passed) or Escape was pressed.
  bool Done() const { return done; }

  void SetPaused(bool value) { paused = value; }
  bool Paused() const { return paused; }
  void SetSpeedIndex(int index);
  double Speed() const { return kSpeeds[speedIndex]; }
  void StepOneFrame();
  void JumpBack(double seconds = kJumpBack);
  void SetCameraMode(CameraMode mode);
  CameraMode Mode() const { return mode; }
  void NextTarget();
  void SetFieldOfView(float degrees);
  float FieldOfView() const { return fov; }
  void SetCleanView(bool on);
  bool CleanView() const { return clean; }
  // The free camera's pose (orbit angles around the target, or the flying position and look).
  void SetOrbit(float yawDegrees, float pitchDegrees, float distance);
  std::string StatusLine() const;
  // The kill-cam: plays from `from` to `to` (frame indices) at 1/4 speed around the player, then is done.
  void KillCam(std::size_t from, std::size_t to);
  // Plays fast until `ended` first holds (the final blow), then the kill-cam from `before` seconds
  // ahead of it to `after` seconds past it. False when it never holds.
  bool KillCamAt(const std::function<bool()>& ended, double before = 2.5, double after = 1.5);

 private:
  void ReadControls(Input& controls, double realDelta);
  void UpdateCamera();
  SceneObject* Target();
  void Draw(bool stepped);

  Engine& engine;
  ReplayPlayer& player;
  Renderer* renderer;
  EngineModule* window;
  int overlay = -1;
  bool paused = false;
  bool done = false;
  bool clean = false;
  int speedIndex = 2;
  double owed = 0.0;
  double endHeld = 0.0;
  CameraMode mode = CameraMode::Game;
  int targetIndex = 0;
  float fov = 60.0f;
  float yaw = 30.0f, pitch = 15.0f, distance = 4.5f;
  glm::vec3 flyAt{0.0f, 3.0f, -8.0f};
  float flyYaw = 0.0f, flyPitch = 10.0f;
  std::size_t stopAt = 0;  // a kill-cam ends there; 0 plays to the end
  Ref<SceneObject> freeCamera;
  Ref<Camera> gameCamera;  // main until the free camera takes over
  bool gameCameraWasMain = false;
};

}  // namespace rb
