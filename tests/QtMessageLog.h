// Collects what Qt prints (its warnings included) while one lives, for tests that show that an
// operation draws without Qt complaining; the messages still reach the handler before.
#pragma once

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

class TQtMessageLog {
 public:
  TQtMessageLog() {
    Current() = this;
    FPrevious = qInstallMessageHandler(Note);
  }
  ~TQtMessageLog() {
    qInstallMessageHandler(FPrevious);
    Current() = nullptr;
  }
  TQtMessageLog(const TQtMessageLog&) = delete;
  TQtMessageLog& operator=(const TQtMessageLog&) = delete;

  // The messages that speak of a painter ("QPainter::begin: A paint device can only be painted
  // by one painter at a time." and its kin).
  std::vector<std::string> PainterWarnings() const {
    std::vector<std::string> found;
    for (const std::string& m : Messages)
      if (m.find("QPainter") != std::string::npos) found.push_back(m);
    return found;
  }

  std::vector<std::string> Messages;

 private:
  static TQtMessageLog*& Current() {
    static TQtMessageLog* log = nullptr;
    return log;
  }
  static void Note(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    TQtMessageLog* log = Current();
    if (!log) return;
    log->Messages.push_back(Text.toStdString());
    if (log->FPrevious) log->FPrevious(Type, Context, Text);
  }

  QtMessageHandler FPrevious = nullptr;
};
