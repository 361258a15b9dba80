// Services: the per-Engine registry through which behaviours reach platform services and modules.
// One registry per Engine, never a global: tests build several engines side by side.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace rb {

class Services {
 public:
  template <typename T>
  void Provide(std::shared_ptr<T> service) {
    items[std::type_index(typeid(T))] = std::move(service);
  }
  template <typename T>
  T* Find() const {
    auto it = items.find(std::type_index(typeid(T)));
    return it == items.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <typename T>
  std::shared_ptr<T> Shared() const {
    auto it = items.find(std::type_index(typeid(T)));
    return it == items.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  template <typename T>
  void Remove() {
    items.erase(std::type_index(typeid(T)));
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> items;
};

}  // namespace rb
