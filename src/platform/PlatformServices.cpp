/*
 * Builds the platform's services in dependency order and hands them to the engine. Settings come
 * first, then the data folder, its lock and the saved preferences, where startup can still stop
 * with an exit code; after that come ads, time, audio, device, translations, language and
 * analytics. Later steps use earlier results: the language choice asks the loaded catalogue, and
 * analytics gets the state folder settled along with the saves. Problems past the data folder do
 * not stop the start.
 */
#include "platform/PlatformServices.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "platform/AdService.h"
#include "platform/AnalyticsService.h"
#include "platform/AudioService.h"
#include "platform/DeviceInfo.h"
#include "platform/FileLock.h"
#include "platform/LanguageService.h"
#include "platform/LocalizationCatalog.h"
#include "platform/PrefsCommands.h"
#include "platform/PrefsStore.h"
#include "platform/SettingsStore.h"
#include "platform/SimulatedAdService.h"
#include "platform/TimeScaleService.h"

namespace rb {

namespace {

// The observer keeps a reference to the engine, so the engine must outlive any use of the store
// that reports an event.
void TracePrefs(Engine& engine, PrefsStore& store) {
  store.SetObserver([&engine](const PrefsEvent& event) {
    switch (event.kind) {
      case PrefsEvent::Kind::Set:
        engine.GetTrace().Record("pref.set", {{"key", event.key},
                                              {"valueType", PrefsValueTypeName(event.value)},
                                              {"value", PrefsValueToJson(event.value)},
                                              {"written", event.written}});
        break;
      case PrefsEvent::Kind::Save:
        engine.GetTrace().Record("pref.save", {{"written", event.written}});
        break;
      case PrefsEvent::Kind::DeleteAll:
        engine.GetTrace().Record("pref.deleteAll");
        break;
    }
  });
}

// The flag wins when it parses, then the settings file's value, then Fill. A misspelt flag gives a
// warning and falls through; a bad settings value becomes Fill without a message here.
AdPolicy ChooseAdPolicy(Log& log, const PlatformOptions& options, const Settings& settings) {
  AdPolicy policy = AdPolicy::Fill;
  if (!options.ads.empty()) {
    if (ParseAdPolicy(options.ads, policy)) return policy;
    log.Warningf("--ads: unknown policy \"{}\" (fill, fail, close or instant); using the settings' \"{}\"", options.ads,
                 settings.ads);
  }
  if (!ParseAdPolicy(settings.ads, policy)) policy = AdPolicy::Fill;
  return policy;
}

}  // namespace

PlatformStartup InstallPlatformServices(Engine& engine, const PlatformOptions& options, const Settings& settings) {
  Log& log = engine.GetLog();
  Services& services = engine.GetServices();
  auto settingsStore = std::make_shared<SettingsStore>(log, options.settingsFile, settings);
  services.Provide<SettingsStore>(settingsStore);
  services.Provide<Settings>(settingsStore->CurrentHandle());

  std::shared_ptr<PrefsStore> store;
  // Ends up as one of three: the default state folder, empty for in-memory runs, or the data
  // folder when --data-dir was given.
  std::filesystem::path stateDir = DefaultStateDir(options.env);
  if (options.inMemoryPrefs) {
    store = std::make_shared<PrefsStore>(log);
    stateDir.clear();  // nothing on disk at all
  } else {
    // A --data-dir that cannot be made is a usage error, told in one line like any bad flag.
    if (options.dataDir) {
      std::error_code error;
      if (options.dataDir->empty()) return {false, 2, "--data-dir needs a folder name", {}};
      // Tried here first so that a folder that cannot be made gives code 2; a failure in
      // ResolveDataDir below gives code 1.
      if (!MakePrivateDirectories(std::filesystem::absolute(*options.dataDir, error), error))
        return {false, 2, "--data-dir " + options.dataDir->string() + ": cannot be made (" + error.message() + ")", {}};
    }
    std::optional<std::filesystem::path> dataDir = ResolveDataDir(log, options.dataDir, options.env);
    if (!dataDir) return {false, 1, "no usable folder for the saved progress (see the error above)", {}};
    // The lock is tried before the store is created on the folder, so a second game leaves at Busy
    // without opening the saves.
    auto lock = std::make_shared<FileLock>(FileLock::ForDataDir(*dataDir));
    bool locked = false;
    switch (lock->TryAcquire()) {
      case FileLock::Result::Acquired:
        locked = true;
        break;
      case FileLock::Result::Busy:
        return {false, 1, lock->Problem(), {}};
      case FileLock::Result::Failed:
        // Without the lock another game could be writing the same saves: play, but write nothing.
        log.Errorf("{}; this session plays without saving, so that it cannot spoil another game's saves",
                   lock->Problem());
        break;
    }
    // The lock lasts only as long as its object, so it is shared with the services; as a mere
    // local it would be released when this function returns.
    services.Provide<FileLock>(lock);
    store = std::make_shared<PrefsStore>(log, *dataDir);
    // Comes before the store is provided, so no other service can get hold of it while it would
    // still write.
    if (!locked) store->RefuseWrites("the data folder could not be locked");
    if (options.dataDir) stateDir = *dataDir;
  }
  // Attached before the store is provided, so that changes made by its users are traced from the
  // first one.
  TracePrefs(engine, *store);
  services.Provide<PrefsStore>(store);

  auto ads = std::make_shared<SimulatedAdService>(engine, ChooseAdPolicy(log, options, settings));
  ads->SetInterstitialCooldown(settings.interstitialCooldown);
  // The same object is both the module the engine runs and the AdService that callers ask for.
  engine.AddModule<SimulatedAdService>(ads);
  services.Provide<AdService>(ads);

  services.Provide<TimeScaleService>(std::make_shared<TimeScaleService>(engine.GetTime(), log));
  services.Provide<AudioService>(std::make_shared<AudioService>(engine));
  services.Provide<DeviceInfo>(std::make_shared<DeviceInfo>(options.touch || settings.touch));

  auto catalog = std::make_shared<LocalizationCatalog>(log);
  if (options.assets.empty()) {
    log.Warning("No assets folder given; the game has no translations");
  } else {
    // The result is not used: LoadFolder logs its own problems, and the game starts with whatever
    // texts were loaded.
    catalog->LoadFolder(options.assets / "locale");
  }
  services.Provide<LocalizationCatalog>(catalog);

  // The system's list of preferred languages is read against the languages the game has.
  bool fromFlag = !options.language.empty();
  // The catalogue must be loaded by now, or HasLanguage would refuse every name and LANGUAGE
  // entries could not be matched to the game's languages. The lambda may capture the local by
  // reference because it is called only during FromEnvironment.
  auto language = std::make_shared<LanguageService>(
      LanguageService::FromEnvironment(log, options.env, fromFlag ? options.language : settings.language,
                                       fromFlag ? "--language" : "settings.json \"language\"",
                                       [&catalog](std::string_view name) { return catalog->HasLanguage(name); }));
  language->SetChosenForThisRun(fromFlag);
  services.Provide<LanguageService>(language);

  services.Provide<TextLocalizer>(catalog);  // the UI's labels translate through it

  // stateDir is final here; for in-memory runs it is empty, which means nothing on disk.
  services.Provide<AnalyticsService>(std::make_shared<AnalyticsService>(log, settings.analytics, stateDir));

  RegisterPrefsCommands(engine);
  PlatformStartup started;
  started.stateDir = stateDir;
  return started;
}

}  // namespace rb
