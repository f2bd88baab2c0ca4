#include "platform/CleanText.h"
#include "transfer/FtpFailureText.h"
#include "transfer/Transfer.h"

void TTransfer::WireFtpClient() {
  FTPClient1.Port = 21;
  FTPClient1.Passive = false;
  const auto fail = [this](const char* text, const std::string& reason = {}) {
    Log(FOptions.ChkLogFTPErr, kLogError, text + FTPClient1.Host, reason);
    FFTPError = true;
  };
  FTPClient1.OnConnect = [this](TSockSession*) {
    Log(FOptions.ChkLogFTPConnect, kLogInfo, " Установлена связь с ftp://" + FTPClient1.Host);
  };
  FTPClient1.OnInvalidHost = [fail] { fail(" Неверное имя сервера ftp://"); };
  FTPClient1.OnConnectionFailed = [this, fail](TSockSession*) {
    fail(" Связь не установлена ftp://", FtpFailureText(FTPClient1, FClosing));
  };
  FTPClient1.OnError = [fail](TSockSession*, std::uint16_t, const std::string&) {
    fail(" Ошибка связи ftp://");
  };
  FTPClient1.OnAuthenticationNeeded = [fail] {
    fail(" Необходимо указать имя пользователя и пароль ftp://");
  };
  FTPClient1.OnTlsFailure = [this](TTlsFailure failure, const std::string& detail) {
    // A refusing reply and a reason without a line of its own stand in the line.
    const bool inLine = failure == TTlsFailure::Refused || failure == TTlsFailure::Untrusted;
    Log(FOptions.ChkLogFTPErr, kLogError, TlsFailureText(failure, detail), inLine ? "" : detail);
    FFTPError = true;
  };
  FTPClient1.OnUnSupportedFunction = [this] {
    Log(FOptions.ChkLogFTPErr, kLogError,
        " Не поддерживается запись файла ftp://" + FTPClient1.Host,
        FtpFailureText(FTPClient1, FClosing));
  };
}

std::string TTransfer::TlsFailureText(TTlsFailure failure, const std::string& detail) const {
  const std::string server = "ftp://" + FTPClient1.Host;
  switch (failure) {
    case TTlsFailure::Refused:
      return " Сервер не поддерживает защищённое соединение (TLS) " + server + ": " +
             CleanReason(detail);
    case TTlsFailure::Handshake:
      return " Защищённое соединение (TLS) не установлено " + server;
    case TTlsFailure::Expired:
      return " Сертификат сервера просрочен " + server;
    case TTlsFailure::WrongHost:
      return " Сертификат сервера выдан для другого имени " + server;
    case TTlsFailure::UnknownIssuer:
      return " Сертификат сервера выдан неизвестным центром сертификации " + server;
    case TTlsFailure::FingerprintMismatch:
      return " Отпечаток сертификата сервера не совпадает " + server;
    case TTlsFailure::Untrusted:
    case TTlsFailure::PlainText:  // after the handshake: no failure of the log-in's TLS
    case TTlsFailure::Broken:
      break;
  }
  return " Сертификат сервера не принят " + server + ": " + CleanReason(detail);
}

void TTransfer::SetConnecting(bool value) {
  std::lock_guard guard(FConnectingLock);
  FConnecting = value;
}

void TTransfer::CancelConnecting() {
  std::lock_guard guard(FConnectingLock);
  if (FConnecting) FTPClient1.Cancel();
}

void TTransfer::DeliverUpload(const TJob& job, const TFtpDestination& to, bool viaDialup) {
  FAttempted = true;
  std::exception_ptr connectError;
  {
    struct TConnecting {
      TTransfer& Transfer;
      explicit TConnecting(TTransfer& transfer) : Transfer(transfer) {
        Transfer.SetConnecting(true);
      }
      ~TConnecting() { Transfer.SetConnecting(false); }
    } connecting(*this);
    if (FTPClient1.Connected()) FTPClient1.Disconnect();
    FTPClient1.Host = to.Host;
    FTPClient1.UserID = to.User;
    FTPClient1.Password = to.Password;
    FTPClient1.Passive = to.Passive;
    FTPClient1.TempName = to.TempName;
    FTPClient1.Tls = to.Tls;
    // A CA file named without a folder lies in the program folder.
    FTPClient1.TlsCAFile =
        to.CAFile.empty() || to.CAFile.front() == '/' ? to.CAFile : FAppPath + to.CAFile;
    FTPClient1.TlsFingerprint = to.Fingerprint;
    FTPClient1.TimeOut = FOptions.ChkFTPTimeOut ? 0 : FOptions.EdFTPTimeOut * 1000;
    FFTPError = false;
    try {
      FTPClient1.Connect();
    } catch (...) {
      connectError = std::current_exception();
    }
  }
  // A log-in that did not complete is no transfer: its failure is told once
  // (by the client's event, or here when the socket layer told none, as for
  // a host lookup that timed out), and the upload is skipped.
  if (connectError) {
    if (!FFTPError) {
      Log(FOptions.ChkLogFTPErr, kLogError, " Связь не установлена ftp://" + FTPClient1.Host,
          FtpFailureText(FTPClient1, FClosing));
      FFTPError = true;
    }
    std::rethrow_exception(connectError);
  }
  // An event has told why the connection is of no use (no credentials given).
  if (FFTPError) return;
  Log(FOptions.ChkLogFiles, kLogInfo, " Передача: " + to.File);
  FSending = true;
  bool uploaded = false;
  std::string renameRefused;
  std::string reason;
  try {
    FTPClient1.Upload(*TakeSnapshot(SourceOrStaged(job, "FTP.dat")), to.File);
    uploaded = true;
  } catch (const FTPRenameError& error) {
    renameRefused = CleanReason(error.what());
  } catch (const std::exception&) {
    // Reported below as a failed transfer, with the server's words on it.
    reason = FtpFailureText(FTPClient1, FClosing);
  }
  // The outcome is logged whatever the QUIT after it does; a failed QUIT then
  // ends the job as an error of its own.
  std::exception_ptr disconnectError;
  try {
    if (FTPClient1.Connected()) FTPClient1.Disconnect();
  } catch (...) {
    disconnectError = std::current_exception();
  }
  HangUpIfAsked(viaDialup);
  FSending = false;
  FDelivered = uploaded;
  if (!renameRefused.empty()) {
    Log(FOptions.ChkLogFTPErr, kLogError,
        " Сервер не переименовал " + TFTPClient::TempNameOf(to.File) + " в " + to.File + ": " +
            renameRefused);
  }
  if (uploaded) {
    Log(FOptions.ChkLogFiles, kLogInfo, " Передано: " + to.File);
  } else {
    Log(FOptions.ChkLogErrFiles, kLogError, " Ошибка при передаче: " + to.File, reason);
  }
  if (connectError) std::rethrow_exception(connectError);
  if (disconnectError) std::rethrow_exception(disconnectError);
}

void TTransfer::AbortDelivery() {
  FAbortDelivery = true;
  FTPClient1.Interrupt();
}

void TTransfer::JobError() {
  try {
    if (FTPClient1.Connected()) FTPClient1.Disconnect();
  } catch (const std::exception&) {
    // The connection is gone either way.
  }
  HangUpIfAsked(true);
  FSending = false;
  Log(true, kLogError, " Ошибка при взаимодействии с сервером ftp://" + FTPClient1.Host);
}
