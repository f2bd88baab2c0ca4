#include "ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/ZelvarForm.h"
#include "ui/ConfigPage.h"
#include "ui/ManualPage.h"
#include "ui/NewEntryDialog.h"
#include "ui/OptionPages.h"
#include "ui/widgets/Glyphs.h"
#include "ui/widgets/LogListBox.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/SpeedButton.h"

TMainWindow::TMainWindow(TZelvarForm& form) : FForm(form) {
  setObjectName("ZelvarForm");
  setWindowTitle("Модуль передачи данных. Версия 1.00");
  // 40 pixels wider than the station's 495: DejaVu Sans is wider than the
  // Windows font the layout was drawn for, and the parameter names would be
  // cut.
  setFixedSize(535, 537);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  QFont font("DejaVu Sans");
  font.setPointSize(8);
  setFont(font);
  QPalette hints = QToolTip::palette();
  hints.setColor(QPalette::ToolTipBase, QColor(156, 215, 104));
  hints.setColor(QPalette::ToolTipText, Qt::black);
  QToolTip::setPalette(hints);

  FPages = new TPageControl(this, "MainPageControl");
  FConfigPage = new TConfigPage(FForm, FPages);
  FPages->addTab(FConfigPage, Glyphs::LinkTab(), "Связь");
  FPages->addTab(BuildParamPage(), Glyphs::ParamTab(), "Параметры");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FPages, 1);
  layout->addWidget(BuildButtonBar());

  connect(FConfigPage, &TConfigPage::Changed, this, &TMainWindow::Refresh);
  connect(FOptionPages, &TOptionPages::Changed, this, &TMainWindow::Refresh);
  MirrorLog();
  FollowTransfer();
  FForm.FormCreate();
  FNewConnect->setEnabled(FForm.Transfer().ModemPresent());
  Refresh();
}

TMainWindow::~TMainWindow() {
  TEventLog& log = FForm.LBLog();
  log.OnReset = nullptr;
  log.OnChange = nullptr;
  TTransfer& transfer = FForm.Transfer();
  transfer.OnButtonsChange = nullptr;
  transfer.OnDeliveryRecorded = nullptr;
  transfer.OnModemState = nullptr;
  transfer.SetNewEntryDialog(nullptr);
}

QWidget* TMainWindow::BuildButtonBar() {
  auto* bar = new QFrame(this);
  bar->setObjectName("PControl");
  bar->setFrameShape(QFrame::StyledPanel);
  bar->setFixedHeight(43);
  // The captions carry their Alt accelerators (underlined letters).
  FSend = new TSpeedButton(bar, "SButSend", "&Передача", "Передача данных (Пуск/Стоп)");
  FSend->setIcon(Glyphs::Transfer());
  FSend->setCheckable(true);
  FSend->SetHoverFeedback(true);
  FConf = new TSpeedButton(bar, "SButConf", QString(), "Настройка параметров передачи данных");
  FConf->setIcon(Glyphs::Config());
  FConf->setCheckable(true);
  FNewConnect = new TSpeedButton(bar, "SButNewConnect", QString(), "Добавить новое соединение");
  FNewConnect->setIcon(Glyphs::NewConnect());
  FExit = new TSpeedButton(bar, "SButExit", "&Выход", "Выход из программы");
  FExit->setIcon(Glyphs::Exit());
  FExit->SetHoverFeedback(true);
  connect(FConf, &QToolButton::clicked, this, &TMainWindow::SButConfClick);
  connect(FSend, &QToolButton::clicked, this, &TMainWindow::SButSendClick);
  connect(FNewConnect, &QToolButton::clicked, this,
          [this] { FForm.RunHandler([this] { FForm.SButNewConnectClick(); }); });
  connect(FExit, &QToolButton::clicked, this, [this] {
    FExit->ResetCaptionColor();
    close();
  });

  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(6, 2, 6, 2);
  layout->addWidget(FSend);
  layout->addWidget(FConf);
  layout->addWidget(FNewConnect);
  // The pressed "Передача" alone is easily missed: the running transfer is
  // also said in words.
  FTransferState = new QLabel(bar);
  FTransferState->setObjectName("LabTransferState");
  QFont bold = FTransferState->font();
  bold.setBold(true);
  FTransferState->setFont(bold);
  FTransferState->setStyleSheet("color: #006000");
  layout->addSpacing(8);
  layout->addWidget(FTransferState);
  layout->addStretch(1);
  layout->addWidget(FExit);
  return bar;
}

QWidget* TMainWindow::BuildParamPage() {
  auto* page = new QWidget;
  page->setObjectName("PageParam");
  auto* inner = new TPageControl(page, "PageContParam");
  QWidget* manual = inner->AddPage("PageHnd", "Ручной ввод");
  QWidget* common = inner->AddPage("PageCom", "Общие");
  QWidget* log = inner->AddPage("PageLog", "Log-файл");
  QWidget* modem = inner->AddPage("PageModem", "Модем");
  FManualPage = new TManualPage(FForm, manual);
  FOptionPages = new TOptionPages(FForm, modem, log, common);

  FLog = new TLogListBox(page, "LBLog");
  FModemState = new QLabel(page);
  FModemState->setObjectName("PModemState");
  FModemState->setFrameShape(QFrame::Panel);
  FModemState->setFrameShadow(QFrame::Sunken);
  FModemState->setFixedHeight(18);

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(inner);
  layout->addWidget(FLog, 1);
  layout->addWidget(FModemState);
  return page;
}

void TMainWindow::MirrorLog() {
  TEventLog& log = FForm.LBLog();
  log.OnReset = [this, &log] {
    QStringList lines;
    for (const auto& line : log.Lines()) lines << QString::fromStdString(line);
    FLog->Reset(lines);
  };
  log.OnChange = [this](const TLogChange& change) {
    FLog->Append(change.Removed, QString::fromStdString(change.Appended));
  };
}

void TMainWindow::FollowTransfer() {
  TTransfer& transfer = FForm.Transfer();
  transfer.OnButtonsChange = [this] { Refresh(); };
  // Deliveries may end many a second: the marks and the panel's line follow
  // them a few times a second at most.
  FDeliveryShown = new QTimer(this);
  FDeliveryShown->setSingleShot(true);
  FDeliveryShown->setInterval(250);
  connect(FDeliveryShown, &QTimer::timeout, FConfigPage, &TConfigPage::Refresh);
  transfer.OnDeliveryRecorded = [this](int) {
    if (!FDeliveryShown->isActive()) FDeliveryShown->start();
  };
  transfer.OnModemState = [this](const std::string& text) {
    FModemState->setText(QString::fromStdString(text));
  };
  transfer.SetNewEntryDialog(
      [this](const std::vector<std::string>& devices, const std::vector<std::string>& entries) {
        return TNewEntryDialog::Ask(this, devices, entries);
      });
}

void TMainWindow::SButSendClick(bool down) {
  FForm.RunHandler([this, down] { FForm.SButSendClick(down); });
  Refresh();
}

void TMainWindow::SButConfClick(bool down) {
  // The question about the edits is asked over the configuration they concern.
  FPages->setCurrentWidget(FConfigPage);
  FForm.RunHandler([this, down] { FForm.SButConfClick(down); });
  Refresh();
}

void TMainWindow::Refresh() {
  FConfigPage->Refresh();
  FOptionPages->Refresh();
  FManualPage->Refresh();
  const TTransfer& transfer = FForm.Transfer();
  FConf->setChecked(FForm.ConfigMode());
  FConf->setEnabled(transfer.SButConfEnabled());
  FSend->setChecked(transfer.SButSendDown());
  FSend->setEnabled(!FForm.ConfigMode());
  FTransferState->setText(transfer.TimerEnabled() ? "Идёт передача данных" : QString());
}

void TMainWindow::setVisible(bool visible) {
  if (visible && !FShown) {
    FShown = true;
    FForm.FormShow();
    // The stored place is the frame's corner, as the close saves it (x(),
    // y()). Moved before the window exists, the window system is asked to put
    // the frame there; moved later, the client area would go there and the
    // window would creep by its title bar on every start.
    move(FForm.Options().LeftPos, FForm.Options().TopPos);
  }
  QWidget::setVisible(visible);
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
  bool allowed = false;
  FForm.RunHandler([this, &allowed] { allowed = FForm.FormCloseQuery(FAskOnClose); });
  const bool signalled = !FAskOnClose;
  FAskOnClose = true;
  if (FClosed) {  // a shut-down signal closed the window while the question was open
    event->accept();
    return;
  }
  if (!allowed) {
    event->ignore();
    // A shut-down signal is never lost: a close it asked for that did not go
    // through is asked again.
    if (signalled) QTimer::singleShot(500, this, &TMainWindow::CloseWithoutQuestion);
    return;
  }
  FClosed = true;
  FForm.Options().LeftPos = x();
  FForm.Options().TopPos = y();
  // The shut-down waits for a delivery with events flowing; meanwhile the
  // window takes no more commands.
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FForm.FormClose();
  QApplication::restoreOverrideCursor();
  event->accept();
}
