// ZVTranslator: start-up, the main window, the message loop, shut-down.
#include <QApplication>

#include "Startup.h"

int main(int argc, char** argv) {
  RunUnitInitializations();
  int result;
  {
    QApplication app(argc, argv);
    result = app.exec();
  }
  RunUnitFinalizations();
  return result;
}
