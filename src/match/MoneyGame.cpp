#include "match/MoneyGame.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/TextLabel.h"
#include "match/MatchMath.h"
#include "match/SavedKeys.h"
#include "platform/AdService.h"

namespace rb {

void MoneyGame::OnFirstFrame() {
  if (!moneyText) GetLog().Errorf("[MoneyGame] {}: не задано поле moneyText", Object().Path());
  PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  money = prefs ? keys::ReadPresenceFirst(*prefs, keys::kMoney) : keys::kMoney.firstStart;
  // Nothing is written here: a player who never earns or spends leaves "money" absent.
  if (TextLabel* label = moneyText.Get()) label->SetText(std::to_string(money));
}

void MoneyGame::ShowReward() {
  AdService* ads = GetEngine().Service<AdService>();
  if (!ads) return;
  // The wallet may be gone (scene left) by the time the reward arrives.
  Ref<MoneyGame> self = this;
  ads->ShowRewarded([self] {
    if (MoneyGame* wallet = self.Get()) wallet->OnRewarded();
  });
}

void MoneyGame::OnRewarded() {
  money = match::SaturatingAdd(money, kRewardBonus);
  ShowAndStore();
}

void MoneyGame::MinusMoney(std::int32_t amount) {
  // No lower bound here: the shop compares the price with money first.
  money = match::ClampToInt32(static_cast<std::int64_t>(money) - amount);
  ShowAndStore();
}

void MoneyGame::ShowAndStore() {
  if (TextLabel* label = moneyText.Get()) label->SetText(std::to_string(money));
  if (PrefsStore* prefs = GetEngine().Service<PrefsStore>()) keys::Write(*prefs, keys::kMoney, money);
}

void MoneyGame::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["money"] = money;
}

}  // namespace rb
