// The configuration tree of the window with 1,000 receivers: shown at the
// start, and grown from one receiver by a count typed in the tree, as the
// operator does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>

#include "OffscreenApplication.h"
#include "app/ZelvarForm.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "ui/ConfigPage.h"

namespace {

constexpr int kRecievers = 1000;

struct TTreeBench {
  TTreeBench() {
    OffscreenApplication();
    Form = std::make_unique<TZelvarForm>(Dispatcher, Messages, Dir.Path());
  }

  TTempDir Dir;
  TTestDispatcher Dispatcher;
  TScriptedMessages Messages;
  std::unique_ptr<TZelvarForm> Form;
};

// The page shows the tree of 1,000 receivers for the first time.
void BM_TreeShowThousandRecievers(benchmark::State& state) {
  TTreeBench bench;
  TRecieverList list;
  list.CreateRecievers(kRecievers);
  bench.Form->Editor().Rebuild(list);
  for (auto _ : state) {
    TConfigPage page(*bench.Form, nullptr);
    page.show();
    page.Refresh();
    QApplication::processEvents();  // the tree laid out, as the operator sees it
    benchmark::DoNotOptimize(page.findChild<QTreeWidget*>("TreeSet")->topLevelItem(0));
  }
}

// The count of one receiver typed over with 1000 in the tree's in-place
// editor, in configuration mode, until the tree shows the 1,000 receivers.
void BM_TreeCountToThousandRecievers(benchmark::State& state) {
  TTreeBench bench;
  TRecieverList list;
  list.CreateRecievers(1);
  TConfigEditor& editor = bench.Form->Editor();
  editor.Rebuild(list);
  editor.SetConfigMode(true);
  TTreeNode* count = editor.Tree().Root()->Child(0)->Child(0);
  TConfigPage page(*bench.Form, nullptr);
  // The window shows the editor again after every action of the page.
  QObject::connect(&page, &TConfigPage::Changed, &page, &TConfigPage::Refresh);
  page.show();
  auto* tree = page.findChild<QTreeWidget*>("TreeSet");
  for (auto _ : state) {
    state.PauseTiming();
    editor.TreeSetEdited(count, "1");
    page.Refresh();
    // Opened as the operator opens it: the items below a node are made then.
    tree->topLevelItem(0)->child(0)->setExpanded(true);
    QTreeWidgetItem* item = tree->topLevelItem(0)->child(0)->child(0);
    tree->setCurrentItem(item);
    tree->editItem(item);
    auto* edit = tree->viewport()->findChild<QLineEdit*>();
    edit->setText(QString::number(kRecievers));
    QApplication::processEvents();
    state.ResumeTiming();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    // The delegate commits, then the page takes the edit: each a queued call.
    const auto shown = [tree] { return tree->topLevelItem(0)->childCount() == kRecievers + 1; };
    for (int i = 0; i < 10 && !shown(); ++i) QApplication::processEvents();
    QApplication::processEvents();
    if (!shown()) {
      state.SkipWithError("the count typed did not reach the tree");
      break;
    }
  }
}

}  // namespace

BENCHMARK(BM_TreeShowThousandRecievers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeCountToThousandRecievers)->Unit(benchmark::kMillisecond)->Iterations(3);
