#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/FtpServerProcess.h"
#include "transfer/TransferFixture.h"

// The transfer with a real FTP server on 127.0.0.1 whose home is Home, where
// "zelvar" may write and "reader" (password "secret" both) may not. Every
// receiver gets both a staged "FTP.dat" and a staged file under its own name,
// so FTP and copy jobs can share a queue. Host names other than dotted
// addresses are never looked up: they are all unknown here.
class FtpDeliveryFixture : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    Server = std::make_unique<TFtpServerProcess>(
        Home.Path(), std::vector<std::string>{"zelvar:secret"}, 0, TFtpServerProcess::TTls{},
        "127.0.0.1", std::vector<std::string>{"reader:secret"});
    Probe().FTPClient1.Resolver = [](const std::string&) -> std::optional<TSocketAddress> {
      return std::nullopt;
    };
    Transfer->BuildDataFile = [this](int n) {
      Built.push_back(n);
      const std::string content =
          "data of " + std::to_string(n) + " #" + std::to_string(Built.size());
      std::lock_guard guard(Transfer->StagingLock());
      Dir.Write("Send/" + std::to_string(n) + "/FTP.dat", content);
      Dir.Write("Send/" + std::to_string(n) + "/" + List.Slot(n).Rec->Transfer.FileName, content);
    };
  }

  void TearDown() override {
    TransferFixture::TearDown();
    Server.reset();
  }

  std::string RealHost() const { return "127.0.0.1:" + std::to_string(Server->Port()); }

  TRecieverRec& AddFtpReciever(const std::string& fileName, const std::string& host,
                               const std::string& user, const std::string& pswd,
                               std::chrono::seconds interval = std::chrono::seconds(5)) {
    TRecieverRec& rec = AddReciever(fileName, interval);
    rec.FTPEnabled = true;
    rec.FTP = TFTPSet{.Host = host, .User = user, .Pswd = pswd};
    return rec;
  }

  // The log after the start line.
  std::vector<std::string> JobLines() {
    auto texts = LogTexts();
    if (!texts.empty()) texts.erase(texts.begin());
    return texts;
  }

  TTempDir Home;
  std::unique_ptr<TFtpServerProcess> Server;
};
