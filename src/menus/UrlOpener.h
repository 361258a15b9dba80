// UrlOpener: hands a web address to the desktop's browser through xdg-open, started directly (no shell
// ever sees the address). Only http and https addresses are accepted. A test or another platform
// provides its own as a service (engine.GetServices().Provide<UrlOpener>(...)).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace rb {

class UrlOpener {
 public:
  explicit UrlOpener(std::string program = "xdg-open") : program(std::move(program)) {}
  virtual ~UrlOpener();
  UrlOpener(const UrlOpener&) = delete;
  UrlOpener& operator=(const UrlOpener&) = delete;

  // True for an http:// or https:// address with a host, made only of the characters an address may
  // hold (no blanks, no control characters). Otherwise `why` says what is wrong.
  static bool IsWebAddress(std::string_view url, std::string& why);

  // Starts the program with the address as its one argument; false with `error` when it could not be
  // started. Does not wait for it.
  virtual bool Open(const std::string& url, std::string& error);

  const std::string& Program() const { return program; }

 private:
  void ReapFinished();  // collects children that have exited, so none lingers as a zombie

  std::string program;
  std::vector<pid_t> children;
};

}  // namespace rb
