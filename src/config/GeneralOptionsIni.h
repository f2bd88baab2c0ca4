#pragma once

#include "config/ConfigReport.h"
#include "config/GeneralOptions.h"

class TIniCtrl;

// The general options and the window position in "Zelvar.ini". Loads give the
// default for a missing file, section or key and clamp integers into their
// ranges; saves write key by key and let EIniError through on the first write
// that fails, the keys before it staying written.
// A "TypeDataCount" above the list ceiling is cut and reported.
void LoadGeneralOptions(TIniCtrl& ini, TGeneralOptions& options, const TConfigReport& report);
void SaveGeneralOptions(TIniCtrl& ini, const TGeneralOptions& options);

void LoadWindowPosition(TIniCtrl& ini, TGeneralOptions& options);
void SaveWindowPosition(TIniCtrl& ini, const TGeneralOptions& options);
