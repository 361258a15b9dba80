// PointerRelay: a list of entries, each a pointer event kind and a handler, run when the element gets
// that event. Code may empty the list and fill it anew (a hold-to-block button does so).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/PointerHandler.h"

namespace rb {

struct PointerRelayEntry {
  PointerEventKind kind;
  std::function<void(const PointerEvent&)> handler;
};

class PointerRelay : public Behaviour, public PointerHandler {
  RB_BEHAVIOUR(PointerRelay)
 public:
  std::vector<PointerRelayEntry>& Entries() { return entries; }
  const std::vector<PointerRelayEntry>& Entries() const { return entries; }
  void AddEntry(PointerEventKind kind, std::function<void(const PointerEvent&)> handler);
  void ClearEntries() { entries.clear(); }

  void OnPointerDown(const PointerEvent& e) override { Relay(PointerEventKind::Down, e); }
  void OnPointerUp(const PointerEvent& e) override { Relay(PointerEventKind::Up, e); }
  void OnPointerClick(const PointerEvent& e) override { Relay(PointerEventKind::Click, e); }
  void OnDrag(const PointerEvent& e) override { Relay(PointerEventKind::Drag, e); }
  void OnPointerEnter(const PointerEvent& e) override { Relay(PointerEventKind::Enter, e); }
  void OnPointerExit(const PointerEvent& e) override { Relay(PointerEventKind::Exit, e); }
  void Describe(nlohmann::json& out) const override;

 private:
  void Relay(PointerEventKind kind, const PointerEvent& e);

  std::vector<PointerRelayEntry> entries;
};

}  // namespace rb
