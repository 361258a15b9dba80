/*
 * Loads the content data into a new shared context and registers that as an engine service as the
 * last step; Find asks the engine for it by type.
 */
#include "content/ContentContext.h"

#include <memory>

#include "engine/core/Engine.h"

namespace rb {

ContentContext* ContentContext::Find(Engine& engine) { return engine.Service<ContentContext>(); }

bool ContentContext::Install(Engine& engine, const std::filesystem::path& assets, std::string& error) {
  auto context = std::make_shared<ContentContext>();
  context->assets = assets;
  if (!ContentData::Load(assets, context->data, error)) return false;
  engine.GetServices().Provide<ContentContext>(context);
  return true;
}

}  // namespace rb
