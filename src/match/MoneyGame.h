// MoneyGame: the menu's money display. Shows the saved money, pays the rewarded-advertisement bonus
// and takes the weapon shop's prices. It meets the match manager's money only in the store.
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class TextLabel;

class MoneyGame : public Behaviour {
  RB_BEHAVIOUR(MoneyGame)
 public:
  static constexpr std::int32_t kRewardBonus = 500;  // paid per watched bonus advertisement

  std::int32_t money = 0;    // run time, loaded at the first frame; read by the weapon shop
  Ref<TextLabel> moneyText;  // scene: shows money

  void ShowReward();  // the bonus button: asks for a rewarded advertisement
  void OnRewarded();  // the advertisement's success handler
  // The weapon shop's payment; the shop has already checked that money covers it.
  void MinusMoney(std::int32_t amount);

  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void ShowAndStore();
};

}  // namespace rb
