#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/CleanText.h"

// The message boxes the window's logic shows. The window answers them with
// real dialogs; tests answer them in advance.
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
};

// Runs an operator's action or a timer's work: a failure that escapes it is
// shown with its text, and the program goes on.
inline void RunShowingFailure(TMessages& messages, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    messages.ShowError(CleanText(error.what()));
  }
}
