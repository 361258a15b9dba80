/*
 * Sells weapons for the wallet's money and equips the owned ones. The first frame finds the
 * wallet, loads the saved ids, corrects the entries and wires their clicks; from then on
 * OnItemClicked drives everything, either equipping, buying or showing a timed refusal panel.
 * purchasedWeaponIds is what gets stored and each entry's isPurchased is a copy for clicks and
 * visuals, so both must change together.
 */
#include "shops/WeaponShop.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "match/MoneyGame.h"
#include "platform/PrefsStore.h"
#include "shops/ShopOwnership.h"

namespace rb {

namespace {

// How a button appears in a configuration error: its object's name, empty when it is missing.
std::string ButtonName(const Ref<Button>& button) { return button ? button->Object().Name() : std::string(); }

void Show(const Ref<SceneObject>& object, bool shown) {
  if (SceneObject* o = object.Get()) o->SetActive(shown);
}

bool HasId(const std::shared_ptr<WeaponItemUI>& item) { return item && !item->weaponId.empty(); }
const std::string& WeaponId(const WeaponItemUI& item) { return item.weaponId; }

}  // namespace

void WeaponShop::OnCreate() {
  audioSource = Object().GetComponent<AudioEmitter>();
  if (!audioSource) GetLog().Error("На объекте WeaponShop отсутствует компонент AudioSource!");
}

void WeaponShop::OnFirstFrame() {
  if (!moneyGame) {
    GetLog().Error("Не установлена ссылка на MoneyGame в WeaponShop!");
    moneyGame = GetScene().FindFirst<MoneyGame>();
    if (!moneyGame) {
      GetLog().Error("MoneyGame не найден на сцене!");
      // Stops before anything is loaded, wired or saved: without a wallet the entries get no click
      // handlers from here and the stored ids stay as they were.
      return;
    }
  }
  if (notEnoughMoneyPanel)
    notEnoughMoneyPanel->SetActive(false);
  else
    GetLog().Warning("Панель 'Недостаточно средств' не установлена в WeaponShop.");
  // Loading must precede InitializeShopItems, which ends by saving the owned list and the
  // selection.
  LoadShopState();
  InitializeShopItems();
  initialized = true;
}

void WeaponShop::LoadShopState() {
  shop::Ownership o = shop::LoadOwnership(GetEngine().Service<PrefsStore>(), keys::kPurchasedWeapons,
                                          keys::kSelectedWeapon, weaponItems, WeaponId);
  purchasedWeaponIds = std::move(o.owned);
  selectedWeaponId = std::move(o.selected);
  if (o.selectionMoved) SaveShopState();
  for (const auto& item : weaponItems)
    if (HasId(item)) item->isPurchased = purchasedWeaponIds.Contains(item->weaponId);
}

void WeaponShop::InitializeShopItems() {
  if (weaponItems.empty()) {
    GetLog().Error("Список оружия пуст в WeaponShop!");
    return;
  }
  if (const auto& first = weaponItems[0]; HasId(first)) {
    first->price = 0;  // the starting weapon is always free
    if (!purchasedWeaponIds.Contains(first->weaponId)) {
      purchasedWeaponIds.Add(first->weaponId);
      first->isPurchased = true;
    }
  }
  // Needs the starting weapon to be in the owned list already: when no other listed weapon is
  // owned, the selection then falls on that one.
  shop::RepairSelection(weaponItems, purchasedWeaponIds, WeaponId, selectedWeaponId);

  for (const auto& item : weaponItems) {
    if (!item) {
      GetLog().Error("Найден пустой элемент в списке оружия!");
      continue;
    }
    if (!item->itemButton || item->weaponId.empty()) {
      GetLog().Errorf("Элемент оружия не настроен полностью: ID='{}', Кнопка='{}'", item->weaponId,
                      ButtonName(item->itemButton));
      continue;
    }
    // A negative price would pass the check in OnItemClicked even with an empty wallet, since 0 <
    // -50 is false.
    if (item->price < 0) {
      GetLog().Warningf("Цена для оружия '{}' отрицательная ({}). Устанавливаю 0.", item->weaponId, item->price);
      item->price = 0;
    }
    item->isPurchased = purchasedWeaponIds.Contains(item->weaponId);
    if (TextLabel* label = item->priceText.Get()) {
      label->SetText(item->price > 0 ? std::to_string(item->price) : std::string());
      label->Object().SetActive(!item->isPurchased && item->price > 0);
    }
    auto& clicks = item->itemButton->OnClick();
    // Clearing first leaves one handler of this shop on the button; with two, a single click could
    // buy the weapon and then equip it.
    clicks.RemoveRuntimeListeners();
    // The handler holds the entry weakly: the list owns it.
    std::weak_ptr<WeaponItemUI> weak = item;
    clicks.AddListener(*this, [this, weak] { OnItemClicked(weak.lock()); });
    UpdateItemVisuals(item);
  }
  SaveShopState();
}

// Derives an entry's look from whether it is owned and whether it is equipped. Example: an unowned
// weapon at 300 shows the lock and the label \"300\"; once bought it shows only
// purchasedIndicator, and once equipped only selectedIndicator. A free unowned weapon shows the
// lock without a label.
void WeaponShop::UpdateItemVisuals(const std::shared_ptr<WeaponItemUI>& item) {
  if (!item) return;
  bool equipped = item->weaponId == selectedWeaponId;
  Show(item->selectedIndicator, equipped);
  Show(item->purchasedIndicator, item->isPurchased && !equipped);
  Show(item->lockedIndicator, !item->isPurchased);
  if (TextLabel* label = item->priceText.Get()) {
    bool forSale = !item->isPurchased && item->price > 0;
    label->Object().SetActive(forSale);
    if (forSale) label->SetText(std::to_string(item->price));
  }
}

void WeaponShop::OnItemClicked(const std::shared_ptr<WeaponItemUI>& item) {
  if (!item) return;
  if (item->isPurchased) {
    if (item->weaponId == selectedWeaponId) return;
    PlaySound(selectSound);
    // The old id is kept because the previous entry can be redrawn only after selectedWeaponId has
    // changed: UpdateItemVisuals compares against that field, so an earlier redraw would still
    // mark it as equipped.
    std::string previous = selectedWeaponId;
    selectedWeaponId = item->weaponId;
    if (!previous.empty())
      if (const auto* other = shop::FindById(weaponItems, previous, WeaponId)) UpdateItemVisuals(*other);
    UpdateItemVisuals(item);
    SaveShopState();
    GetLog().Info("Выбрано оружие: " + selectedWeaponId);
    return;
  }
  MoneyGame* wallet = moneyGame.Get();
  if (!wallet) return;  // the wallet's scene object is gone; nothing to pay with
  // The exact price is enough: with a price of 100, a wallet of 100 buys and one of 99 is refused.
  if (wallet->money < item->price) {
    PlaySound(notEnoughMoneySound);
    GetLog().Infof("Недостаточно средств для покупки {}. Нужно: {}, Есть: {}", item->weaponId, item->price,
                   wallet->money);
    // A second refusal while the panel is up restarts its time. Left running, the first sequence
    // would hide the panel at its own deadline, cutting the second showing short.
    if (panelSequence != 0) StopSequence(panelSequence);
    panelSequence = 0;
    if (notEnoughMoneyPanel) panelSequence = StartSequence(ShowNotEnoughMoneyPanel());
    return;
  }
  PlaySound(purchaseSound);
  // The price and the owned list are one change on disk: a crash between them must not take the
  // money and leave the weapon unowned.
  PrefsStore::Batch purchase(GetEngine().Service<PrefsStore>());
  wallet->MinusMoney(item->price);
  item->isPurchased = true;
  purchasedWeaponIds.Add(item->weaponId);
  // Buying does not equip: selectedWeaponId is unchanged, so only this entry needs a redraw, and a
  // second click selects it.
  UpdateItemVisuals(item);
  SaveShopState();
  GetLog().Infof("Куплено оружие: {} за {}", item->weaponId, item->price);
}

Sequence WeaponShop::ShowNotEnoughMoneyPanel() {
  if (!notEnoughMoneyPanel) co_return;
  notEnoughMoneyPanel->SetActive(true);
  co_await WaitGameSeconds(kNotEnoughMoneySeconds);
  // The reference is tested again because the panel's object may have been destroyed during the
  // wait.
  if (notEnoughMoneyPanel) notEnoughMoneyPanel->SetActive(false);
}

void WeaponShop::PlaySound(const ClipRef& clip) {
  if (audioSource && clip) {
    // A clip without an emitter is dropped silently here, since OnCreate already logged the
    // missing emitter.
    audioSource->PlayOneShot(clip);
  } else if (!clip) {
    GetLog().Warning("Попытка воспроизвести пустой AudioClip.");
  }
}

void WeaponShop::SaveShopState() {
  PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  // Without a store the purchases and the selection last only as long as this object.
  if (!prefs) return;
  // Groups the owned list with the selection; during a purchase it sits inside the batch
  // OnItemClicked opened, which also spans the payment.
  PrefsStore::Batch batch(*prefs);
  keys::Write(*prefs, keys::kPurchasedWeapons, purchasedWeaponIds);
  keys::Write(*prefs, keys::kSelectedWeapon, selectedWeaponId);
  prefs->Save();
}

void WeaponShop::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  nlohmann::json items = nlohmann::json::array();
  for (const auto& item : weaponItems) {
    if (!item) {
      // Null marks a hole in the list, keeping the output's positions equal to those in
      // weaponItems.
      items.push_back(nullptr);
      continue;
    }
    items.push_back({{"weaponId", item->weaponId}, {"price", item->price}, {"isPurchased", item->isPurchased}});
  }
  out["weaponItems"] = std::move(items);
  // References are reported only as set or not set.
  out["notEnoughMoneyPanel"] = bool(notEnoughMoneyPanel);
  out["moneyGame"] = bool(moneyGame);
  out["audioSource"] = bool(audioSource);
  out["selectedWeaponId"] = selectedWeaponId;
  out["purchasedWeaponIds"] = purchasedWeaponIds.Ids();
}

}  // namespace rb
