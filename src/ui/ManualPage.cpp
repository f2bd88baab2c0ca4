/*
 * Builds the "Ручной ввод" page's widgets on a given page and keeps them in step with the
 * controller's manual parameters. Edits of the value, type, name and comment go straight into
 * those parameters. List clicks, the three buttons and the list's Insert and Delete keys go
 * through Forward, which runs the controller's handler and then redraws the page. Keys typed into
 * the value field are first judged by the parameters' key filter, which can drop them. While
 * Refresh writes to the widgets, FRefreshing stops the change signals this sets off from writing
 * the shown values back.
 */
#include "ui/ManualPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "app/ZelvarForm.h"
#include "ui/widgets/Glyphs.h"
#include "ui/widgets/SpeedButton.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The character the value filter judges for a key: the control keys it
// knows, a printable ASCII character, or one it always drops; 0 for keys
// that type nothing (arrows, Delete), which pass.
char FilterChar(const QKeyEvent& key) {
  // Ctrl and Alt make commands (select all, copy), not characters.
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return 0;
  switch (key.key()) {
    case Qt::Key_Backspace:
      return '\b';
    case Qt::Key_Escape:
      return '\x1b';
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return '\r';
    default:
      break;
  }
  const QString text = key.text();
  if (text.isEmpty() || !text[0].isPrint()) return 0;
  // Only the first UTF-16 unit of the text is judged. Example: '7' (0x37) comes back as '7'; 'Ж'
  // (0x416) is not ASCII and comes back as '\x01'.
  const char16_t c = text[0].unicode();
  return c < 0x80 ? static_cast<char>(c) : '\x01';
}

}  // namespace

// The page widget owns this object, so it is deleted with the page. The fields must exist before
// the layout, the connections and the event filters use them.
TManualPage::TManualPage(TZelvarForm& form, QWidget* page)
    : QObject(page), FForm(form), FParams(form.Params()) {
  CreateFields(page);
  CreateButtons(page);
  LayOut(page);
  ConnectFields();
  ConnectButtons();
  // A key typed by the operator reaches the combo box, which hands it to its
  // line edit past that edit's filters; a key sent to the edit goes there.
  FEdHndVal->installEventFilter(this);
  FEdHndVal->lineEdit()->installEventFilter(this);
  FLBHnd->installEventFilter(this);
}

void TManualPage::CreateFields(QWidget* page) {
  FEdHndVal = new QComboBox(page);
  FEdHndVal->setObjectName("EdHndVal");
  FEdHndVal->setEditable(true);
  // Typed values are not added to the drop-down list, which keeps only the preset choices below.
  FEdHndVal->setInsertPolicy(QComboBox::NoInsert);
  FEdHndVal->setToolTip("Значение параметра");
  FEdHndVal->addItems({"<DateTime>", "<Pвх, МПа>", "<Pвх, кгс/см2>", "<Pвых, МПа>",
                       "<Pвых, кгс/см2>", "<DP, МПа>", "<DP, кгс/см2>"});
  FCBHndType = new QComboBox(page);
  FCBHndType->setObjectName("CBHndType");
  FCBHndType->setToolTip("Тип параметра");
  for (const auto& type : TManualParams::kHndTypes) FCBHndType->addItem(Q(type));
  FEdHndName = new QLineEdit(page);
  FEdHndName->setObjectName("EdHndName");
  FEdHndName->setToolTip("Обозначение параметра");
  FEdHndRem = new QLineEdit(page);
  FEdHndRem->setObjectName("EdHndRem");
  FEdHndRem->setToolTip("Комментарий");
  FLBHnd = new QListWidget(page);
  FLBHnd->setObjectName("LBHnd");
  // At most one selected row, matching the single ItemIndex of the parameters.
  FLBHnd->setSelectionMode(QAbstractItemView::SingleSelection);
}

void TManualPage::CreateButtons(QWidget* page) {
  FButtons.Set =
      new TSpeedButton(page, "SButHndSet", QString(), "Установить значение в\r\nвыделенной строке");
  FButtons.Set->setIcon(Glyphs::SetLine());
  FButtons.Add = new TSpeedButton(page, "SButHndAdd", QString(), "Добавить строку (Ins)");
  FButtons.Add->setIcon(Glyphs::AddLine());
  FButtons.Del = new TSpeedButton(page, "SButHndDel", QString(), "Удалить строку (Del)");
  FButtons.Del->setIcon(Glyphs::DelLine());
}

void TManualPage::LayOut(QWidget* page) {
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel("Знач.:", page), 0, 0);
  grid->addWidget(FEdHndVal, 0, 1);
  grid->addWidget(new QLabel("Тип:", page), 0, 2);
  grid->addWidget(FCBHndType, 0, 3);
  grid->addWidget(new QLabel("Имя:", page), 1, 0);
  grid->addWidget(FEdHndName, 1, 1);
  grid->addWidget(new QLabel("Коммент.:", page), 1, 2);
  grid->addWidget(FEdHndRem, 1, 3);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(FButtons.Set);
  buttons->addWidget(FButtons.Add);
  buttons->addWidget(FButtons.Del);
  buttons->addStretch(1);
  grid->addWidget(FLBHnd, 2, 0, 1, 4);
  grid->addLayout(buttons, 0, 4, 3, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
}

// The operator's changes go straight into the manual parameters' values.
void TManualPage::ConnectFields() {
  // currentTextChanged also fires when Refresh sets the text, hence the FRefreshing check. The
  // activated and textEdited signals below fire only on the operator's own actions and need no
  // check.
  connect(FEdHndVal, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (!FRefreshing) FParams.EdHndVal = text.toStdString();
  });
  connect(FCBHndType, &QComboBox::activated, this, [this](int i) { FParams.CBHndType = i; });
  connect(FEdHndName, &QLineEdit::textEdited, this,
          [this](const QString& t) { FParams.EdHndName = t.toStdString(); });
  connect(FEdHndRem, &QLineEdit::textEdited, this,
          [this](const QString& t) { FParams.EdHndRem = t.toStdString(); });
  // Enter in the name or comment field selects its whole text, so the next typing replaces it.
  connect(FEdHndName, &QLineEdit::returnPressed, FEdHndName, &QLineEdit::selectAll);
  connect(FEdHndRem, &QLineEdit::returnPressed, FEdHndRem, &QLineEdit::selectAll);
  // A click stores the clicked row as ItemIndex before the controller's LBHndClick handles it; the
  // page is then redrawn.
  connect(FLBHnd, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    Forward([this, item] {
      FParams.ItemIndex = FLBHnd->row(item);
      FParams.LBHndClick();
    });
  });
  // Keyboard moves in the list change only ItemIndex and run no handler. The clear and refill in
  // Refresh also emit this signal, which FRefreshing keeps out.
  connect(FLBHnd, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!FRefreshing) FParams.ItemIndex = row;
  });
}

void TManualPage::ConnectButtons() {
  connect(FButtons.Set, &QToolButton::clicked, this,
          [this] { Forward([this] { FForm.SButHndSetClick(); }); });
  connect(FButtons.Add, &QToolButton::clicked, this,
          [this] { Forward([this] { FForm.SButHndAddClick(); }); });
  connect(FButtons.Del, &QToolButton::clicked, this,
          [this] { Forward([this] { FForm.SButHndDelClick(); }); });
}

// Every controller action from this page passes here, so the page shows the parameters as the
// handler left them.
void TManualPage::Forward(const std::function<void()>& action) {
  FForm.RunHandler(action);
  Refresh();
}

bool TManualPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == FLBHnd) {
    if (key->key() == Qt::Key_Insert) {
      Forward([this] { FForm.SButHndAddClick(); });
      return true;
    }
    if (key->key() == Qt::Key_Delete) {
      Forward([this] { FForm.SButHndDelClick(); });
      return true;
    }
    return false;
  }
  const char c = FilterChar(*key);
  if (c == 0) return false;
  // The parameters' value is taken from the field first, so the filter judges the text as the
  // operator sees it.
  FParams.EdHndVal = FEdHndVal->currentText().toStdString();
  const bool pass = FParams.EdHndValKeyPress(c);
  // Enter may change the parameters, so the page is redrawn. The select-all request is one-shot
  // and is cleared once acted on.
  if (c == '\r') {
    Refresh();
    if (FParams.EdHndValSelectAll) FEdHndVal->lineEdit()->selectAll();
    FParams.EdHndValSelectAll = false;
  }
  // Returning true consumes the key, so a key the filter refuses never reaches the field.
  return !pass;
}

void TManualPage::Refresh() {
  FRefreshing = true;
  QStringList lines;
  for (const auto& line : FParams.Lines) lines << Q(line);
  QStringList shown;
  for (int i = 0; i < FLBHnd->count(); ++i) shown << FLBHnd->item(i)->text();
  // The list is cleared and refilled only when its text differs.
  if (shown != lines) {
    FLBHnd->clear();
    FLBHnd->addItems(lines);
  }
  FLBHnd->setCurrentRow(FParams.ItemIndex);
  // The edit text is set only when it differs, so an equal value does not replace the text being
  // typed.
  if (FEdHndVal->currentText() != Q(FParams.EdHndVal)) FEdHndVal->setEditText(Q(FParams.EdHndVal));
  FCBHndType->setCurrentIndex(FParams.CBHndType);
  FEdHndName->setText(Q(FParams.EdHndName));
  FEdHndRem->setText(Q(FParams.EdHndRem));
  FRefreshing = false;
}
