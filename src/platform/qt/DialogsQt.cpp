// The desktop's common dialogs behind Dialogs.h.
#include <QApplication>
#include <QColorDialog>

#include "Dialogs.h"
#include "GuiApplication.h"

// Lets the user pick a colour, starting from Color; without a QApplication or on cancel, Color
// stays unchanged.
bool RVHostChooseColor(TColor& Color) {
  RVEnsureGuiApplication();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const TColor rgb = ColorToRGB(Color);
  QColor chosen = QColorDialog::getColor(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
  if (!chosen.isValid()) return false;
  // Red takes the lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
  Color = static_cast<TColor>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
  return true;
}
