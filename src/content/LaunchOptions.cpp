/*
 * Turns the program's arguments into a LaunchOptions and prints the help text, both from one table
 * of flags. Each table row pairs a flag's name, value placeholder and help line with a function
 * that checks the value and stores it. ParseCommandLine walks the arguments, looks each one up in
 * the table and runs that function, stopping at the first refusal with a one-line error.
 * CommandLineHelp lists the same rows, so a flag added to the table is parsed and documented at
 * once, while its environment, file and exit code sections are written by hand.
 */
#include "content/LaunchOptions.h"

#include <charconv>
#include <functional>
#include <string_view>

#include "engine/core/DataFile.h"
#include "platform/LanguageService.h"

namespace rb {

namespace {

// One row of the table. The placeholder does double duty: it is shown in the help and in errors,
// and its being null is what makes the parser refuse a value instead of asking for one.
struct Flag {
  const char* name;
  const char* value;  // nullptr for a switch
  const char* help;
  std::function<bool(LaunchOptions&, const std::string&)> apply;  // false: bad value
};

// Succeeds only if the whole string is one number that fits T. For "12a" from_chars reads 12 but
// stops at the 'a', so the pointer check refuses it; empty text, a leading space or '+', and an
// overflow fail too. A minus sign is accepted for signed types only, so callers check their own
// ranges. On a from_chars error `out` is left untouched, so an uninitialised variable may be read
// only after success.
template <typename T>
bool Number(const std::string& s, T& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Built on the first call and kept for the whole run, so pointers to its rows stay valid. The
// order here is the order of the help; lookup does not depend on it, but names must be unique.
const std::vector<Flag>& Flags() {
  static const std::vector<Flag> flags = {
      {"--help", nullptr, "show this help and exit (also -h)",
       [](LaunchOptions& o, const std::string&) { return o.help = true; }},
      {"--version", nullptr, "print the version and exit",
       [](LaunchOptions& o, const std::string&) { return o.version = true; }},
      {"--windowed", nullptr, "open in a window",
       [](LaunchOptions& o, const std::string&) {
         // Stores an explicit false, which differs from the empty optional left when neither flag
         // is given. With both flags present, the later one wins.
         o.fullscreen = false;
         return true;
       }},
      {"--fullscreen", nullptr, "open full screen (F11 or Alt+Enter toggles)",
       [](LaunchOptions& o, const std::string&) {
         o.fullscreen = true;
         return true;
       }},
      {"--size", "WxH", "window size, for instance 1280x720",
       [](LaunchOptions& o, const std::string& v) {
         auto x = v.find('x');
         if (x == std::string::npos) return false;
         int w = 0, h = 0;
         // For "1280x720" x is 4, giving "1280" and "720". "1280x720x2" leaves "720x2" for the
         // height, which Number refuses.
         if (!Number(v.substr(0, x), w) || !Number(v.substr(x + 1), h)) return false;
         if (w < 320 || h < 240 || w > 16384 || h > 16384) return false;
         // Written only after both numbers have passed, so a refused size leaves the defaults and
         // sizeGiven alone.
         o.width = w;
         o.height = h;
         o.sizeGiven = true;
         return true;
       }},
      {"--touch", nullptr, "play as on a phone: touch controls, the mouse acts as a finger",
       [](LaunchOptions& o, const std::string&) { return o.touch = true; }},
      {"--language", "NAME", "interface and system language, for instance Russian",
       [](LaunchOptions& o, const std::string& v) {
         // Keeps the name as typed, not its canonical form; the lookup below only decides whether
         // it is accepted.
         o.language = v;
         return LanguageService::CanonicalName(v).has_value();
       }},
      {"--data-dir", "DIR", "folder of the saved progress (default $XDG_DATA_HOME/ragbrawl)",
       [](LaunchOptions& o, const std::string& v) {
         o.dataDir = v;
         return !v.empty();
       }},
      {"--seed", "N", "seed of the game's random generator",
       [](LaunchOptions& o, const std::string& v) {
         std::uint64_t s;
         if (!Number(v, s)) return false;
         o.seed = s;
         return true;
       }},
      {"--ads", "POLICY", "simulated advertisements: fill, fail, close or instant",
       [](LaunchOptions& o, const std::string& v) {
         o.ads = v;
         return v == "fill" || v == "fail" || v == "close" || v == "instant";
       }},
      {"--quality", "N", "graphics quality level: 0 Low, 1 Medium, 2 High, 3 Ultra",
       [](LaunchOptions& o, const std::string& v) {
         int q;
         if (!Number(v, q) || q < 0 || q > 3) return false;
         o.quality = q;
         return true;
       }},
      {"--scene", "NAME", "start in that scene instead of Menu",
       [](LaunchOptions& o, const std::string& v) {
         o.scene = v;
         return !v.empty();
       }},
      {"--assets", "DIR", "folder of the game's data",
       [](LaunchOptions& o, const std::string& v) {
         o.assets = v;
         return !v.empty();
       }},
      {"--headless", nullptr, "run without window or sound device at a fixed frame time",
       [](LaunchOptions& o, const std::string&) { return o.headless = true; }},
      {"--frames", "N", "stop after N frames",
       [](LaunchOptions& o, const std::string& v) {
         long long n;
         // Zero passes here, unlike --matches, which needs at least 1.
         if (!Number(v, n) || n < 0) return false;
         o.frames = n;
         return true;
       }},
      {"--scenario", "FILE",
       "run a scripted session (headless unless --window; its saves and settings in --data-dir, or else in a folder "
       "of its own)",
       [](LaunchOptions& o, const std::string& v) {
         o.scenario = v;
         return !v.empty();
       }},
      {"--trace", "OUT", "write the run's trace as JSON lines",
       [](LaunchOptions& o, const std::string& v) {
         o.trace = v;
         return !v.empty();
       }},
      {"--window", nullptr, "show the window during --scenario or --autoplay",
       [](LaunchOptions& o, const std::string&) { return o.window = true; }},
      {"--autoplay", nullptr, "a bot plays the player's side",
       [](LaunchOptions& o, const std::string&) { return o.autoplay = true; }},
      {"--matches", "N", "number of matches for --autoplay",
       [](LaunchOptions& o, const std::string& v) {
         int n;
         if (!Number(v, n) || n < 1) return false;
         o.matches = n;
         return true;
       }},
      {"--replay", "FILE", "play a replay (in the window, or with --headless), then the menu",
       [](LaunchOptions& o, const std::string& v) {
         o.replay = v;
         return !v.empty();
       }},
      {"--verify", nullptr,
       "with --replay: play it headless at full speed; exit 0 when it reproduces, 1 when it diverges, 2 for a bad file",
       [](LaunchOptions& o, const std::string&) { return o.verify = true; }},
      {"--screenshot", "FILE", "render --frames N frames (default 60) and write a PNG",
       [](LaunchOptions& o, const std::string& v) {
         o.screenshot = v;
         return !v.empty();
       }},
      {"--log-level", "LEVEL", "least severe lines on stderr and in the log file: info, warning or error",
       [](LaunchOptions& o, const std::string& v) { return ParseLogLevel(v, o.logLevel); }},
  };
  return flags;
}

// An argument as a refusal quotes it: control characters escaped (a flag holding a line break must
// not split the one-line message, nor an escape sequence reach the terminal), a long one cut short.
std::string Quoted(std::string_view text) { return "'" + ShownText(text, 80) + "'"; }

}  // namespace

// Flags are applied in order, so a repeated one overwrites the earlier value. On failure `out`
// keeps what was already applied, and may even hold the refused value, so check the result first.
// --help and --version only set a field: a bad flag after them is still an error.
ParseResult ParseCommandLine(const std::vector<std::string>& args, LaunchOptions& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i] == "-h" ? "--help" : args[i];
    if (arg == "--") {
      // The game takes no file names, so anything after the end of the flags is a mistake to name.
      if (i + 1 < args.size())
        return {false, "unexpected argument " + Quoted(args[i + 1]) + " after --; ragbrawl takes only flags"};
      break;
    }
    if (arg.empty() || arg[0] != '-')
      return {false, "unexpected argument " + Quoted(arg) + "; ragbrawl takes only flags, see --help"};
    std::string value;
    // Kept apart from `value` because an empty inline value still counts as given: "--scene=" must
    // not swallow the next argument, and "--touch=" must be refused.
    bool inlineValue = false;
    // Splits at the first '=', so later ones stay in the value: "--data-dir=a=b" gives "a=b".
    // Arguments with a single dash are not split.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    const Flag* flag = nullptr;
    // Compares whole names, so "--window" never matches "--windowed" and abbreviations are unknown
    // flags.
    for (auto& f : Flags())
      if (arg == f.name) flag = &f;
    // Quotes the argument as typed, since `arg` may have lost its "=value" part by now.
    if (!flag) return {false, "unknown flag " + Quoted(args[i]) + "; see --help"};
    if (flag->value) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) return {false, std::string(flag->name) + " needs a value " + flag->value};
        // Takes the next argument whatever it looks like, even one starting with a dash, and moves
        // `i` on so the loop doesn't read it again as a flag.
        value = args[++i];
      }
      if (!flag->apply(out, value))
        return {false,
                "bad value " + Quoted(value) + " for " + flag->name + " " + flag->value + " (" + flag->help + ")"};
    } else {
      if (inlineValue) return {false, std::string(flag->name) + " takes no value"};
      // The result can be ignored because the switches' functions all return true.
      flag->apply(out, value);
    }
  }
  return {};
}

// An empty `logFolder` shows the general $XDG_STATE_HOME path instead of this user's own.
std::string CommandLineHelp(const std::string& logFolder) {
  std::string text =
      "Ragbrawl: a third-person melee arena of ragdoll fighters.\n"
      "usage: ragbrawl [FLAGS] [--]\n\nflags:\n";
  auto row = [&text](std::string left, const std::string& right) {
    left = "  " + left;
    // Pads short names to a common column: "  --size WxH" is 12 characters and gets 10 spaces. The
    // test matters because resize would cut a longer name off; such a name just pushes its text to
    // the right.
    if (left.size() < 22) left.resize(22, ' ');
    text += left + " " + right + "\n";
  };
  for (auto& f : Flags()) row(std::string(f.name) + (f.value ? std::string(" ") + f.value : ""), f.help);
  row("--", "end of the flags");
  text += "\nenvironment:\n";
  row("XDG_DATA_HOME", "saved progress in $XDG_DATA_HOME/ragbrawl (default ~/.local/share)");
  row("XDG_CONFIG_HOME", "settings.json in $XDG_CONFIG_HOME/ragbrawl (default ~/.config)");
  row("XDG_STATE_HOME", "the log file and the analytics queue in $XDG_STATE_HOME/ragbrawl (default ~/.local/state)");
  row("RAGBRAWL_ASSETS", "folder of the game's data, as --assets");
  row("RAGBRAWL_SOUNDBANK", "folder of the sound bank (index.json and its clips)");
  row("RAGBRAWL_FONT", "TrueType font for the interface instead of DejaVu Sans");
  row("SDL_VIDEODRIVER", "SDL's video driver, for instance offscreen for pictures without a display");
  text += "\nfiles:\n";
  row("log", logFolder.empty() ? std::string("$XDG_STATE_HOME/ragbrawl/ragbrawl.log") : logFolder + "/ragbrawl.log");
  // Continues the log row: 22 spaces plus the string's leading one line up with the text column
  // that `row` makes.
  text += std::string(22, ' ') +
          " (with --data-dir DIR: DIR/ragbrawl.log); the two runs before as ragbrawl.1.log, ragbrawl.2.log\n";
  row("saves", "prefs.json in the data folder (--data-dir DIR or $XDG_DATA_HOME/ragbrawl)");
  row("settings", "$XDG_CONFIG_HOME/ragbrawl/settings.json");
  text += "\nexit codes:\n";
  row("0", "the run ended normally; every step and expect of a scenario held");
  row("1", "the run failed: an expect or step failed, the data folder is in use, no window, no assets");
  row("2", "bad input: an unknown flag or bad value, a malformed scenario, an unwritable trace");
  return text;
}

}  // namespace rb
