#include "match/GameManager.h"

#include <fmt/format.h>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/TextLabel.h"
#include "fighters/AiHP.h"
#include "fighters/PlayerHP.h"
#include "fighters/RagdollEnemyAI.h"
#include "fighters/RagdollRigidbodyController.h"
#include "match/LevelUpManager.h"
#include "match/MatchMath.h"
#include "match/SavedKeys.h"
#include "platform/AdService.h"
#include "platform/DeviceInfo.h"

namespace rb {

namespace {

void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (SceneObject* o = object.Get()) o->SetActive(shown);
}

void Show(const Ref<TextLabel>& label, const std::string& text) {
  if (TextLabel* l = label.Get()) l->SetText(text);
}

// "{0:00}:{1:00}": whole minutes (two digits at least), then whole seconds of the minute.
std::string FormatClock(float seconds) {
  int minutes = static_cast<int>(seconds / 60.0f);
  int rest = static_cast<int>(std::fmod(seconds, 60.0f));
  return fmt::format("{:02}:{:02}", minutes, rest);
}

}  // namespace

// --- Creation and the first frame -----------------------------------------------------------------

void GameManager::OnCreate() {
  CheckReferences();
  SetShown(timerPanel, true);
  SetShown(secondPanel, false);
  PlacePlayer();
}

void GameManager::CheckReferences() const {
  // The scene must set these; a gap is a content bug, reported once instead of crashing later.
  struct Required {
    const char* name;
    bool set;
  };
  const Required required[] = {
      {"playerSkins", !playerSkins.empty()}, {"playerSpawnPoint", bool(playerSpawnPoint)},
      {"timerText", bool(timerText)},        {"timerPanel", bool(timerPanel)},
      {"secondPanel", bool(secondPanel)},    {"secondText", bool(secondText)},
      {"audioTimer", bool(audioTimer)},      {"panelWin", bool(panelWin)},
      {"panelLose", bool(panelLose)},        {"timerTextWin", bool(timerTextWin)},
      {"moneyTextWin", bool(moneyTextWin)},  {"damageWinText", bool(damageWinText)},
      {"musicManager", bool(musicManager)},  {"winFX", bool(winFX)},
      {"mobileUI", bool(mobileUI)},
  };
  for (const auto& r : required)
    if (!r.set) GetLog().Errorf("[GameManager] {}: не задано поле {}", Object().Path(), r.name);
}

void GameManager::PlacePlayer() {
  std::size_t index = 0;  // an unset or unknown skin silently gives the first model
  PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  if (prefs && keys::Has(*prefs, keys::kSelectedSkin)) {
    std::string skin = keys::ReadPresenceFirst(*prefs, keys::kSelectedSkin);
    if (!skin.empty()) {
      for (std::size_t i = 0; i < playerSkins.size(); ++i)
        if (playerSkins[i].skinId == skin) {
          index = i;
          break;
        }
    }
  }
  if (index >= playerSkins.size() || !playerSkins[index].template_) {
    GetLog().Errorf("[GameManager] Сцена \"{}\": нет шаблона игрока с индексом {}, игрок не размещён",
                    GetScene().Name(), index);
    return;
  }
  glm::vec3 position(0.0f);
  glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
  if (SceneObject* spawn = playerSpawnPoint.Get()) {
    position = spawn->GetTransform().Position();
    rotation = spawn->GetTransform().Rotation();
  }
  SceneObject& fighter = GetScene().Instantiate(*playerSkins[index].template_, position, rotation, nullptr);
  player = &fighter;
  Watch(fighter);
  placedSkin = playerSkins[index].skinId;
  // Handed over before the fighter's first frame; the fighter reads the device itself then.
  if (auto* controller = fighter.GetComponent<RagdollRigidbodyController>()) {
    controller->joystick = joystick;
    controller->attackButton = attackButton;
    controller->blockButton = blockButton;
    controller->isMobile = isMobile;
  }
}

void GameManager::OnFirstFrame() {
  if (DeviceInfo* device = GetEngine().Service<DeviceInfo>()) isMobile = device->IsMobile();
  SetShown(mobileUI, isMobile);

  PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  money = prefs ? keys::ReadPresenceFirst(*prefs, keys::kMoney) : keys::kMoney.firstStart;

  SetShown(timerPanel, true);
  SetShown(secondPanel, false);
  Show(timerText, std::to_string(static_cast<int>(std::ceil(timer))));
  Show(secondText, "00:00");
  gameStarted = false;
  countdownFinished = matchEnded;  // a match decided before it began stays decided
  if (SceneObject* button = doubleRewardButton.Get()) button->SetActive(false);

  std::int32_t playerLevel = 1;
  if (LevelUpManager* levels = levelUpManager.Get()) playerLevel = levels->curentLevel;
  PlaceLineUp(playerLevel);
}

void GameManager::PlaceLineUp(std::int32_t playerLevel) {
  // The line-up of the player's level, else the nearest one: a saved level past the last line-up
  // (or a tampered 0, negative or huge one) must still give a match that can be won.
  const LevelEnemies* lineUp = nullptr;
  for (const auto& entry : enemiesPerLevel) {
    if (entry.level == playerLevel) {
      lineUp = &entry;
      break;
    }
    auto distance = [&](const LevelEnemies& e) {
      return std::abs(static_cast<std::int64_t>(e.level) - static_cast<std::int64_t>(playerLevel));
    };
    if (!lineUp || distance(entry) < distance(*lineUp) ||
        (distance(entry) == distance(*lineUp) && entry.level < lineUp->level))
      lineUp = &entry;
  }
  enemiesAlive = 0;
  if (!lineUp) return;  // a match without enemies: only the player's death can end it

  // Only what can be placed is counted, so a gap in the content never leaves the win unreachable.
  std::vector<std::size_t> placeable;
  for (std::size_t i = 0; i < lineUp->enemyTemplates.size(); ++i) {
    if (!lineUp->enemyTemplates[i]) {
      GetLog().Errorf("[GameManager] Сцена \"{}\", состав для уровня {}: у врага {} не задан шаблон, он не размещён",
                      GetScene().Name(), lineUp->level, i);
    } else if (i >= lineUp->enemySpawnPoints.size() || !lineUp->enemySpawnPoints[i]) {
      GetLog().Errorf(
          "[GameManager] Сцена \"{}\", состав для уровня {}: у врага {} нет точки появления, он не размещён",
          GetScene().Name(), lineUp->level, i);
    } else {
      placeable.push_back(i);
    }
  }
  enemiesAlive = static_cast<std::int32_t>(placeable.size());
  // Copies: placing runs the enemies' creation steps, which must not see the list change under us.
  std::vector<TemplateRef> templates = lineUp->enemyTemplates;
  std::vector<Ref<SceneObject>> spawns = lineUp->enemySpawnPoints;
  for (std::size_t i : placeable) {
    SceneObject* spawn = spawns[i].Get();
    if (!spawn) {  // destroyed by an earlier enemy's creation: nothing to place it at
      --enemiesAlive;
      continue;
    }
    Watch(GetScene().Instantiate(*templates[i], spawn->GetTransform().Position(), spawn->GetTransform().Rotation(),
                                 nullptr));
  }
}

void GameManager::Watch(SceneObject& fighter) {
  if (PlayerHP* hp = fighter.GetComponent<PlayerHP>()) {
    hp->Died().AddListener(*this, [this](SceneObject&) { PlayerDied(); });
  } else if (AiHP* enemy = fighter.GetComponent<AiHP>()) {
    enemy->Died().AddListener(*this, [this](SceneObject&) { EnemyDied(); });
    enemy->Damaged().AddListener(*this, [this](const DamageReport& hit) {
      if (hit.blow.fromPlayer) AddPlayerDamage(hit.blow.damage);
    });
  }
}

// --- Every frame ----------------------------------------------------------------------------------

void GameManager::OnFrame() {
  const float dt = static_cast<float>(GetTime().DeltaTime());
  if (!countdownFinished) {
    timer -= dt;  // game time: the countdown stops while the game is frozen
    int n = static_cast<int>(std::ceil(timer));
    Show(timerText, std::to_string(n));
    if (n >= 1 && n != prevTimerInt) {
      if (AudioEmitter* tick = audioTimer.Get()) tick->Play();
      prevTimerInt = n;
    }
    if (timer <= 0.0f) StartMatch();
  } else if (gameStarted) {
    matchClock += GetTime().DeltaTime();
    gameSeconds = static_cast<float>(matchClock);
    Show(secondText, FormatClock(gameSeconds));
  }
}

void GameManager::StartMatch() {
  SetShown(timerPanel, false);
  SetShown(secondPanel, true);
  countdownFinished = true;
  gameSeconds = 0.0f;
  matchClock = 0.0;
  SetGameStartedForAll(true);
  SetShown(musicManager, true);
}

void GameManager::SetGameStartedForAll(bool value) {
  gameStarted = value;
  for (auto* controller : GetScene().FindAll<RagdollRigidbodyController>()) controller->gameStarted = value;
  for (auto* enemy : GetScene().FindAll<RagdollEnemyAI>()) enemy->gameStarted = value;
}

// --- The end of the match -------------------------------------------------------------------------

void GameManager::EnemyDied() {
  if (matchEnded) return;  // the match is decided; a late or repeated report changes nothing
  enemiesAlive -= 1;
  if (enemiesAlive <= 0) {
    EndMatch();
    StartSequence(WinSequence());
  }
}

void GameManager::PlayerDied() {
  if (matchEnded) return;
  EndMatch();
  StartSequence(LoseSequence());
}

void GameManager::EndMatch() {
  matchEnded = true;
  countdownFinished = true;  // a death during the countdown ends it too: the match never starts
  SetGameStartedForAll(false);
}

void GameManager::AddPlayerDamage(float value) {
  playerDamage = match::SaturatingAdd(playerDamage, match::TruncateToInt32(value));
}

void GameManager::FreeCursor() {
  if (Input* input = GetEngine().Service<Input>()) input->SetCursorLock(CursorLockMode::None);
}

Sequence GameManager::WinSequence() {
  SetShown(winFX, true);
  co_await WaitGameSeconds(kEndPanelDelay);
  if (AdService* ads = GetEngine().Service<AdService>()) ads->ShowInterstitial();  // does not wait
  FreeCursor();
  SetShown(panelWin, true);
  if (TextLabel* clock = secondText.Get()) Show(timerTextWin, clock->Text());
  Show(damageWinText, std::to_string(playerDamage));
  {
    // The points and the money of one win reach the disk in one write, or not at all.
    PrefsStore::Batch win(GetEngine().Service<PrefsStore>());
    if (LevelUpManager* levels = levelUpManager.Get()) levels->AddPoints(kWinPoints);
    Show(winPointsText, "+" + std::to_string(kWinPoints));
    winReward = match::RoundHalfToEven(static_cast<double>(moneyaddWin));
    GiveWinMoney(winReward);
  }
  SetShown(doubleRewardButton, true);
  SetShown(musicManager, false);
  UpdateWinRewardText();
}

Sequence GameManager::LoseSequence() {
  co_await WaitGameSeconds(kEndPanelDelay);
  if (AdService* ads = GetEngine().Service<AdService>()) ads->ShowInterstitial();
  FreeCursor();  // so the panel's buttons can be clicked on a desktop, as on the win panel
  SetShown(panelLose, true);
  SetShown(musicManager, false);
}

// --- Rewards --------------------------------------------------------------------------------------

void GameManager::GiveWinMoney(std::int32_t amount) {
  money = match::SaturatingAdd(money, amount);
  if (PrefsStore* prefs = GetEngine().Service<PrefsStore>()) keys::Write(*prefs, keys::kMoney, money);
}

void GameManager::OnDoubleRewardButton() {
  if (doubleRewardGiven) return;
  AdService* ads = GetEngine().Service<AdService>();
  if (!ads) return;
  // The scene may be left before the advertisement ends; the handler then finds no manager.
  Ref<GameManager> self = this;
  ads->ShowRewarded([self] {
    if (GameManager* manager = self.Get()) manager->OnRewardedDouble();
  });
}

void GameManager::OnRewardedDouble() {
  // One doubling per win, even if two advertisements were granted before the button went away.
  if (doubleRewardGiven) return;
  GiveWinMoney(winReward);
  doubleRewardGiven = true;
  UpdateWinRewardText();
  SetShown(doubleRewardButton, false);
}

void GameManager::UpdateWinRewardText() {
  if (!moneyTextWin) return;
  std::int64_t shown = doubleRewardGiven ? 2 * static_cast<std::int64_t>(winReward) : winReward;
  Show(moneyTextWin, "+" + std::to_string(shown));
}

void GameManager::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["timer"] = timer;
  out["gameStarted"] = gameStarted;
  out["gameSeconds"] = gameSeconds;
  out["countdownFinished"] = countdownFinished;
  out["enemiesAlive"] = enemiesAlive;
  out["moneyaddWin"] = moneyaddWin;
  out["playerDamage"] = playerDamage;
  out["prevTimerInt"] = prevTimerInt;
  out["money"] = money;
  out["winReward"] = winReward;
  out["isMobile"] = isMobile;
  out["doubleRewardGiven"] = doubleRewardGiven;
  out["matchEnded"] = matchEnded;
  out["placedSkin"] = placedSkin;
}

}  // namespace rb
