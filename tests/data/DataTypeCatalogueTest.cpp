/*
 * Tests loading the data-type catalogue from DataTyp.ini: a missing file is created from a
 * template, the two built-in file types are always offered first, each configured type follows
 * with its definition lines, and out-of-range counts are clamped. The fixture owns a temporary
 * directory, an ini control rooted there, the catalogue and the collected reports. Each test
 * writes the file, calls Load, then checks the combo-box entries, the per-type line lists and the
 * file-type range.
 */
#include <gtest/gtest.h>

#include "config/IniCtrl.h"
#include "data/DataTypeCatalogue.h"
#include "platform/Cp1251.h"
#include "support/TempDir.h"

namespace {

class DataTypeCatalogueTest : public ::testing::Test {
 protected:
  void Load() {
    // Each report the loader raises is appended to Reports, so a test can check both whether a
    // report came and what it says.
    Catalogue.LoadDataTypes(Ini, [this](const std::string& t) { Reports.push_back(t); });
  }

  TTempDir Dir;
  TIniCtrl Ini{Dir.Path(), "zelvar"};
  TDataTypeCatalogue Catalogue;
  std::vector<std::string> Reports;
};

}  // namespace

TEST_F(DataTypeCatalogueTest, AMissingFileGetsTheTemplateAndOnlyTheBuiltInTypes) {
  Load();
  EXPECT_EQ(
      Cp1251ToUtf8(Dir.Read("DataTyp.ini")),
      "[MainData]\r\nDataTypCount=0\r\n[1Data]\r\nName=Файл1\r\nCount=1\r\n1DType=0;0;0;0\r\n");
  // Only the built-in entries appear, because the template it just wrote says DataTypCount=0 and
  // its [1Data] section is therefore not read.
  EXPECT_EQ(Catalogue.CBoxTypeFile.size(), 2u);
  EXPECT_TRUE(Catalogue.FFileTypeDefs.empty());
  EXPECT_EQ(Catalogue.FileTypes().HighestFileType, 1);

  Load();  // the template defines no type
  EXPECT_EQ(Catalogue.CBoxTypeFile.size(), 2u);
}

TEST_F(DataTypeCatalogueTest, TypesAreOfferedAfterTheBuiltInOnesWithTheirLines) {
  Dir.Write("DataTyp.ini", Utf8ToCp1251("[MainData]\nDataTypCount=2\n"
                                        "[1Data]\nCount=2\n1DType=0;4;0;7\n2DType=1;4;0;9\n"
                                        "[2Data]\nName=Сводка\nCount=3\n2DType=2;5;1;0\n"));
  Load();
  EXPECT_EQ(Catalogue.CBoxTypeFile, (std::vector<std::string>{"(0)-Текстовый файл (ЯРМ-Н)",
                                                              "(1)-Файл СДКУ АК \"Транснефть\"",
                                                              "(2)-Файл1", "(3)-Сводка"}));
  // The number of lines follows Count, and a missing key reads as empty: [2Data] has Count=3 but
  // holds only 2DType, so its first and third lines are "".
  EXPECT_EQ(Catalogue.FFileTypeDefs,
            (std::vector<std::vector<std::string>>{{"0;4;0;7", "1;4;0;9"}, {"", "2;5;1;0", ""}}));
  EXPECT_EQ(Catalogue.FileTypes().BaseFileTypes, 2);
  // The highest index is the built-in count plus the type count minus one: 2 + 2 - 1 = 3, and with
  // no types 2 + 0 - 1 = 1.
  EXPECT_EQ(Catalogue.FileTypes().HighestFileType, 3);
  EXPECT_TRUE(Reports.empty());
}

TEST_F(DataTypeCatalogueTest, NoOrTooManyTypesOrLines) {
  const struct {
    const char* Text;
    std::size_t Types;
    std::size_t FirstLines;
    const char* Report;
  } cases[] = {
      {"[MainData]\nDataTypCount=-2\n[1Data]\nCount=1\n", 0, 0, ""},
      {"[MainData]\nDataTypCount=0\n", 0, 0, ""},
      {"[MainData]\nDataTypCount=1\n[1Data]\nCount=-1\n", 1, 0, ""},
      {"[MainData]\nDataTypCount=1\n[1Data]\nCount=5000\n", 1, kMaxListCount, "1Data Count: 5000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Reports.clear();
    Dir.Write("DataTyp.ini", c.Text);
    Load();
    ASSERT_EQ(Catalogue.FFileTypeDefs.size(), c.Types);
    EXPECT_EQ(Catalogue.CBoxTypeFile.size(), 2 + c.Types);
    if (c.Types > 0) {
      EXPECT_EQ(Catalogue.FFileTypeDefs[0].size(), c.FirstLines);
    }
    // An empty Report means no report is expected; otherwise the first report must contain it. A
    // negative count loads as zero without a report, while 5000 lines are cut to kMaxListCount and
    // reported.
    EXPECT_EQ(Reports.empty(), *c.Report == '\0');
    if (!Reports.empty()) {
      EXPECT_NE(Reports[0].find(c.Report), std::string::npos) << Reports[0];
    }
  }
}
