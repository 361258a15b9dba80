/*
 * Checks web addresses and passes them to an external program, or to a new tab in the browser
 * build. IsWebAddress is a separate step: Open starts the program with the text it is given, so
 * callers check first. Each started child's id is kept until ReapFinished collects it, on the next
 * Open or on destruction.
 */
#include "menus/UrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// The browser build's "desktop browser" is the page itself: a new tab, with no hold on this one.
EM_JS(void, RbOpenInNewTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
#endif

extern char** environ;

namespace rb {

namespace {

// The prefix must be lower case, since only the text is lowered. The cast matters because tolower
// is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The characters of RFC 3986: unreserved, reserved and the percent sign of escapes.
bool AddressCharacter(unsigned char c) {
  if (std::isalnum(c)) return true;
  // strchr also finds the terminating zero of its list, so a zero character has to be excluded
  // explicitly.
  return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

}  // namespace

// Children still running are not waited for, so closing the game never hangs on the browser.
UrlOpener::~UrlOpener() { ReapFinished(); }

bool UrlOpener::IsWebAddress(std::string_view url, std::string& why) {
  std::size_t schemeLength = 0;
  if (StartsWithNoCase(url, "https://")) {
    schemeLength = 8;
  } else if (StartsWithNoCase(url, "http://")) {
    schemeLength = 7;
  } else {
    why = "нужен адрес http:// или https://";
    return false;
  }
  for (char c : url) {
    if (!AddressCharacter(static_cast<unsigned char>(c))) {
      why = "в адресе недопустимый символ (пробел, управляющий или не ASCII)";
      return false;
    }
  }
  std::string_view rest = url.substr(schemeLength);
  std::size_t hostEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, hostEnd);
  std::size_t at = authority.rfind('@');
  // The host follows the last '@': "user:pw@site:80" leaves "site:80", which passes, while ":80"
  // has a port but no name and is refused.
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (host.empty() || host.front() == ':') {
    why = "в адресе нет имени сайта";
    return false;
  }
  return true;
}

bool UrlOpener::Open(const std::string& url, std::string& error) {
#ifdef __EMSCRIPTEN__
  (void)error;
  RbOpenInNewTab(url.c_str());
  return true;
#else
  ReapFinished();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The browser has nothing to read from the game's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // argv needs writable char pointers, so both strings are copied; the copies live until the spawn
  // has returned.
  std::string programCopy = program;
  std::string urlCopy = url;
  char* argv[] = {programCopy.data(), urlCopy.data(), nullptr};
  pid_t pid = 0;
  int result = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so strerror gets the result and not errno.
  if (result != 0) {
    error = "не удалось запустить " + program + ": " + std::strerror(result);
    return false;
  }
  children.push_back(pid);
  return true;
#endif
}

void UrlOpener::ReapFinished() {
  std::erase_if(children, [](pid_t pid) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // A running child gives 0 and stays in the list; ECHILD means there is nothing left to
    // collect, so that id is dropped too.
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

}  // namespace rb
