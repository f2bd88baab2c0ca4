// Every text of the window readable where it stands, and every control in
// reach of the keyboard, on every page and in both modes.
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>
#include <set>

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
    // A modem, so that the new-connection button is in reach as well.
    Scripts.Write("modem.sim", "modems = Sim modem\n");
    ::setenv("ZELVAR_DIALUP", ("sim:" + Scripts.File("modem.sim")).c_str(), 1);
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

  // The controls on show that take the focus by Tab (a part that hands the
  // focus to its control, as a spin box's edit, is its control's).
  std::set<std::string> Reachable() {
    std::set<std::string> names;
    for (QWidget* w : Window->findChildren<QWidget*>()) {
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
          !w->focusProxy() && !qobject_cast<QTabBar*>(w) && !w->objectName().isEmpty()) {
        names.insert(w->objectName().toStdString());
      }
    }
    return names;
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
      // A page control's tab bar goes by the page control's name.
      const QWidget* named = qobject_cast<QTabBar*>(focus) ? focus->parentWidget() : focus;
      chain.push_back(named->objectName().toStdString());
      KeyToFocus(Qt::Key_Tab);
    }
    return chain;
  }

  TTempDir Scripts;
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

// Tab visits the controls of a page as they are read: the page tabs, the
// tree, the panel from top left to bottom right, then the button bar.
TEST_F(ReadableWindowTest, TabReachesEveryControlOfEachPageInReadingOrder) {
  const std::string hnd =
      "EdHndVal CBHndType EdHndName EdHndRem LBHnd SButHndSet SButHndAdd SButHndDel";
  const std::string com =
      "ChkFTPTimeOut EdFTPTimeOut ChkFTPPswd ChkYRMCon "
      "ChkRetry EdRetryPause EdRetryPauseMax";
  const std::string log =
      "ChkLogConnect ChkLogErrConnect ChkLogFiles ChkLogErrFiles ChkLogServer ChkLogFTPConnect "
      "ChkLogFTPErr EdLogFile";
  const std::string modem = "ChkComAutoDial EdWaitNet ChkComAutoConnect ChkComAutoDisconnect";
  const std::string panel =
      "CheckSend CheckHnd EdEntry CheckFTP CheckFTPTls EdFTPHost EdFTPUser EdFTPPswd "
      "CheckFTPPassive CheckFTPTempName EdFTPCAFile EdFTPFingerprint EdFileReciever EdFileSource "
      "SButFileSource LedChas LedMin LedSec CBoxTypeData LedLine CBoxRD LedPage CBoxParam "
      "CBoxTypeParam CBoxTypeFile SButReciever";
  const std::string bar = " SButSend SButConf SButNewConnect SButExit";
  const std::string configBar = " SButConf SButNewConnect SButExit";
  const struct {
    const TPage& Page;
    bool ConfigMode;
    std::string Chain;
  } cases[] = {
      {kPages[0], false, "MainPageControl TreeSet LedChas LedMin LedSec LedLine LedPage" + bar},
      {kPages[1], false, "MainPageControl PageContParam " + hnd + bar},
      {kPages[2], false, "MainPageControl PageContParam " + com + bar},
      {kPages[3], false, "MainPageControl PageContParam " + log + bar},
      {kPages[4], false, "MainPageControl PageContParam " + modem + bar},
      {kPages[0], true, "MainPageControl TreeSet " + panel + configBar},
      {kPages[1], true, "MainPageControl PageContParam " + hnd + configBar},
      {kPages[4], true, "MainPageControl PageContParam " + modem + configBar},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Page.Name) + (c.ConfigMode ? ", configuration" : ", view"));
    Show(c.Page, c.ConfigMode);
    const std::vector<std::string> chain =
        TabChain(Find<QTabWidget>("MainPageControl")->findChild<QTabBar*>());
    std::string text;
    for (const std::string& name : chain) text += (text.empty() ? "" : " ") + name;
    EXPECT_EQ(text, c.Chain);
    const std::set<std::string> visited(chain.begin(), chain.end());
    for (const std::string& name : Reachable()) EXPECT_TRUE(visited.count(name)) << name;
  }
}

}  // namespace

namespace {

// WCAG's contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto linear = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(ReadableWindowTest, TheIndicatorsDigitsStandOutInBothModes) {
  for (const bool configMode : {false, true}) {
    SCOPED_TRACE(configMode ? "configuration" : "view");
    Show(kPages[0], configMode);
    auto* led = Find<TLedNumber>("LedChas");
    const QImage image = led->grab().toImage();
    const QColor face = image.pixelColor(3, image.height() / 2);
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        best = std::max(best, Contrast(face, image.pixelColor(x, y)));
      }
    }
    EXPECT_GE(best, 4.5) << "digits " << led->NumberForeColor().name().toStdString() << " on "
                         << face.name().toStdString();
  }
}

// A control with the focus looks different from itself without it.
TEST_F(ReadableWindowTest, TheFocusShowsOnTheFlatControls) {
  Show(kPages[0], true);
  for (const char* name :
       {"CheckSend", "CheckFTPTls", "LedChas", "SButFileSource", "SButConf", "SButExit"}) {
    SCOPED_TRACE(name);
    QWidget* control = Find(name);
    Find("TreeSet")->setFocus(Qt::TabFocusReason);
    const QImage without = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasFocus());
    EXPECT_NE(control->grab().toImage(), without);
  }
}

}  // namespace

namespace {

// An indicator reached by Tab steps with the arrow keys in configuration
// mode only.
TEST_F(ReadableWindowTest, AnIndicatorReachedByTabStepsWithTheArrowKeys) {
  for (const bool configMode : {false, true}) {
    SCOPED_TRACE(configMode ? "configuration" : "view");
    Show(kPages[0], configMode);
    ClickItem(Item({2}));
    auto* led = Find<TLedNumber>("LedChas");
    ASSERT_EQ(led->Text(), "01");
    for (int i = 0; i < 40 && QApplication::focusWidget() != led; ++i) KeyToFocus(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), led);
    KeyToFocus(Qt::Key_Up);
    EXPECT_EQ(led->Text(), configMode ? "02" : "01");
    KeyToFocus(Qt::Key_Down);
    EXPECT_EQ(led->Text(), "01");
  }
}

}  // namespace
