/*
 * Checks a camera's mapping between world and screen in both directions, the order in which the
 * main camera is chosen, and the limits kept on its lens settings. Each test loads its own small
 * scene, and the cameras are used directly without drawing a frame.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "engine/render/Camera.h"

namespace rb::test {
namespace {

TEST(Camera, ProjectsWhatItLooksAtToTheScreenCentreAndBack) {
  SceneFixture f;
  Camera* cam = nullptr;
  f.Load([&](Scene& s) {
    auto& o = s.CreateObject("Cam");
    o.GetTransform().SetPosition({1, 2, -5});
    o.GetTransform().SetRotation(LookRotation(glm::vec3(0, 0, 1)));
    cam = &o.AddComponent<Camera>();
  });
  glm::vec2 screen(1280, 720);
  // The point lies straight ahead of the camera, from z = -5 to z = 5, so it falls on the middle
  // of the screen. The third value is the depth, 10.
  glm::vec3 centre = cam->WorldToScreenPoint({1, 2, 5}, screen);
  EXPECT_NEAR(centre.x, 640.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 360.0f, 1e-3f);
  EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
  // The object's right is -X; screen y runs up from the bottom, as in the UI.
  glm::vec3 right = cam->WorldToScreenPoint({0, 2, 5}, screen);
  glm::vec3 up = cam->WorldToScreenPoint({1, 3, 5}, screen);
  EXPECT_GT(right.x, 640.0f);
  EXPECT_GT(up.y, 360.0f);
  EXPECT_LT(cam->WorldToScreenPoint({1, 2, -10}, screen).z, 0.0f);  // behind

  Ray ray = cam->ScreenPointToRay({right.x, right.y}, screen);
  // Stretches the ray until it has gone 10 along z, the depth of the projected point, which must
  // lead back to (0, 2, 5).
  glm::vec3 hit = ray.origin + ray.direction * (10.0f / ray.direction.z);
  EXPECT_NEAR(hit.x, 0.0f, 1e-3f);
  EXPECT_NEAR(hit.y, 2.0f, 1e-3f);
}

TEST(Camera, TheMainCameraIsTheFlaggedOneThenTheTaggedOneThenTheFirstActive) {
  SceneFixture f;
  Scene& s = f.Load([](Scene& s) {
    s.CreateObject("Off").AddComponent<Camera>().SetEnabled(false);
    s.CreateObject("First").AddComponent<Camera>();
    auto& tagged = s.CreateObject("Tagged");
    tagged.SetTag("MainCamera");
    tagged.AddComponent<Camera>();
    s.CreateObject("Flagged").AddComponent<Camera>().SetMain(true);
  });
  // Searches anew on each call, because the checks below take away the current winner one at a
  // time, by switching off either its object or its camera.
  auto main = [&] { return Camera::FindMain(s) ? Camera::FindMain(s)->Object().Name() : std::string("none"); };
  EXPECT_EQ(main(), "Flagged");
  s.Find("Flagged")->SetActive(false);
  EXPECT_EQ(main(), "Tagged");
  s.Find("Tagged")->GetComponent<Camera>()->SetEnabled(false);
  EXPECT_EQ(main(), "First");
  s.Find("First")->SetActive(false);
  EXPECT_EQ(main(), "none");
}

TEST(Camera, KeepsItsLensSettingsSane) {
  SceneFixture f;
  Camera* cam = nullptr;
  f.Load([&](Scene& s) { cam = &s.CreateObject("Cam").AddComponent<Camera>(); });
  // A negative near plane and a far plane behind it must both be corrected.
  cam->SetClipPlanes(-1.0f, -5.0f);
  EXPECT_GT(cam->NearClip(), 0.0f);
  EXPECT_GT(cam->FarClip(), cam->NearClip());
  cam->SetFieldOfView(400.0f);
  EXPECT_LT(cam->FieldOfView(), 180.0f);
}

}  // namespace
}  // namespace rb::test
