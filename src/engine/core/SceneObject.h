// SceneObject: a named node of a Scene with a tag, a layer, an active flag, a Transform and components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace rb {

class Scene;

class SceneObject {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }
  const std::string& Tag() const { return tag; }
  void SetTag(std::string value);
  int Layer() const { return layer; }
  void SetLayer(int value);
  void SetLayerRecursive(int value);

  bool ActiveSelf() const { return activeSelf; }
  // Active itself and every ancestor too. Asked by every behaviour call, so each object keeps the answer,
  // brought up to date for its whole subtree by SetActive and reparenting.
  bool ActiveInHierarchy() const { return !destroyed && activeInHierarchy; }
  void SetActive(bool value);

  Transform& GetTransform() { return transform; }
  const Transform& GetTransform() const { return transform; }
  Scene& GetScene() const { return scene; }
  const LifeToken& Life() const { return life; }
  bool Destroyed() const { return destroyed; }
  SceneObject* Parent() const { return transform.Parent() ? &transform.Parent()->Object() : nullptr; }
  std::vector<SceneObject*> Children() const;
  std::string Path() const;  // "Root/Child/Leaf"

  template <typename T, typename... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Behaviour, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }

  template <typename T>
  T* GetComponent() const {
    for (auto& c : components)
      if (auto* t = As<T>(c.get())) return t;
    return nullptr;
  }
  // The component as a T, or null. A final class is matched by its type alone, which is much
  // cheaper than a cast walking the hierarchy (the layout asks every element for its rectangle).
  template <typename T>
  static T* As(Behaviour* b) {
    if constexpr (std::is_final_v<T>)
      return typeid(*b) == typeid(T) ? static_cast<T*>(b) : nullptr;
    else
      return dynamic_cast<T*>(b);
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first; inactive objects are skipped unless asked for.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* child : transform.Children())
      if (auto* t = child->Object().template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // The same walk calling `f(T&)` in place: no list is built (for per-hit passes over a fighter's tree).
  template <typename T, typename F>
  void ForEachInChildren(F&& f, bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get())) f(*t);
    for (auto* child : transform.Children()) child->Object().template ForEachInChildren<T>(f, includeInactive);
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->Parent())
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Behaviour>>& Components() const { return components; }

  SceneObject* FindChild(std::string_view childName) const;       // direct children, also inactive
  SceneObject* FindDescendant(std::string_view childName) const;  // depth first, also inactive

 private:
  friend class Scene;
  friend class Transform;
  // Its parent changed (Transform::SetParent): the activity of the subtree, the scene's roots and the
  // scene's kept lists that hold anything of the subtree follow.
  void ParentChanged(bool hadParent);
  void RefreshActivity();  // this object and its subtree, from the parent's answer
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (auto& c : components)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto* child : transform.Children()) child->Object().template CollectInChildren<T>(out, includeInactive);
  }
  void Attach(std::unique_ptr<Behaviour> component);
  void NotifyActiveChanged();

  Scene& scene;
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool activeSelf = true;
  bool activeInHierarchy = true;  // activeSelf of this object and all its ancestors
  bool isRoot = false;            // in the scene's list of roots
  bool constructed = false;       // its creation steps have been run (or it was made outside a build)
  bool destroyed = false;
  Transform transform;
  std::vector<std::unique_ptr<Behaviour>> components;
  LifeToken life;
};

}  // namespace rb
