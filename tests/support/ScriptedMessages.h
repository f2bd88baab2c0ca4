#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Messages.h"

// Message boxes answered in advance: each question takes the next prepared
// answer (No when none is left) and is recorded with what it showed.
class TScriptedMessages : public TMessages {
 public:
  struct TQuestion {
    std::string Text;
    std::string Title;
    TMsgIcon Icon;
    TMsgButtons Buttons;
    TMsgAnswer Default;
  };

  void AnswerNext(TMsgAnswer answer) { FAnswers.push_back(answer); }

  TMsgAnswer Ask(const std::string& text, const std::string& title, TMsgIcon icon,
                 TMsgButtons buttons, TMsgAnswer defaultAnswer) override {
    Questions.push_back({text, title, icon, buttons, defaultAnswer});
    if (OnQuestion) OnQuestion(Questions.back());
    if (FAnswers.empty()) return TMsgAnswer::No;
    const TMsgAnswer answer = FAnswers.front();
    FAnswers.pop_front();
    return answer;
  }
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  void Inform(const std::string& text) override { Notices.push_back(text); }

  // The file dialog's next answer: a path, or nothing for a cancel.
  void ChooseNextFile(std::optional<std::string> file) { FFiles.push_back(std::move(file)); }
  std::optional<std::string> ChooseFile() override {
    ++FileDialogs;
    if (FFiles.empty()) return std::nullopt;
    auto file = std::move(FFiles.front());
    FFiles.pop_front();
    return file;
  }

  // For a look at the program while a question is open.
  std::function<void(const TQuestion&)> OnQuestion;
  std::vector<TQuestion> Questions;
  std::vector<std::string> Errors;
  std::vector<std::string> Notices;
  int FileDialogs = 0;  // how many were opened

 private:
  std::deque<TMsgAnswer> FAnswers;
  std::deque<std::optional<std::string>> FFiles;
};
