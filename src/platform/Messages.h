#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "platform/CleanText.h"
#include "platform/SystemError.h"

// The message boxes and the file dialog the window's logic shows. The window
// answers them with real dialogs; tests answer them in advance.
enum class TMsgIcon { Question, Warning, Error, Information };
enum class TMsgButtons { YesNo, YesNoCancel, Ok };
enum class TMsgAnswer { Yes, No, Cancel, Ok };

class TMessages {
 public:
  virtual ~TMessages() = default;

  // A confirmation titled as given; defaultAnswer is the button that has focus.
  virtual TMsgAnswer Ask(const std::string& text, const std::string& title, TMsgIcon icon,
                         TMsgButtons buttons, TMsgAnswer defaultAnswer) = 0;

  // A failure that escaped a handler: its text, then the program goes on.
  virtual void ShowError(const std::string& text) = 0;

  // A notice with an OK button.
  virtual void Inform(const std::string& text) = 0;

  // A file to open, chosen among all files from the root folder on; nothing
  // when the operator cancels.
  virtual std::optional<std::string> ChooseFile() = 0;
};

// Runs an operator's action or a timer's work: a failure that escapes it is
// shown with its text (its system reason, if it has one, goes to stderr), and
// the program goes on.
inline void RunShowingFailure(TMessages& messages, const std::function<void()>& work) {
  try {
    work();
  } catch (const EReasonedError& error) {
    ReportSystemError(error.what(), error.Reason());
    messages.ShowError(CleanText(error.what()));
  } catch (const std::exception& error) {
    messages.ShowError(CleanText(error.what()));
  }
}
