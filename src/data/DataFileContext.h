#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "config/RecieverRec.h"

// What the data file writers read for one receiver. The owner of the run-time
// state fills it in; the writers depend on nothing above this layer.
struct TDataFileContext {
  std::string AppPath;  // program folder with a trailing "/"
  int N = 0;            // receiver number, from 1
  const TRecieverRec& Reciever;
  const std::uint8_t& SNV;                // the receiver's SNV
  std::uint8_t& FileSeq;                  // the receiver's FileSeq, advanced by the binary writers
  const std::vector<std::string>& LBHnd;  // manual lines "value;type;name;comment"
  const std::vector<std::vector<std::string>>& FFileTypeDefs;
  int FBaseFileTypes = 2;
  std::string FSDKUSystem;
  std::string FSDKUObject;
  std::mutex& FFileLock;
  bool ServerConnected = false;
  // The data server's RequestData; throws when the request fails.
  std::function<std::string(const std::string& command)> Request;
  // Receives the text of an error line (it begins with a blank); the owner
  // adds the "! " prefix and the date and time.
  std::function<void(const std::string& text)> LogError;
  // The current date and time as a day count since 30.12.1899; the local
  // clock when empty.
  std::function<double()> Now;
};
