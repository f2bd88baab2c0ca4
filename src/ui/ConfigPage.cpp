#include "ui/ConfigPage.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/ZelvarForm.h"
#include "config/RecieverSettings.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FlatCheckBox.h"
#include "ui/widgets/Glyphs.h"
#include "ui/widgets/LedNumber.h"
#include "ui/widgets/SpeedButton.h"

namespace {

constexpr int kNodeRole = Qt::UserRole;
constexpr int kStateRole = Qt::UserRole + 1;  // the delivery mark shown, -1 none
const char* const kHint = "hint";             // the hint a panel control shows while editing
const QColor kLedEditColor(54, 54, 54);

QString Q(const std::string& text) { return QString::fromStdString(text); }

TTreeNode* NodeOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TTreeNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

template <typename TWidget>
TWidget* Named(TWidget* widget, const char* name, const QString& hint = QString()) {
  widget->setObjectName(name);
  widget->setProperty(kHint, hint);
  return widget;
}

// A receiver's mark in the tree in view mode: delivered green, failing red,
// not yet delivered grey.
QIcon StateIcon(EDeliveryState state) {
  const auto make = [](const QColor& color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(150));
    painter.setBrush(color);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(pixmap);
  };
  static const QIcon delivered = make(QColor(0x2e, 0xa0, 0x43));
  static const QIcon failing = make(QColor(0xd0, 0x30, 0x30));
  static const QIcon notYet = make(QColor(0xb0, 0xb0, 0xb0));
  switch (state) {
    case EDeliveryState::Delivered:
      return delivered;
    case EDeliveryState::Failing:
      return failing;
    case EDeliveryState::NotYet:
      break;
  }
  return notYet;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QLabel(caption, parent), name);
}

// A value longer than its field is shown from its start. The text is left
// alone while it is unchanged, so a refresh never moves the typing cursor.
void ShowFromStart(QLineEdit* edit, const QString& text) {
  if (edit->text() == text) return;
  edit->setText(text);
  edit->setCursorPosition(0);
}

void SetItems(QComboBox* box, const std::vector<std::string>& items) {
  QStringList texts;
  for (const auto& item : items) texts << Q(item);
  QStringList current;
  for (int i = 0; i < box->count(); ++i) current << box->itemText(i);
  if (current == texts) return;
  box->clear();
  box->addItems(texts);
}

}  // namespace

TConfigPage::TConfigPage(TZelvarForm& form, QWidget* parent)
    : QWidget(parent), FForm(form), FEditor(form.Editor()) {
  setObjectName("PageTrans");
  FTree = new QTreeWidget(this);
  FTree->setObjectName("TreeSet");
  FTree->setHeaderHidden(true);
  FTree->setIndentation(19);
  FTree->setFixedWidth(205);
  FTree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  // The column is fitted to its texts once per refresh (see Refresh): fitted
  // by the header, it was measured again for every item a refresh added.
  FTree->header()->setStretchLastSection(false);
  QPalette p = FTree->palette();
  p.setColor(QPalette::Base, QColor(255, 255, 202));
  FTree->setPalette(p);

  FMenu = new QMenu(this);
  FMenu->setObjectName("PopMenuTreeSet");
  FPopUp = FMenu->addAction("Вверх");
  FPopUp->setObjectName("PopUp");
  FPopDown = FMenu->addAction("Вниз");
  FPopDown->setObjectName("PopDown");
  FPopDel = FMenu->addAction("Удалить");
  FPopDel->setObjectName("PopDel");
  QMenu* sort = FMenu->addMenu("Сортировать");
  sort->menuAction()->setObjectName("PopSort");
  sort->menuAction()->setVisible(false);
  sort->addAction("По получателям")->setObjectName("PopSortRec");
  sort->addAction("По интервалу")->setObjectName("PopSortInt");
  connect(FPopUp, &QAction::triggered, this, [this] { Forward([this] { FEditor.PopUpClick(); }); });
  connect(FPopDown, &QAction::triggered, this,
          [this] { Forward([this] { FEditor.PopDownClick(); }); });
  connect(FPopDel, &QAction::triggered, this,
          [this] { Forward([this] { FEditor.PopDelClick(); }); });
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTree, &QWidget::customContextMenuRequested, this, &TConfigPage::ShowMenu);

  connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!FRefreshing && item) Forward([this, item] { FEditor.TreeSetChanging(NodeOf(item)); });
  });
  // An in-place edit (the tree's only change besides a refresh) is taken
  // once its editor has closed, after the view's own handler of the close:
  // while an editor is open, the view lays every row out again for each row
  // a refresh adds, and a count typed up to 1,000 took seconds.
  connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (!FRefreshing) FPendingEdit = {NodeOf(item), item->text(0).toStdString()};
  });
  connect(FTree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, &TConfigPage::TakeEdit);
  const auto expand = [this](QTreeWidgetItem* item, bool expanded) {
    if (FRefreshing) return;
    TTreeNode* node = NodeOf(item);
    if (node) node->Expanded = expanded;
    if (node && expanded && item->childCount() == 0) {
      FRefreshing = true;
      SyncItem(item, node);
      FRefreshing = false;
    }
    FTree->resizeColumnToContents(0);  // the rows shown now set the width
  };
  connect(FTree, &QTreeWidget::itemExpanded, this, [expand](auto* item) { expand(item, true); });
  connect(FTree, &QTreeWidget::itemCollapsed, this, [expand](auto* item) { expand(item, false); });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(3);
  layout->addWidget(FTree);
  layout->addWidget(BuildPanel(), 1);
}

QWidget* TConfigPage::BuildPanel() {
  auto* frame = new QFrame(this);
  frame->setObjectName("PSet");
  frame->setFrameShape(QFrame::StyledPanel);
  FPanel = frame;
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(3);
  grid->setVerticalSpacing(2);
  int row = 0;
  AddFlagRows(grid, row);
  AddFtpRows(grid, row);
  AddFileRows(grid, row);
  AddDataRows(grid, row);

  FSButReciever = Named(new QPushButton(frame), "SButReciever",
                        "Применить настройки для \nвыбранного получателя");
  grid->addWidget(FSButReciever, row++, 0, 1, 4);
  // One line under the panel; what does not fit is cut with "…" and the whole
  // line is its tool tip.
  FLabState = Named(new TElidedLabel(frame), "LabState");
  FLabState->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  grid->addWidget(FLabState, row++, 0, 1, 4);
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(1, 1);
  SetItems(FCBoxRD, kRazdelItems);
  SetItems(FCBoxParam, kParamItems);
  SetItems(FCBoxTypeParam, kParamTypeItems);

  ConnectPanelFields();
  return frame;
}

void TConfigPage::AddFlagRows(QGridLayout* grid, int& row) {
  QWidget* w = FPanel;
  auto* flags = new QHBoxLayout;
  flags->addWidget(Label(w, "LabSend", "Пересылать:"));
  flags->addWidget(new TFlatCheckBox(w, "CheckSend", QString()));
  flags->addStretch(1);
  flags->addWidget(Label(w, "LabHnd", "Ручной ввод:"));
  flags->addWidget(new TFlatCheckBox(w, "CheckHnd", QString()));
  grid->addLayout(flags, row++, 0, 1, 4);

  grid->addWidget(Label(w, "LabEntry", " Соединение:"), row, 0);
  grid->addWidget(Named(new QLineEdit(w), "EdEntry"), row++, 1, 1, 3);
}

void TConfigPage::AddFtpRows(QGridLayout* grid, int& row) {
  QWidget* w = FPanel;
  auto* ftpRow = new QHBoxLayout;
  ftpRow->addWidget(Label(w, "LabFTP", " FTP настройки:"));
  ftpRow->addWidget(new TFlatCheckBox(w, "CheckFTP", QString()));
  ftpRow->addStretch(1);
  // The connection's own flag heads the FTP group, its two trust settings
  // follow the transfer flags.
  ftpRow->addWidget(Label(w, "LabFTPTls", "TLS:"));
  ftpRow->addWidget(new TFlatCheckBox(w, "CheckFTPTls", QString()));
  grid->addLayout(ftpRow, row++, 0, 1, 4);
  // The FTP fields line up on labels of one width of their own: the panel's
  // first column is squeezed by the lists below and would cut "Сертификат
  // ЦС:". One grid row each, so a short panel takes its height from every row
  // alike.
  std::vector<QLabel*> ftpLabels;
  const auto ftpField = [w, grid, &row, &ftpLabels](const char* name, const QString& caption,
                                                    QWidget* edit) {
    auto* line = new QHBoxLayout;
    line->setSpacing(3);  // as the panel's columns
    ftpLabels.push_back(Label(w, name, caption));
    line->addWidget(ftpLabels.back());
    line->addWidget(edit, 1);
    grid->addLayout(line, row++, 0, 1, 4);
  };
  ftpField("LabFTPHost", "Имя сервера:", Named(new QLineEdit(w), "EdFTPHost"));
  ftpField("LabFTPUser", "Пользователь:", Named(new QLineEdit(w), "EdFTPUser"));
  FEdFTPPswd = Named(new QLineEdit(w), "EdFTPPswd");
  FEdFTPPswd->setStyleSheet("lineedit-password-character: 42");
  ftpField("LabFTPPswd", "Пароль:", FEdFTPPswd);
  // The two transfer flags share a row, laid out as the flags at the top.
  auto* ftpFlags = new QHBoxLayout;
  ftpFlags->addWidget(Label(w, "LabFTPPassive", "Пассивный режим:"));
  ftpFlags->addWidget(new TFlatCheckBox(w, "CheckFTPPassive", QString()));
  ftpFlags->addStretch(1);
  ftpFlags->addWidget(Label(w, "LabFTPTempName", "Временное имя:"));
  ftpFlags->addWidget(new TFlatCheckBox(w, "CheckFTPTempName", QString()));
  grid->addLayout(ftpFlags, row++, 0, 1, 4);
  ftpField("LabFTPCAFile", "Сертификат ЦС:", Named(new QLineEdit(w), "EdFTPCAFile"));
  ftpField("LabFTPFingerprint", "Отпечаток:", Named(new QLineEdit(w), "EdFTPFingerprint"));
  int ftpLabelWidth = 0;
  for (QLabel* label : ftpLabels) {
    ftpLabelWidth = std::max(ftpLabelWidth, label->sizeHint().width());
  }
  for (QLabel* label : ftpLabels) label->setMinimumWidth(ftpLabelWidth);
}

void TConfigPage::AddFileRows(QGridLayout* grid, int& row) {
  QWidget* w = FPanel;
  grid->addWidget(Label(w, "LabFileReciever", " Наименование файла получателя:"), row++, 0, 1, 4);
  grid->addWidget(Named(new QLineEdit(w), "EdFileReciever"), row++, 0, 1, 4);
  grid->addWidget(Label(w, "LabFileSource", " Наименование файла источника:"), row++, 0, 1, 4);
  auto* source = Named(new QLineEdit(w), "EdFileSource");
  auto* open = Named(new TSpeedButton(w, "SButFileSource", QString(), QString()), "SButFileSource",
                     "Открыть файл");
  open->setIcon(Glyphs::OpenFile());
  open->setIconSize(QSize(16, 16));
  connect(open, &QToolButton::clicked, this, &TConfigPage::PickSourceFile);
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(source, 1);
  sourceRow->addWidget(open);
  grid->addLayout(sourceRow, row++, 0, 1, 4);
}

// A digit indicator with its two step buttons.
std::pair<TLedNumber*, QHBoxLayout*> TConfigPage::Spinner(const char* name, const QString& hint,
                                                          const char* up, const char* down,
                                                          void (TConfigEditor::*onUp)(),
                                                          void (TConfigEditor::*onDown)()) {
  QWidget* w = FPanel;
  auto* led = new TLedNumber(w, name, QString());
  led->setProperty(kHint, hint);
  auto* box = new QHBoxLayout;
  box->setSpacing(0);
  box->addWidget(led);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(0);
  for (auto [buttonName, isUp] : {std::pair{up, true}, std::pair{down, false}}) {
    auto* button = Named(new QToolButton(w), buttonName, isUp ? "Увеличить" : "Уменьшить");
    button->setIcon(Glyphs::Arrow(isUp));
    button->setFixedSize(14, 12);
    button->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(button);
    const auto handler = isUp ? onUp : onDown;
    connect(button, &QToolButton::clicked, this, [this, handler] { ForwardStep(handler); });
  }
  connect(led, &TLedNumber::StepUp, this, [this, onUp] { ForwardStep(onUp); });
  connect(led, &TLedNumber::StepDown, this, [this, onDown] { ForwardStep(onDown); });
  box->addLayout(buttons);
  return std::pair{led, box};
}

void TConfigPage::AddDataRows(QGridLayout* grid, int& row) {
  QWidget* w = FPanel;
  grid->addWidget(Label(w, "LabInterval", " Интервал передачи (чч:мм:сс):"), row++, 0, 1, 4);
  auto* interval = new QHBoxLayout;
  QHBoxLayout* box = nullptr;
  std::tie(FLedChas, box) = Spinner("LedChas", "Часы", "ChasUp", "ChasDown",
                                    &TConfigEditor::ChasUpClick, &TConfigEditor::ChasDownClick);
  interval->addLayout(box);
  std::tie(FLedMin, box) = Spinner("LedMin", "Минуты", "MinUp", "MinDown",
                                   &TConfigEditor::MinUpClick, &TConfigEditor::MinDownClick);
  interval->addLayout(box);
  std::tie(FLedSec, box) = Spinner("LedSec", "Секунды", "SecUp", "SecDown",
                                   &TConfigEditor::SecUpClick, &TConfigEditor::SecDownClick);
  interval->addLayout(box);
  interval->addStretch(1);
  grid->addLayout(interval, row++, 0, 1, 4);

  grid->addWidget(Label(w, "LabTypeData", " Тип данных:"), row, 0);
  FCBoxTypeData = Named(new QComboBox(w), "CBoxTypeData", "Выбор типа передаваемых данных");
  grid->addWidget(FCBoxTypeData, row, 1, 1, 2);
  std::tie(FLedLine, box) = Spinner("LedLine", "Номер линии", "LineUp", "LineDown",
                                    &TConfigEditor::LineUpClick, &TConfigEditor::LineDownClick);
  grid->addLayout(box, row++, 3);

  grid->addWidget(Label(w, "LabRD", " Раздел данных:"), row, 0);
  FCBoxRD = Named(new QComboBox(w), "CBoxRD", "Выбор раздела передаваемых данных");
  grid->addWidget(FCBoxRD, row, 1, 1, 2);
  row++;
  grid->addWidget(Label(w, "LabPage", " Запись №:"), row, 0);
  std::tie(FLedPage, box) =
      Spinner("LedPage", "Номер записи передаваемых данных", "PageUp", "PageDown",
              &TConfigEditor::PageUpClick, &TConfigEditor::PageDownClick);
  grid->addLayout(box, row++, 1);
  // The parameter's names are the longest texts of the lists: its label has
  // a row of its own, as the file format's, and the two lists the whole width.
  grid->addWidget(Label(w, "LabParam", " Параметр:"), row++, 0, 1, 4);
  FCBoxParam = Named(new QComboBox(w), "CBoxParam", "Выбор параметра передаваемых данных");
  FCBoxTypeParam = Named(new QComboBox(w), "CBoxTypeParam", "Тип параметра");
  auto* paramRow = new QHBoxLayout;
  paramRow->addWidget(FCBoxParam, 1);
  paramRow->addWidget(FCBoxTypeParam);
  grid->addLayout(paramRow, row++, 0, 1, 4);
  grid->addWidget(Label(w, "LabTypeFile", " Формат файла данных:"), row++, 0, 1, 4);
  FCBoxTypeFile = Named(new QComboBox(w), "CBoxTypeFile", "Выбор формата передаваемых данных");
  grid->addWidget(FCBoxTypeFile, row++, 0, 1, 4);
  FCBoxTypeFile->setMinimumContentsLength(20);
  FCBoxParam->setMinimumContentsLength(12);
  for (QComboBox* combo : {FCBoxTypeData, FCBoxRD, FCBoxParam, FCBoxTypeFile}) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  // Five short types: room for the widest of them.
  FCBoxTypeParam->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// The operator's changes go straight into the panel's values.
void TConfigPage::ConnectPanelFields() {
  // The controls bound one to one to a receiver setting are found by the name
  // the settings' table gives them, and take their hints from it.
  for (const TRecieverSetting& setting : RecieverSettings()) {
    if (setting.Binding == TPanelBinding::None) continue;
    auto* control = FPanel->findChild<QWidget*>(setting.PanelField);
    control->setProperty(kHint, QString::fromUtf8(setting.Hint));
    FBoundFields.push_back({&setting, control});
    const std::string key = setting.Key;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      connect(edit, &QLineEdit::textEdited, this,
              [this, key](const QString& t) { FEditor.Panel().SetText(key, t.toStdString()); });
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
      connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        if (!FRefreshing) FEditor.Panel().SetChecked(key, on);
      });
    }
  }
  const auto pick = [this](QComboBox* combo, int TRecieverPanel::*field) {
    connect(combo, &QComboBox::activated, this,
            [this, field](int i) { FEditor.Panel().*field = i; });
  };
  pick(FCBoxTypeData, &TRecieverPanel::CBoxTypeData);
  pick(FCBoxRD, &TRecieverPanel::CBoxRD);
  pick(FCBoxParam, &TRecieverPanel::CBoxParam);
  pick(FCBoxTypeParam, &TRecieverPanel::CBoxTypeParam);
  pick(FCBoxTypeFile, &TRecieverPanel::CBoxTypeFile);
  connect(FSButReciever, &QPushButton::clicked, this,
          [this] { Forward([this] { FEditor.SButRecieverClick(); }); });
}

void TConfigPage::TakeEdit() {
  if (!FPendingEdit) return;
  const auto [node, text] = *FPendingEdit;
  FPendingEdit.reset();
  Forward([this, node, text] { FEditor.TreeSetEdited(node, text); });
}

void TConfigPage::Forward(const std::function<void()>& action) {
  FForm.RunHandler(action);
  emit Changed();
}

// In view mode the indicators only show the receiver's values: a wheel turn
// or an arrow key on one changes nothing. std::invoke rather than
// (FEditor.*step)(): g++ 12 with its undefined behaviour sanitizer builds that
// call inside a lambda on the wrong object.
void TConfigPage::ForwardStep(void (TConfigEditor::*step)()) {
  if (!FEditor.Panel().EditMode) return;
  Forward([this, step] { std::invoke(step, FEditor); });
}

void TConfigPage::ShowMenu(const QPoint& at) {
  if (!FEditor.PopupAttached) return;
  FMenu->popup(FTree->viewport()->mapToGlobal(at));
}

void TConfigPage::PickSourceFile() {
  FEditor.SButFileSourceClick();
  RefreshPanel();
}

// Only what differs is set: with a thousand receivers the tree has tens of
// thousands of items, and every change is a signal to the view. New items are
// added in one go per parent.
void TConfigPage::SyncItem(QTreeWidgetItem* item, TTreeNode* node) {
  const QVariant nodeData = QVariant::fromValue(reinterpret_cast<quintptr>(node));
  if (item->data(0, kNodeRole) != nodeData) item->setData(0, kNodeRole, nodeData);
  if (item->text(0) != Q(node->Text)) item->setText(0, Q(node->Text));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (FEditor.ConfigMode() && TConfigEditor::CanEditNode(node->Text) && node->Parent &&
      TConfigEditor::IsCaptionNode(node->Parent->Text)) {
    flags |= Qt::ItemIsEditable;
  }
  if (item->flags() != flags) item->setFlags(flags);
  const bool recieverNode = node->Parent && !node->Parent->Parent;
  if (const int n = TConfigEditor::NodeReciever(node); recieverNode && n != 0) {
    ShowState(item, n);
  }
  // The items below a node are made when it is first expanded: a thousand
  // receivers would otherwise hold some thirty thousand items, most never seen.
  if (!node->Expanded && item->childCount() == 0) {
    const auto policy = node->Count() > 0 ? QTreeWidgetItem::ShowIndicator
                                          : QTreeWidgetItem::DontShowIndicatorWhenChildless;
    if (item->childIndicatorPolicy() != policy) item->setChildIndicatorPolicy(policy);
    if (item->treeWidget() != nullptr && item->isExpanded()) item->setExpanded(false);
    if (item->treeWidget() != nullptr && node == FEditor.Selected()) FTree->setCurrentItem(item);
    return;
  }
  while (item->childCount() > node->Count()) delete item->takeChild(item->childCount() - 1);
  const int kept = item->childCount();
  QList<QTreeWidgetItem*> added;
  for (int i = kept; i < node->Count(); ++i) {
    added << new QTreeWidgetItem;
    SyncItem(added.back(), node->Child(i));
  }
  for (int i = 0; i < kept; ++i) SyncItem(item->child(i), node->Child(i));
  item->addChildren(added);
  // Expansion and the current item live in the view: set once the item is in it.
  if (item->treeWidget() == nullptr) return;
  for (int i = kept; i < node->Count(); ++i) SyncItem(item->child(i), node->Child(i));
  if (item->isExpanded() != node->Expanded) item->setExpanded(node->Expanded);
  if (node == FEditor.Selected()) FTree->setCurrentItem(item);
}

void TConfigPage::ShowState(QTreeWidgetItem* item, int n) {
  const int state = FEditor.ConfigMode() ? -1 : static_cast<int>(FForm.RecieverState(n));
  if (item->data(0, kStateRole).toInt() == state && item->data(0, kStateRole).isValid()) return;
  item->setData(0, kStateRole, state);
  item->setIcon(0, state < 0 ? QIcon() : StateIcon(static_cast<EDeliveryState>(state)));
}

void TConfigPage::Refresh() {
  FRefreshing = true;
  TTreeNode* root = FEditor.Tree().Root();
  if (!root) {
    FTree->clear();
  } else {
    if (FTree->topLevelItemCount() == 0) {
      auto* top = new QTreeWidgetItem;
      SyncItem(top, root);
      FTree->addTopLevelItem(top);
    }
    if (!FEditor.Selected()) FTree->setCurrentItem(nullptr);
    SyncItem(FTree->topLevelItem(0), root);
  }
  FTree->resizeColumnToContents(0);
  FTree->setEditTriggers(FEditor.ReadOnly ? QAbstractItemView::NoEditTriggers
                                          : QAbstractItemView::SelectedClicked |
                                                QAbstractItemView::EditKeyPressed);
  for (QAction* item : {FPopUp, FPopDown, FPopDel}) item->setEnabled(FEditor.PopItemsEnabled);
  RefreshPanel();
  FRefreshing = false;
}

void TConfigPage::RefreshPanel() {
  const bool wasRefreshing = FRefreshing;
  FRefreshing = true;
  const TRecieverPanel& p = FEditor.Panel();
  const bool edit = p.EditMode;
  for (QWidget* child : FPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool isLed = qobject_cast<TLedNumber*>(child) != nullptr;
    if (!isLed && child != FLabState) child->setEnabled(edit);
    child->setToolTip(edit ? child->property(kHint).toString() : QString());
  }
  FPanel->setCursor(edit ? Qt::PointingHandCursor : Qt::ArrowCursor);
  for (TLedNumber* led : {FLedChas, FLedMin, FLedSec, FLedLine, FLedPage}) {
    led->SetNumberForeColor(edit ? kLedEditColor : QColor(Qt::white));
    led->setCursor(edit ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  for (const auto& [setting, control] : FBoundFields) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
      ShowFromStart(line, Q(p.Text(setting->Key)));
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
      box->setChecked(p.Checked(setting->Key));
    }
  }
  FEdFTPPswd->setEchoMode(FForm.Options().ChkFTPPswd ? QLineEdit::Password : QLineEdit::Normal);
  FLedChas->SetText(Q(LedText(p.FEditHours)));
  FLedMin->SetText(Q(LedText(p.FEditMinutes)));
  FLedSec->SetText(Q(LedText(p.FEditSeconds)));
  FLedLine->SetText(Q(LedText(p.FEditLine)));
  FLedPage->SetText(Q(LedText(p.FEditPage)));
  SetItems(FCBoxTypeData, FForm.Options().CBoxTypeData);
  SetItems(FCBoxTypeFile, FForm.DataTypes().CBoxTypeFile);
  FCBoxTypeData->setCurrentIndex(p.CBoxTypeData);
  FCBoxRD->setCurrentIndex(p.CBoxRD);
  FCBoxParam->setCurrentIndex(p.CBoxParam);
  FCBoxTypeParam->setCurrentIndex(p.CBoxTypeParam);
  FCBoxTypeFile->setCurrentIndex(p.CBoxTypeFile);
  FSButReciever->setText(Q(p.SButRecieverCaption));
  FSButReciever->setEnabled(edit && p.SButRecieverEnabled);
  const int n = TConfigEditor::NodeReciever(FEditor.Selected());
  FLabState->setVisible(!edit && n != 0);
  if (!edit && n != 0) FLabState->SetWholeText(Q(FForm.RecieverStateLine(n)));
  FRefreshing = wasRefreshing;
}
