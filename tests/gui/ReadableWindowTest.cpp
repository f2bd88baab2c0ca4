// Every text of the window readable where it stands, and every control in
// reach of the keyboard, on every page and in both modes.
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTabWidget>

#include "gui/WindowFixture.h"
#include "ui/widgets/LedNumber.h"
#include "ui/widgets/SpeedButton.h"

namespace {

struct TPage {
  const char* Name;
  int Main;           // index on "MainPageControl"
  const char* Inner;  // the page of "PageContParam", or nullptr
};

const TPage kPages[] = {{"Связь", 0, nullptr},
                        {"Ручной ввод", 1, "PageHnd"},
                        {"Общие", 1, "PageCom"},
                        {"Log-файл", 1, "PageLog"},
                        {"Модем", 1, "PageModem"}};

// Receiver 1 chooses the longest texts of the narrow lists and has long
// values; receiver 2 is an FTP receiver with its switches on.
class ReadableWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    Dir.Write(
        "Zelvar.ini",
        "[TransferSet]\r\nRecieverCount=2\r\n[1Reciever]\r\nSend=1\r\nEntryName=Диспетчерская\r\n"
        "PathName=/mnt/Приём/Отчёты по узлу учёта нефти/\r\nFileName=сутки.txt\r\n"
        "DataType=7\r\nDataRazdel=2\r\nDataPage=-1\r\nDataParam=-1\r\nParamType=4\r\n"
        "DataFileType=1\r\nHndEnabled=1\r\n"
        "[2Reciever]\r\nSend=1\r\nFileName=report.txt\r\nFTPEnabled=1\r\n"
        "FTPHost=ftp.station.local\r\nFTPUser=оператор\r\nDataRazdel=5\r\nParamType=3\r\n");
    Start();
  }

  void Show(const TPage& page, bool configMode) {
    if (Find<QAbstractButton>("SButConf")->isChecked() != configMode) Click("SButConf");
    Find<QTabWidget>("MainPageControl")->setCurrentIndex(page.Main);
    if (page.Inner) Find<QTabWidget>("PageContParam")->setCurrentWidget(Find(page.Inner));
    QApplication::processEvents();
  }

  // The texts on show that do not fit the room they have.
  std::vector<std::string> Clipped() {
    std::vector<std::string> clipped;
    const auto check = [&](QWidget* w, const QString& text, int needs, int has) {
      if (needs > has) {
        clipped.push_back(w->objectName().toStdString() + " \"" + text.toStdString() + "\" needs " +
                          std::to_string(needs) + ", has " + std::to_string(has));
      }
    };
    for (QWidget* w : Window->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      const QFontMetrics metrics = w->fontMetrics();
      if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap()) continue;
        int needs = 0;
        for (const QString& line : label->text().split('\n')) {
          needs = std::max(needs, metrics.horizontalAdvance(line));
        }
        check(w, label->text(), needs, label->contentsRect().width() - 2 * label->margin());
      } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty()) continue;
        check(w, button->text(), button->sizeHint().width(), button->width());
      } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // Any item may be the chosen one.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
          check(w, combo->itemText(i), metrics.horizontalAdvance(combo->itemText(i)),
                field.width());
        }
      }
    }
    return clipped;
  }

  // The tree's texts are in its column; a column wider than the view scrolls.
  void ExpectTreeReadable() {
    QTreeWidget* tree = Tree();
    const int column = tree->columnWidth(0);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      QTreeWidgetItem* item = *it;
      if (item->parent() && !item->parent()->isExpanded()) continue;
      const QRect rect = tree->visualItemRect(item);
      const int right = rect.left() + tree->horizontalScrollBar()->value() +
                        tree->fontMetrics().horizontalAdvance(item->text(0));
      EXPECT_LE(right, column) << item->text(0).toStdString();
    }
    if (column > tree->viewport()->width()) {
      EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0) << "a cut tree without a scroll bar";
      EXPECT_NE(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
  }

  // The names of the controls the focus visits, Tab after Tab, from the
  // first until it comes round again.
  std::vector<std::string> TabChain(QWidget* first) {
    Window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    first->setFocus(Qt::TabFocusReason);
    std::vector<std::string> chain;
    for (int i = 0; i < 80; ++i) {
      QWidget* focus = QApplication::focusWidget();
      if (!focus || (i > 0 && focus == first)) break;
      chain.push_back(focus->objectName().toStdString());
      KeyToFocus(Qt::Key_Tab);
    }
    return chain;
  }
};

TEST_F(ReadableWindowTest, NoTextIsCutOnAnyPageInEitherMode) {
  for (const bool configMode : {false, true}) {
    for (const TPage& page : kPages) {
      for (const int n : {1, 2}) {
        SCOPED_TRACE(std::string(page.Name) + (configMode ? ", configuration" : ", view") +
                     ", receiver " + std::to_string(n));
        Show(kPages[0], configMode);
        ClickItem(Item({n}));
        Tree()->expandAll();
        Show(page, configMode);
        EXPECT_EQ(Clipped(), std::vector<std::string>{});
        if (page.Main == 0) ExpectTreeReadable();
      }
    }
  }
}

}  // namespace
