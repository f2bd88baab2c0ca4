/*
 * Checks the dialog for a new dial-up entry through its static Ask, which blocks while the dialog
 * is modal. AnswerDialog schedules a zero-delay timer that fires inside that modal loop, finds the
 * dialog as the active modal widget and lets the test fill it. OK stays disabled without a number
 * or without any device. OK returns the typed fields with the speed as a number, while Cancel or
 * reject returns no value.
 */
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "gui/WindowFixture.h"
#include "ui/NewEntryDialog.h"

namespace {

// Fills the dialog Ask is about to show, once it is up, and presses a button.
void AnswerDialog(const std::function<void(TNewEntryDialog&)>& fill) {
  // The timer fires once the event loop of Ask's modal dialog runs; fill is captured by value
  // because AnswerDialog returns before the lambda runs.
  QTimer::singleShot(0, [fill] {
    auto* dialog = qobject_cast<TNewEntryDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    fill(*dialog);
  });
}

QPushButton* Button(TNewEntryDialog& dialog, QDialogButtonBox::StandardButton which) {
  return dialog.findChild<QDialogButtonBox*>()->button(which);
}

}  // namespace

class NewEntryDialogTest : public WindowFixture {
 protected:
  static void TypeInto(TNewEntryDialog& dialog, const char* name, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name;
    // The edit is given the focus before typing, as an operator's click would give it.
    edit->setFocus();
    Type(edit, text);
  }
};

TEST_F(NewEntryDialogTest, TheTypedEntryComesBackOnlyWhenItCanBeDialled) {
  bool okWithoutNumber = true;
  AnswerDialog([&](TNewEntryDialog& dialog) {
    TypeInto(dialog, "EdEntryName", "Диспетчерская");
    // OK is read when only the name has been typed, so its state shows that a number is required.
    okWithoutNumber = Button(dialog, QDialogButtonBox::Ok)->isEnabled();
    TypeInto(dialog, "EdPhoneNumber", "8-351-555-12-34");
    dialog.findChild<QComboBox*>("CBDevice")->setCurrentText("COM2 modem");
    dialog.findChild<QComboBox*>("CBSpeed")->setCurrentText("57600");
    TypeInto(dialog, "EdUserName", "station");
    TypeInto(dialog, "EdPassword", "пароль 1");
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
  });
  // Ask blocks until the scripted OK click closes the dialog; the two device names passed here are
  // what CBDevice can be set to.
  const auto entry = TNewEntryDialog::Ask(nullptr, {"COM1 modem", "COM2 modem"});
  EXPECT_FALSE(okWithoutNumber) << "an entry without a number cannot be dialled";
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->Name, "Диспетчерская");
  EXPECT_EQ(entry->PhoneNumber, "8-351-555-12-34");
  EXPECT_EQ(entry->Device, "COM2 modem");
  // The speed chosen as text, "57600", comes back as the integer 57600.
  EXPECT_EQ(entry->Speed, 57600);
  EXPECT_EQ(entry->User, "station");
  EXPECT_EQ(entry->Password, "пароль 1");
}

TEST_F(NewEntryDialogTest, CancelGivesNoEntryAndNoDeviceAllowsNone) {
  AnswerDialog([](TNewEntryDialog& dialog) {
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
  });
  EXPECT_FALSE(TNewEntryDialog::Ask(nullptr, {"COM1 modem"}).has_value());

  bool okWithoutDevice = true;
  AnswerDialog([&](TNewEntryDialog& dialog) {
    TypeInto(dialog, "EdEntryName", "Office");
    TypeInto(dialog, "EdPhoneNumber", "5551234");
    okWithoutDevice = Button(dialog, QDialogButtonBox::Ok)->isEnabled();
    // reject() closes the dialog as Cancel does, after OK's state has been read.
    dialog.reject();
  });
  // With an empty device list, OK stays disabled even with a name and a number.
  EXPECT_FALSE(TNewEntryDialog::Ask(nullptr, {}).has_value());
  EXPECT_FALSE(okWithoutDevice);
}
