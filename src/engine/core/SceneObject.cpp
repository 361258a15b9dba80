/*
 * Holds an object's place in the scene: its tag, layer, activity, components and tree look-ups.
 * The transform carries the parent and child links, while this code caches whether the object is
 * active through all its ancestors and reports each change to the scene. Activity is refreshed
 * first, then look-up lists are marked stale, then behaviours are told.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <functional>

#include "engine/core/Scene.h"

namespace rb {

SceneObject::SceneObject(Scene& s, std::string n)
    : scene(s), name(std::move(n)), transform(*this), life(MakeLifeToken()) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetTag(std::string value) {
  if (value == tag) return;
  scene.TagChanged(tag);  // the lists of the old tag and of the new one
  tag = std::move(value);
  scene.TagChanged(tag);
}

void SceneObject::SetLayer(int value) { layer = value < 0 ? 0 : (value > 31 ? 31 : value); }

void SceneObject::SetLayerRecursive(int value) {
  SetLayer(value);
  for (auto* c : transform.Children()) c->Object().SetLayerRecursive(value);
}

void SceneObject::RefreshActivity() {
  const Transform* parent = transform.Parent();
  // Relies on the parent's cached flag being current, which is why the walk goes from the top
  // down.
  activeInHierarchy = activeSelf && (!parent || parent->Object().activeInHierarchy);
  for (auto* c : transform.Children()) c->Object().RefreshActivity();
}

void SceneObject::ParentChanged(bool hadParent) {
  bool hasParent = transform.Parent() != nullptr;
  // An object taken out of its parent becomes a root of the scene (it stays drawn and found), and one
  // given a parent leaves the roots. A destroyed object leaves the scene altogether.
  if (!destroyed && hadParent && !hasParent && !isRoot) {
    scene.roots.push_back(this);
    isRoot = true;
  } else if (isRoot && hasParent) {
    std::erase(scene.roots, this);
    isRoot = false;
  }
  RefreshActivity();
  scene.SubtreeChanged(*this);
}

void SceneObject::SetActive(bool value) {
  if (activeSelf == value) return;
  activeSelf = value;
  RefreshActivity();
  scene.SubtreeChanged(*this);
  // Comes last because the hooks it sets off may query the scene and need the new activity and
  // fresh lists.
  NotifyActiveChanged();
}

void SceneObject::NotifyActiveChanged() {
  // During a build nothing is notified; EndBuild creates the behaviours of whatever is active by
  // then.
  if (!constructed || destroyed) return;
  // Never-created behaviours that just became active get their creation steps first.
  if (ActiveInHierarchy()) scene.RunCreation(*this);
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    for (auto& c : o.components)
      if (c->created) c->UpdateLive();
    for (auto* child : o.transform.Children()) walk(child->Object());
  };
  walk(*this);
}

std::vector<SceneObject*> SceneObject::Children() const {
  std::vector<SceneObject*> out;
  out.reserve(transform.Children().size());
  for (auto* c : transform.Children()) out.push_back(&c->Object());
  return out;
}

std::string SceneObject::Path() const {
  std::string p = name;
  // Walks upwards and prepends, so c under b under a gives "a/b/c".
  for (SceneObject* o = Parent(); o; o = o->Parent()) p = o->name + "/" + p;
  return p;
}

void SceneObject::Attach(std::unique_ptr<Behaviour> component) {
  // Set before the scene hears of the component, as creation can run its hooks at once. On an
  // inactive object creation waits for activation.
  component->object = this;
  Behaviour& b = *component;
  components.push_back(std::move(component));
  scene.ComponentAdded(b);
  scene.Register(b);
  if (constructed && ActiveInHierarchy()) scene.CreateBehaviour(b);
}

SceneObject* SceneObject::FindChild(std::string_view childName) const {
  for (auto* c : transform.Children())
    if (c->Object().name == childName && !c->Object().destroyed) return &c->Object();
  return nullptr;
}

SceneObject* SceneObject::FindDescendant(std::string_view childName) const {
  for (auto* c : transform.Children()) {
    SceneObject& o = c->Object();
    if (o.destroyed) continue;
    // Each child is tested before its own descendants, and a whole branch is searched before the
    // next sibling.
    if (o.name == childName) return &o;
    if (auto* d = o.FindDescendant(childName)) return d;
  }
  return nullptr;
}

}  // namespace rb
