/*
 * Gives the base behaviour of a drawing layer over a canvas, along with the storage for glyph
 * position data. Operations that can be expressed through the canvas's own pen, brush, font and
 * shape calls have a working body here; most of the others raise through AbstractError until a
 * derived class supplies them, and a few optional settings are silently ignored. Shape drawing
 * runs between InitDrawing and DoneDrawing: the pointer InitDrawing returns is what the shape,
 * pen, brush and path methods take, and here it is the canvas itself. Pen and brush settings
 * therefore stay on that canvas and affect whatever is drawn next. Angles for pies and arcs are in
 * degrees and are turned into points by one shared helper.
 */
#include "RVGrIn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "RVErrors.h"

RV_IMPLEMENT_CLASS(TCustomRVGlyphDXData, TObject)
RV_IMPLEMENT_CLASS_CREATABLE(TRVGraphicInterface, TObject)

// ---- TCustomRVGlyphDXData -------------------------------------------------------------------

PInteger TCustomRVGlyphDXData::AllocBlock(Integer count) {
  // A zero or negative count gives nullptr rather than an empty block, so code that reads a block
  // must be ready for a null pointer. The test also has to come before the cast below, where a
  // count of -1 would become a huge size_t.
  if (count < 1) return nullptr;
  // The block comes back zero-filled, so entries nobody writes read as 0. With calloc the
  // multiplication of count and element size is left to the library, which fails on overflow
  // instead of returning a short block.
  void* p = std::calloc(static_cast<size_t>(count), sizeof(Integer));
  if (!p) throw EOutOfMemory("Out of memory");
  return static_cast<PInteger>(p);
}

// Pairs with the calloc in AllocBlock: memory obtained with new or from another allocator must not
// be passed here. A null pointer is accepted, as free ignores it.
void TCustomRVGlyphDXData::FreeBlock(void* block) { std::free(block); }

// The object owns its four arrays, so each must be either nullptr or a separate block from
// AllocBlock. Storing the same block in two fields, or freeing one elsewhere without clearing the
// field, would free it twice.
TCustomRVGlyphDXData::~TCustomRVGlyphDXData() {
  FreeBlock(PDX);
  FreeBlock(PXL);
  FreeBlock(PXR);
  FreeBlock(POrder);
}

void RaiseMethodNotImplemented() { throw Exception(RVErrorMessage(TRVErrorMessage::rverrNotImplemented)); }

// ---- TRVGraphicInterface --------------------------------------------------------------------

namespace {
// Turns the untyped drawing pointer back into a canvas, with no check. It is valid only for a
// pointer that started as a TCanvas*, which is what InitDrawing returns here. A derived class
// whose InitDrawing returns some other object must also replace every method that goes through
// this cast.
TCanvas* C(Pointer RVCanvas) { return static_cast<TCanvas*>(RVCanvas); }
}  // namespace

TRVGraphicInterface::TRVGraphicInterface() = default;
TRVGraphicInterface::~TRVGraphicInterface() = default;

Pointer TRVGraphicInterface::InitDrawing(TCanvas* Canvas) { return Canvas; }
// Nothing to release, because InitDrawing creates no object and merely hands back the caller's
// canvas.
void TRVGraphicInterface::DoneDrawing(Pointer) {}

// Operations every implementation supplies: the base class only raises.
void TRVGraphicInterface::TextOut(TCanvas*, Integer, Integer, PWideChar, Integer, Boolean) { AbstractError(); }
// Here and in the other bodies with a result type there is no return statement, so they depend on
// AbstractError leaving by an exception. If it ever returned, control would run off the end of a
// non-void function, which is undefined behaviour.
TSize TRVGraphicInterface::TextSizeBasic(TCanvas*, PWideChar, Integer, Boolean) { AbstractError(); }
Cardinal TRVGraphicInterface::GetOutlineTextMetrics(TCanvas*, Cardinal, OUTLINETEXTMETRICW*) { AbstractError(); }
Boolean TRVGraphicInterface::GetTextMetrics(TCanvas*, TEXTMETRICW&) { AbstractError(); }
Boolean TRVGraphicInterface::FontHasLigationGlyphs(TCanvas*) { AbstractError(); }
void TRVGraphicInterface::SetTextAlign(TCanvas*, Cardinal) { AbstractError(); }
Cardinal TRVGraphicInterface::GetTextAlign(TCanvas*) { AbstractError(); }
Integer TRVGraphicInterface::GetTextCharacterExtra(TCanvas*) { AbstractError(); }
void TRVGraphicInterface::SetTextCharacterExtra(TCanvas*, Integer) { AbstractError(); }
void TRVGraphicInterface::GetTextExtentExPoint(TCanvas*, PWideChar, Integer, Integer, Boolean, Boolean, PInteger,
                                               Integer&, TSize&) {
  AbstractError();
}
void TRVGraphicInterface::SetLogFont(TCanvas*, const LOGFONTW&) { AbstractError(); }
// Unlike its counterpart SetFontHandle, this has a working default: the handle of the canvas's
// current font, carried as an integer.
NativeUInt TRVGraphicInterface::GetFontHandle(TCanvas* Canvas) {
  return reinterpret_cast<NativeUInt>(Canvas->Font()->GetHandle());
}
NativeUInt TRVGraphicInterface::SetFontHandle(TCanvas*, NativeUInt) { AbstractError(); }

void TRVGraphicInterface::SetDiagonalBrush(TCanvas*, TColor, TColor, Integer, Integer) { AbstractError(); }
TCanvas* TRVGraphicInterface::CreateScreenCanvas() { AbstractError(); }
void TRVGraphicInterface::DestroyScreenCanvas(TCanvas*) { AbstractError(); }
TCanvas* TRVGraphicInterface::CreateScreenCompatibleCanvas() { AbstractError(); }
TCanvas* TRVGraphicInterface::CreateCompatibleCanvas(TCanvas*) { AbstractError(); }
void TRVGraphicInterface::DestroyCompatibleCanvas(TCanvas*) { AbstractError(); }
TCanvas* TRVGraphicInterface::CreatePrinterCanvas() { AbstractError(); }
Boolean TRVGraphicInterface::PrinterSupportsCopies(Integer) { AbstractError(); }

void TRVGraphicInterface::GetViewportExtEx(TCanvas*, TSize&) { AbstractError(); }
void TRVGraphicInterface::GetViewportOrgEx(TCanvas*, TPoint&) { AbstractError(); }
void TRVGraphicInterface::GetWindowExtEx(TCanvas*, TSize&) { AbstractError(); }
void TRVGraphicInterface::GetWindowOrgEx(TCanvas*, TPoint&) { AbstractError(); }
void TRVGraphicInterface::SetViewportExtEx(TCanvas*, Integer, Integer, TSize*) { AbstractError(); }
void TRVGraphicInterface::SetViewportOrgEx(TCanvas*, Integer, Integer, TPoint*) { AbstractError(); }
void TRVGraphicInterface::SetWindowExtEx(TCanvas*, Integer, Integer, TSize*) { AbstractError(); }
void TRVGraphicInterface::SetWindowOrgEx(TCanvas*, Integer, Integer, TPoint*) { AbstractError(); }
Integer TRVGraphicInterface::GetMapMode(TCanvas*) { AbstractError(); }
Integer TRVGraphicInterface::SetMapMode(TCanvas*, Integer) { AbstractError(); }
Boolean TRVGraphicInterface::SetGraphicsMode(TCanvas*, Boolean) { AbstractError(); }
Boolean TRVGraphicInterface::IsAdvancedGraphicsMode(TCanvas*) { AbstractError(); }
Boolean TRVGraphicInterface::GetWorldTransform(TCanvas*, XFORM&) { AbstractError(); }
Boolean TRVGraphicInterface::SetWorldTransform(TCanvas*, const XFORM&) { AbstractError(); }
Boolean TRVGraphicInterface::ModifyWorldTransform(TCanvas*, const XFORM&) { AbstractError(); }
void TRVGraphicInterface::InvalidateRect(TControl*, const TRect*) { AbstractError(); }

void TRVGraphicInterface::IntersectClipRect(TCanvas*, Integer, Integer, Integer, Integer) { AbstractError(); }
void TRVGraphicInterface::ExcludeClipRect(TCanvas*, Integer, Integer, Integer, Integer) { AbstractError(); }
void TRVGraphicInterface::IntersectClipRectEx(TCanvas*, Integer, Integer, Integer, Integer, NativeUInt&) {
  AbstractError();
}
void TRVGraphicInterface::GetClipRgn(TCanvas*, NativeUInt&) { AbstractError(); }
void TRVGraphicInterface::RemoveClipRgn(TCanvas*, NativeUInt&) { AbstractError(); }
void TRVGraphicInterface::RestoreClipRgn(TCanvas*, NativeUInt) { AbstractError(); }
void TRVGraphicInterface::IntersectClipRgn(TCanvas*, NativeUInt) { AbstractError(); }
void TRVGraphicInterface::UnionClipRgn(TCanvas*, NativeUInt) { AbstractError(); }
void TRVGraphicInterface::FreeClipRgn(NativeUInt) { AbstractError(); }
Integer TRVGraphicInterface::SaveCanvasState(TCanvas*) { AbstractError(); }
void TRVGraphicInterface::RestoreCanvasState(TCanvas*, Integer) { AbstractError(); }

void TRVGraphicInterface::FillRect(TCanvas* Canvas, const TRect& R) { Canvas->FillRect(R); }
void TRVGraphicInterface::FillColorRect(TCanvas*, const TRect&, TColor) { AbstractError(); }
void TRVGraphicInterface::Polyline(TCanvas*, const TPoint*, Integer) { AbstractError(); }
void TRVGraphicInterface::Polygon(Pointer RVCanvas, const std::vector<TPoint>& Points) { C(RVCanvas)->Polygon(Points); }
void TRVGraphicInterface::Ellipse(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  C(RVCanvas)->Ellipse(X1, Y1, X2, Y2);
}
void TRVGraphicInterface::Rectangle(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  C(RVCanvas)->Rectangle(X1, Y1, X2, Y2);
}

// Without real gradients the inside takes the second colour.
void TRVGraphicInterface::RectangleGradient(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, TColor,
                                            TColor Color2, Boolean) {
  // The brush is changed for good, not just for this rectangle: later shapes on the same canvas
  // are filled with Color2 until another brush is set. The corner coordinates, by contrast, are
  // used only by the Rectangle call that follows.
  C(RVCanvas)->Brush()->SetColor(Color2);
  C(RVCanvas)->Brush()->SetStyle(bsSolid);
  Rectangle(RVCanvas, X1, Y1, X2, Y2);
}

void TRVGraphicInterface::SetRectangleGradientBrush(Pointer RVCanvas, Integer, Integer, Integer, Integer, TColor,
                                                    TColor Color2, Boolean, Byte, Byte) {
  // Only prepares the brush, and the caller draws the shape afterwards. As a solid brush has no
  // extent, the rectangle, the first colour, the direction flag and the two byte arguments have no
  // effect here.
  C(RVCanvas)->Brush()->SetColor(Color2);
  C(RVCanvas)->Brush()->SetStyle(bsSolid);
}

void TRVGraphicInterface::MoveTo(Pointer RVCanvas, Integer X, Integer Y) { C(RVCanvas)->MoveTo(X, Y); }
void TRVGraphicInterface::LineTo(Pointer RVCanvas, Integer X, Integer Y) { C(RVCanvas)->LineTo(X, Y); }
void TRVGraphicInterface::Line(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  MoveTo(RVCanvas, X1, Y1);
  LineTo(RVCanvas, X2, Y2);
}

// Turns a start angle and a sweep into two points that, seen from the centre of the box, lie in
// the directions where the arc begins and ends. For the box 0, 0, 100, 100 with start 0 and sweep
// 90, the centre is 50, 50, StartPoint is 1050, 50 and EndPoint is 50, 1050. As Y grows downwards,
// that is a quarter turn from the right to the bottom.
void RVGetArcRadialPoints(Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle, Double SweepAngle,
                          TPoint& StartPoint, TPoint& EndPoint) {
  // Integer division toward zero, as the centre of the box (in 64 bits: boxes near the ends of
  // the coordinate range must not overflow).
  Int64 cx = (Int64(X1) + X2) / 2, cy = (Int64(Y1) + Y2) / 2;
  Double a1 = StartAngle * M_PI / 180, a2 = (StartAngle + SweepAngle) * M_PI / 180;
  auto coord = [](long double v) {
    // An infinite or NaN angle makes the sine and cosine NaN, which cannot be rounded to an
    // integer in a meaningful way, so such a coordinate becomes 0.
    if (!std::isfinite(static_cast<double>(v))) return int32_t(0);
    // The centre fits 32 bits, but adding up to 1000 may not: a centre at 2147483647 would give
    // 2147484647, which is clamped back to 2147483647 instead of wrapping to a negative value.
    return static_cast<int32_t>(std::clamp<Int64>(Round(v), INT32_MIN, INT32_MAX));
  };
  // The platform uses these points only for their direction from the centre, so they need not lie
  // on the ellipse. The distance of 1000 matters for precision: after rounding to whole units, a
  // much shorter one would make nearby angles fall on the same point.
  StartPoint = TPoint(coord(cx + 1000 * std::cos(a1)), coord(cy + 1000 * std::sin(a1)));
  EndPoint = TPoint(coord(cx + 1000 * std::cos(a2)), coord(cy + 1000 * std::sin(a2)));
}

// The platform runs pies and arcs counter-clockwise from the first radial point; given the end
// point first, the drawn part runs clockwise on screen from the start angle over the sweep.
void TRVGraphicInterface::Pie(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle,
                              Double SweepAngle) {
  // Negative sweeps are dropped as well, not drawn the other way round. A caller wanting start 90
  // and sweep -90 has to pass start 0 and sweep 90.
  if (!(SweepAngle >= 0.000001)) return;  // a sweep that is no number draws nothing too
  TPoint s, e;
  RVGetArcRadialPoints(X1, Y1, X2, Y2, StartAngle, SweepAngle, s, e);
  // The end point goes before the start point on purpose: with start 0 and sweep 90, swapping them
  // would draw the remaining 270 degrees. The drawn box is extended by one unit to the right and
  // bottom, while the radial points still come from the box as passed.
  C(RVCanvas)->Pie(X1, Y1, X2 + 1, Y2 + 1, e.X, e.Y, s.X, s.Y);
}

void TRVGraphicInterface::Arc(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Double StartAngle,
                              Double SweepAngle) {
  // Same rule as in Pie: zero, tiny and negative sweeps draw nothing.
  if (!(SweepAngle >= 0.000001)) return;  // a sweep that is no number draws nothing too
  TPoint s, e;
  RVGetArcRadialPoints(X1, Y1, X2, Y2, StartAngle, SweepAngle, s, e);
  // The points are in the same end-before-start order as in Pie, but the box is passed on
  // unchanged.
  C(RVCanvas)->Arc(X1, Y1, X2, Y2, e.X, e.Y, s.X, s.Y);
}

void TRVGraphicInterface::DrawFocusRect(Pointer RVCanvas, const TRect& Rect) { C(RVCanvas)->DrawFocusRect(Rect); }

void TRVGraphicInterface::DrawBitmap(TCanvas*, Integer, Integer, TBitmap*) { AbstractError(); }
void TRVGraphicInterface::StretchDrawBitmap(TCanvas*, const TRect&, TBitmap*) { AbstractError(); }
void TRVGraphicInterface::DrawGraphic(TCanvas* Canvas, Integer X, Integer Y, TGraphic* Graphic) {
  Canvas->Draw(X, Y, Graphic);
}
void TRVGraphicInterface::StretchDrawGraphic(TCanvas* Canvas, const TRect& R, TGraphic* Graphic) {
  Canvas->StretchDraw(R, Graphic);
}
// Printing a bitmap has no route of its own here: it is stretched into R like any other picture.
void TRVGraphicInterface::PrintBitmap(TCanvas* Canvas, const TRect& R, TBitmap* bmp) {
  StretchDrawGraphic(Canvas, R, bmp);
}
void TRVGraphicInterface::CopyRect(TCanvas* DestCanvas, const TRect& Dest, TCanvas* SourceCanvas, const TRect& Source) {
  DestCanvas->CopyRect(Dest, SourceCanvas, Source);
}
void TRVGraphicInterface::DrawImageList(TCanvas*, TCustomImageList*, Integer, Integer, Integer, TColor, Integer) {
  AbstractError();
}
Integer TRVGraphicInterface::GetDeviceCaps(TCanvas*, Integer) { AbstractError(); }

TCustomRVGlyphDXData* TRVGraphicInterface::GetGlyphDX(TCanvas*, PWideChar, Integer, Integer, Integer, Boolean, Boolean,
                                                      Boolean, Boolean, Integer, Integer) {
  AbstractError();
}
void TRVGraphicInterface::TextOutWithDX(TCanvas*, Integer, Integer, PWideChar, Integer, Boolean, TCustomRVGlyphDXData*) {
  AbstractError();
}
Integer TRVGraphicInterface::GetExpandableCharCount(TCanvas*, PWideChar, Integer, Boolean, Boolean) { AbstractError(); }
void TRVGraphicInterface::GetOutermostNonExpandableCharacters(TCanvas*, PWideChar, Integer, Boolean, Boolean, Boolean,
                                                              Boolean, Integer&, Integer&) {
  AbstractError();
}
Boolean TRVGraphicInterface::GetCaretPositions(TCanvas*, PWideChar, Integer, Integer, Integer, Boolean, Boolean,
                                               PInteger, Integer, Integer) {
  AbstractError();
}
Boolean TRVGraphicInterface::DoesTextOutSupportSpacing(Integer, Boolean) { AbstractError(); }
Boolean TRVGraphicInterface::PreferMaxFit(TCanvas*, Boolean, Boolean, Integer, Integer) { AbstractError(); }
void TRVGraphicInterface::FillRectAlpha(TCanvas*, const TRect&, TColor, Byte) { AbstractError(); }

void TRVGraphicInterface::SetPen(Pointer RVCanvas, TPen* Pen) {
  // With nullptr the canvas keeps its present pen.
  if (Pen) C(RVCanvas)->Pen()->Assign(*Pen);
}
void TRVGraphicInterface::SetPen(Pointer RVCanvas, TColor Color, Integer Width, TPenStyle Style) {
  TPen* p = C(RVCanvas)->Pen();
  p->SetColor(Color);
  p->SetWidth(Width);
  p->SetStyle(Style);
}
// Line caps and pen smoothing, set by the next three methods, are optional refinements: the calls
// are accepted and ignored rather than raising, so shared drawing code can make them without
// asking what is supported.
void TRVGraphicInterface::SetStartCap(Pointer, TRVLineCap) {}
void TRVGraphicInterface::SetEndCap(Pointer, TRVLineCap) {}
void TRVGraphicInterface::SetPenAntiAliasing(Pointer, Boolean) {}
// The byte argument is ignored in both SetBrush forms, so it has no influence on the fill. As with
// SetPen, nullptr leaves the current brush in place.
void TRVGraphicInterface::SetBrush(Pointer RVCanvas, TBrush* Brush, Byte) {
  if (Brush) C(RVCanvas)->Brush()->Assign(*Brush);
}
void TRVGraphicInterface::SetBrush(Pointer RVCanvas, TColor Color, Byte) {
  TBrush* b = C(RVCanvas)->Brush();
  // clNone means no fill rather than a colour, so it is turned into the clear style and never
  // handed to SetColor.
  if (Color == clNone) {
    b->SetStyle(bsClear);
  } else {
    b->SetColor(Color);
    // The style is set explicitly because an earlier call with clNone may have left the brush
    // clear.
    b->SetStyle(bsSolid);
  }
}

// Collecting and filling a path has no default. The PathAdd methods below do have one, but it
// draws the shape on the canvas at once, with the current pen and brush, instead of recording it.
// A class that implements real paths must therefore replace the PathAdd methods together with
// BeginPath, EndPath, FillPath and PathCloseFigure.
void TRVGraphicInterface::BeginPath(Pointer) { AbstractError(); }
void TRVGraphicInterface::EndPath(Pointer) { AbstractError(); }
void TRVGraphicInterface::FillPath(Pointer, Boolean, Boolean) { AbstractError(); }
void TRVGraphicInterface::PathAddEllipse(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  Ellipse(RVCanvas, X1, Y1, X2, Y2);
}
void TRVGraphicInterface::PathAddRect(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  Rectangle(RVCanvas, X1, Y1, X2, Y2);
}
void TRVGraphicInterface::PathAddLine(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  Line(RVCanvas, X1, Y1, X2, Y2);
}
void TRVGraphicInterface::PathAddArc(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                                     Double StartAngle, Double SweepAngle) {
  Arc(RVCanvas, X1, Y1, X2, Y2, StartAngle, SweepAngle);
}
void TRVGraphicInterface::PathAddPolygon(Pointer RVCanvas, const std::vector<TPoint>& Points) {
  Polygon(RVCanvas, Points);
}
void TRVGraphicInterface::PathCloseFigure(Pointer) { AbstractError(); }

// Makes fills match the lines, for shapes that should be filled in the pen's colour.
void TRVGraphicInterface::SetPenColorToBrush(Pointer RVCanvas) {
  TCanvas* c = C(RVCanvas);
  // An invisible pen has to give an invisible fill; copying only its colour would paint a solid
  // area where no line would show.
  if (c->Pen()->GetStyle() == psClear) {
    c->Brush()->SetStyle(bsClear);
  } else {
    c->Brush()->SetColor(c->Pen()->GetColor());
    c->Brush()->SetStyle(bsSolid);
  }
}

// Returns a new brush holding the canvas's current settings, typically to put them back after a
// temporary change. The caller owns it and normally gives it up by passing it to SetRVBrush;
// otherwise it has to be deleted as a TBrush, since the untyped pointer does not carry its type.
Pointer TRVGraphicInterface::CloneBrush(Pointer RVCanvas) {
  auto* b = new TBrush();
  b->Assign(*C(RVCanvas)->Brush());
  return b;
}

// Puts a brush from CloneBrush back on the canvas and uses it up: the object is deleted, so the
// same pointer must not be passed twice or used afterwards. A brush that belongs to a canvas or
// another object must not be given here. nullptr changes nothing.
void TRVGraphicInterface::SetRVBrush(Pointer RVCanvas, Pointer Brush) {
  auto* b = static_cast<TBrush*>(Brush);
  if (!b) return;
  C(RVCanvas)->Brush()->Assign(*b);
  // Must stay after the Assign above, which still reads from the brush.
  delete b;
}

// The base class applies no coordinate correction, so switching the mode has no effect and is not
// an error.
void TRVGraphicInterface::SetCoordCorrectionMode(Boolean) {}
