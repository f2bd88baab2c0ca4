// The configuration tree of the window with 1,000 receivers: shown at the
// start, and grown from one receiver by a typed count, as the operator does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <memory>

#include "app/ZelvarForm.h"
#include "platform/TestDispatcher.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "ui/ConfigPage.h"

namespace {

constexpr int kRecievers = 1000;

// The tree is built without a screen; a display the caller chose is kept.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "zelvar_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  return application;
}

struct TTreeBench {
  TTreeBench() {
    Application();
    Form = std::make_unique<TZelvarForm>(Dispatcher, Messages, Dir.Path());
  }

  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TScriptedMessages Messages;
  std::unique_ptr<TZelvarForm> Form;
};

// A window's page shows the tree of 1,000 receivers for the first time.
void BM_TreeShowThousandRecievers(benchmark::State& state) {
  TTreeBench bench;
  TRecieverList list;
  list.CreateRecievers(kRecievers);
  list.FRecieverCount = kRecievers;
  bench.Form->Editor().Rebuild(list);
  for (auto _ : state) {
    TConfigPage page(*bench.Form, nullptr);
    page.Refresh();
    benchmark::DoNotOptimize(page.findChild<QTreeWidget*>("TreeSet")->topLevelItem(0));
  }
}

// The count of one receiver typed over with 1000 in configuration mode.
void BM_TreeCountToThousandRecievers(benchmark::State& state) {
  TTreeBench bench;
  TRecieverList list;
  list.CreateRecievers(1);
  list.FRecieverCount = 1;
  TConfigEditor& editor = bench.Form->Editor();
  editor.Rebuild(list);
  editor.SetConfigMode(true);
  TConfigPage page(*bench.Form, nullptr);
  TTreeNode* count = editor.Tree().Root()->Child(0)->Child(0);
  for (auto _ : state) {
    state.PauseTiming();
    editor.TreeSetEdited(count, "1");
    page.Refresh();
    state.ResumeTiming();
    editor.TreeSetEdited(count, std::to_string(kRecievers));
    page.Refresh();
  }
}

}  // namespace

BENCHMARK(BM_TreeShowThousandRecievers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeCountToThousandRecievers)->Unit(benchmark::kMillisecond)->Iterations(3);
