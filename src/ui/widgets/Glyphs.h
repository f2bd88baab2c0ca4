#pragma once

#include <QIcon>

// The program's glyphs, drawn here so nothing is taken from elsewhere.
namespace Glyphs {
QIcon Transfer();    // two arrows passing each other
QIcon Config();      // a cog
QIcon NewConnect();  // a handset with a plus
QIcon Exit();        // an open door with an arrow
QIcon OpenFile();    // a folder
QIcon Arrow(bool up);
QIcon LinkTab();   // two computers joined, 26 × 24
QIcon ParamTab();  // a list with a pencil, 26 × 24
QIcon SetLine();   // a tick
QIcon AddLine();   // a plus
QIcon DelLine();   // a cross
}  // namespace Glyphs
