// GIF pictures through Qt's GIF reader: the first frame, with its transparent colour as alpha.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cstring>

#include "ByteOrder.h"
#include "RasterCodecs.h"
#include "System.h"

TRasterImage DecodeGif(const std::string& data) {
  if (data.size() < 10 || data.compare(0, 3, "GIF") != 0) throw EInvalidGraphic("GIF image is not valid");
  // The logical screen is what the reader allocates and scans; it is checked before the reader
  // sees the data. A GIF spends at least a bit on 8 pixels.
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  CheckPictureSize(ReadLE16(p + 6), ReadLE16(p + 8), int64_t(data.size()), 8300);
  QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  QImage frame;
  if (!reader.read(&frame) || frame.isNull()) throw EInvalidGraphic("GIF image is not valid");
  // The first frame may reach past the screen the header declared; it is held to the same bound.
  CheckPictureSize(frame.width(), frame.height(), int64_t(data.size()), 8300);
  QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
  TRasterImage img;
  img.Allocate(argb.width(), argb.height());
  img.HasAlpha = frame.hasAlphaChannel();
  for (int y = 0; y < argb.height(); ++y)
    std::memcpy(img.Row(y), argb.constScanLine(y), size_t(argb.width()) * 4);
  return img;
}
