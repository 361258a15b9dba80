/*
 * Starts a real child program through UrlOpener and checks what it receives, then checks which
 * addresses are accepted. A small shell script plays the browser and leaves its arguments in a
 * file, which the test waits for because the program runs as a separate process. Files live in a
 * temporary directory that is made before each test and removed after it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "menus/UrlOpener.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

struct UrlOpenerTest : ::testing::Test {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  fs::path dir = fs::temp_directory_path() / ("rb-urlopener-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // A stand-in browser that writes its arguments, one a line, beside itself.
  fs::path FakeBrowser() {
    fs::path script = dir / "browser";
    // The script writes to a .tmp file and renames it when finished, so the waiting test cannot
    // read a half-written list. The unnamed stream closes at the end of this statement, so the
    // script is complete before it is started.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                          << (dir / "args").string() << ".tmp\"\nmv \"" << (dir / "args").string() << ".tmp\" \""
                          << (dir / "args").string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  std::string WaitForArgs() {
    // Waits at most 500 times 10 ms, about five seconds. If the file never appears, the read below
    // yields an empty string and the caller's comparison fails instead of hanging.
    for (int i = 0; i < 500 && !fs::exists(dir / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir / "args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(UrlOpenerTest, TheAddressReachesTheProgramAsOneArgumentUntouchedByAnyShell) {
  UrlOpener opener(FakeBrowser().string());
  // A shell would split this at the semicolon and the ampersand, expand $IFS and $(id), and create
  // the file named pwned. The script prints one line per argument, so the address plus a single
  // newline means that it arrived whole as one argument.
  std::string url = "https://example.org/a;touch$IFS" + (dir / "pwned").string() + "?q=$(id)&x='1'";
  std::string error;
  ASSERT_TRUE(opener.Open(url, error)) << error;
  EXPECT_EQ(WaitForArgs(), url + "\n");
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(UrlOpenerTest, AProgramThatCannotStartIsReported) {
  UrlOpener opener((dir / "no-such-browser").string());
  std::string error;
  EXPECT_FALSE(opener.Open("https://example.org", error));
  EXPECT_NE(error.find("no-such-browser"), std::string::npos);
}

struct AddressCase {
  const char* url;
  bool ok;
};

class UrlOpenerAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(UrlOpenerAddresses, OnlyHttpAndHttpsWithAHostPass) {
  std::string why;
  EXPECT_EQ(UrlOpener::IsWebAddress(GetParam().url, why), GetParam().ok) << GetParam().url;
  // The reason must be filled in exactly when the address is refused.
  EXPECT_EQ(why.empty(), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlOpenerAddresses,
    ::testing::Values(AddressCase{"https://example.org", true}, AddressCase{"HTTP://Example.org/Page", true},
                      AddressCase{"http://user@example.org:8080/a?b=c#d", true},
                      AddressCase{"https://example.org/%D0%BF", true}, AddressCase{"https://", false},
                      AddressCase{"http:///path", false}, AddressCase{"https://user@/x", false},
                      AddressCase{"mailto:a@b.c", false}, AddressCase{"file:///etc/passwd", false},
                      AddressCase{" https://example.org", false}, AddressCase{"https://example.org\t", false},
                      AddressCase{"https://exa\"mple.org", false}, AddressCase{"https://example.org/{x}", false}));

}  // namespace
}  // namespace rb::test
