#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The settings panel beside the configuration tree: the values its pickers
// show for one receiver. The window mirrors these fields and writes the
// operator's changes back into them.
struct TRecieverPanel {
  bool EditMode = false;  // the pickers are enabled and show hints

  // The controls bound one to one to a receiver setting, by the setting's
  // key: a line edit's text; a check box's state, "1" or "0".
  std::map<std::string, std::string, std::less<>> Fields;
  const std::string& Text(std::string_view key) const;
  bool Checked(std::string_view key) const { return Text(key) == "1"; }
  void SetText(std::string_view key, std::string text) {
    Fields[std::string(key)] = std::move(text);
  }
  void SetChecked(std::string_view key, bool on) { SetText(key, on ? "1" : "0"); }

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

  std::string SButRecieverCaption = "Получатель (установить)";
  bool SButRecieverEnabled = false;
};

// The fixed items of the panel's lists.
extern const std::vector<std::string> kRazdelItems;
extern const std::vector<std::string> kParamItems;  // item 11 stands for -1, all parameters
extern const std::vector<std::string> kParamTypeItems;

// An indicator's text: at least two characters, "05", "23", "-1".
std::string LedText(int value);
