/*
 * Turns a failed FTP step, its fault kind and the server's reply into the reason text the log
 * shows. The server's three-digit reply code, read from the start of the reply, chooses a word to
 * put before the cleaned reply. Faults with no server reply get fixed words of their own.
 */
#include "transfer/FtpFailureText.h"

#include "net/ftp/FTPReplyCodes.h"
#include "net/ftp/FTPText.h"
#include "platform/CleanText.h"

namespace {

// Reads the code from the reply's first three characters, e.g. "530 Login incorrect." gives 5*100
// + 3*10 + 0 = 530; a reply that HasReplyCode rejects gives 0, which matches no case below.
int ReplyCodeOf(const std::string& reply) {
  if (!HasReplyCode(reply)) return 0;
  return (reply[0] - '0') * 100 + (reply[1] - '0') * 10 + (reply[2] - '0');
}

// Taken from the code alone: servers word their replies as they like, and in
// any language.
std::string RefusalWord(TFtpStep step, int code) {
  // Most codes get their word at any step, but 530 does so only at User or Password and 550/553
  // only at Store; at other steps these fall through to the greeting check.
  switch (code) {
    case 421:
      return "сервер закрыл соединение";
    case 425:
      return "не открыто соединение для данных";
    case 426:
      return "передача прервана сервером";
    case 451:
      return "ошибка на сервере";
    case 452:
    case 552:
      return "нет места на сервере";
    case 530:
      if (step == TFtpStep::User) return "имя пользователя не принято";
      if (step == TFtpStep::Password) return "неверный пароль";
      break;
    case 550:
    case 553:
      if (step == TFtpStep::Store) return "нет прав на запись";
      break;
    default:
      break;
  }
  // Any code that IsNegative accepts and that has no word above refuses at the greeting; elsewhere
  // no word is added and the caller shows the bare reply.
  if (step == TFtpStep::Greeting && IsNegative(code)) return "сервер не принимает подключения";
  return {};
}

}  // namespace

// Timeouts, closes and cancels give fixed words and drop the reply; a refusal with a known word
// gives e.g. "word: 530 Login incorrect."; anything else gives the cleaned reply alone, which may
// be empty.
std::string FtpFailureText(TFtpStep step, TFtpFault fault, const std::string& reason,
                           bool closing) {
  switch (fault) {
    case TFtpFault::TimedOut:
      return "время ожидания истекло";
    case TFtpFault::Closed:
      return "сервер закрыл соединение";
    case TFtpFault::Canceled:
      return closing ? "прервано при завершении работы" : "прервано";
    case TFtpFault::Refused: {
      const std::string word = RefusalWord(step, ReplyCodeOf(reason));
      if (!word.empty()) return word + ": " + CleanReason(reason);
      break;
    }
    case TFtpFault::Broken:
    case TFtpFault::None:
      break;
  }
  return CleanReason(reason);
}
