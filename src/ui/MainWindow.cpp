#include "ui/MainWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ZelvarForm.h"

namespace {

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption,
                         const QString& hint, bool toggle) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  button->setCheckable(toggle);
  button->setAutoRaise(true);
  return button;
}

QWidget* NamedPage(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  return page;
}

}  // namespace

TMainWindow::TMainWindow(TZelvarForm& form) : FForm(form) {
  setObjectName("ZelvarForm");
  setWindowTitle("Модуль передачи данных. Версия 1.00");
  setFixedSize(495, 537);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);

  auto* pages = new QTabWidget(this);
  pages->setObjectName("MainPageControl");
  pages->addTab(NamedPage("PageTrans"), "Связь");
  pages->addTab(BuildParamPage(), "Параметры");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pages, 1);
  layout->addWidget(BuildButtonBar());

  MirrorLog();
  FForm.FormCreate();
}

QWidget* TMainWindow::BuildButtonBar() {
  auto* bar = new QFrame(this);
  bar->setObjectName("PControl");
  bar->setFixedHeight(43);
  auto* layout = new QHBoxLayout(bar);
  layout->addWidget(SpeedButton(bar, "SButSend", "Передача", "Передача данных (Пуск/Стоп)", true));
  layout->addWidget(
      SpeedButton(bar, "SButConf", QString(), "Настройка параметров передачи данных", true));
  layout->addWidget(SpeedButton(bar, "SButNewConnect", QString(), "Добавить новое соединение", false));
  layout->addStretch(1);
  auto* exit = SpeedButton(bar, "SButExit", "Выход", "Выход из программы", false);
  connect(exit, &QToolButton::clicked, this, &QWidget::close);
  layout->addWidget(exit);
  return bar;
}

QWidget* TMainWindow::BuildParamPage() {
  auto* page = NamedPage("PageParam");
  auto* inner = new QTabWidget(page);
  inner->setObjectName("PageContParam");
  inner->addTab(NamedPage("PageHnd"), "Ручной ввод");
  inner->addTab(NamedPage("PageCom"), "Общие");
  inner->addTab(NamedPage("PageLog"), "Log-файл");
  inner->addTab(NamedPage("PageModem"), "Модем");

  FLog = new QListWidget(page);
  FLog->setObjectName("LBLog");
  FLog->setFocusPolicy(Qt::NoFocus);
  FLog->setSelectionMode(QAbstractItemView::NoSelection);

  auto* status = new QLabel(page);
  status->setObjectName("PModemState");

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(inner);
  layout->addWidget(FLog, 1);
  layout->addWidget(status);
  return page;
}

void TMainWindow::MirrorLog() {
  TEventLog& log = FForm.LBLog();
  log.OnReset = [this, &log] {
    FLog->clear();
    for (const auto& line : log.Lines()) FLog->addItem(QString::fromStdString(line));
    FLog->scrollToBottom();
  };
  log.OnChange = [this](const TLogChange& change) {
    for (int i = 0; i < change.Removed && FLog->count() > 0; ++i) delete FLog->takeItem(0);
    FLog->addItem(QString::fromStdString(change.Appended));
    FLog->scrollToBottom();
  };
}

void TMainWindow::CloseWithoutQuestion() {
  FAskOnClose = false;
  close();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (FClosed) {
    event->accept();
    return;
  }
  const bool allowed = FForm.FormCloseQuery(FAskOnClose);
  FAskOnClose = true;
  if (FClosed) {  // a shut-down signal closed the window while the question was open
    event->accept();
    return;
  }
  if (!allowed) {
    event->ignore();
    return;
  }
  FClosed = true;
  FForm.FormClose();
  event->accept();
}
