#include "FormFont.h"

#include <QFont>
#include <QStringList>

QFont FormFont() {
  QFont font;
  // Where Tahoma is missing, a face of similar width keeps the labels of the narrow search
  // panels and the buttons from running into each other.
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans")});
  font.setPointSize(8);
  return font;
}
