/*
 * Keeps a list of skins in step with the saved unlocked ids and selected id. The first frame loads
 * both, repairs them, wires the buttons and saves; afterwards a click or an advertisement's reward
 * changes them, redraws the entries and saves again. The id list is what gets stored, while each
 * entry's isUnlocked is a copy that clicks and visuals read, so the two must change together.
 */
#include "shops/SkinsShop.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "platform/AdService.h"
#include "platform/PrefsStore.h"
#include "shops/ShopOwnership.h"

namespace rb {

namespace {

std::string ButtonName(const Ref<Button>& button) { return button ? button->Object().Name() : std::string(); }

void Show(const Ref<SceneObject>& object, bool shown) {
  if (SceneObject* o = object.Get()) o->SetActive(shown);
}

bool HasId(const std::shared_ptr<SkinItemUI>& item) { return item && !item->skinId.empty(); }
const std::string& SkinId(const SkinItemUI& item) { return item.skinId; }

}  // namespace

void SkinsShop::OnCreate() {
  audioSource = Object().GetComponent<AudioEmitter>();
  if (!audioSource) audioSource = &Object().AddComponent<AudioEmitter>();
}

void SkinsShop::OnFirstFrame() {
  // Loading must come first: InitializeShopItems ends with a save, which would otherwise write the
  // not yet loaded list over the player's unlocked skins.
  LoadShopState();
  InitializeShopItems();
}

void SkinsShop::LoadShopState() {
  shop::Ownership o = shop::LoadOwnership(GetEngine().Service<PrefsStore>(), keys::kUnlockedSkins, keys::kSelectedSkin,
                                          skinItems, SkinId);
  unlockedSkinIds = std::move(o.owned);
  selectedSkinId = std::move(o.selected);
  // True when the saved selection was empty or not owned and an owned entry replaced it. Example:
  // \"b\" is saved but only \"a\" is owned, so \"a\" is selected and written back.
  if (o.selectionMoved) SaveShopState();
  for (const auto& item : skinItems)
    if (HasId(item)) item->isUnlocked = unlockedSkinIds.Contains(item->skinId);
}

void SkinsShop::InitializeShopItems() {
  if (skinItems.empty()) {
    GetLog().Error("Список скинов пуст в SkinsShop!");
    return;
  }
  // The loaded list need not contain entry 0's id, for instance when a different skin now stands
  // first.
  if (const auto& first = skinItems[0]; HasId(first) && !unlockedSkinIds.Contains(first->skinId)) {
    unlockedSkinIds.Add(first->skinId);
    first->isUnlocked = true;
  }
  // Runs after entry 0 was unlocked, so a player who owned none of the listed skins gets entry 0
  // selected instead of nothing.
  shop::RepairSelection(skinItems, unlockedSkinIds, SkinId, selectedSkinId);

  for (const auto& item : skinItems) {
    if (!item) {
      GetLog().Error("Найден пустой элемент в списке скинов!");
      continue;
    }
    // An id and at least one of the two buttons are required. A skipped entry gets no handlers and
    // keeps its scene look until UpdateAllItemVisuals reaches it.
    if ((!item->itemButton && !item->rewardButton) || item->skinId.empty()) {
      GetLog().Errorf("Элемент скина не настроен полностью: ID='{}', Кнопка выбора='{}', Кнопка рекламы='{}'",
                      item->skinId, ButtonName(item->itemButton), ButtonName(item->rewardButton));
      continue;
    }
    item->isUnlocked = unlockedSkinIds.Contains(item->skinId);
    // Handlers hold their entry weakly: the list owns it.
    std::weak_ptr<SkinItemUI> weak = item;
    if (Button* button = item->itemButton.Get()) {
      // Clearing before adding keeps a repeated setup from stacking handlers, which would run one
      // click twice.
      button->OnClick().RemoveRuntimeListeners();
      button->OnClick().AddListener(*this, [this, weak] { OnItemClicked(weak.lock()); });
    }
    if (Button* button = item->rewardButton.Get()) {
      button->OnClick().RemoveRuntimeListeners();
      button->OnClick().AddListener(*this, [this, weak] { ShowAdForSkin(weak.lock()); });
    }
    UpdateItemVisuals(item);
  }
  SaveShopState();
}

void SkinsShop::UpdateItemVisuals(const std::shared_ptr<SkinItemUI>& item) {
  if (!item) return;
  bool selected = item->skinId == selectedSkinId;
  Show(item->selectedIndicator, selected);
  Show(item->lockedIndicator, !item->isUnlocked);
  if (Button* button = item->rewardButton.Get()) button->Object().SetActive(!item->isUnlocked);
}

void SkinsShop::UpdateAllItemVisuals() {
  // The whole list is redrawn because a new choice changes two entries: the one that gains the
  // selected mark and the one that loses it.
  for (const auto& item : skinItems) UpdateItemVisuals(item);
}

void SkinsShop::OnItemClicked(const std::shared_ptr<SkinItemUI>& item) {
  if (!item) return;
  if (!item->isUnlocked) {
    PlaySound(adPromptSound);
    ShowAdForSkin(item);
    return;
  }
  // Clicking the current choice plays no sound and writes nothing.
  if (item->skinId == selectedSkinId) return;
  PlaySound(selectSound);
  selectedSkinId = item->skinId;
  UpdateAllItemVisuals();
  SaveShopState();
  GetLog().Info("Выбран скин: " + selectedSkinId);
}

void SkinsShop::ShowAdForSkin(const std::shared_ptr<SkinItemUI>& item) {
  if (!item) return;
  AdService* ads = GetEngine().Service<AdService>();
  // Without an advertisement service a locked skin simply stays locked.
  if (!ads) return;
  // The reward may come after the menu is gone: then neither the shop nor the entry is touched.
  Ref<SkinsShop> self = this;
  std::weak_ptr<SkinItemUI> weak = item;
  ads->ShowRewarded([self, weak] {
    SkinsShop* shop = self.Get();
    std::shared_ptr<SkinItemUI> entry = weak.lock();
    if (shop && entry) shop->OnRewarded(entry);
  });
}

void SkinsShop::OnRewarded(const std::shared_ptr<SkinItemUI>& item) {
  if (!item) return;
  // The list, the flag and the selection all change before the redraw and the save, which read
  // them.
  unlockedSkinIds.Add(item->skinId);
  item->isUnlocked = true;
  selectedSkinId = item->skinId;
  PlaySound(unlockSound);
  UpdateAllItemVisuals();
  SaveShopState();
  GetLog().Info("Разблокирован и выбран скин: " + item->skinId);
}

void SkinsShop::PlaySound(const ClipRef& clip) {
  if (audioSource && clip) {
    // With a clip but no emitter nothing plays and nothing is logged; the warning is for a missing
    // clip.
    audioSource->PlayOneShot(clip);
  } else if (!clip) {
    GetLog().Warning("Попытка воспроизвести пустой AudioClip.");
  }
}

void SkinsShop::SaveShopState() {
  PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  if (!prefs) return;
  PrefsStore::Batch batch(*prefs);  // the unlocked list and the choice land together
  keys::Write(*prefs, keys::kUnlockedSkins, unlockedSkinIds);
  keys::Write(*prefs, keys::kSelectedSkin, selectedSkinId);
  prefs->Save();
}

void SkinsShop::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  nlohmann::json items = nlohmann::json::array();
  for (const auto& item : skinItems) {
    if (!item) {
      // A hole is written as null, so positions in the output match those in skinItems.
      items.push_back(nullptr);
      continue;
    }
    items.push_back({{"skinId", item->skinId}, {"isUnlocked", item->isUnlocked}});
  }
  out["skinItems"] = std::move(items);
  out["audioSource"] = bool(audioSource);
  out["selectedSkinId"] = selectedSkinId;
  out["unlockedSkinIds"] = unlockedSkinIds.Ids();
}

}  // namespace rb
