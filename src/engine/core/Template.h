// Template: a named factory that builds an object tree; Scene::Instantiate places and creates it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rb {

class SceneObject;

class Template {
 public:
  using Builder = std::function<void(SceneObject& root)>;  // fills in the root (name, components, children)
  Template(std::string name, Builder builder) : name(std::move(name)), builder(std::move(builder)) {}
  const std::string& Name() const { return name; }
  void Build(SceneObject& root) const {
    if (builder) builder(root);
  }

 private:
  std::string name;
  Builder builder;
};

using TemplateRef = std::shared_ptr<const Template>;

inline TemplateRef MakeTemplate(std::string name, Template::Builder builder) {
  return std::make_shared<const Template>(std::move(name), std::move(builder));
}

}  // namespace rb
