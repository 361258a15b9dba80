/*
 * Checks how PlayerWeaponManager turns the stored weapon id into a visible model when a scene
 * starts. The manager looks up the set with that id, shows its objects, hides those of the other
 * sets and fires the set's equip event. A table of cases covers missing, empty, unknown and
 * duplicate ids, and a second test connects the event to a real fighter controller. The choice is
 * read at start, so later changes to the store have no effect on a running model.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "fighters/RagdollRigidbodyController.h"
#include "platform/PrefsStore.h"
#include "shops/PlayerWeaponManager.h"
#include "support/GamePlatform.h"

namespace rb::test {
namespace {

// One set as a test describes it: its id and the names of its objects ("" for a missing object).
struct SetSpec {
  std::string id;
  std::vector<std::string> objects;
};

// Records which events fired and keeps pointers to the scene's objects by name. The map is sorted,
// so Shown lists names alphabetically, whatever their order in the sets.
struct WeaponSets : ::testing::Test, GamePlatform {
  std::vector<int> fired;  // indices of the sets whose equip event ran, in order
  std::map<std::string, SceneObject*> objects;
  PlayerWeaponManager* manager = nullptr;

  void SetUp() override { Provide(kPrefs); }

  // The model "Knight" with one child per named object; every object starts shown.
  void Start(std::optional<std::string> saved, std::vector<SetSpec> sets) {
    // An absent value leaves the store as it is, while an empty string is written, so both kinds
    // of "nothing saved" can be tested.
    if (saved) prefs->SetString("selected_weapon", *saved, true);
    // `sets` is captured by copy because the registered builder is stored beyond this statement
    // and must not depend on the parameter.
    engine.Scenes().Register("S", [this, sets](Scene& s) {
      auto& model = s.CreateObject("Knight");
      manager = &model.AddComponent<PlayerWeaponManager>();
      for (std::size_t i = 0; i < sets.size(); ++i) {
        PlayerWeaponSet set;
        set.weaponId = sets[i].id;
        for (const std::string& name : sets[i].objects) {
          // An empty name puts a null reference in the list, keeping the position of the objects
          // around it.
          if (name.empty()) {
            set.weaponObjects.emplace_back(nullptr);
            continue;
          }
          // A name used by two sets yields one shared object. The lookup also means that `objects`
          // must be emptied before another Start, or pointers from the previous scene would be
          // reused.
          if (!objects.count(name)) objects[name] = &s.CreateObject(name, &model);
          set.weaponObjects.emplace_back(objects[name]);
        }
        // Records the index and not the id, so two sets with the same id can be told apart: the
        // duplicate "axe" case expects 0, not 1.
        set.onWeaponEquipped.AddPersistentListener([this, i] { fired.push_back(static_cast<int>(i)); });
        manager->availableWeapons.push_back(std::move(set));
      }
    });
    ASSERT_TRUE(engine.Scenes().LoadNow("S"));
    engine.RunFrame(1.0 / 60);
  }

  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& [name, o] : objects)
      if (o->ActiveSelf()) out.push_back(name);
    return out;
  }
  // Puts the level name before each message, so a case also fails when the right text is logged
  // with the wrong severity.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& l : log.Lines()) out.push_back(std::string(LogLevelName(l.level)) + ": " + l.text);
    return out;
  }
};

using Strings = std::vector<std::string>;

TEST_F(WeaponSets, TheSavedWeaponDecidesWhatIsShownAndWhichEventFires) {
  const std::vector<SetSpec> three = {{"sword", {"Sword"}}, {"axe", {"Axe", "AxeBelt"}}, {"mace", {"Mace"}}};
  struct Case {
    const char* what;
    std::optional<std::string> saved;
    std::vector<SetSpec> sets;
    Strings shown;
    std::vector<int> fired;
    Strings lines;
  };
  // Each row lists the expected objects alphabetically, to match Shown. A first set without an id
  // is not replaced by the second: nothing is shown, fired or logged. In the last row "Belt"
  // belongs to both sets, so hiding the unused set must not hide it in the end.
  const Case cases[] = {
      {"nothing saved: the first set stands in",
       std::nullopt,
       three,
       {"Sword"},
       {0},
       {"warning: Не найдено сохраненное оружие (ключ: selected_weapon), используется первое из списка "
        "PlayerWeaponManager: sword",
        "info: Вызываем onWeaponEquipped для ID: sword"}},
      {"an empty saved id counts as nothing saved",
       std::string(),
       three,
       {"Sword"},
       {0},
       {"warning: Не найдено сохраненное оружие (ключ: selected_weapon), используется первое из списка "
        "PlayerWeaponManager: sword",
        "info: Вызываем onWeaponEquipped для ID: sword"}},
      {"nothing saved and no sets", std::nullopt, {}, {}, {}, {}},
      {"nothing saved and a first set without an id", std::nullopt, {{"", {"Fists"}}, {"axe", {"Axe"}}}, {}, {}, {}},
      {"the third set", std::string("mace"), three, {"Mace"}, {2}, {"info: Вызываем onWeaponEquipped для ID: mace"}},
      {"no such set",
       std::string("spear"),
       three,
       {},
       {},
       {"error: Не найден набор оружия (PlayerWeaponSet) с ID: 'spear' в списке availableWeapons на 'Knight'!"}},
      {"ids are compared exactly",
       std::string("Sword"),
       three,
       {},
       {},
       {"error: Не найден набор оружия (PlayerWeaponSet) с ID: 'Sword' в списке availableWeapons на 'Knight'!"}},
      {"the first of two sets with one id",
       std::string("axe"),
       {{"axe", {"Axe"}}, {"axe", {"GoldenAxe"}}},
       {"Axe"},
       {0},
       {"info: Вызываем onWeaponEquipped для ID: axe"}},
      {"a set without objects still fires",
       std::string("hands"),
       {{"sword", {"Sword"}}, {"hands", {}}},
       {},
       {1},
       {"warning: Найден набор оружия с ID: hands, но список объектов (weaponObjects) пуст или null.",
        "info: Вызываем onWeaponEquipped для ID: hands"}},
      {"a missing object is passed over",
       std::string("axe"),
       {{"axe", {"Axe", "", "AxeBelt"}}},
       {"Axe", "AxeBelt"},
       {0},
       {"warning: Найден null объект в наборе оружия с ID: axe", "info: Вызываем onWeaponEquipped для ID: axe"}},
      {"an object shared with the equipped set shows",
       std::string("pitchforks"),
       {{"sword", {"Sword", "Belt"}}, {"pitchforks", {"Pitchforks", "Belt"}}},
       {"Belt", "Pitchforks"},
       {1},
       {"info: Вызываем onWeaponEquipped для ID: pitchforks"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // All rows share one engine and one store, so everything a previous row left behind is cleared
    // before its successor starts.
    prefs->DeleteAll();
    objects.clear();
    fired.clear();
    log.Clear();
    Start(k.saved, k.sets);
    EXPECT_EQ(Shown(), k.shown);
    EXPECT_EQ(fired, k.fired);
    EXPECT_EQ(Lines(), k.lines);
    // A row without a saved value expects the key to remain absent, and the row with an empty id
    // expects it to remain empty, even though both fall back to the first set.
    EXPECT_EQ(prefs->GetString("selected_weapon", "<missing>"), k.saved.value_or("<missing>"));  // never written
  }
}

TEST_F(WeaponSets, TheEquipEventGivesTheFighterItsAttackStyleAndLaterChoicesWaitForTheNextModel) {
  prefs->SetString("selected_weapon", "axe", true);
  RagdollRigidbodyController* fighter = nullptr;
  // This builder captures local variables by reference, so it may run only while the test body is
  // still active.
  engine.Scenes().Register("S", [&](Scene& s) {
    auto& model = s.CreateObject("Knight");
    fighter = &model.AddComponent<RagdollRigidbodyController>();
    // Starts with the sword style so that the test sees both changes: the axe flag set and the
    // sword flag cleared.
    fighter->isSword = true;  // the template's starting style
    auto& weapons = model.AddComponent<PlayerWeaponManager>();
    Ref<RagdollRigidbodyController> target = fighter;
    auto wire = [&](const char* id, void (RagdollRigidbodyController::*equip)()) {
      PlayerWeaponSet set;
      set.weaponId = id;
      set.weaponObjects.emplace_back(&s.CreateObject(id, &model));
      // The listener outlives the builder, so it copies the reference and the method pointer. It
      // does nothing when the reference no longer yields a controller.
      set.onWeaponEquipped.AddPersistentListener([target, equip] {
        if (auto* f = target.Get()) (f->*equip)();
      });
      weapons.availableWeapons.push_back(std::move(set));
    };
    wire("sword", &RagdollRigidbodyController::EquipSword);
    wire("axe", &RagdollRigidbodyController::EquipAxe);
  });
  ASSERT_TRUE(engine.Scenes().LoadNow("S"));
  engine.RunFrame(1.0 / 60);
  EXPECT_TRUE(fighter->isAxe);
  EXPECT_FALSE(fighter->isSword);
  EXPECT_TRUE(log.Contains("Equipped Axe"));

  // Changes the store while the model is alive. Five more frames must leave the axe style in place
  // and the sword object hidden.
  prefs->SetString("selected_weapon", "sword", true);
  engine.RunFrames(5);
  EXPECT_TRUE(fighter->isAxe);
  // Looks the object up while it is hidden, so the search has to cover inactive objects as well.
  EXPECT_FALSE(engine.CurrentScene()->FindAny("sword")->ActiveSelf());
}

}  // namespace
}  // namespace rb::test
