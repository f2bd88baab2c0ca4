/*
 * Checks that InstallRussianQtTexts finds Qt's Russian translations, and that a question box then
 * labels Yes, No and Cancel in Russian.
 */
#include <QMessageBox>
#include <QPushButton>

#include "gui/WindowFixture.h"
#include "ui/QtTranslations.h"

namespace {

class QtTranslationsTest : public WindowFixture {};

// The confirmation boxes of the program use Qt's standard buttons.
TEST_F(QtTranslationsTest, TheStandardButtonsOfTheMessageBoxesAreRussian) {
  ASSERT_TRUE(InstallRussianQtTexts(*qApp)) << "Qt's Russian translations not found";
  QMessageBox box(QMessageBox::Question, "Подтверждение", "?",
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  const struct {
    QMessageBox::StandardButton Button;
    const char* Text;
  } cases[] = {{QMessageBox::Yes, "Да"}, {QMessageBox::No, "Нет"}, {QMessageBox::Cancel, "Отмена"}};
  for (const auto& c : cases) {
    // The ampersand of a shortcut letter is removed before comparing.
    EXPECT_EQ(box.button(c.Button)->text().remove('&').toStdString(), c.Text);
  }
}

}  // namespace
