#include <QScrollBar>
#include <deque>
#include <vector>

#include "gui/WindowFixture.h"
#include "ui/widgets/LogListBox.h"

namespace {

// A line of the given number of characters: in the list's fixed-pitch font
// its width grows with its length.
QString Line(int length, int tag) {
  return QString::number(tag).leftJustified(length, '.').left(length);
}

// The log list alone, narrower than its lines, so that it scrolls sideways.
class LogListBoxTest : public WindowFixture {
 protected:
  void SetUp() override {
    View.resize(200, 120);
    View.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
  }

  // What the list gives a line of that length when it holds that line alone.
  int WidthOf(int length) {
    Reference.setFont(View.font());
    Reference.Reset({Line(length, 0)});
    return Reference.WidestLine();
  }

  // Waits, bounded, until the view has laid its lines out again.
  bool RangeFollows() {
    QScrollBar* scroll = View.horizontalScrollBar();
    return QTest::qWaitFor([&] {
      return scroll->maximum() == std::max(0, View.WidestLine() - View.viewport()->width());
    });
  }

  TLogListBox View{nullptr, "LBLog"};
  TLogListBox Reference{nullptr, "Reference"};
};

struct TStep {
  int Removed;
  int Length;  // of the line appended
  int Widest;  // length of the widest line then in the list
};

struct TWidthCase {
  const char* Name;
  std::vector<int> Start;  // lengths of the lines the list is reset with
  std::vector<TStep> Steps;
};

TEST_F(LogListBoxTest, TheSidewaysRangeFollowsTheWidestLineLeftAfterEachAppend) {
  const TWidthCase cases[] = {
      {"the widest goes: the next widest holds the range",
       {60, 50, 20},
       {{1, 10, 50}, {1, 10, 20}, {1, 10, 10}}},
      {"lines as wide as the widest go one by one: the range stays until the last",
       {60, 60, 60, 30},
       {{1, 10, 60}, {1, 10, 60}, {1, 10, 30}}},
      {"lines of one width come and go",
       {30},
       {{0, 50, 50}, {0, 50, 50}, {1, 20, 50}, {1, 20, 50}, {1, 20, 20}, {0, 50, 50}}},
      {"several lines go at once", {20, 60, 30, 50}, {{3, 10, 50}}},
      {"more lines go than the list holds", {60, 30}, {{5, 20, 20}}},
      {"a wider line comes", {30, 20}, {{1, 60, 60}, {1, 40, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    int tag = 0;
    QStringList start;
    for (int length : c.Start) start << Line(length, tag++);
    std::deque<QString> expected(start.begin(), start.end());
    View.Reset(start);
    ASSERT_TRUE(RangeFollows());
    for (const TStep& step : c.Steps) {
      SCOPED_TRACE(testing::Message() << "line " << tag);
      QScrollBar* scroll = View.horizontalScrollBar();
      scroll->setValue(scroll->maximum());
      const int before = View.WidestLine();
      const int offset = scroll->value();

      const QString line = Line(step.Length, tag++);
      View.Append(step.Removed, line);
      for (int i = 0; i < step.Removed && !expected.empty(); ++i) expected.pop_front();
      expected.push_back(line);

      EXPECT_EQ(View.WidestLine(), WidthOf(step.Widest));
      ASSERT_EQ(View.count(), static_cast<int>(expected.size()));
      for (int i = 0; i < View.count(); ++i) EXPECT_EQ(View.item(i)->text(), expected[i]);
      EXPECT_TRUE(RangeFollows()) << "range " << scroll->maximum() << " for a widest line of "
                                  << View.WidestLine();
      // Where the widest line is gone the view starts again at the left;
      // otherwise it stays where it was.
      EXPECT_EQ(scroll->value(), View.WidestLine() < before ? 0 : offset);
    }
  }
}

TEST_F(LogListBoxTest, LinesAreMeasuredAgainInANewFont) {
  View.Reset({Line(60, 0), Line(30, 1)});
  QFont larger = View.font();
  larger.setPointSize(larger.pointSize() * 2);
  View.setFont(larger);
  EXPECT_EQ(View.WidestLine(), WidthOf(60));
  View.Append(1, Line(10, 2));
  EXPECT_EQ(View.WidestLine(), WidthOf(30));
  EXPECT_TRUE(RangeFollows());
}

// At its limit the list keeps its count: one line goes for each one that
// comes, and the newest comes into view even where the operator had scrolled
// back to older lines.
TEST_F(LogListBoxTest, TheNewestLineComesIntoViewInAFullList) {
  QStringList lines;
  for (int i = 0; i < 100; ++i) lines << Line(20, i);
  View.Reset(lines);
  View.verticalScrollBar()->setValue(0);
  const auto newestShown = [this] {
    const QRect last = View.visualItemRect(View.item(View.count() - 1));
    return last.top() >= 0 && last.bottom() < View.viewport()->height();
  };
  for (int i = 100; i < 103; ++i) {
    View.Append(1, Line(20, i));
    ASSERT_EQ(View.count(), 100);
    EXPECT_TRUE(QTest::qWaitFor(newestShown)) << "line " << i << " out of view";
    View.verticalScrollBar()->setValue(0);
  }
}

}  // namespace
