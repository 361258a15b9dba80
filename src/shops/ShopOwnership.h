// ShopOwnership: what both shops keep about their entries: the ids the player owns (an id list whose
// first entry is owned from the first start on) and the id selected, which is always an owned entry
// when there is one. Each shop says how to read an entry's id (`weaponId`, `skinId`).
#pragma once

#include <memory>
#include <string>

#include "match/IdList.h"
#include "match/SavedKeys.h"
#include "platform/PrefsStore.h"

namespace rb::shop {

// The entry whose id is `id`, or null.
template <typename Items, typename IdOf>
auto FindById(const Items& items, const std::string& id, IdOf idOf) -> decltype(&*items.begin()) {
  for (const auto& item : items)
    if (item && idOf(*item) == id) return &item;
  return nullptr;
}

// The id of the first entry that has one and is owned, or empty.
template <typename Items, typename IdOf>
std::string FirstOwnedId(const Items& items, const IdList& owned, IdOf idOf) {
  for (const auto& item : items)
    if (item && !idOf(*item).empty() && owned.Contains(idOf(*item))) return idOf(*item);
  return {};
}

struct Ownership {
  IdList owned;
  std::string selected;
  bool selectionMoved = false;  // the saved selection was not owned and moved to the first owned entry
};

// Reads what the player owns and has selected. A selection that is missing or not owned moves to the
// first owned entry (the caller saves when it did).
template <typename Items, typename IdOf>
Ownership LoadOwnership(const PrefsStore* prefs, const keys::IdListKey& ownedKey, const keys::StringKey& selectedKey,
                        const Items& items, IdOf idOf) {
  Ownership o;
  IdList firstStart;
  if (!items.empty() && items.front() && !idOf(*items.front()).empty()) firstStart.Add(idOf(*items.front()));
  o.owned = prefs ? keys::ReadPresenceFirst(*prefs, ownedKey, firstStart) : firstStart;
  o.selected = prefs ? keys::ReadDefaultOnly(*prefs, selectedKey) : std::string();
  if (o.selected.empty() || !o.owned.Contains(o.selected)) {
    o.selected = FirstOwnedId(items, o.owned, idOf);
    o.selectionMoved = !o.selected.empty();
  }
  return o;
}

// After the first entry became owned: a selection that is still not owned takes the first owned entry,
// or the first entry when none is.
template <typename Items, typename IdOf>
void RepairSelection(const Items& items, const IdList& owned, IdOf idOf, std::string& selected) {
  if (!selected.empty() && owned.Contains(selected)) return;
  selected = FirstOwnedId(items, owned, idOf);
  if (selected.empty() && !items.empty() && items.front() && !idOf(*items.front()).empty())
    selected = idOf(*items.front());
}

}  // namespace rb::shop
