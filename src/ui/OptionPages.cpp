/*
 * Builds the controls of the Модем, Log-файл and Общие pages and binds each one to a member of the
 * controller's general options. Switch and Number make each check box and number field, and
 * connect it so that the operator's change is written straight into its option through a member
 * pointer. Refresh works the other way: it finds each control by its object name and shows the
 * option's value with the control's signals blocked. It then enables or disables the groups of
 * controls that depend on switches. Those deciding switches also emit Changed, which the window
 * answers by calling Refresh.
 */
#include "ui/OptionPages.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/ZelvarForm.h"
#include "ui/widgets/FlatCheckBox.h"
#include "ui/widgets/IntEdit.h"

namespace {

using TSwitch = std::atomic<bool> TGeneralOptions::*;
using TNumber = std::atomic<int> TGeneralOptions::*;

// Labels get object names so that SetEnabled can find them by name in Refresh.
QLabel* Label(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

template <typename TWidget>
TWidget* Find(QWidget* page, const char* name) {
  return page->findChild<TWidget*>(name);
}

// Each name must be the object name of a child that a Build method made on that page.
void SetEnabled(QWidget* page, std::initializer_list<const char*> names, bool enabled) {
  for (const char* name : names) Find<QWidget>(page, name)->setEnabled(enabled);
}

}  // namespace

// The modem page owns this object, so it is deleted with that page. The three pages are kept for
// Refresh to search.
TOptionPages::TOptionPages(TZelvarForm& form, QWidget* modem, QWidget* log, QWidget* common)
    : QObject(modem),
      FForm(form),
      FOptions(form.Options()),
      FModem(modem),
      FLog(log),
      FCommon(common) {
  BuildModem(modem);
  BuildLog(log);
  BuildCommon(common);
}

namespace {

// The lambda keeps a reference to the options, which must outlive the check box. This connection
// is made before any caller connects Changed, and Qt calls slots in connection order. So the
// option already holds the new state when Changed is handled.
TFlatCheckBox* Switch(QObject* owner, TGeneralOptions& options, QWidget* page, const char* name,
                      const QString& caption, TSwitch option) {
  auto* box = new TFlatCheckBox(page, name, caption);
  QObject::connect(box, &QCheckBox::toggled, owner,
                   [&options, option](bool on) { (options.*option) = on; });
  return box;
}

TIntEdit* Number(QObject* owner, TGeneralOptions& options, QWidget* page, const char* name,
                 TOptionRange range, TNumber option, const QString& hint = QString()) {
  // The range bounds what can be entered, so only values from Min to Max reach the option.
  auto* edit = new TIntEdit(page, name, range.Min, range.Max, hint);
  QObject::connect(edit, &QSpinBox::valueChanged, owner,
                   [&options, option](int value) { (options.*option) = value; });
  return edit;
}

}  // namespace

void TOptionPages::BuildModem(QWidget* page) {
  auto* grid = new QGridLayout(page);
  auto* redial = Switch(this, FOptions, page, "ChkComAutoDial", "Повторный звонок",
                        &TGeneralOptions::ChkComAutoDial);
  // Changed makes the window call Refresh, which works out again which redial fields can be
  // edited.
  connect(redial, &QCheckBox::toggled, this, &TOptionPages::Changed);
  grid->addWidget(redial, 0, 0);
  grid->addWidget(
      Number(this, FOptions, page, "EdCountDial", kCountDialRange, &TGeneralOptions::EdCountDial),
      0, 1);
  grid->addWidget(Label(page, "LabCount", "раз"), 0, 2);
  grid->addWidget(Label(page, "LabPause1", "Пауза между звонками"), 1, 0);
  grid->addWidget(Number(this, FOptions, page, "EdPause", kPauseRange, &TGeneralOptions::EdPause),
                  1, 1);
  grid->addWidget(Label(page, "LabPause2", "сек."), 1, 2);
  grid->addWidget(Label(page, "LabWaitNet", "Ожидание входа в сеть"), 2, 0);
  grid->addWidget(
      Number(this, FOptions, page, "EdWaitNet", kWaitNetRange, &TGeneralOptions::EdWaitNet), 2, 1);
  grid->addWidget(Label(page, "LabWaitNet2", "сек."), 2, 2);
  grid->addWidget(Switch(this, FOptions, page, "ChkComAutoConnect",
                         "Устанавливать связь при запуске", &TGeneralOptions::ChkComAutoConnect),
                  3, 0, 1, 3);
  grid->addWidget(Switch(this, FOptions, page, "ChkComAutoDisconnect",
                         "Разрывать связь после передачи", &TGeneralOptions::ChkComAutoDisconnect),
                  4, 0, 1, 3);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(5, 1);
}

void TOptionPages::BuildLog(QWidget* page) {
  auto* grid = new QGridLayout(page);
  grid->setVerticalSpacing(1);
  const struct {
    const char* Name;
    const char* Caption;
    TSwitch Option;
  } switches[] = {
      {"ChkLogConnect", "Установка соединения", &TGeneralOptions::ChkLogConnect},
      {"ChkLogErrConnect", "Ошибки при установке соединения", &TGeneralOptions::ChkLogErrConnect},
      {"ChkLogFiles", "Передаваемые файлы", &TGeneralOptions::ChkLogFiles},
      {"ChkLogErrFiles", "Ошибки при передаче", &TGeneralOptions::ChkLogErrFiles},
      {"ChkLogServer", "Связь с сервером (Vak.exe)", &TGeneralOptions::ChkLogServer},
      {"ChkLogFTPConnect", "Установка соединения (FTP)", &TGeneralOptions::ChkLogFTPConnect},
      {"ChkLogFTPErr", "Ошибки связи (FTP)", &TGeneralOptions::ChkLogFTPErr},
  };
  int i = 0;
  // Seven switches fill a grid four rows high, each spanning three columns: i % 4 gives the row
  // and i / 4 * 3 the column. Example: i = 5 gives row 1, column 3. The last switch, i = 6, lands
  // in row 2, column 3, which leaves row 3 free from column 3 on.
  for (const auto& s : switches) {
    grid->addWidget(Switch(this, FOptions, page, s.Name, s.Caption, s.Option), i % 4, i / 4 * 3, 1,
                    3);
    ++i;
  }
  // The log length takes row 3, columns 3 to 5, the cells the switches left free.
  grid->addWidget(Label(page, "LabLogFile1", "Длина Log-файла"), 3, 3);
  grid->addWidget(Number(this, FOptions, page, "EdLogFile", kLogFileRange,
                         &TGeneralOptions::EdLogFile, "Количество строк отчета"),
                  3, 4);
  grid->addWidget(Label(page, "LabLogFile2", "строк"), 3, 5);
  grid->setColumnStretch(6, 1);
  grid->setRowStretch(4, 1);
}

void TOptionPages::BuildCommon(QWidget* page) {
  auto* grid = new QGridLayout(page);
  auto* unlimited = Switch(this, FOptions, page, "ChkFTPTimeOut",
                           "Время ожидания ответа FTP неогранич.", &TGeneralOptions::ChkFTPTimeOut);
  // Changed makes the window call Refresh, which decides whether the time-out field can be edited.
  connect(unlimited, &QCheckBox::toggled, this, &TOptionPages::Changed);
  grid->addWidget(unlimited, 0, 0, 1, 3);
  grid->addWidget(Label(page, "LabFTPTimeOut1", "Время ожидания ответа "), 1, 0);
  grid->addWidget(Number(this, FOptions, page, "EdFTPTimeOut", kFTPTimeOutRange,
                         &TGeneralOptions::EdFTPTimeOut),
                  1, 1);
  grid->addWidget(Label(page, "LabFTPTimeOut2", "сек."), 1, 2);
  auto* mask = Switch(this, FOptions, page, "ChkFTPPswd", "Скрывать пароль пользователя (FTP)",
                      &TGeneralOptions::ChkFTPPswd);
  // Changed makes the window refresh all of its pages after this switch.
  connect(mask, &QCheckBox::toggled, this, &TOptionPages::Changed);
  grid->addWidget(mask, 2, 0, 1, 3);
  auto* server = Switch(this, FOptions, page, "ChkYRMCon", "Установить связь с ЯРМ",
                        &TGeneralOptions::ChkYRMCon);
  // The option is already written by the connection Switch made, so the controller's handler sees
  // the new state.
  connect(server, &QCheckBox::toggled, this,
          [this] { FForm.RunHandler([this] { FForm.ChkYRMConChange(); }); });
  grid->addWidget(server, 3, 0, 1, 3);
  auto* retry = Switch(this, FOptions, page, "ChkRetry", "Повторять неудавшуюся передачу",
                       &TGeneralOptions::ChkRetry);
  // Changed makes the window call Refresh, which decides whether both retry pauses can be edited.
  connect(retry, &QCheckBox::toggled, this, &TOptionPages::Changed);
  grid->addWidget(retry, 4, 0, 1, 3);
  grid->addWidget(Label(page, "LabRetryPause1", "Первая пауза "), 5, 0);
  grid->addWidget(Number(this, FOptions, page, "EdRetryPause", kRetryPauseRange,
                         &TGeneralOptions::EdRetryPause, "Пауза перед первым повтором"),
                  5, 1);
  grid->addWidget(Label(page, "LabRetryPause2", "сек."), 5, 2);
  grid->addWidget(Label(page, "LabRetryPauseMax1", "Наибольшая пауза "), 6, 0);
  // Both pauses share kRetryPauseRange.
  grid->addWidget(Number(this, FOptions, page, "EdRetryPauseMax", kRetryPauseRange,
                         &TGeneralOptions::EdRetryPauseMax,
                         "Пауза удваивается с каждым повтором, но не более этой"),
                  6, 1);
  grid->addWidget(Label(page, "LabRetryPauseMax2", "сек."), 6, 2);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(7, 1);
}

void TOptionPages::Refresh() {
  // Signals are blocked while a value is shown. Showing a value therefore neither writes the
  // option back nor emits Changed, which would start another Refresh.
  const auto show = [](QWidget* page, const char* name, bool on) {
    QSignalBlocker block(Find<QCheckBox>(page, name));
    Find<QCheckBox>(page, name)->setChecked(on);
  };
  const auto number = [](QWidget* page, const char* name, int value) {
    QSignalBlocker block(Find<QSpinBox>(page, name));
    Find<QSpinBox>(page, name)->setValue(value);
  };
  // Each atomic member is read as its current value.
  const TGeneralOptions& o = FOptions;
  show(FModem, "ChkComAutoDial", o.ChkComAutoDial);
  number(FModem, "EdCountDial", o.EdCountDial);
  number(FModem, "EdPause", o.EdPause);
  number(FModem, "EdWaitNet", o.EdWaitNet);
  show(FModem, "ChkComAutoConnect", o.ChkComAutoConnect);
  show(FModem, "ChkComAutoDisconnect", o.ChkComAutoDisconnect);
  show(FLog, "ChkLogConnect", o.ChkLogConnect);
  show(FLog, "ChkLogErrConnect", o.ChkLogErrConnect);
  show(FLog, "ChkLogFiles", o.ChkLogFiles);
  show(FLog, "ChkLogErrFiles", o.ChkLogErrFiles);
  show(FLog, "ChkLogServer", o.ChkLogServer);
  show(FLog, "ChkLogFTPConnect", o.ChkLogFTPConnect);
  show(FLog, "ChkLogFTPErr", o.ChkLogFTPErr);
  number(FLog, "EdLogFile", o.EdLogFile);
  show(FCommon, "ChkFTPTimeOut", o.ChkFTPTimeOut);
  number(FCommon, "EdFTPTimeOut", o.EdFTPTimeOut);
  show(FCommon, "ChkFTPPswd", o.ChkFTPPswd);
  show(FCommon, "ChkYRMCon", o.ChkYRMCon);
  show(FCommon, "ChkRetry", o.ChkRetry);
  number(FCommon, "EdRetryPause", o.EdRetryPause);
  number(FCommon, "EdRetryPauseMax", o.EdRetryPauseMax);

  // Each group is enabled from the options just shown, by the result of RedialSettingsEnabled,
  // FTPTimeOutEnabled or RetrySettingsEnabled.
  SetEnabled(FModem, {"EdCountDial", "LabCount", "LabPause1", "LabPause2", "EdPause"},
             RedialSettingsEnabled(o));
  SetEnabled(FCommon, {"LabFTPTimeOut1", "LabFTPTimeOut2", "EdFTPTimeOut"}, FTPTimeOutEnabled(o));
  SetEnabled(FCommon,
             {"LabRetryPause1", "LabRetryPause2", "EdRetryPause", "LabRetryPauseMax1",
              "LabRetryPauseMax2", "EdRetryPauseMax"},
             RetrySettingsEnabled(o));
}
