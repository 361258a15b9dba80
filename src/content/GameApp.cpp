#include "content/GameApp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "content/AutoplayBot.h"
#include "content/ContentContext.h"
#include "content/ContentScenario.h"
#include "content/GameReplays.h"
#include "content/GameScenes.h"
#include "content/GameSettings.h"
#include "engine/anim/AnimCommands.h"
#include "engine/app/AssetPaths.h"
#include "engine/app/ConsoleOverlay.h"
#include "engine/app/FrameLoop.h"
#include "engine/app/ScenarioInputSteps.h"
#include "engine/app/ScenarioRunner.h"
#include "engine/app/ScreenshotStep.h"
#include "engine/app/Window.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/LogFile.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/FontLookup.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "match/GameManager.h"
#include "match/MatchCommands.h"
#include "menus/MenuCommands.h"
#include "menus/MenuIcons.h"
#include "platform/DataPaths.h"
#include "platform/PlatformServices.h"
#include "platform/PrefsStore.h"
#include "platform/ScenarioPlatform.h"
#include "platform/Settings.h"
#include "platform/SettingsStore.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayViewer.h"

namespace rb {

namespace {

// The interface font; a stand-in for DejaVu Sans is named, since its glyphs may miss some languages.
std::string InterfaceFont(Log& log) {
  std::string error;
  auto font = FindInterfaceFont(DefaultFontSearch(InstalledDataDir(ExecutablePath())), error);
  if (!font) return {};  // the renderer reports that it cannot draw text
  if (font->source == "fontconfig substitute")
    log.Warningf("DejaVu Sans not found; drawing the interface with {}", font->path.string());
  return font->path.string();
}

// Pads SDL does not know yet: mappings from a gamecontrollerdb.txt in the data folder or the config folder.
void AddControllerMappings(Engine& engine, Window& window) {
  std::vector<std::filesystem::path> folders;
  if (const PrefsStore* prefs = engine.Service<PrefsStore>(); prefs && !prefs->FilePath().empty())
    folders.push_back(prefs->FilePath().parent_path());
  if (const SettingsStore* settings = engine.Service<SettingsStore>())
    folders.push_back(settings->File().parent_path());
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::path db = folder / "gamecontrollerdb.txt";
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_regular_file(db, ec)) continue;
    std::string why;
    int added = window.AddControllerMappings(db, why);
    if (added < 0)
      engine.GetLog().Warningf("game controller mappings in '{}' could not be read: {}", db.string(), why);
    else
      engine.GetLog().Infof("{} game controller mappings from '{}'", added, db.string());
  }
}

// A window with its renderer; hidden ones (screenshots, scenario pictures) draw only when captured.
std::shared_ptr<Renderer> OpenDisplay(Engine& engine, const LaunchOptions&, bool visible, std::string& error) {
  const Settings& settings = engine.GetServices().Shared<SettingsStore>()->Current();
  WindowConfig wc;
  wc.width = settings.windowWidth;
  wc.height = settings.windowHeight;
  wc.fullscreen = settings.fullscreen;
  wc.vsync = settings.vsync;
  wc.hidden = !visible;
  auto window = Window::Open(wc, engine.GetLog(), error);
  if (!window) return nullptr;
  engine.AddModule(window, true);
  if (auto input = engine.GetServices().Shared<Input>()) window->AttachInput(input);
  AddControllerMappings(engine, *window);
  auto quality = engine.GetServices().Shared<QualitySettings>();
  quality->AdaptToRenderer(window->GlRenderer(), engine.GetLog());
  // Linked shaders are kept between runs: most of a start-up's compiling is then a file read.
  std::filesystem::path cache = DefaultCacheDir(ProcessEnvironment());
  auto renderer = Renderer::Create(engine, window, quality, error, InterfaceFont(engine.GetLog()),
                                   cache.empty() ? cache : cache / "shaders");
  if (!renderer) return nullptr;
  renderer->SetDrawEveryFrame(visible);
  engine.AddModule(renderer);
  // Scenes register the icons as they are built; a display opened later (a scenario's first picture)
  // would draw them as plain squares until the next scene.
  RegisterMenuIcons(engine);
  if (visible) InstallConsoleOverlay(engine, *window, *renderer);
  return renderer;
}

// The scenario's `screenshot` step: a hidden display opens on first use, so other runs stay headless.
void RegisterLazyScreenshotStep(ScenarioRunner& runner, const LaunchOptions& o, std::shared_ptr<Renderer>& renderer) {
  RegisterScreenshotStep(runner, [&o, &renderer](Engine& engine, std::string& error) {
    if (!renderer) renderer = OpenDisplay(engine, o, false, error);
    return renderer.get();
  });
}

// Everything the frame loop uses lives in one object on the heap: in the browser the page goes on
// calling the loop after this function has returned (see RunFrameLoop).
struct WindowedLoop {
  Engine& engine;
  std::shared_ptr<Renderer> renderer;
  ReplayPlayer* player = nullptr;
  Window* window = nullptr;
  long long frames = -1;
  long long frame = 0;
  std::unique_ptr<ReplayViewer> viewer;

  // A replay plays through its viewer (its own pacing and controls), then the menu comes.
  bool Watch(const std::filesystem::path& file) {
    std::string why;
    if (!StartWatching(engine, file, why)) {
      engine.GetLog().Warning("replay: " + why);
      return false;
    }
    viewer = std::make_unique<ReplayViewer>(engine, *player, renderer.get(), window);
    return true;
  }
  void KillCam() {
    if (!Watch({})) return;
    Ref<GameManager> match = engine.CurrentScene() ? engine.CurrentScene()->FindFirst<GameManager>() : nullptr;
    if (!viewer->KillCamAt([&match] { return match && match->MatchEnded(); }))
      engine.GetLog().Warning("replay: the recording holds no final blow to show");
  }
  bool Frame(double dt) {
    if ((frames >= 0 && frame >= frames) || engine.QuitRequested()) return false;
    ++frame;
    if (viewer) {
      viewer->Frame(dt);
      if (viewer->Done()) {
        viewer.reset();
        player->Stop();
        engine.Scenes().LoadNow(kMenuScene);
      }
      return true;
    }
    engine.RunFrame(dt);
    if (player && player->HasRequest()) {
      bool slowFinish = player->RequestIsKillCam();
      std::filesystem::path file = *player->TakeRequest();
      if (slowFinish)
        KillCam();
      else
        Watch(file);
    }
    return true;
  }
};

int RunScenarioMode(Engine& engine, const LaunchOptions& o) {
  std::string error;
  std::shared_ptr<Renderer> renderer;
  if (o.window && !(renderer = OpenDisplay(engine, o, true, error))) {
    std::fprintf(stderr, "ragbrawl: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  ScenarioRunner runner(engine);
  RegisterInputScenarioSteps(runner);
  RegisterScenarioPlatform(runner);
  RegisterLazyScreenshotStep(runner, o, renderer);
  RegisterContentScenario(runner);
  if (!runner.LoadFile(o.scenario, error)) {
    std::fprintf(stderr, "ragbrawl: %s\n", error.c_str());
    return 2;
  }
  int code = runner.Run();
  if (code != 0) std::fprintf(stderr, "ragbrawl: scenario failed: %s\n", runner.FailureText().c_str());
  return code;
}

int RunAutoplayMode(Engine& engine, const LaunchOptions& o) {
  std::string error;
  std::shared_ptr<Renderer> renderer;
  if (o.window && !(renderer = OpenDisplay(engine, o, true, error))) {
    std::fprintf(stderr, "ragbrawl: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  AutoplayOptions autoplay;
  autoplay.matches = o.matches;
  autoplay.seed = o.seed.value_or(1);
  if (!o.scene.empty()) {
    autoplay.scene = o.scene;
    autoplay.stayOnScene = true;
  }
  return RunAutoplay(engine, autoplay);
}

int RunScreenshotMode(Engine& engine, const LaunchOptions& o, const std::string& start) {
  std::string error;
  std::shared_ptr<Renderer> renderer = OpenDisplay(engine, o, false, error);
  if (!renderer) {
    std::fprintf(stderr, "ragbrawl: cannot render the screenshot: %s\n", error.c_str());
    return 1;
  }
  engine.Scenes().LoadNow(start);
  engine.RunFrames(static_cast<int>(o.frames.value_or(60)));
  if (!renderer->SaveScreenshot(engine, o.screenshot)) return 1;
  std::printf("ragbrawl: wrote %s\n", o.screenshot.c_str());
  return 0;
}

int RunHeadlessMode(Engine& engine, const LaunchOptions& o, const std::string& start) {
  engine.Scenes().LoadNow(start);
  long long frames = o.frames.value_or(-1);
  for (long long i = 0; (frames < 0 || i < frames) && !engine.QuitRequested(); ++i)
    engine.RunFrame(engine.Config().fixedFrameTime);
  return 0;
}

// The game in its window, driven by real time (in the browser, by the page's animation frames).
// `pageDrives` comes back true when the page goes on calling the loop after this returns.
int RunWindowed(Engine& engine, const LaunchOptions& o, const std::string& start, int fpsCap, bool& pageDrives) {
  std::string error;
  std::shared_ptr<Renderer> renderer = OpenDisplay(engine, o, true, error);
  if (!renderer) {
    std::fprintf(stderr, "ragbrawl: cannot open the window (%s); try --headless, --scenario FILE or --autoplay\n",
                 error.c_str());
    return 1;
  }
  engine.GetTime().SetFrameRateTarget(fpsCap);
  auto loop = std::make_shared<WindowedLoop>(
      WindowedLoop{engine, renderer, ReplayPlayer::Find(engine), engine.Service<Window>(), -1, 0, nullptr});
  if (!o.replay.empty()) {
    if (!loop->Watch(o.replay)) {
      std::fprintf(stderr, "ragbrawl: cannot play the replay: see the log above\n");
      return 2;
    }
  } else {
    engine.Scenes().LoadNow(start);
  }
  loop->frames = o.frames.value_or(-1);
  if (!RunFrameLoop([loop](double dt) { return loop->Frame(dt); })) {
    pageDrives = true;
    return 0;
  }
  if (loop->viewer) {
    loop->viewer.reset();
    loop->player->Stop();
  }
  return 0;
}

// A scenario run without --data-dir plays in a folder of its own: its starting store (`prefs`) would
// otherwise replace the player's progress, and its setting changes and replays would land among theirs.
// Removed at the end, unless the run failed and the files may tell why.
class ScenarioFolder {
 public:
  ScenarioFolder() = default;
  ScenarioFolder(const ScenarioFolder&) = delete;
  ScenarioFolder& operator=(const ScenarioFolder&) = delete;
  ~ScenarioFolder() {
    std::error_code ignored;
    if (!path.empty() && !keep) std::filesystem::remove_all(path, ignored);
  }

  bool Make(std::string& error) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / "ragbrawl-scenario-XXXXXX").string();
    if (!mkdtemp(name.data())) {
      error = "cannot make a folder for the scenario's saves in " + base.string() + " (" + std::strerror(errno) +
              "); pass --data-dir DIR";
      return false;
    }
    path = name;
    return true;
  }

  const std::filesystem::path& Path() const { return path; }
  void Keep() { keep = true; }

 private:
  std::filesystem::path path;
  bool keep = false;
};

}  // namespace

int RunGame(const LaunchOptions& o) {
  AssetSearch search;
  if (!o.assets.empty()) search.flag = o.assets;
  if (const char* env = std::getenv("RAGBRAWL_ASSETS")) search.env = env;
  std::filesystem::path executable = ExecutablePath();
  search.installed = InstalledDataDir(executable);
  search.sourceTree = BuildTreeSource(executable);
  std::string error;
  auto assets = FindAssets(search, error);
  if (!assets) {
    std::fprintf(stderr, "ragbrawl: %s\n", error.c_str());
    return search.flag ? 2 : 1;  // a bad --assets is a usage error, like any bad flag
  }

  ScenarioFolder scenarioFolder;  // declared before the engine: it outlives the services that write into it
  if (!o.scenario.empty() && o.dataDir.empty() && !scenarioFolder.Make(error)) {
    std::fprintf(stderr, "ragbrawl: %s\n", error.c_str());
    return 1;
  }

  EngineConfig config;
  config.seed = o.seed.value_or(1);
  // On the heap: in the browser the engine outlives this call (see RunFrameLoop).
  auto ownedEngine = std::make_unique<Engine>(config);
  Engine& engine = *ownedEngine;
  engine.GetLog().SetStderrLevel(o.logLevel);
  // Start-up lines wait here until the log file opens, which is once the data folder is ours: a second
  // game on the same folder must not move the running one's log aside.
  std::optional<CapturingSink> startupLines(std::in_place, engine.GetLog());
  // The trace opens first, so that start-up warnings reach it too.
  if (!o.trace.empty() && !engine.GetTrace().Open(o.trace, error)) {
    std::fprintf(stderr, "ragbrawl: %s\n", error.c_str());
    return 2;
  }

  engine.AddModule(std::make_shared<Input>());

  // Sound: a real device only for a windowed game; every headless run uses the null backend.
  if (o.verify && o.replay.empty()) {
    std::fprintf(stderr, "ragbrawl: --verify needs --replay FILE\n");
    return 2;
  }
  // Watching or checking a replay headless touches no saves: the replay brings its own store.
  const bool replayHeadless = !o.replay.empty() && (o.verify || o.headless);
  bool headlessRun =
      o.headless || o.verify || !o.scenario.empty() || !o.screenshot.empty() || (o.autoplay && !o.window);
  AudioDeviceConfig audio;
  audio.backend = headlessRun ? AudioBackendKind::Null : AudioBackendKind::OpenAl;
  AudioDevice& device = AudioDevice::Install(engine, audio);
  auto bank = FindSoundBank(executable, search.installed);
  if (bank)
    device.LoadSoundBankInBackground(*bank);  // read while the window opens; joined at the first sound
  else
    engine.GetLog().Warning(
        "no sound bank found beside the game (expected soundbank/index.json); playing without sound");

  EnvLookup env = ProcessEnvironment();
  const std::filesystem::path& own = scenarioFolder.Path();
  // A scenario's settings never reach the player's file: its `settings set` steps would change their
  // game, and the player's settings would change what the scenario plays. With --data-dir they sit
  // beside its saves, so a run that comes back to the same folder finds them again.
  std::filesystem::path settingsFile = Settings::DefaultPath(env);
  if (!own.empty())
    settingsFile = own / "config" / "settings.json";
  else if (!o.scenario.empty())
    settingsFile = std::filesystem::path(o.dataDir) / "settings.json";
  if (!own.empty())
    engine.GetLog().Infof("scenario: without --data-dir its saves, settings and replays go to {}, not the player's",
                          own.string());
  Settings settings = Settings::Load(engine.GetLog(), settingsFile);
  PlatformOptions platform;
  platform.settingsFile = settingsFile;
  platform.touch = o.touch;
  platform.language = o.language;
  platform.ads = o.ads;
  if (!o.dataDir.empty()) platform.dataDir = std::filesystem::path(o.dataDir);
  if (!own.empty()) platform.dataDir = own / "data";
  platform.assets = *assets;
  platform.env = env;
  platform.inMemoryPrefs = replayHeadless;
  PlatformStartup startup = InstallPlatformServices(engine, platform, settings);
  if (!startup.ok) {
    std::fprintf(stderr, "ragbrawl: %s\n", startup.error.c_str());
    return startup.exitCode;
  }
  std::unique_ptr<LogFile> logFile;
  if (!startup.stateDir.empty()) {
    logFile = LogFile::Open(engine.GetLog(), startup.stateDir, o.logLevel, startupLines->Lines(), error);
    if (!logFile) engine.GetLog().Warningf("{}; logging to the terminal only", error);
  }
  startupLines.reset();
  // Flags win for this run and are never written back.
  auto settingsStore = engine.GetServices().Shared<SettingsStore>();
  if (o.fullscreen)
    settingsStore->OverrideForRun("fullscreen", *o.fullscreen, *o.fullscreen ? "--fullscreen" : "--windowed");
  if (o.sizeGiven)
    settingsStore->OverrideForRun("windowSize", std::to_string(o.width) + "x" + std::to_string(o.height), "--size");
  if (o.quality) settingsStore->OverrideForRun("quality", *o.quality, "--quality");
  auto quality = std::make_shared<QualitySettings>(settingsStore->Current().quality, &engine.GetLog());
  engine.GetServices().Provide(quality);
  RegisterQualityCommand(engine.GetConsole(), quality);
  InstallSettingsApplier(engine);
  RegisterSettingsCommands(engine);
  RegisterAnimCommands(engine);
  RegisterMatchCommands(engine);
  RegisterMenuCommands(engine);
  RegisterAutoplayCommand(engine);
  if (!ContentContext::Install(engine, *assets, error)) {
    std::fprintf(stderr, "ragbrawl: %s\n", error.c_str());
    return 2;
  }

  RegisterGameScenes(engine);
  InstallReplays(engine);
  if (replayHeadless) return RunReplayHeadless(engine, o.replay, o.verify);
  std::string start = o.scene.empty() ? kMenuScene : o.scene;
  if (!engine.Scenes().Has(start)) {
    std::fprintf(stderr, "ragbrawl: bad value '%s' for --scene NAME (no such scene)\n", start.c_str());
    return 2;
  }

  if (!o.scenario.empty()) {
    const int code = RunScenarioMode(engine, o);
    if (code != 0 && !own.empty()) {
      scenarioFolder.Keep();
      std::fprintf(stderr, "ragbrawl: the run's saves, settings and log are kept in %s\n", own.c_str());
    }
    return code;
  }
  if (o.autoplay) return RunAutoplayMode(engine, o);
  if (!o.screenshot.empty()) return RunScreenshotMode(engine, o, start);
  if (o.headless) return RunHeadlessMode(engine, o, start);
  bool pageDrives = false;
  int code = RunWindowed(engine, o, start, settingsStore->Current().fpsCap, pageDrives);
  // The page drives the loop from now on; the game lives as long as the page does.
  if (pageDrives) static_cast<void>(ownedEngine.release());
  return code;
}

}  // namespace rb
