// ZVTranslator: start-up, the main window, the message loop, shut-down.
#include <QApplication>
#include <QScreen>

#include "Startup.h"
#include "frmTranslator.h"

int main(int argc, char** argv) {
  RunUnitInitializations();
  int result;
  {
    QApplication app(argc, argv);
    TfrmTranslator window;
    // Fill the desktop even where no window manager maximises windows (a bare X server).
    if (QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    result = app.exec();
  }
  RunUnitFinalizations();
  return result;
}
