// Qt's fonts, printers and PDF writers need a GUI application object; a program or test that
// made none gets one here (on the offscreen platform when no display is named). Qt-free.
#pragma once

void RVEnsureGuiApplication();
