// ragbrawl: the command line, then the game.
#include <cstdio>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "content/GameApp.h"
#include "content/LaunchOptions.h"
#include "engine/app/FrameLoop.h"
#include "platform/DataPaths.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  rb::LaunchOptions options;
  rb::ParseResult parsed = rb::ParseCommandLine(args, options);
  if (!parsed.ok) {
    std::fprintf(stderr, "ragbrawl: %s\n", parsed.error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(rb::CommandLineHelp(rb::DefaultStateDir(rb::ProcessEnvironment()).string()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("ragbrawl %s\n", RB_VERSION);
    return 0;
  }
  int code = rb::RunGame(options);
#ifdef __EMSCRIPTEN__
  // A run that ends (a scenario, a quit) tells the page how; the page then reads the trace from its files.
  // A game whose frame loop the page drives goes on after this returns.
  if (rb::FrameLoopRunning()) return code;
  std::string report = "if (Module.onGameExit) Module.onGameExit(" + std::to_string(code) + ")";
  emscripten_run_script(report.c_str());
#endif
  return code;
}
