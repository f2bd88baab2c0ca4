#pragma once

#include <QString>

class QWidget;

// Saves a picture of each main page of the window into folder, then closes
// it without the question: "trans.png", "manual.png", "common.png",
// "log.png", "modem.png". Used by the screenshot script for the manual.
void SaveScreenshots(QWidget& window, const QString& folder);
