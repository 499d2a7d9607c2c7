// Antialiased, translucent shape drawing on a device context: pens with dash styles and caps,
// solid and linear-gradient brushes with alpha, paths with alternate fill. Coordinates are in
// the context's logical units and name pixel centres (a one-pixel line at x = 0 covers exactly
// the pixel column 0); the context's mapping and clipping apply. Qt-free; drawn in qt/.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "WinGdi.h"

using ARGB = uint32_t;

// 0xAARRGGBB from a COLORREF (0x00BBGGRR) and an alpha.
constexpr ARGB MakeARGB(uint8_t a, COLORREF rgb) {
  return (ARGB(a) << 24) | (ARGB(rgb & 0xFF) << 16) | (ARGB((rgb >> 8) & 0xFF) << 8) | ARGB((rgb >> 16) & 0xFF);
}

enum TGPDashStyle { DashStyleSolid = 0, DashStyleDash = 1, DashStyleDot = 2, DashStyleDashDot = 3, DashStyleDashDotDot = 4 };
enum TGPLineCap { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2 };
enum TGPSmoothingMode { SmoothingModeHighQuality = 2, SmoothingModeNone = 3 };
enum TGPFillMode { FillModeAlternate = 0, FillModeWinding = 1 };
enum TGPLinearGradientMode { LinearGradientModeHorizontal = 0, LinearGradientModeVertical = 1 };
enum TGPUnit { UnitPixel = 2 };

struct TGPPointF {
  float X = 0, Y = 0;
};
struct TGPRectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
};

class TGPPen {
 public:
  TGPPen(ARGB Color, float Width);
  ARGB GetColor() const { return FColor; }
  float GetWidth() const { return FWidth; }
  void SetDashStyle(TGPDashStyle Style) { FDash = Style; }
  TGPDashStyle GetDashStyle() const { return FDash; }
  void SetStartCap(TGPLineCap Cap) { FStartCap = Cap; }
  void SetEndCap(TGPLineCap Cap) { FEndCap = Cap; }
  TGPLineCap GetStartCap() const { return FStartCap; }
  TGPLineCap GetEndCap() const { return FEndCap; }

 private:
  ARGB FColor;
  float FWidth;
  TGPDashStyle FDash = DashStyleSolid;
  TGPLineCap FStartCap = LineCapFlat, FEndCap = LineCapFlat;
};

class TGPBrush {
 public:
  virtual ~TGPBrush();
  virtual TGPBrush* Clone() const = 0;
};

class TGPSolidBrush : public TGPBrush {
 public:
  explicit TGPSolidBrush(ARGB Color) : FColor(Color) {}
  TGPBrush* Clone() const override { return new TGPSolidBrush(FColor); }
  ARGB GetColor() const { return FColor; }

 private:
  ARGB FColor;
};

// Colour1 at the start of the rectangle, Colour2 at its end (left to right, or top to bottom for
// the vertical mode); the pattern repeats outside the rectangle.
class TGPLinearGradientBrush : public TGPBrush {
 public:
  TGPLinearGradientBrush(const TGPRectF& Rect, ARGB Color1, ARGB Color2, TGPLinearGradientMode Mode)
      : Rect(Rect), Color1(Color1), Color2(Color2), Mode(Mode) {}
  TGPBrush* Clone() const override { return new TGPLinearGradientBrush(*this); }
  TGPRectF Rect;
  ARGB Color1, Color2;
  TGPLinearGradientMode Mode;
};

// A path of figures; shapes added to it are closed figures, lines and arcs open ones.
class TGPGraphicsPath {
 public:
  explicit TGPGraphicsPath(TGPFillMode FillMode = FillModeAlternate) : FFillMode(FillMode) {}
  TGPFillMode GetFillMode() const { return FFillMode; }
  void AddEllipse(float X, float Y, float W, float H);
  void AddRectangle(float X, float Y, float W, float H);
  // Angles in degrees, clockwise on screen from the positive X axis.
  void AddArc(float X, float Y, float W, float H, float StartAngle, float SweepAngle);
  void AddLine(float X1, float Y1, float X2, float Y2);
  void AddPolygon(const std::vector<TGPPointF>& Points);
  void CloseFigure();

  // The recorded figures (read by the drawing side).
  enum class TOp { Ellipse, Rect, Arc, Line, Polygon, Close };
  struct TItem {
    TOp Op;
    float A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
    std::vector<TGPPointF> Points{};
  };
  const std::vector<TItem>& Items() const { return FItems; }

 private:
  TGPFillMode FFillMode;
  std::vector<TItem> FItems;
};

// Drawing on a device context. Nothing is drawn on a context that does not draw (measuring).
class TGPGraphics {
 public:
  explicit TGPGraphics(HDC DC);
  ~TGPGraphics();
  TGPGraphics(const TGPGraphics&) = delete;
  TGPGraphics& operator=(const TGPGraphics&) = delete;

  void SetPageUnit(TGPUnit Unit) { FUnit = Unit; }
  void SetSmoothingMode(TGPSmoothingMode Mode) { FSmoothing = Mode; }
  TGPSmoothingMode GetSmoothingMode() const { return FSmoothing; }

  void FillRectangle(const TGPBrush& Brush, float X, float Y, float W, float H);
  void DrawRectangle(const TGPPen& Pen, float X, float Y, float W, float H);
  void FillEllipse(const TGPBrush& Brush, float X, float Y, float W, float H);
  void DrawEllipse(const TGPPen& Pen, float X, float Y, float W, float H);
  void FillPie(const TGPBrush& Brush, float X, float Y, float W, float H, float StartAngle, float SweepAngle);
  void DrawPie(const TGPPen& Pen, float X, float Y, float W, float H, float StartAngle, float SweepAngle);
  void DrawArc(const TGPPen& Pen, float X, float Y, float W, float H, float StartAngle, float SweepAngle);
  void FillPolygon(const TGPBrush& Brush, const std::vector<TGPPointF>& Points);
  void DrawPolygon(const TGPPen& Pen, const std::vector<TGPPointF>& Points);
  void DrawLine(const TGPPen& Pen, float X1, float Y1, float X2, float Y2);
  void FillPath(const TGPBrush& Brush, const TGPGraphicsPath& Path);
  void DrawPath(const TGPPen& Pen, const TGPGraphicsPath& Path);

 private:
  HDC FDC;
  TGPUnit FUnit = UnitPixel;
  TGPSmoothingMode FSmoothing = SmoothingModeNone;
};
