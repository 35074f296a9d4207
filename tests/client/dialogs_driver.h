#pragma once
// Drives the management windows headless: every prompt of the client (messages,
// questions, input boxes) is answered from a script and recorded, and the window's
// own modal dialogs (pickers, site dialogs) are handled, one step per dialog, by
// functions that fill and close them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/app/prompts.h"

class PromptScript {
 public:
  PromptScript() {
    SetPromptResponder([this](const PromptRequest& r) {
      PromptReply reply;
      switch (r.kind) {
        case PromptKind::Message:
          messages.push_back(r.text);
          break;
        case PromptKind::YesNo:
        case PromptKind::OkCancel:
          questions.push_back(r.text);
          reply.accepted = yes;
          break;
        case PromptKind::Input:
          inputs.push_back(r.caption);
          if (answers.empty()) {
            reply.accepted = false;
            reply.value = r.value;
          } else {
            reply = answers.front();
            answers.pop_front();
          }
          break;
        default:
          reply.accepted = false;
          break;
      }
      return reply;
    });
  }
  ~PromptScript() { SetPromptResponder({}); }

  // Queues the answer of the next input box (typed text, or cancelled).
  void Type(const std::string& gbk) { answers.push_back({true, gbk}); }
  void Cancel() { answers.push_back({false, ""}); }

  std::vector<std::string> messages;   // GBK texts of the messages shown
  std::vector<std::string> questions;  // GBK texts of the yes/no questions
  std::vector<std::string> inputs;     // captions of the input boxes
  std::deque<PromptReply> answers;
  bool yes = true;
};

class ModalDriver : public QObject {
 public:
  ModalDriver() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }

  // The next modal dialog that opens is handed to `step` (which fills and closes it).
  void Then(std::function<void(QDialog*)> step) { steps_.push_back(std::move(step)); }
  size_t Pending() const { return steps_.size(); }

 private:
  void Poll() {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!modal || modal == last_ || steps_.empty()) return;
    last_ = modal;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    // Run outside this timer's slot, so that a step may open further dialogs
    // (a timer is not fired again while its own slot runs).
    QPointer<QDialog> target = modal;
    QTimer::singleShot(0, this, [target, step = std::move(step)] {
      if (target) step(target);
    });
    // A dialog a step left open (a refusal nobody expected) would wait forever.
    QTimer::singleShot(10000, this, [target] {
      if (!target || !target->isVisible()) return;
      ADD_FAILURE() << "a dialog was left open: " << target->objectName().toStdString();
      target->reject();
    });
  }

  QTimer timer_;
  QPointer<QDialog> last_;
  std::deque<std::function<void(QDialog*)>> steps_;
};
