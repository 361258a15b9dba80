/*
 * Builds the whole main menu in code: BuildMenuScene sets up the camera and two canvases, then
 * calls one builder per section, and each creates its widgets and wires them to the behaviours
 * that run them. The order of the calls matters, because later builders find earlier behaviours in
 * the scene: the weapon shop needs the wallet from the top bar, the preview needs both shops, and
 * the settings hand the quit question to the PlayButton made with the levels. Button listeners
 * reach the behaviours through Refs, so a click that outlives its target does nothing.
 */
#include "content/MenuScene.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "content/ColourblindPalette.h"
#include "content/ContentContext.h"
#include "content/FighterFactory.h"
#include "content/MenuHud.h"
#include "content/OptionsScreen.h"
#include "content/ReplayMenu.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/TextLocalizer.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/VideoPlayer.h"
#include "fighters/PlayerHP.h"
#include "fighters/RagdollRigidbodyController.h"
#include "match/LevelUpManager.h"
#include "match/MoneyGame.h"
#include "menus/AdOverlay.h"
#include "menus/AnalyticsInit.h"
#include "menus/AudioControl.h"
#include "menus/GraphicsSettings.h"
#include "menus/LanguageSetiing.h"
#include "menus/LoadLevel.h"
#include "menus/LoadingProgress.h"
#include "menus/LocalizeSetting.h"
#include "menus/MenuCursor.h"
#include "menus/MenuIcons.h"
#include "menus/MenuManager.h"
#include "menus/PlayButton.h"
#include "menus/ShopPreview.h"
#include "menus/UnlockLevel.h"
#include "platform/PrefsStore.h"
#include "platform/Settings.h"
#include "shops/SkinsShop.h"
#include "shops/WeaponShop.h"

namespace rb {

using namespace menuhud;

namespace {

// Fully opaque, so the level tile under a lock does not show through.
constexpr glm::vec4 kLockCover{0.12f, 0.11f, 0.13f, 1.0f};

// Where the shops' fighter stands: in front of the menu's camera, behind the preview's frame.
constexpr glm::vec3 kCameraPosition{0.0f, 0.63f, -4.0f};
// The x lines the fighter up with the preview's frame. On a 1920 by 1080 layout the frame's centre
// is at 500 + 190 = 690, which is 270 left of the middle; seen from 4 away through a 55 degree
// lens, with the angle taken vertically, that is about 1.04, and left is +x when looking along +z.
// Moving the frame, the camera or the lens means working this out again.
constexpr glm::vec3 kFighterPosition{1.04f, 0.0f, 0.0f};

// A button's persistent click that reaches a behaviour only while it lives.
template <typename T, typename F>
void OnClick(Button& button, T& target, F call) {
  // The listener outlives this call, so it keeps copies of the Ref and of call. Whatever a
  // caller's lambda captures must therefore be held by value too, as the language buttons do with
  // their index and name.
  Ref<T> ref = &target;
  button.OnClick().AddPersistentListener([ref, call] {
    if (T* t = ref.Get()) call(*t);
  });
}

ClipRef Clip(Engine& engine, const char* name) { return AudioDevice::Of(engine).Clips().Find(name); }

// These helpers pin a rect to a point of its parent, given as fractions with y pointing up.
// Offsets from the top edge are therefore negative: Top({0, -30}, ...) hangs 30 below the top,
// while a rect on the right edge moves inwards with a negative x.
RectSpec TopLeft(glm::vec2 position, glm::vec2 size) { return RectSpec::At({0.0f, 1.0f}, position, size); }
RectSpec Top(glm::vec2 position, glm::vec2 size) { return RectSpec::At({0.5f, 1.0f}, position, size); }
RectSpec Centre(glm::vec2 position, glm::vec2 size) { return RectSpec::At({0.5f, 0.5f}, position, size); }
RectSpec Left(glm::vec2 position, glm::vec2 size) { return RectSpec::At({0.0f, 0.5f}, position, size); }
RectSpec Right(glm::vec2 position, glm::vec2 size) { return RectSpec::At({1.0f, 0.5f}, position, size); }

// "Equipped" and "Owned" agree with the weapon's name in some languages (the fists are plural): a
// weapon's own form, when the tables have one, else the common one.
std::string AgreeingKey(Engine& engine, const std::string& key, const std::string& weaponId) {
  // For the key "shop.owned" and the weapon "hands" this looks for "shop.owned.hands". Without a
  // localizer the common key is returned.
  std::string own = key + "." + weaponId;
  const TextLocalizer* tables = engine.Service<TextLocalizer>();
  return tables && tables->HasKey(own) ? own : key;  // most weapons have none: no warning for them
}

// --- The top bar: title, level, wallet ---------------------------------------------------------------
void BuildTopBar(SceneObject& canvas, Scene& scene) {
  Caption(canvas, "Title", TopLeft({40.0f, -24.0f}, {640.0f, 110.0f}), "game.title", 84.0f, kGold)
      .SetAlignment(TextAlign::MiddleLeft);

  Image& levelPanel = Panel(canvas, "LevelPanel", Top({0.0f, -30.0f}, {460.0f, 110.0f}));
  Caption(levelPanel.Object(), "LevelLabel", Left({24.0f, 18.0f}, {220.0f, 50.0f}), "menu.level", 34.0f)
      .SetAlignment(TextAlign::MiddleLeft);
  TextLabel& levelText =
      Value(levelPanel.Object(), "LevelText", Right({-24.0f, 18.0f}, {180.0f, 56.0f}), "1", 48.0f, kGold);
  levelText.SetAlignment(TextAlign::MiddleRight);
  Image& track = CreateImage(levelPanel.Object(), "LevelBar",
                             RectSpec::At({0.5f, 0.0f}, {0.0f, 18.0f}, {412.0f, 18.0f}), kPanelDark);
  track.SetSprite("pill");
  // The bar is decoration: as a raycast target it would take presses meant for what lies beneath.
  track.SetRaycastTarget(false);
  Image& fill = CreateImage(track.Object(), "LevelFill", RectSpec::Stretch(), kGood);
  // A filled image shows the share set by its fill amount. The bar starts empty, and the
  // LevelUpManager below gets the pointer to move it.
  fill.SetType(ImageType::Filled);
  fill.SetFillAmount(0.0f);
  fill.SetRaycastTarget(false);
  auto& levels = scene.CreateObject("LevelUpManager").AddComponent<LevelUpManager>();
  levels.levelText = &levelText;
  levels.levelFillImage = &fill;

  Image& moneyPanel = Panel(canvas, "MoneyPanel", RectSpec::At({1.0f, 1.0f}, {-40.0f, -30.0f}, {620.0f, 110.0f}));
  Image& coin = CreateImage(moneyPanel.Object(), "Coin", Left({28.0f, 0.0f}, {56.0f, 56.0f}), kGold);
  coin.SetSprite("circle");
  coin.SetRaycastTarget(false);
  TextLabel& moneyText =
      Value(moneyPanel.Object(), "MoneyText", Left({100.0f, 0.0f}, {240.0f, 70.0f}), "0", 52.0f, kGold);
  moneyText.SetAlignment(TextAlign::MiddleLeft);
  // BuildWeaponShop looks this wallet up with FindFirst, so the top bar has to be built before the
  // shop.
  auto& wallet = scene.CreateObject("MoneyGame").AddComponent<MoneyGame>();
  wallet.moneyText = &moneyText;
  Button& bonus =
      KeyButton(moneyPanel.Object(), "BonusButton", Right({-20.0f, 0.0f}, {320.0f, 80.0f}), "menu.bonus", kGood, 28.0f);
  // Registers a blue to stand in for the green under the colour-blind palette; the other green
  // buttons of the menu do the same.
  if (Image* image = bonus.Object().GetComponent<Image>()) UsePalette(*image, palette::kGoodBlue);
  OnClick(bonus, wallet, [](MoneyGame& w) { w.ShowReward(); });
}

// --- The levels, their locks and the loading panel --------------------------------------------------
void BuildLevels(SceneObject& canvas, SceneObject& overlays, Scene& scene) {
  // The four panels of this row share the top offset of 170 and the height of 600. On a 1920 wide
  // layout the levels take 40 to 480, the preview 500 to 880, the weapons 900 to 1400 and the
  // skins 1420 to 1880, so widening one means moving its neighbours.
  Image& panel = Panel(canvas, "LevelsPanel", RectSpec::At({0.0f, 1.0f}, {40.0f, -170.0f}, {440.0f, 600.0f}));
  Caption(panel.Object(), "LevelsTitle", Top({0.0f, -16.0f}, {420.0f, 60.0f}), "menu.levels", 42.0f, kGold);

  // The loading panel covers the whole menu while the level loads.
  Image& loading = CreateImage(overlays, "LoadingPanel", RectSpec::Stretch(), kPanelDark);
  Caption(loading.Object(), "LoadingText", Centre({0.0f, 160.0f}, {1000.0f, 90.0f}), "menu.loading", 60.0f);
  Image& spinner = CreateImage(loading.Object(), "LoadingVideo", Centre({0.0f, 10.0f}, {180.0f, 180.0f}), kPanel);
  spinner.SetSprite("circle");
  spinner.SetRaycastTarget(false);
  auto& video = spinner.Object().AddComponent<VideoPlayer>("loading", 8, 10.0f);
  video.SetLooping(true);
  video.SetPlayOnEnable(true);
  Image& track = CreateImage(loading.Object(), "LoadingBar", Centre({0.0f, -130.0f}, {800.0f, 24.0f}), kPanel);
  track.SetSprite("pill");
  track.SetRaycastTarget(false);
  Image& fill = CreateImage(track.Object(), "LoadingFill", RectSpec::Stretch(), kButton);
  fill.SetType(ImageType::Filled);
  fill.SetFillAmount(0.0f);
  fill.SetRaycastTarget(false);
  auto& progress = loading.Object().AddComponent<LoadingProgress>();
  progress.fill = &fill;
  // The bar takes its duration from PlayButton, so the two cannot drift apart when the loading
  // time changes.
  progress.seconds = PlayButton::kLoadingSeconds;
  Button& start = KeyButton(loading.Object(), "StartButton", Centre({0.0f, -260.0f}, {420.0f, 110.0f}), "menu.start",
                            kButton, 48.0f);

  // The behaviour sits on an object of its own, not on the loading panel, which is switched off at
  // the end of this function and would take its components with it.
  auto& play = scene.CreateObject("PlayButton").AddComponent<PlayButton>();
  play.panelLoading = &loading.Object();
  // Found by name, so this string must match the caption created above, and the caption must exist
  // by now.
  play.textLoading = scene.FindAny("LoadingText");
  play.buttonStart = &start.Object();
  play.videoPlayer = &video;
  OnClick(start, play, [](PlayButton& p) { p.StartSelectedLevel(); });
  // The panel owns the keys while it is up; Escape backs out of it.
  Ref<PlayButton> playRef = &play;
  loading.Object().AddComponent<FocusScope>().onBack = [playRef] {
    if (PlayButton* p = playRef.Get()) p->CancelLoading();
  };

  // Shown while a lock's advertisement is asked for; hidden again whatever its outcome.
  Image& adLoading = CreateImage(overlays, "AdLoadingPanel", RectSpec::Stretch(), kPanelDark);
  Caption(adLoading.Object(), "AdLoadingText", Centre({0.0f, 0.0f}, {1000.0f, 90.0f}), "menu.adLoading", 52.0f);
  // Takes the focus while the panel is up. No onBack is set, so going back has no handler here,
  // unlike on the loading panel.
  adLoading.Object().AddComponent<FocusScope>();

  SceneObject& locks = scene.CreateObject("LevelLocks");
  Ref<LoadingProgress> bar = &progress;
  for (int level = 1; level <= 4; ++level) {
    // Levels fill a grid of two columns row by row: level 3 gives column 0 and row 1, so its tile
    // hangs at (-100, -340). Tiles of 188 by 224 at steps of 200 and 240 leave gaps of 12 and 16,
    // and the second row ends at 564 of the panel's 600.
    int column = (level - 1) % 2, row = (level - 1) / 2;
    RectSpec cell = Top({-100.0f + 200.0f * static_cast<float>(column), -100.0f - 240.0f * static_cast<float>(row)},
                        {188.0f, 224.0f});
    Button& button = KeyButton(panel.Object(), fmt::format("LevelButton{}", level), cell,
                               fmt::format("menu.level{}", level), kButton, 36.0f);
    if (Image* image = button.Object().GetComponent<Image>()) image->SetSprite("rounded:24");
    // The tile says what a click does; a locked one is covered by its lock, which says "Unlock".
    ButtonText(button).Object().GetComponent<LayoutRect>()->Set(RectSpec::Stretch());
    // The caption fills the tile but is shifted up by 24, which leaves the lower part to the play
    // mark.
    ButtonText(button).Object().GetComponent<LayoutRect>()->SetAnchoredPosition({0.0f, 24.0f});
    ButtonText(button).SetWrap(false);  // one line, shrunk to fit when a language's name is long
    Image& playMark =
        CreateImage(button.Object(), "PlayMark", RectSpec::At({0.5f, 0.0f}, {0.0f, 22.0f}, {150.0f, 52.0f}), kInkDark);
    playMark.SetSprite("pill");
    playMark.SetRaycastTarget(false);
    Caption(playMark.Object(), "PlayText", RectSpec::Stretch(4.0f), "level.play", 28.0f, kInk);
    Ref<PlayButton> ref = &play;
    // The level number is captured by value, as the loop variable changes. Each level has its own
    // method on PlayButton, and the default branch stands for level 4; raising the loop's limit
    // needs a new case as well, or level 5 would go to LoadLevel4.
    button.OnClick().AddPersistentListener([ref, bar, level] {
      PlayButton* p = ref.Get();
      if (!p) return;
      switch (level) {
        case 1:
          p->LoadLevel1(level);
          break;
        case 2:
          p->LoadLevel2(level);
          break;
        case 3:
          p->LoadLevel3(level);
          break;
        default:
          p->LoadLevel4(level);
          break;
      }
      // One bar serves all the levels, so each click starts it afresh, also after a loading that
      // was cancelled half way.
      if (LoadingProgress* b = bar.Get()) b->Restart();
    });
    // The first level is open from the start: it gets neither a lock nor a saved key.
    if (level == 1) continue;

    // The lock lies over the level button (a sibling drawn above it), so the button cannot be reached.
    Image& lock = CreateImage(panel.Object(), fmt::format("LevelLock{}", level), cell, kLockCover);
    lock.SetSprite("rounded:24");
    Image& padlock = CreateImage(lock.Object(), "Padlock", Top({0.0f, -20.0f}, {70.0f, 70.0f}), kInk);
    padlock.SetSprite(kLockIcon);
    padlock.SetRaycastTarget(false);
    Caption(lock.Object(), "LockText", Centre({0.0f, 0.0f}, {180.0f, 50.0f}), fmt::format("menu.level{}", level),
            30.0f);
    Button& unlock = KeyButton(lock.Object(), fmt::format("UnlockButton{}", level),
                               RectSpec::At({0.5f, 0.0f}, {0.0f, 16.0f}, {170.0f, 62.0f}), "menu.unlock", kGood, 22.0f);
    if (Image* image = unlock.Object().GetComponent<Image>()) UsePalette(*image, palette::kGoodBlue);
    // The behaviour is kept under "LevelLocks", apart from the lock it controls, so switching the
    // lock off does not switch off the behaviour with it. All the locks share one advertisement
    // panel.
    auto& unlockLevel = scene.CreateObject(fmt::format("UnlockLevel{}", level), &locks).AddComponent<UnlockLevel>();
    unlockLevel.lockObject = &lock.Object();
    unlockLevel.loadingPanel = &adLoading.Object();
    // The name under which the unlock is stored, "unlock_level_3" for level 3.
    unlockLevel.prefsName = LevelLockKeyName(level);
    OnClick(unlock, unlockLevel, [](UnlockLevel& u) { u.ShowRewardedVideo(); });
  }
  // The panels are switched off only now, so the lookup of "LoadingText" above ran while its panel
  // was still active. The start button is switched off separately: it stays hidden when the
  // loading panel opens, until PlayButton, which holds it as buttonStart, shows it.
  loading.Object().SetActive(false);
  start.Object().SetActive(false);
  adLoading.Object().SetActive(false);
}

// --- The weapon shop --------------------------------------------------------------------------------
void BuildWeaponShop(SceneObject& canvas, Scene& scene, const std::vector<MenuWeapon>& weapons) {
  Image& panel = Panel(canvas, "WeaponShop", TopLeft({900.0f, -170.0f}, {500.0f, 600.0f}));
  Caption(panel.Object(), "WeaponShopTitle", Top({0.0f, -16.0f}, {460.0f, 60.0f}), "shop.weapons", 42.0f, kGold);
  // This shop is given its emitter here, whereas SkinsShop brings its own.
  panel.Object().AddComponent<AudioEmitter>();
  auto& shop = panel.Object().AddComponent<WeaponShop>();
  Engine& engine = scene.GetEngine();
  shop.purchaseSound = Clip(engine, "shop_buy");
  shop.selectSound = Clip(engine, "shop_select");
  shop.notEnoughMoneySound = Clip(engine, "shop_nomoney");
  // Finds the wallet made in BuildTopBar, which must have run before.
  shop.moneyGame = scene.FindFirst<MoneyGame>();

  // Rows are 92 high at steps of 100, with no scrolling or shrinking: the five default weapons end
  // at 96 + 400 + 92 = 588 of the panel's 600, so a sixth would run out of the panel.
  float y = -96.0f;
  for (const MenuWeapon& weapon : weapons) {
    Button& button =
        CreateButton(panel.Object(), "Weapon_" + weapon.id, Top({0.0f, y}, {460.0f, 92.0f}), "", kButtonQuiet);
    if (Image* image = button.Object().GetComponent<Image>()) image->SetSprite("rounded:18");
    SceneObject& entry = button.Object();
    // The equipped marker lies under the captions: the entry glows gold behind its name.
    Image& equipped = CreateImage(entry, "Equipped", RectSpec::Stretch(4.0f), kGold);
    equipped.SetSprite("rounded:16");
    equipped.SetRaycastTarget(false);
    UsePalette(equipped, palette::kChosenBlue, true);
    Caption(equipped.Object(), "EquippedText", Right({-24.0f, 0.0f}, {220.0f, 60.0f}),
            AgreeingKey(scene.GetEngine(), "shop.equipped", weapon.id), 30.0f, kInkDark)
        .SetAlignment(TextAlign::MiddleRight);
    Caption(entry, "Name", Left({24.0f, 0.0f}, {240.0f, 60.0f}), "weapon." + weapon.id, 32.0f, kInkDark)
        .SetAlignment(TextAlign::MiddleLeft);
    // The entry has its own "Name" caption, so the text that comes with the button is hidden.
    ButtonText(button).Object().SetActive(false);
    // Dark ink: the game's light green on the light entry read at 1.6:1.
    TextLabel& owned = Caption(entry, "Owned", Right({-24.0f, 0.0f}, {220.0f, 60.0f}),
                               AgreeingKey(scene.GetEngine(), "shop.owned", weapon.id), 30.0f, palette::kOwnedInk);
    owned.SetAlignment(TextAlign::MiddleRight);
    UsePalette(owned, palette::kOwnedInkBlue);
    Image& locked = CreateImage(entry, "Locked", Right({-165.0f, 0.0f}, {46.0f, 46.0f}), kInkDark);
    locked.SetSprite(kLockIcon);
    locked.SetRaycastTarget(false);
    // Left empty here; the shop receives the label as priceText, next to the price itself.
    TextLabel& price = Value(entry, "Price", Right({-60.0f, 0.0f}, {110.0f, 60.0f}), "", 36.0f, kInkDark);
    price.SetAlignment(TextAlign::MiddleRight);
    // A child of the price, so it disappears together with it. The offset of 40 puts it to the
    // right of the number: the label ends 60 before the entry's edge and the coin 20 before it.
    Image& coin = CreateImage(price.Object(), "Coin", Right({40.0f, 0.0f}, {34.0f, 34.0f}), kGold);
    coin.SetSprite("circle");
    coin.SetRaycastTarget(false);

    // One record ties the weapon's id and price to its widgets. The shop works through these
    // pointers, so the widgets may move or change their look without a change to the shop.
    auto item = std::make_shared<WeaponItemUI>();
    item->weaponId = weapon.id;
    item->price = weapon.price;
    item->itemButton = &button;
    item->priceText = &price;
    // Looks up the caption by the name it was given above; renaming one means renaming the other.
    item->purchasedIndicator = entry.FindChild("Owned");
    item->lockedIndicator = &locked.Object();
    item->selectedIndicator = &equipped.Object();
    shop.weaponItems.push_back(std::move(item));
    y -= 100.0f;
  }

  // Not a raycast target: a second refused click must still reach its entry.
  Image& refused = Panel(panel.Object(), "NotEnoughMoneyPanel", Centre({0.0f, -40.0f}, {460.0f, 150.0f}), kDanger);
  refused.SetRaycastTarget(false);
  Caption(refused.Object(), "NotEnoughMoneyText", RectSpec::Stretch(16.0f), "shop.notEnoughMoney", 38.0f);
  shop.notEnoughMoneyPanel = &refused.Object();
}

// --- The skin shop ----------------------------------------------------------------------------------
void BuildSkinsShop(SceneObject& canvas, Scene& scene, const std::vector<MenuSkin>& skins) {
  Image& panel = Panel(canvas, "SkinsShop", RectSpec::At({1.0f, 1.0f}, {-40.0f, -170.0f}, {460.0f, 600.0f}));
  Caption(panel.Object(), "SkinsShopTitle", Top({0.0f, -16.0f}, {420.0f, 60.0f}), "shop.skins", 42.0f, kGold);
  auto& shop = panel.Object().AddComponent<SkinsShop>();  // adds its own emitter
  Engine& engine = scene.GetEngine();
  shop.unlockSound = Clip(engine, "shop_unlock");
  shop.selectSound = Clip(engine, "shop_select");
  shop.adPromptSound = Clip(engine, "ad_prompt");

  // Rows shrink so that the whole list fits in 490: five skins would get 98 and are held at 88,
  // seven get 70, which makes entries 62 high. The max avoids a division by zero for an empty
  // list. The swatch is always 56 high, so from eight skins on, with entries of about 53, it is
  // taller than its entry.
  float rowHeight = std::min(88.0f, 490.0f / static_cast<float>(std::max<std::size_t>(skins.size(), 1)));
  float y = -96.0f;
  for (const MenuSkin& skin : skins) {
    Button& button =
        CreateButton(panel.Object(), "Skin_" + skin.id, Top({0.0f, y}, {420.0f, rowHeight - 8.0f}), "", kButtonQuiet);
    if (Image* image = button.Object().GetComponent<Image>()) image->SetSprite("rounded:18");
    SceneObject& entry = button.Object();
    ButtonText(button).Object().SetActive(false);
    Image& selected = CreateImage(entry, "Selected", RectSpec::Stretch(4.0f), kGold);
    selected.SetSprite("rounded:16");
    selected.SetRaycastTarget(false);
    UsePalette(selected, palette::kChosenBlue, true);
    Image& swatch = CreateImage(entry, "Swatch", Left({20.0f, 0.0f}, {56.0f, 56.0f}), skin.colour);
    swatch.SetSprite("circle");
    swatch.SetRaycastTarget(false);
    // The name ends where the advertisement button begins; a long one shrinks to fit.
    Caption(entry, "Name", Left({86.0f, 0.0f}, {154.0f, 56.0f}), "skin." + skin.id, 28.0f, kInkDark)
        .SetAlignment(TextAlign::MiddleLeft);
    // The padlock sits on the skin's swatch.
    Image& locked = CreateImage(swatch.Object(), "Locked", Centre({0.0f, 0.0f}, {34.0f, 34.0f}), kInk);
    locked.SetSprite(kLockIcon);
    locked.SetRaycastTarget(false);
    // The advertisement button sits on the entry; a press on it goes to it, not to the entry.
    Button& ad = KeyButton(entry, "SkinAd_" + skin.id, Right({-12.0f, 0.0f}, {160.0f, rowHeight - 22.0f}),
                           "shop.watchAd", kGood, 24.0f);
    if (Image* image = ad.Object().GetComponent<Image>()) UsePalette(*image, palette::kGoodBlue);

    // As with the weapons, one record per skin joins the id to its widgets; it holds no price,
    // since a skin is unlocked through the advertisement button.
    auto item = std::make_shared<SkinItemUI>();
    item->skinId = skin.id;
    item->itemButton = &button;
    item->rewardButton = &ad;
    item->lockedIndicator = &locked.Object();
    item->selectedIndicator = &selected.Object();
    shop.skinItems.push_back(std::move(item));
    y -= rowHeight;
  }
}

// --- The fighter the shops dress ----------------------------------------------------------------------
void BuildPreview(SceneObject& canvas, Scene& scene, const std::vector<MenuSkin>& skins) {
  // A pane of glass over the stage: the fighter shows through it.
  Image& frame = Panel(canvas, "FighterPreview", TopLeft({500.0f, -170.0f}, {380.0f, 600.0f}),
                       {kPanel.r, kPanel.g, kPanel.b, 0.25f});
  // The frame is only something to look through, so it leaves presses alone.
  frame.SetRaycastTarget(false);
  TextLabel& name = Caption(frame.Object(), "PreviewName", RectSpec::At({0.5f, 0.0f}, {0.0f, 16.0f}, {360.0f, 56.0f}),
                            "", 36.0f, kGold);

  SceneObject& sun = scene.CreateObject("Sun");
  Light& light = sun.AddComponent<Light>();
  light.SetDirection({0.35f, -0.6f, 0.7f});
  light.SetSun({1.0f, 0.96f, 0.9f}, 1.1f);
  light.SetAmbient({0.55f, 0.6f, 0.75f}, {0.3f, 0.28f, 0.26f}, 0.9f);
  light.SetShadows(false);

  auto& preview = scene.CreateObject("ShopPreview").AddComponent<ShopPreview>();
  // Both shops must be built by now, so that the preview can follow what they select.
  preview.skinsShop = scene.FindFirst<SkinsShop>();
  preview.weaponShop = scene.FindFirst<WeaponShop>();
  preview.nameText = &name;
  preview.frame = frame.Rect();
  preview.frameBottomInset = 72.0f;  // the name under the fighter's feet
  preview.position = kFighterPosition;
  preview.yawDegrees = 200.0f;  // towards the camera, a little turned
  const ContentContext* content = ContentContext::Find(scene.GetEngine());
  // The frame, the light and the ShopPreview stay in the scene in this case, just with an empty
  // list of fighters and no prepare step.
  if (!content) return;  // without the content there are no fighters to show
  FighterFactory factory(scene.GetEngine());
  // A fighter is made for a skin that is both in the content and on offer, in the content's order.
  // An offered skin that the content lacks keeps its shop entry but adds no fighter here.
  for (const SkinSpec& skin : content->data.skins)
    for (const MenuSkin& offered : skins)
      if (offered.id == skin.id) preview.fighters.emplace_back(skin.id, factory.Player(skin));
  // A mannequin: it neither takes damage nor walks, and hangs where it is put instead of falling.
  preview.prepare = [](SceneObject& fighter) {
    // Each part is looked up first, so a fighter that lacks one of them can still be shown.
    if (auto* health = fighter.GetComponent<PlayerHP>()) health->SetEnabled(false);
    if (auto* controller = fighter.GetComponent<RagdollRigidbodyController>()) controller->SetEnabled(false);
    if (auto* body = fighter.GetComponent<PhysicsBody>()) body->SetKinematic(true);
  };
}

// --- The settings -----------------------------------------------------------------------------------
void BuildSettings(SceneObject& canvas, SceneObject& overlays, Scene& scene) {
  Engine& engine = scene.GetEngine();
  Image& panel = Panel(canvas, "SettingsPanel", RectSpec::At({0.5f, 0.0f}, {0.0f, 30.0f}, {1840.0f, 250.0f}));
  SceneObject& settings = panel.Object();

  auto& audio = scene.CreateObject("AudioControl").AddComponent<AudioControl>();
  audio.audioOn = kSoundOnIcon;
  audio.audioOff = kSoundOffIcon;
  audio.mixer = &AudioDevice::Of(engine).Mixer();
  Button& sound = CreateButton(settings, "SoundButton", Left({30.0f, 55.0f}, {110.0f, 110.0f}), "", kButton);
  // The sound button shows an icon alone; AudioControl gets its image below, along with the
  // sprites for on and off.
  ButtonText(sound).Object().SetActive(false);
  audio.audioButton = sound.Object().GetComponent<Image>();
  OnClick(sound, audio, [](AudioControl& a) { a.ToggleSound(); });

  scene.CreateObject("LocalizeSetting").AddComponent<LocalizeSetting>();
  auto& language = scene.CreateObject("LanguageSetiing").AddComponent<LanguageSetiing>();
  Button& cycle = KeyButton(settings, "LanguageButton", Left({170.0f, 55.0f}, {300.0f, 90.0f}), "language.name",
                            kButtonQuiet, 34.0f);
  OnClick(cycle, language, [](LanguageSetiing& l) { l.SwitchLanguage(); });
  // The five of the index handler, then German, which the catalogue has too.
  static constexpr const char* kLanguages[] = {"English", "Russian", "Spanish", "French", "Turkish", "German"};
  // The buttons stand 200 apart from x 500, so the sixth starts at 1500 and ends at 1685, within
  // the panel's 1840.
  for (int i = 0; i < static_cast<int>(std::size(kLanguages)); ++i) {
    std::string name = kLanguages[i];
    std::string key = "language." + name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Button& pick =
        KeyButton(settings, "Language_" + name, Left({500.0f + 200.0f * static_cast<float>(i), 55.0f}, {185.0f, 80.0f}),
                  key, kButtonQuiet, 28.0f);
    // Below kOrderedCount a button passes its position in the list, so the order of these names
    // must match that of LanguageSetiing; a language further on is chosen by name instead. New
    // languages therefore belong at the end of the list.
    if (i < LanguageSetiing::kOrderedCount)
      OnClick(pick, language, [i](LanguageSetiing& l) { l.SetLanguageByIndex(i); });
    else
      OnClick(pick, language, [name](LanguageSetiing& l) { l.SetLanguageByName(name); });
  }

  Caption(settings, "GraphicsLabel", Left({30.0f, -65.0f}, {240.0f, 60.0f}), "settings.graphics", 32.0f)
      .SetAlignment(TextAlign::MiddleLeft);
  GraphicsDropdown(engine, settings, Left({280.0f, -65.0f}, {300.0f, 80.0f}));

  // The project's page, when the settings file names one.
  const Settings* file = engine.Service<Settings>();
  // Copied into a string of its own, because the click handler below keeps it. Without a settings
  // file it stays empty, and the link button is then hidden.
  std::string url = file ? file->projectUrl : std::string();
  // Every other option, on its own screen over the menu.
  AddOptionsButton(settings, Left({620.0f, -65.0f}, {280.0f, 80.0f}), BuildOptionsPanel(overlays), false);
  Button& link =
      KeyButton(settings, "LinkButton", Left({920.0f, -65.0f}, {230.0f, 80.0f}), "settings.link", kButtonQuiet, 30.0f);
  OnClick(link, audio, [url](AudioControl& a) { a.OpenURL(url); });
  if (url.empty()) link.Object().SetActive(false);

  // Erasing needs a second, deliberate click on the confirmation.
  Image& confirm = CreateImage(overlays, "EraseConfirmPanel", RectSpec::Stretch(), kPanelDark);
  Image& box = Panel(confirm.Object(), "EraseConfirmBox", Centre({0.0f, 0.0f}, {1000.0f, 420.0f}));
  Caption(box.Object(), "EraseWarning", Top({0.0f, -40.0f}, {920.0f, 200.0f}), "settings.eraseWarning", 44.0f);
  Button& erase =
      KeyButton(box.Object(), "EraseConfirmButton", RectSpec::At({0.5f, 0.0f}, {-220.0f, 50.0f}, {380.0f, 96.0f}),
                "settings.eraseConfirm", kDanger, 34.0f);
  Button& cancel =
      KeyButton(box.Object(), "EraseCancelButton", RectSpec::At({0.5f, 0.0f}, {220.0f, 50.0f}, {380.0f, 96.0f}),
                "settings.cancel", kButtonQuiet, 34.0f);
  auto& loadLevel = scene.CreateObject("LoadLevel").AddComponent<LoadLevel>();
  Ref<SceneObject> confirmPanel = &confirm.Object();
  // The question is hidden first and the progress erased afterwards, so the handler touches
  // nothing in the scene once RestartDelet has run.
  OnClick(erase, loadLevel, [confirmPanel](LoadLevel& l) {
    if (confirmPanel) confirmPanel->SetActive(false);
    l.RestartDelet();
  });
  cancel.OnClick().AddPersistentListener([confirmPanel] {
    if (confirmPanel) confirmPanel->SetActive(false);
  });
  confirm.Object().AddComponent<FocusScope>().onBack = [confirmPanel] {
    if (confirmPanel) confirmPanel->SetActive(false);
  };
  // Hidden once it is wired; the button below opens it, while erasing, cancelling and going back
  // each close it.
  confirm.Object().SetActive(false);
  Button& eraseOpen = KeyButton(settings, "EraseProgressButton", Left({1170.0f, -65.0f}, {360.0f, 80.0f}),
                                "settings.erase", kDanger, 30.0f);
  eraseOpen.OnClick().AddPersistentListener([confirmPanel] {
    if (confirmPanel) confirmPanel->SetActive(true);
  });

  Button& quit =
      KeyButton(settings, "QuitButton", Right({-30.0f, -65.0f}, {260.0f, 80.0f}), "menu.quit", kButtonQuiet, 32.0f);
  // The lambdas keep a plain pointer here, not a Ref, which relies on the engine outliving the
  // menu's buttons.
  Engine* owner = &engine;
  quit.OnClick().AddPersistentListener([owner] { owner->Quit(); });

  // Escape on the bare menu asks first; Enter (the quit button has the focus) or the button quits.
  Image& ask = CreateImage(overlays, "QuitConfirmPanel", RectSpec::Stretch(), kPanelDark);
  Image& askBox = Panel(ask.Object(), "QuitConfirmBox", Centre({0.0f, 0.0f}, {900.0f, 360.0f}));
  Caption(askBox.Object(), "QuitQuestion", Top({0.0f, -40.0f}, {820.0f, 140.0f}), "menu.quitConfirm", 48.0f);
  Button& quitYes =
      KeyButton(askBox.Object(), "QuitConfirmButton", RectSpec::At({0.5f, 0.0f}, {-200.0f, 50.0f}, {340.0f, 96.0f}),
                "menu.quit", kDanger, 34.0f);
  quitYes.OnClick().AddPersistentListener([owner] { owner->Quit(); });
  Button& quitNo =
      KeyButton(askBox.Object(), "QuitCancelButton", RectSpec::At({0.5f, 0.0f}, {200.0f, 50.0f}, {340.0f, 96.0f}),
                "settings.cancel", kButtonQuiet, 34.0f);
  Ref<SceneObject> askPanel = &ask.Object();
  // One closing action serves both the cancel button and going back, so the two cannot come to
  // differ.
  auto close = [askPanel] {
    if (askPanel) askPanel->SetActive(false);
  };
  quitNo.OnClick().AddPersistentListener(close);
  auto& askScope = ask.Object().AddComponent<FocusScope>();
  askScope.onBack = close;
  askScope.defaultSelection = &quitYes;
  ask.Object().SetActive(false);
  // Hands the question to the PlayButton, which BuildLevels must have created by now. Nothing in
  // this function opens the panel, so without this link it would stay hidden.
  if (PlayButton* play = scene.FindFirst<PlayButton>()) play->quitConfirmPanel = &ask.Object();
}

}  // namespace

std::vector<MenuWeapon> MenuSceneOptions::DefaultWeapons() {
  // The ids are more than labels: the shop builds the object name and the localization key from
  // them, as in "Weapon_axe" and "weapon.axe". The fists cost nothing.
  return {{"hands", 0}, {"sword", 150}, {"axe", 300}, {"mace", 500}, {"pitchforks", 800}};
}

std::vector<MenuSkin> MenuSceneOptions::DefaultSkins() {
  // Splits 0xRRGGBB into channels from 0 to 1 with full alpha: 0x2E6FD8 gives 46, 111 and 216 out
  // of 255, about 0.18, 0.44 and 0.85.
  auto rgb = [](unsigned hex) {
    return glm::vec4(static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(hex & 0xFF) / 255.0f, 1.0f);
  };
  return {{"default", rgb(0x2E6FD8)}, {"knight", rgb(0x9AA4B0)},    {"viking", rgb(0x7A5230)}, {"ninja", rgb(0x1E1E24)},
          {"pirate", rgb(0xE8E2D0)},  {"gladiator", rgb(0xA8322A)}, {"king", rgb(0x6A2A8A)}};
}

// Unlocks are stored under this name, so changing the format would lock the levels again for
// players who have opened them.
std::string LevelLockKeyName(int level) { return fmt::format("unlock_level_{}", level); }

void BuildMenuScene(Scene& scene, const MenuSceneOptions& options) {
  Engine& engine = scene.GetEngine();
  // Done before any widget is built, since the locks and the sound button refer to these icons by
  // sprite name.
  RegisterMenuIcons(engine);
  SceneObject& camera = scene.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.GetTransform().SetPosition(kCameraPosition);
  Camera& lens = camera.AddComponent<Camera>();
  lens.SetClearColour(kBackground);
  lens.SetFieldOfView(55.0f);
  lens.SetMain(true);
  camera.AddComponent<AudioListener>();
  SceneObject& manager = scene.CreateObject("MenuManager");
  manager.AddComponent<MenuManager>();
  manager.AddComponent<MenuCursor>();
  scene.CreateObject("AnalyticsInit").AddComponent<AnalyticsInit>();

  // The overlays get the higher order, 10 against 0, so the loading panel and the questions lie
  // above the menu whichever is built first.
  SceneObject& canvas = CreateCanvas(scene, "MenuCanvas", 0);
  SceneObject& overlays = CreateCanvas(scene, "MenuOverlays", 10);
  // The menu's panels fill the width of a 16:9 screen: on a narrower window they shrink to fit rather
  // than overlap one another and run off its sides.
  for (SceneObject* c : {&canvas, &overlays}) c->GetComponent<Canvas>()->SetKeepWholeLayout(true);

  BuildTopBar(canvas, scene);
  // A session that cannot save (the data folder could not be locked, a save from a newer game, a
  // save that could not be moved aside) says so where the player looks first.
  if (const PrefsStore* prefs = engine.Service<PrefsStore>(); prefs && prefs->ReadOnly()) {
    // The notice fits the strip above the panels: it starts at 126 and ends at 166, and they begin
    // at 170. Without a PrefsStore service no notice is shown.
    Image& notice = Panel(canvas, "SavesOffNotice", TopLeft({40.0f, -126.0f}, {720.0f, 40.0f}), kDanger);
    Caption(notice.Object(), "SavesOffText", RectSpec::Stretch(4.0f), "notice.savesOff", 26.0f, kInk);
  }
  BuildLevels(canvas, overlays, scene);
  BuildWeaponShop(canvas, scene, options.weapons);
  // The skins come from the first source that has some: the caller's options, then the installed
  // content, with the shirt's colour as the swatch, then the built-in list. The weapons above have
  // no such fallback here and are taken as the options give them.
  std::vector<MenuSkin> skins = options.skins;
  if (skins.empty()) {
    if (const ContentContext* content = ContentContext::Find(engine))
      for (const SkinSpec& skin : content->data.skins) skins.push_back({skin.id, skin.look.shirt});
  }
  if (skins.empty()) skins = MenuSceneOptions::DefaultSkins();
  BuildSkinsShop(canvas, scene, skins);
  // Gets the same resolved list as the shop, so the fighters on show match the skins on offer.
  BuildPreview(canvas, scene, skins);
  BuildSettings(canvas, overlays, scene);
  AddReplayMenu(canvas, overlays, scene);
  AdOverlay::Create(scene);
}

}  // namespace rb
