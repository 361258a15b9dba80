#include "content/LevelHud.h"

#include <cmath>

#include "content/DamageNumbers.h"
#include "controls/Joystick.h"
#include "controls/RunField.h"
#include "controls/TouchField.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Colour.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "menus/ControlsHint.h"

namespace rb {

namespace {

// The HUD's palette: parchment panels with dark ink, a red for health and a gold for rewards.
const glm::vec4 kPanel = Rgb(0x1C1A22, 0.78f);
const glm::vec4 kPanelLight = Rgb(0xF2E8D0, 0.95f);
const glm::vec4 kInk = Rgb(0x2A2018);
const glm::vec4 kWhite = Rgb(0xFFFFFF);
const glm::vec4 kHealth = Rgb(0xD8362E);
const glm::vec4 kGold = Rgb(0xF0B83A);
const glm::vec4 kTrack = Rgb(0x3A3440, 0.9f);

TextLabel& Caption(SceneObject& parent, std::string name, const RectSpec& rect, const char* key, float size,
                   const glm::vec4& colour = kWhite) {
  TextLabel& label = CreateText(parent, std::move(name), rect, "", size);
  label.SetKey(key);
  label.SetColor(colour);
  return label;
}

TextLabel& Value(SceneObject& parent, std::string name, const RectSpec& rect, std::string text, float size,
                 const glm::vec4& colour = kWhite) {
  TextLabel& label = CreateText(parent, std::move(name), rect, std::move(text), size);
  label.SetColor(colour);
  return label;
}

// A fill bar: a dark track with the named fill image on it, full at the start.
Image& Bar(SceneObject& parent, std::string name, const RectSpec& rect, const glm::vec4& colour) {
  Image& track = CreateImage(parent, name + "Track", rect, kTrack);
  track.SetRaycastTarget(false);
  Image& fill = CreateImage(track.Object(), std::move(name), RectSpec::Stretch(4.0f), colour);
  fill.SetType(ImageType::Filled);
  fill.SetFillMethod(FillMethod::Horizontal);
  fill.SetFillAmount(1.0f);
  fill.SetRaycastTarget(false);
  return fill;
}

Button& PanelButton(SceneObject& parent, std::string name, const RectSpec& rect, const char* key,
                    const glm::vec4& colour) {
  Button& button = CreateButton(parent, std::move(name), rect, "", colour);
  if (SceneObject* text = button.Object().FindChild("Text")) {
    TextLabel* label = text->GetComponent<TextLabel>();
    label->SetKey(key);
    label->SetFontSize(40.0f);
    label->SetColor(kInk);
  }
  return button;
}

// One row of a panel: a caption on the left, the value label on the right.
TextLabel& Row(SceneObject& panel, const char* rowName, float y, const char* key, std::string valueName,
               std::string value) {
  SceneObject& row = CreateUiObject(panel, rowName, RectSpec::At({0.5f, 1.0f}, {0, y}, {720, 64}));
  TextLabel& caption = Caption(row, "Caption", RectSpec::At({0, 0.5f}, {0, 0}, {420, 64}), key, 40.0f, kInk);
  caption.SetAlignment(TextAlign::MiddleLeft);
  TextLabel& v =
      Value(row, std::move(valueName), RectSpec::At({1, 0.5f}, {0, 0}, {300, 64}), std::move(value), 44.0f, kInk);
  v.SetAlignment(TextAlign::MiddleRight);
  return v;
}

void BuildTopLeft(SceneObject& canvas, LevelHud& hud) {
  Image& panel = CreateImage(canvas, "PlayerPanel", RectSpec::At({0, 1}, {32, -32}, {520, 190}), kPanel);
  panel.SetRaycastTarget(false);
  SceneObject& p = panel.Object();
  Caption(p, "HPCaption", RectSpec::At({0, 1}, {24, -14}, {300, 44}), hudkeys::kHealth, 34.0f)
      .SetAlignment(TextAlign::MiddleLeft);
  hud.hpBar = &Bar(p, "HPBar", RectSpec::At({0, 1}, {24, -62}, {472, 44}), kHealth);
  hud.hpText = &Value(p, "HPText", RectSpec::At({0, 1}, {24, -62}, {472, 44}), "100", 34.0f);
  Caption(p, "LevelCaption", RectSpec::At({0, 1}, {24, -116}, {200, 44}), hudkeys::kLevel, 30.0f)
      .SetAlignment(TextAlign::MiddleLeft);
  hud.levelText = &Value(p, "LevelText", RectSpec::At({0, 1}, {150, -116}, {80, 44}), "1", 34.0f, kGold);
  hud.levelFill = &Bar(p, "LevelFill", RectSpec::At({0, 1}, {240, -124}, {256, 28}), kGold);
  hud.levelFill->SetFillAmount(0.0f);
}

void BuildClock(Engine& engine, SceneObject& canvas, LevelHud& hud) {
  Image& timer = CreateImage(canvas, "TimerPanel", RectSpec::At({0.5f, 1}, {0, -60}, {420, 300}), kPanel);
  timer.SetRaycastTarget(false);
  Caption(timer.Object(), "TimerCaption", RectSpec::At({0.5f, 1}, {0, -16}, {400, 56}), hudkeys::kGetReady, 40.0f,
          kGold);
  hud.timerText = &Value(timer.Object(), "TimerText", RectSpec::At({0.5f, 0}, {0, 20}, {400, 210}), "3", 180.0f);
  // The first match names the controls under the countdown, for the device in use.
  Image& hintPanel =
      CreateImage(timer.Object(), "ControlsHint", RectSpec::At({0.5f, 0}, {0, -100}, {1560, 110}), kPanel);
  hintPanel.SetRaycastTarget(false);
  TextLabel& hint = Value(hintPanel.Object(), "ControlsHintText", RectSpec::Stretch(12.0f), "", 34.0f);
  hint.SetWrap(true);
  hintPanel.Object().AddComponent<ControlsHint>().hintText = &hint;
  auto& tick = timer.Object().AddComponent<AudioEmitter>();
  tick.SetClip(AudioDevice::Of(engine).Clips().Find("tick"));
  hud.audioTimer = &tick;
  hud.timerPanel = &timer.Object();

  Image& clock = CreateImage(canvas, "SecondPanel", RectSpec::At({0.5f, 1}, {0, -32}, {260, 96}), kPanel);
  clock.SetRaycastTarget(false);
  hud.secondText = &Value(clock.Object(), "SecondText", RectSpec::Stretch(), "00:00", 60.0f);
  hud.secondPanel = &clock.Object();
  clock.Object().SetActive(false);
}

void BuildEnemyBars(SceneObject& canvas, LevelHud& hud) {
  SceneObject& column = CreateUiObject(canvas, "EnemyPanel", RectSpec::At({1, 1}, {-32, -32}, {400, 60}));
  Caption(column, "EnemiesCaption", RectSpec::Stretch(), hudkeys::kEnemies, 34.0f).SetAlignment(TextAlign::MiddleRight);
  // The bars stack below the caption as the enemies arrive.
  SceneObject& spawn = CreateUiObject(canvas, "EnemyHPPanelSpawn", RectSpec::At({1, 1}, {-32, -100}, {400, 500}));
  auto& stack = spawn.AddComponent<LayoutGroup>(LayoutAxis::Vertical, 10.0f);
  stack.SetAlignment(CrossAlign::End);
  hud.enemyBars = &spawn;
  hud.enemyBarTemplate = EnemyHealthBarTemplate();
}

// An end-of-match panel pops up under a player who may still be clicking to attack: it takes presses
// only a moment after it is up, and brings the cursor out at the centre of the screen (over no button).
void MakeEndPanel(SceneObject& panel) {
  auto& scope = panel.AddComponent<FocusScope>();
  scope.pressGuard = FocusScope::kPopUpGuardSeconds;
  scope.needsCursor = true;
}

// The win's confetti drifts down and comes round again from the top, each bit at its own pace.
class ConfettiFall : public Behaviour {
  RB_BEHAVIOUR(ConfettiFall)
 public:
  void OnFrame() override {
    float dt = static_cast<float>(GetTime().RealDeltaTime());
    int i = 0;
    for (Transform* child : GetTransform().Children()) {
      LayoutRect* rect = child->Object().GetComponent<LayoutRect>();
      if (!rect || child->Object().Name() != "Confetti") continue;
      glm::vec2 p = rect->AnchoredPosition();
      p.y -= (120.0f + 40.0f * static_cast<float>(i++ % 4)) * dt;
      // Past the bottom edge (anchored at a fraction of the 1080 high canvas): back above the top.
      if (rect->AnchorMin().y * 1080.0f + p.y < -40.0f) p.y += 1120.0f;
      rect->SetAnchoredPosition(p);
    }
  }
};

// Built first, so that it lies behind every panel of the HUD: a warm flash across the screen and
// falling gold confetti.
void BuildWinFX(SceneObject& canvas, LevelHud& hud) {
  SceneObject& fx = CreateUiObject(canvas, "WinFX", RectSpec::Stretch());
  CreateImage(fx, "Glow", RectSpec::Stretch(), Rgb(0xFFD870, 0.18f)).SetRaycastTarget(false);
  const glm::vec4 confetti[] = {Rgb(0xF0B83A), Rgb(0xFFE8A0), Rgb(0xD8362E), Rgb(0x7CC46A), Rgb(0x3A7AD8)};
  for (int i = 0; i < 40; ++i) {
    // Scattered with a fixed pattern so every win looks the same in screenshots.
    float x = std::fmod(static_cast<float>(i) * 0.618034f, 1.0f);
    float y = std::fmod(static_cast<float>(i) * 0.381966f + 0.05f, 1.0f);
    float size = 14.0f + 10.0f * static_cast<float>(i % 3);
    Image& bit = CreateImage(fx, "Confetti", RectSpec::At({x, y}, {0, 0}, {size, size * 0.6f}), confetti[i % 5]);
    bit.SetRaycastTarget(false);
  }
  fx.AddComponent<ConfettiFall>();
  fx.SetActive(false);
  hud.winFX = &fx;
}

void BuildWinPanel(SceneObject& canvas, LevelHud& hud) {
  // The bottom 170 units of both panels are left for the menus' buttons.
  Image& panel = CreateImage(canvas, "PanelWin", RectSpec::At({0.5f, 0.5f}, {0, 0}, {1300, 800}), kPanelLight);
  SceneObject& p = panel.Object();
  Caption(p, "Title", RectSpec::At({0.5f, 1}, {0, -24}, {1200, 110}), hudkeys::kVictory, 96.0f, Rgb(0xB07A10));
  hud.timerTextWin = &Row(p, "TimeRow", -150, hudkeys::kTime, "TimerTextWin", "00:00");
  hud.damageWinText = &Row(p, "DamageRow", -220, hudkeys::kDamage, "DamageWinText", "0");
  hud.winPointsText = &Row(p, "PointsRow", -290, hudkeys::kLevelPoints, "WinPointsText", "+0");
  hud.moneyTextWin = &Row(p, "RewardRow", -360, hudkeys::kReward, "MoneyTextWin", "+0");
  Button& doubled = PanelButton(p, "DoubleRewardButton", RectSpec::At({0.5f, 1}, {0, -450}, {620, 100}),
                                hudkeys::kDoubleReward, kGold);
  hud.doubleRewardButton = &doubled.Object();
  MakeEndPanel(p);
  p.SetActive(false);
  hud.panelWin = &p;
}

void BuildLosePanel(SceneObject& canvas, LevelHud& hud) {
  // Tall enough that the hint stands clear of the two rows of buttons the menus add below it.
  Image& panel = CreateImage(canvas, "PanelLose", RectSpec::At({0.5f, 0.5f}, {0, 0}, {900, 520}), kPanelLight);
  SceneObject& p = panel.Object();
  Caption(p, "Title", RectSpec::At({0.5f, 1}, {0, -24}, {840, 110}), hudkeys::kDefeat, 96.0f, Rgb(0x9A2A22));
  Caption(p, "Hint", RectSpec::At({0.5f, 1}, {0, -150}, {800, 80}), hudkeys::kDefeatHint, 40.0f, kInk);
  MakeEndPanel(p);
  p.SetActive(false);
  hud.panelLose = &p;
}

void BuildTouchControls(SceneObject& canvas, LevelHud& hud) {
  SceneObject& ui = CreateUiObject(canvas, "MobileUI", RectSpec::Stretch());
  // The look area covers the right half, under the buttons (later siblings are on top).
  Image& look =
      CreateImage(ui, "TouchField", RectSpec{{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, Rgb(0xFFFFFF, 0.0f));
  hud.touchField = &look.Object().AddComponent<TouchField>();

  // The stick: its touch area is the lower left; the base floats under the finger.
  Image& area = CreateImage(ui, "Joystick", RectSpec::At({0, 0}, {40, 40}, {620, 560}), Rgb(0xFFFFFF, 0.0f));
  Image& base =
      CreateImage(area.Object(), "JoystickBase", RectSpec::At({0.5f, 0.5f}, {0, 0}, {280, 280}), Rgb(0xFFFFFF, 0.35f));
  Image& knob =
      CreateImage(base.Object(), "JoystickHandle", RectSpec::At({0.5f, 0.5f}, {0, 0}, {120, 120}), Rgb(0xFFFFFF, 0.8f));
  base.SetSprite("ring:14");  // a rim around the thumb's reach, a disc under the thumb
  knob.SetSprite("circle");
  base.SetRaycastTarget(false);
  knob.SetRaycastTarget(false);
  auto& stick = area.Object().AddComponent<Joystick>();
  stick.joystick = &base;
  stick.handle = &knob;
  hud.joystick = &stick;

  // The run area above the stick: unseen until a finger that pressed on it stays inside, then outlined.
  Image& run = CreateImage(ui, "RunField", RectSpec::At({0, 0}, {40, 620}, {620, 200}), Rgb(0xFFFFFF, 0.0f));
  run.SetSprite("rounded:24");
  auto& edge = run.Object().AddComponent<Outline>(Rgb(0xFFFFFF, 0.8f), glm::vec2(4.0f, -4.0f));
  edge.SetUseGraphicAlpha(false);  // the area itself is see-through; its edge is not
  edge.SetEnabled(false);
  run.Object().AddComponent<RunField>();
  hud.runField = &run.Object();

  Button& attack = PanelButton(ui, "AttackButton", RectSpec::At({1, 0}, {-220, 60}, {240, 240}), hudkeys::kAttack,
                               Rgb(0xD8362E, 0.85f));
  Button& block = PanelButton(ui, "BlockButton", RectSpec::At({1, 0}, {-500, 60}, {190, 190}), hudkeys::kBlock,
                              Rgb(0x3A7AD8, 0.85f));
  // Above the two, smaller: pressed now and then, not in the heat of a swing.
  Button& lockOn = PanelButton(ui, "LockOnButton", RectSpec::At({1, 0}, {-360, 330}, {150, 150}), hudkeys::kLockOn,
                               Rgb(0x2A2A30, 0.75f));
  for (Button* b : {&attack, &block, &lockOn}) {  // round thumb buttons, their words white on the colour
    b->SetNavigable(false);                       // thumbs press them; the arrows walk
    if (Image* face = b->Object().GetComponent<Image>()) face->SetSprite("circle");
    if (SceneObject* text = b->Object().FindChild("Text")) text->GetComponent<TextLabel>()->SetColor(Rgb(0xFFFFFF));
  }
  hud.attackButton = &attack;
  hud.blockButton = &block;
  hud.lockOnButton = &lockOn;
  ui.SetActive(false);
  hud.mobileUI = &ui;
}

}  // namespace

TemplateRef EnemyHealthBarTemplate(const glm::vec4& mark, const glm::vec4& rim) {
  return MakeTemplate("EnemyHPBar", [mark, rim](SceneObject& root) {
    root.AddComponent<LayoutRect>(RectSpec::At({1, 1}, {0, 0}, {400, 40}));
    root.AddComponent<Image>(kTrack).SetRaycastTarget(false);
    Image& fill = CreateImage(root, "HPBarEnemy", RectSpec::Stretch(4.0f), kHealth);
    fill.SetType(ImageType::Filled);
    fill.SetRaycastTarget(false);
    Value(root, "HPTextEnemy", RectSpec::Stretch(), "100", 28.0f);
    // Left of the bar, outside it, so the fill never hides it: the rim in the trim colour, then a dark
    // edge that keeps pale colours readable over a bright arena.
    Image& ring = CreateImage(root, "HPMarkEnemyRim", RectSpec::At({0, 0.5f}, {-30, 0}, {40, 40}), rim);
    ring.SetSprite("circle");
    ring.SetRaycastTarget(false);
    ring.Object().AddComponent<Outline>(Rgb(0x101014, 0.9f), glm::vec2(2.0f, -2.0f));
    Image& disc = CreateImage(ring.Object(), "HPMarkEnemy", RectSpec::At({0.5f, 0.5f}, {0, 0}, {28, 28}), mark);
    disc.SetSprite("circle");
    disc.SetRaycastTarget(false);
  });
}

LevelHud BuildLevelHud(Scene& scene) {
  LevelHud hud;
  SceneObject& canvas = CreateCanvas(scene, "HUD");
  hud.canvas = &canvas;
  BuildWinFX(canvas, hud);
  BuildTopLeft(canvas, hud);
  BuildClock(scene.GetEngine(), canvas, hud);
  BuildEnemyBars(canvas, hud);
  BuildTouchControls(canvas, hud);
  BuildWinPanel(canvas, hud);
  BuildLosePanel(canvas, hud);
  canvas.AddComponent<DamageNumbers>().canvas = &canvas;
  return hud;
}

}  // namespace rb
