// SkinsShop: the menu's skin shop. A locked skin is unlocked by a rewarded advertisement and selected
// at once; an unlocked one is selected by a click. Both the unlocked set and the selected id are
// saved; the next match places the player's fighter for the selected id. Entry 0 is the starting skin.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "match/IdList.h"
#include "match/SavedKeys.h"
#include "shops/SkinItemUI.h"

namespace rb {

class AudioEmitter;

class SkinsShop : public Behaviour {
  RB_BEHAVIOUR(SkinsShop)
 public:
  static constexpr std::string_view UnlockedSkinsKey = keys::kUnlockedSkins.name;
  static constexpr std::string_view SelectedSkinKey = keys::kSelectedSkin.name;

  // --- Fields (tags: see Behaviour.h) ---
  // Scene: every entry in display order; a null element is a hole in the list (reported, skipped).
  std::vector<std::shared_ptr<SkinItemUI>> skinItems;
  ClipRef unlockSound;            // scene
  ClipRef selectSound;            // scene
  ClipRef adPromptSound;          // scene; a locked entry's click, before the advertisement
  Ref<AudioEmitter> audioSource;  // the emitter on the shop's own object, added at creation if missing
  std::string selectedSkinId;     // "" when none
  IdList unlockedSkinIds;         // unlocked ids, also ones no entry uses (they are kept)

  void OnCreate() override;
  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void LoadShopState();
  void InitializeShopItems();
  void OnItemClicked(const std::shared_ptr<SkinItemUI>& item);
  void ShowAdForSkin(const std::shared_ptr<SkinItemUI>& item);
  void OnRewarded(const std::shared_ptr<SkinItemUI>& item);
  void UpdateItemVisuals(const std::shared_ptr<SkinItemUI>& item);
  void UpdateAllItemVisuals();
  void SaveShopState();
  void PlaySound(const ClipRef& clip);
};

}  // namespace rb
