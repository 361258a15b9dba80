#include "engine/ui/PointerRelay.h"

#include <nlohmann/json.hpp>

namespace rb {

void PointerRelay::AddEntry(PointerEventKind kind, std::function<void(const PointerEvent&)> handler) {
  entries.push_back({kind, std::move(handler)});
}

void PointerRelay::Relay(PointerEventKind kind, const PointerEvent& e) {
  // A handler may clear and refill the list: run what was there when the event came.
  std::vector<PointerRelayEntry> now = entries;
  for (const PointerRelayEntry& entry : now)
    if (entry.kind == kind && entry.handler) entry.handler(e);
}

void PointerRelay::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["entries"] = entries.size();
}

}  // namespace rb
