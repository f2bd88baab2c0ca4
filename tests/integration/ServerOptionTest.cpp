// The option "Установить связь с ЯРМ" switched while the program runs, with
// and without a server to reach and with and without its log lines.
#include "integration/StationFixture.h"

namespace {

struct TOptionCase {
  const char* Name;
  bool ServerInstalled;
  bool LogServer;
  const char* OnLine;  // the line switching on adds; nullptr: none
};

const TOptionCase kCases[] = {
    {"reachable", true, true, "  | Сервер подключен."},
    {"unreachable", false, true, "! | Сервер не подключен."},
    {"reachable, quiet", true, false, nullptr},
    {"unreachable, quiet", false, false, nullptr},
};

using ServerOption = TStationFixture;

// "prefix|text" against a log line "prefix" + date and time + text.
bool IsLine(const std::string& line, const std::string& expected) {
  const std::size_t bar = expected.find('|');
  return line.starts_with(expected.substr(0, bar)) && line.ends_with(expected.substr(bar + 1));
}

TEST_F(ServerOption, OnConnectsOffLeavesAndOnlyAConnectedLinkIsLeft) {
  for (const TOptionCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    Bus.reset();
    StartBus(c.ServerInstalled);
    WriteSettings({{{"FileName", "day.txt"}}},
                  {{"YRMCon", "0"}, {"LogServer", c.LogServer ? "1" : "0"}});
    TZelvarForm form(Dispatcher, Messages, Dir.Path());
    form.AutoVak1().SetServerProgram("");  // only the bus may start a server
    form.FormCreate();
    ASSERT_FALSE(form.ServerConnected());
    const std::size_t startLines = form.LBLog().Lines().size();

    // Off while never connected: nothing at all.
    form.Options().ChkYRMCon = false;
    form.ChkYRMConChange();
    EXPECT_EQ(form.LBLog().Lines().size(), startLines);

    form.Options().ChkYRMCon = true;
    form.ChkYRMConChange();
    auto lines = form.LBLog().Lines();
    std::vector<std::string> added(lines.begin() + static_cast<long>(startLines), lines.end());
    EXPECT_EQ(form.ServerConnected(), c.ServerInstalled);
    EXPECT_EQ(form.AutoVak1().Connected(), c.ServerInstalled);
    EXPECT_EQ(ServerPid() > 0, c.ServerInstalled);
    if (c.OnLine != nullptr) {
      ASSERT_EQ(added.size(), 1u);
      EXPECT_TRUE(IsLine(added[0], c.OnLine)) << added[0];
    } else {
      EXPECT_TRUE(added.empty());
    }

    form.Options().ChkYRMCon = false;
    form.ChkYRMConChange();
    const std::size_t onLines = lines.size();
    lines = form.LBLog().Lines();
    added.assign(lines.begin() + static_cast<long>(onLines), lines.end());
    if (c.ServerInstalled && c.LogServer) {
      ASSERT_EQ(added.size(), 1u);
      EXPECT_TRUE(IsLine(added[0], "  | Сервер отключен.")) << added[0];
    } else {
      EXPECT_TRUE(added.empty());
    }
    EXPECT_FALSE(form.ServerConnected());
    EXPECT_FALSE(form.AutoVak1().Connected());

    // Not connected: a due receiver asks nothing and stages nothing.
    form.BuildDataFile(1);
    EXPECT_TRUE(StagedNames(1).empty());

    // Off a second time: the link is already gone, nothing is said.
    form.ChkYRMConChange();
    EXPECT_EQ(form.LBLog().Lines().size(), lines.size());
    form.FormClose();
    std::filesystem::remove_all(Dir.File("Send"));
  }
}

}  // namespace
