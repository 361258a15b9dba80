// Ref<T>: a weak handle to a scene object or component that reads as null once its target is destroyed.
#pragma once

#include <memory>

namespace rb {

// Every object and component owns one of these; Refs watch it.
using LifeToken = std::shared_ptr<const bool>;

inline LifeToken MakeLifeToken() { return std::make_shared<const bool>(true); }

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target, const LifeToken& token) : ptr(target), life(target ? token : LifeToken{}) {}
  // Any object or component converts: Ref<Foo> r = foo;
  Ref(T* target) : ptr(target) {  // NOLINT(google-explicit-constructor)
    if (target) life = target->Life();
  }
  Ref(T& target) : Ref(&target) {}  // NOLINT(google-explicit-constructor)
  template <typename U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : ptr(other.ptr), life(other.life) {}  // NOLINT

  T* Get() const { return life.expired() ? nullptr : ptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* o) const { return Get() == o; }
  std::weak_ptr<const bool> Token() const { return life; }
  void Reset() {
    ptr = nullptr;
    life.reset();
  }

 private:
  template <typename U>
  friend class Ref;
  T* ptr = nullptr;
  std::weak_ptr<const bool> life;
};

}  // namespace rb
