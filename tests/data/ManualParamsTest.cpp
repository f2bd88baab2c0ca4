/*
 * Tests the manual-parameter editor: loading Params.ini, the add, set and delete handlers that
 * edit Lines and rewrite the file after each change, how a selected line is split into the editor
 * fields, and the key filter on the value field. Editor fills the four editor fields as a user
 * would. Typed replays keystrokes the way an edit box applies the ones its key handler lets
 * through. The decimal separator is reset to ',' around every test, so one that switches it cannot
 * affect the next.
 */
#include <gtest/gtest.h>

#include "config/IniCtrl.h"
#include "data/ManualParams.h"
#include "platform/Cp1251.h"
#include "platform/DecimalSeparator.h"
#include "support/TempDir.h"

namespace {

class ManualParamsTest : public ::testing::Test {
 protected:
  // Both hooks set ',' because a test may switch the separator to '.' partway through.
  void SetUp() override { SetDecimalSeparator(','); }
  void TearDown() override { SetDecimalSeparator(','); }
  void Load() {
    Params.LoadParams(Ini, [this](const std::string& t) { Reports.push_back(t); });
  }
  void Editor(std::string value, int type, std::string name, std::string rem) {
    Params.EdHndVal = std::move(value);
    Params.CBHndType = type;
    Params.EdHndName = std::move(name);
    Params.EdHndRem = std::move(rem);
  }
  std::string File() const { return Cp1251ToUtf8(Dir.Read("Params.ini")); }
  std::string Typed(std::string start, const std::string& keys) {
    Params.EdHndVal = std::move(start);
    for (const char key : keys) {
      // A false return swallows the key. Enter is swallowed this way and the handler rewrites
      // EdHndVal itself, so "2,50" followed by Enter leaves "2,5" and no carriage return.
      if (!Params.EdHndValKeyPress(key)) continue;
      if (key == '\b') {
        if (!Params.EdHndVal.empty()) Params.EdHndVal.pop_back();
      } else if (key != '\x1b') {
        Params.EdHndVal += key;
      }
    }
    return Params.EdHndVal;
  }

  TTempDir Dir;
  TIniCtrl Ini{Dir.Path(), "zelvar"};
  TManualParams Params;
  std::vector<std::string> Reports;
};

}  // namespace

TEST_F(ManualParamsTest, AddSetAndDeleteEditTheListAndRewriteTheFileEachTime) {
  Load();
  EXPECT_TRUE(Params.Lines.empty());
  EXPECT_FALSE(Dir.Read("Params.ini").size() > 0);

  // The type index is saved as a name: 0 becomes INT1, 1 INT2, 2 INT4, 3 FLT4 and 4 DBL8. Each
  // line is value;type;name;remark.
  Editor("1,5", 3, "Pвх", "давление на входе");
  Params.SButHndAddClick(Ini);
  Editor("<DateTime>", 4, "ДатаВр", "");
  // The Insert key in the list adds the editor's line just as the add button does; the file below
  // holds both lines.
  Params.LBHndKeyDown(TManualParams::TListKey::Insert, Ini);
  EXPECT_EQ(File(),
            "[MainParam]\r\nParamCount=2\r\n1Param=1,5;FLT4;Pвх;давление на входе\r\n"
            "2Param=<DateTime>;DBL8;ДатаВр;\r\n");
  // With nothing selected the editor shows the first line.
  EXPECT_EQ(Params.EdHndVal, "1,5");
  EXPECT_EQ(Params.CBHndType, 3);

  Editor("7", 0, "N", "n");
  Params.SButHndSetClick(Ini);  // no selection: the first line
  EXPECT_EQ(Params.Lines[0], "7;INT1;N;n");
  Params.ItemIndex = 1;
  // A click copies the selected line's fields into the editor.
  Params.LBHndClick();
  EXPECT_EQ(Params.EdHndVal, "<DateTime>");
  EXPECT_EQ(Params.EdHndName, "ДатаВр");
  Editor("8", 1, "M", "m");
  Params.SButHndSetClick(Ini);
  EXPECT_EQ(Params.Lines, (std::vector<std::string>{"7;INT1;N;n", "8;INT2;M;m"}));

  TManualParams reloaded;
  reloaded.LoadParams(Ini, {});
  EXPECT_EQ(reloaded.Lines, Params.Lines);

  Params.ItemIndex = -1;
  Params.SButHndDelClick(Ini);  // nothing selected: nothing happens
  EXPECT_EQ(Params.Lines.size(), 2u);
  Params.ItemIndex = 0;
  // Delete removes the selected line, and the editor then shows the line that remains ("8").
  Params.LBHndKeyDown(TManualParams::TListKey::Delete, Ini);
  EXPECT_EQ(Params.Lines, (std::vector<std::string>{"8;INT2;M;m"}));
  EXPECT_EQ(Params.EdHndVal, "8");
  Params.ItemIndex = 0;
  Params.SButHndDelClick(Ini);
  // Once the list is empty, the editor is cleared and the type falls back to index 0.
  EXPECT_EQ(Params.EdHndVal, "");
  EXPECT_EQ(Params.EdHndName, "");
  EXPECT_EQ(Params.CBHndType, 0);
  EXPECT_EQ(File(), "[MainParam]\r\nParamCount=0\r\n");
}

TEST_F(ManualParamsTest, ShortAndBlankLinesAreKeptAndShownWithEmptyFields) {
  Dir.Write("Params.ini", Utf8ToCp1251("[MainParam]\nParamCount=4\n1Param=   \n2Param=5;INT4\n"
                                       "3Param=6;XX;Имя\n4Param=7;dbl8\n"));
  Load();
  // A line of blanks is stored as "", while lines with missing fields or an unknown type are kept
  // as they are.
  ASSERT_EQ(Params.Lines, (std::vector<std::string>{"", "5;INT4", "6;XX;Имя", "7;dbl8"}));
  Params.ShowSelectedParam();  // the first line is blank: the editor stays empty
  EXPECT_EQ(Params.EdHndVal, "");
  Params.ItemIndex = 1;
  Params.ShowSelectedParam();
  EXPECT_EQ(Params.EdHndVal, "5");
  EXPECT_EQ(Params.CBHndType, 2);
  EXPECT_EQ(Params.EdHndName, "");
  EXPECT_EQ(Params.EdHndRem, "");
  Params.ItemIndex = 2;
  Params.ShowSelectedParam();
  EXPECT_EQ(Params.CBHndType, 0);  // an unknown type leaves INT1
  EXPECT_EQ(Params.EdHndName, "Имя");
  // The data files read a type whatever its letter case; the editor shows it
  // so, and Set does not turn it into INT1.
  Params.ItemIndex = 3;
  Params.ShowSelectedParam();
  EXPECT_EQ(Params.CBHndType, 4);
}

TEST_F(ManualParamsTest, TheValueFieldTakesDigitsAndTheLocaleSeparatorOnly) {
  // With ',' as the separator, '.' is refused, so "1.5" becomes "15".
  EXPECT_EQ(Typed("", "1.5"), "15");
  EXPECT_EQ(Typed("", "1,5"), "1,5");
  EXPECT_EQ(Typed("", "-2a#$"), "-2#$");
  // Once the value is "<DateTime>", digits are refused.
  EXPECT_EQ(Typed("<DateTime>", "12"), "<DateTime>");
  EXPECT_EQ(Typed("<DateTime>", "\b1"), "<DateTime");  // only Backspace passes
  EXPECT_EQ(Typed("", "2,50\r"), "2,5");
  EXPECT_TRUE(Params.EdHndValSelectAll);
  // Enter turns text that is not a number into "0", and a 21-digit number is shown in exponent
  // form as "1E20".
  EXPECT_EQ(Typed("", "--3\r"), "0");
  EXPECT_EQ(Typed("", ",\r"), "0");
  EXPECT_EQ(Typed("", "100000000000000000000\r"), "1E20");

  // After the switch, '.' passes and ',' is refused.
  SetDecimalSeparator('.');
  EXPECT_EQ(Typed("", "1,5"), "15");
  EXPECT_EQ(Typed("", "1.5\r"), "1.5");
}
