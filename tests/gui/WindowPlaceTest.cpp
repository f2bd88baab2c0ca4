// The real program on a virtual X server with a window manager, which puts a
// frame around the window: the place saved at close must be the place the
// next start takes, however often the program is started.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <thread>

#include "config/IniCtrl.h"
#include "support/ChildProcess.h"
#include "support/NoStationServices.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;

namespace {

// The output of a command line, empty when it cannot run.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

// Xvfb on a display number it picks itself, so parallel runs do not meet,
// with openbox managing its windows. -noreset: by default the server resets
// when its last client leaves, and a connection made during that reset is
// refused; the readiness probe below is such a client, and on a cold first
// run openbox connected just then ("Failed to open the display").
class TScreenAttempt {
 public:
  TScreenAttempt() {
    FServer = std::make_unique<TChildProcess>(
        "/bin/sh",
        std::vector<std::string>{"-c",
                                 "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "
                                 "-noreset 3>\"$0\" 2>\"$1\"",
                                 FDir.File("display"), FDir.File("Xvfb.log")});
    WaitUntil(
        [&] {
          const std::string text = FDir.Read("display");
          if (text.find('\n') == std::string::npos) return false;
          Name = ":" + text.substr(0, text.find('\n'));
          return true;
        },
        20s);
    if (Name.empty()) {
      Reason = "Xvfb gave no display number within 20 s; Xvfb said: " + FDir.Read("Xvfb.log");
      return;
    }
    FManager = std::make_unique<TChildProcess>(
        "/bin/sh", std::vector<std::string>{"-c", "DISPLAY=$0 exec openbox 2>\"$1\"", Name,
                                            FDir.File("openbox.log")});
    Ready = WaitUntil(
        [&] {
          return Output("xprop -display " + Name + " -root _NET_SUPPORTING_WM_CHECK")
                     .find("window id") != std::string::npos;
        },
        20s);
    if (!Ready) {
      Reason = "openbox did not manage " + Name +
               " within 20 s; openbox said: " + FDir.Read("openbox.log") +
               "; Xvfb said: " + FDir.Read("Xvfb.log");
    }
  }

  std::string Name;
  bool Ready = false;
  std::string Reason;

 private:
  TTempDir FDir;
  std::unique_ptr<TChildProcess> FServer;
  std::unique_ptr<TChildProcess> FManager;
};

// A display that does not come up is started once more; the failed one keeps
// its number meanwhile, so the second attempt takes a fresh one.
class TFramedDisplay {
 public:
  TFramedDisplay() {
    std::unique_ptr<TScreenAttempt> failed;
    for (int attempt = 1; attempt <= 2; ++attempt) {
      auto screen = std::make_unique<TScreenAttempt>();
      if (screen->Ready) {
        FScreen = std::move(screen);
        break;
      }
      Failure += "attempt " + std::to_string(attempt) + ": " + screen->Reason + "\n";
      std::fprintf(stderr, "framed display, attempt %d failed: %s\n", attempt,
                   screen->Reason.c_str());
      failed = std::move(screen);
    }
  }

  bool Ready() const { return FScreen != nullptr; }
  const std::string& Name() const { return FScreen->Name; }
  std::string Failure;

 private:
  std::unique_ptr<TScreenAttempt> FScreen;
};

struct TPlace {
  int X = 0;
  int Y = 0;
  bool operator==(const TPlace&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TPlace& p) { return out << p.X << "," << p.Y; }

class WindowPlaceTest : public ::testing::Test {
 protected:
  // The main window's client area on the screen, once the window manager has
  // framed it (it says so by the frame's extents on the window).
  std::optional<TPlace> FramedWindow(const std::string& display) {
    const std::string tree = Output("xwininfo -display " + display + " -root -tree");
    static const std::regex line(
        R"((0x[0-9a-f]+) .*\("zelvar" ".*\d+x537\+-?\d+\+-?\d+ +\+(-?\d+)\+(-?\d+))");
    std::smatch match;
    if (!std::regex_search(tree, match, line)) return std::nullopt;
    const std::string frame =
        Output("xprop -display " + display + " -id " + match[1].str() + " _NET_FRAME_EXTENTS");
    if (frame.find(" = ") == std::string::npos) return std::nullopt;
    return TPlace{std::stoi(match[2].str()), std::stoi(match[3].str())};
  }

  TPlace Saved() {
    TIniCtrl ini(Dir.Path());
    return {ini.ReadInteger("Window", "LeftPos", -1), ini.ReadInteger("Window", "TopPos", -1)};
  }

  TNoStationServices Isolation;
  TTempDir Dir;
};

TEST_F(WindowPlaceTest, ThreeStartsUnderAWindowManagerFindTheWindowInOnePlace) {
  ASSERT_EQ(Output("for p in Xvfb openbox xwininfo xprop; do command -v $p; done | wc -l"), "4\n")
      << "Xvfb, openbox, xwininfo and xprop are needed (scripts/setup-debian.sh)";
  TFramedDisplay screen;
  ASSERT_TRUE(screen.Ready()) << "no framed display:\n" << screen.Failure;
  Dir.Write("Zelvar.ini", "[Window]\r\nLeftPos=120\r\nTopPos=90\r\n");

  std::vector<TPlace> shown;
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("start " + std::to_string(run));
    TChildProcess program("/usr/bin/env", {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + screen.Name(),
                                           "ZELVAR_HOME=" + Dir.Path(), ZELVAR_BINARY});
    std::optional<TPlace> place;
    ASSERT_TRUE(WaitUntil([&] { return (place = FramedWindow(screen.Name())).has_value(); }, 30s));
    // The window manager may still move the window it has just framed.
    std::optional<TPlace> settled;
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::this_thread::sleep_for(200ms);
          settled = FramedWindow(screen.Name());
          const bool same = settled == place;
          place = settled;
          return same;
        },
        10s));
    shown.push_back(*place);
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitFor(20s), 0);
    EXPECT_EQ(Saved(), (TPlace{120, 90}));
  }
  EXPECT_EQ(shown[1], shown[0]);
  EXPECT_EQ(shown[2], shown[0]);
}

}  // namespace
