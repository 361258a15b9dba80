// ragbrawl: the command line, then the game.
#include <cstdio>
#include <string>
#include <vector>

#include "content/GameApp.h"
#include "content/LaunchOptions.h"
#include "platform/DataPaths.h"

int main(int argc, char** argv) {
  // Skips argv[0], the program's own name, so the parser sees only the arguments.
  std::vector<std::string> args(argv + 1, argv + argc);
  rb::LaunchOptions options;
  rb::ParseResult parsed = rb::ParseCommandLine(args, options);
  if (!parsed.ok) {
    std::fprintf(stderr, "ragbrawl: %s\n", parsed.error.c_str());
    return 2;
  }
  // Tested before version, so help wins when both are set; either one exits with 0 without
  // starting the game.
  if (options.help) {
    std::fputs(rb::CommandLineHelp(rb::DefaultStateDir(rb::ProcessEnvironment()).string()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("ragbrawl %s\n", RB_VERSION);
    return 0;
  }
  return rb::RunGame(options);
}
