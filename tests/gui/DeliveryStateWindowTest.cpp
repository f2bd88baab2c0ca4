#include <QLabel>
#include <QTabWidget>
#include <ctime>

#include "gui/WindowFixture.h"
#include "platform/Cp1251.h"

namespace {

// Three receivers: the first delivered, the second failing since, the third
// never sent; Status.ini as a running station leaves it.
class DeliveryStateWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    Dir.Write("Zelvar.ini",
              "[TransferSet]\r\nRecieverCount=3\r\n"
              "[1Reciever]\r\nPathName=/srv/a/\r\nFileName=a.txt\r\n"
              "[2Reciever]\r\nFileName=b.dat\r\nFTPEnabled=1\r\nFTPHost=ftp2\r\n"
              "[3Reciever]\r\nFileName=c.txt\r\n");
    const std::string recent = std::to_string(std::time(nullptr) - 60);
    Dir.Write("Status.ini",
              Utf8ToCp1251("[1Reciever]\r\nDestination=/srv/a/a.txt\r\nLastSuccess=" + recent +
                           "\r\nFailures=0\r\n"
                           "[2Reciever]\r\nDestination=ftp://ftp2/b.dat\r\nLastSuccess=" +
                           recent + "\r\nLastFailure=" + recent +
                           "\r\nFailures=2\r\nFailureText=Связь не установлена ftp://ftp2\r\n"));
    Start();
    Find<QTabWidget>("MainPageControl")->setCurrentIndex(0);  // "Связь"
  }

  // The colour at the middle of receiver n's mark; invalid when it has none.
  QColor Mark(int n) {
    const QIcon icon = Item({n})->icon(0);
    if (icon.isNull()) return {};
    return icon.pixmap(12, 12).toImage().pixelColor(6, 6);
  }
};

}  // namespace

TEST_F(DeliveryStateWindowTest, TheTreeMarksEachRecieverAndThePanelTellsItsLastDeliveries) {
  const QColor delivered = Mark(1);
  const QColor failing = Mark(2);
  const QColor notYet = Mark(3);
  ASSERT_TRUE(delivered.isValid() && failing.isValid() && notYet.isValid());
  EXPECT_GT(delivered.green(), delivered.red());
  EXPECT_GT(failing.red(), failing.green());
  EXPECT_EQ(notYet.red(), notYet.green());

  ClickItem(Item({2}));
  auto* line = Find<QLabel>("LabState");
  EXPECT_TRUE(line->isVisible());
  EXPECT_TRUE(line->isEnabled()) << "a grey line is hard to read";
  // One line: what does not fit is cut with "…", and the whole is its tool tip.
  const QString whole = line->toolTip();
  EXPECT_TRUE(whole.startsWith("Последняя передача: ")) << whole.toStdString();
  EXPECT_TRUE(whole.contains("ошибок: 2, последняя ")) << whole.toStdString();
  EXPECT_TRUE(whole.contains(": Связь не установлена ftp://ftp2")) << whole.toStdString();
  EXPECT_TRUE(whole.startsWith(line->text().chopped(1))) << line->text().toStdString();
  EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
  ClickItem(Item({3}));
  EXPECT_EQ(line->text(), "Последняя передача: не было");

  // Configuration mode edits settings: no marks, no line.
  Click("SButConf");
  EXPECT_FALSE(Mark(1).isValid());
  EXPECT_FALSE(line->isVisible());
}
