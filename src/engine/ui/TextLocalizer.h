// TextLocalizer: the engine's door to the game's translations. The platform's localization catalogue
// implements it and provides it as a service (engine.GetServices().Provide<TextLocalizer>(...)); a
// TextLabel with a key asks it for its text when it is enabled, and again whenever the catalogue
// announces a language change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

class TextLocalizer {
 public:
  virtual ~TextLocalizer() = default;

  // The text for `key` in the current language; false when there is none (the label keeps its text).
  virtual bool Translate(std::string_view key, std::string& text) const = 0;
  // Whether some language has a text for `key`; asking says nothing in the log, where a missing key
  // given to Translate is reported.
  virtual bool HasKey(std::string_view key) const {
    std::string text;
    return Translate(key, text);
  }

  // Call after the current language changed: every live label with a key takes its new text at once.
  void NotifyLanguageChanged();
  std::uint64_t Revision() const { return revision; }  // counts language changes

  // Labels listen while they are enabled. A listener with an owner is dropped once the owner is gone.
  int Subscribe(std::function<void()> listener, std::weak_ptr<const bool> owner = {});
  void Unsubscribe(int id);
  int ListenerCount() const { return static_cast<int>(listeners.size()); }

 private:
  struct Listener {
    int id;
    std::function<void()> fn;
    bool owned;
    std::weak_ptr<const bool> owner;
  };
  std::vector<Listener> listeners;
  int nextId = 1;
  std::uint64_t revision = 0;
};

}  // namespace rb
