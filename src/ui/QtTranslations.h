#pragma once

class QCoreApplication;

// The window speaks Russian whatever the machine's language, Qt's own texts
// included: the buttons of the message boxes, the file dialog. False when
// Qt's Russian translations are not installed; the program then runs with
// Qt's English texts.
bool InstallRussianQtTexts(QCoreApplication& application);
