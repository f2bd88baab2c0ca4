#include "app/ConfigTree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>

#include "config/RecieverList.h"
#include "platform/DateTimeText.h"
#include "platform/NumberText.h"

namespace {

constexpr const char* kRoot = "Передача данных";
constexpr const char* kCount = "Количество получателей";
constexpr const char* kReciever = " Получатель";

using namespace TreeLayout;

std::string Flag(bool value) { return value ? "1" : "0"; }

std::string IntervalText(std::chrono::seconds interval) {
  const long long total = interval.count();
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600 % 100, total / 60 % 60,
                total % 60);
  return text;
}

void AddPair(TTreeNode& parent, const char* caption, std::string value) {
  parent.Add(caption)->Add(std::move(value));
}

// A flag value read as a number, rounded; text that is no number is false.
bool FlagOf(const std::string& text) { return std::nearbyint(StrToFloatDef(text, 0.0)) != 0; }

// Folder part up to and including the last separator, and the rest.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return {std::string(), path};
  return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

void ReadReciever(const TTreeNode& node, TRecieverRec& rec) {
  TRecieverSet& t = rec.Transfer;
  const auto value = [&node](int i) { return node.Child(i)->Value(); };
  rec.SendEnabled = FlagOf(value(kSend));
  t.Interval = ParseTimeText(value(kInterval)).value_or(std::chrono::hours(1));
  t.EntryName = value(kEntry);
  std::tie(t.PathName, t.FileName) = SplitPath(value(kFile));
  std::tie(t.SourcePathName, t.SourceFileName) = SplitPath(value(kSource));

  const TTreeNode& data = *node.Child(kData);
  const auto dataValue = [&data](int i) { return data.Child(i)->Value(); };
  t.DataType = dataValue(kDataType);
  t.DataRazdel = IntegerOf(dataValue(kRazdel)).value_or(0);
  t.DataPage = IntegerOf(dataValue(kPage)).value_or(0);
  t.DataParam = IntegerOf(dataValue(kParam)).value_or(0);
  t.DataFileType = IntegerOf(dataValue(kFileType)).value_or(0);
  rec.ParamType = IntegerOf(dataValue(kParamType)).value_or(4);

  const TTreeNode& ftp = *node.Child(kFTP);
  rec.FTPEnabled = FlagOf(ftp.Child(kFTPEnabled)->Value());
  rec.FTP.Host = ftp.Child(kHost)->Value();
  rec.FTP.User = ftp.Child(kUser)->Value();
  rec.FTP.Pswd = ftp.Child(kPswd)->Value();
  rec.FTP.Passive = FlagOf(ftp.Child(kPassive)->Value());
  rec.FTP.TempName = FlagOf(ftp.Child(kTempName)->Value());
  // A mode stored beyond the known ones stays as it was.
  const std::string security = ftp.Child(kSecurity)->Value();
  rec.FTP.Security = IntegerOf(security).value_or(FlagOf(security) ? 1 : 0);
  rec.FTP.CAFile = ftp.Child(kCAFile)->Value();
  rec.FTP.Fingerprint = ftp.Child(kFingerprint)->Value();

  rec.HndEnabled = FlagOf(node.Child(kHnd)->Child(0)->Value());
}

}  // namespace

std::optional<int> IntegerOf(const std::string& text) {
  int value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

TTreeNode* TTreeNode::Add(std::string text) {
  auto child = std::make_unique<TTreeNode>();
  child->Text = std::move(text);
  child->Parent = this;
  Children.push_back(std::move(child));
  return Children.back().get();
}

void TConfigTree::BuildConfigTree(const TRecieverList& list) {
  FRoot = std::make_unique<TTreeNode>();
  FRoot->Text = kRoot;
  AddPair(*FRoot, kCount, std::to_string(list.Count()));
  for (int n = 1; n <= list.Count(); ++n) AddRecieverNode(n, *list.Reciever(n));
}

TTreeNode* TConfigTree::RecieverNode(int i) const {
  if (!FRoot || i < 1 || i >= FRoot->Count()) return nullptr;
  return FRoot->Child(i);
}

void TConfigTree::AddRecieverNode(int n, const TRecieverRec& rec) {
  const TRecieverSet& t = rec.Transfer;
  TTreeNode& node = *FRoot->Add(std::to_string(n) + kReciever);
  AddPair(node, "Пересылать", Flag(rec.SendEnabled));
  AddPair(node, "Интервал передачи(чч:мм:сс)", IntervalText(t.Interval));
  AddPair(node, "Имя соединения", t.EntryName);
  AddPair(node, "Файл получателя", t.PathName + t.FileName);
  AddPair(node, "Источник", t.SourcePathName + t.SourceFileName);

  TTreeNode& data = *node.Add("Данные");
  AddPair(data, "Тип данных", t.DataType);
  AddPair(data, "Раздел", std::to_string(t.DataRazdel));
  AddPair(data, "Запись №", std::to_string(t.DataPage));
  AddPair(data, "Параметр", std::to_string(t.DataParam));
  AddPair(data, "Тип файла данных", std::to_string(t.DataFileType));
  AddPair(data, "Тип параметров", std::to_string(rec.ParamType));

  TTreeNode& ftp = *node.Add("FTP настройки");
  AddPair(ftp, "Использовать FTP", Flag(rec.FTPEnabled));
  AddPair(ftp, "Сервер", rec.FTP.Host);
  AddPair(ftp, "Пользователь", rec.FTP.User);
  AddPair(ftp, "Пароль", rec.FTP.Pswd);
  AddPair(ftp, "Пассивный режим", Flag(rec.FTP.Passive));
  AddPair(ftp, "Временное имя файла", Flag(rec.FTP.TempName));
  AddPair(ftp, "Защищённое соединение (TLS)", std::to_string(rec.FTP.Security));
  AddPair(ftp, "Файл сертификата ЦС", rec.FTP.CAFile);
  AddPair(ftp, "Отпечаток сертификата (SHA-256)", rec.FTP.Fingerprint);

  AddPair(*node.Add("Ручной ввод параметров"), "Пересылать", Flag(rec.HndEnabled));
}

void ApplyConfigTree(const TConfigTree& tree, TRecieverList& list, const std::string& appPath) {
  list.FreeRecievers();
  const TTreeNode* root = tree.Root();
  int count = 0;
  if (root && root->Count() > 0) {
    count = IntegerOf(root->Child(0)->Value()).value_or(root->Count() - 1);
  }
  count = std::clamp(count, 0, kMaxListCount);
  CreateStagingFolders(appPath, count);
  list.CreateRecievers(count);
  for (int i = 1; i <= count; ++i) {
    TRecieverSlot& slot = list.Slot(i);
    TRecieverRec& rec = *slot.Rec;
    if (const TTreeNode* node = tree.RecieverNode(i)) {
      ReadReciever(*node, rec);
    } else {
      rec.Transfer.Interval = std::chrono::hours(1);
    }
    slot.Countdown = CountdownOf(rec);
  }
}
