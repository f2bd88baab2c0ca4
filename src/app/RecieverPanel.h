#pragma once

#include <string>
#include <vector>

// The settings panel beside the configuration tree: the values its pickers
// show for one receiver. The window mirrors these fields and writes the
// operator's changes back into them.
struct TRecieverPanel {
  bool EditMode = false;  // the pickers are enabled and show hints

  bool CheckSend = false;
  std::string EdEntry;
  std::string EdFileReciever;
  std::string EdFileSource;
  // The interval and the two numbers behind the digit indicators.
  int FEditHours = 1;
  int FEditMinutes = 0;
  int FEditSeconds = 0;
  int FEditLine = 1;
  int FEditPage = 0;
  // Selected items, -1 for none.
  int CBoxTypeData = -1;  // items: TGeneralOptions::CBoxTypeData
  int CBoxRD = -1;
  int CBoxParam = -1;
  int CBoxTypeFile = -1;  // items: TDataTypeCatalogue::CBoxTypeFile
  int CBoxTypeParam = -1;
  bool CheckFTP = false;
  std::string EdFTPHost;
  std::string EdFTPUser;
  std::string EdFTPPswd;
  bool CheckFTPPassive = false;
  bool CheckFTPTempName = true;
  bool CheckFTPTls = false;
  std::string EdFTPCAFile;
  std::string EdFTPFingerprint;
  bool CheckHnd = false;

  std::string SButRecieverCaption = "Получатель (установить)";
  bool SButRecieverEnabled = false;
};

// The fixed items of the panel's lists.
extern const std::vector<std::string> kRazdelItems;
extern const std::vector<std::string> kParamItems;  // item 11 stands for -1, all parameters
extern const std::vector<std::string> kParamTypeItems;

// An indicator's text: at least two characters, "05", "23", "-1".
std::string LedText(int value);
