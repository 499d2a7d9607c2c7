// The antialiased graphic interface on the platform's antialiased drawing service.
#include "RVGDIPlusGrIn.h"

#include "GdiPlus.h"

// Draws shapes with GDI+ objects kept in a context that travels between calls as an untyped
// pointer. InitDrawing builds the context and loads it with the canvas's pen and brush, the
// setters replace those objects, the shape methods fill first and stroke second, and DoneDrawing
// destroys the lot. A missing pen or brush drops the outline or the fill, which is how a caller
// asks for one without the other. Paths go in the order BeginPath, additions, FillPath. The extent
// correction belongs to the interface object and not to the context, so it is shared by whatever
// is drawn through that object.
RV_IMPLEMENT_CLASS(TRVGDIPlusCanvas, TObject)
RV_IMPLEMENT_CLASS_CREATABLE(TRVGDIPlusGraphicInterface, TRVGraphicInterface)

TRVGDIPlusCanvas::TRVGDIPlusCanvas(TCanvas* Canvas) : FGraphics(std::make_unique<TGPGraphics>(Canvas->GetHandle())) {}
// Defined here, where GdiPlus.h has made the drawing types complete: the unique_ptr members cannot
// be destroyed in the header, which only forward-declares those types.
TRVGDIPlusCanvas::~TRVGDIPlusCanvas() = default;

namespace {

// The pointer must be the one InitDrawing returned. A cast from an untyped pointer checks and
// adjusts nothing, so a canvas or another interface's context would be read as if it were this
// class.
TRVGDIPlusCanvas* Ctx(Pointer RVCanvas) { return static_cast<TRVGDIPlusCanvas*>(RVCanvas); }

// A platform colour (system colours resolved) with alpha in the top byte.
ARGB ToARGB(TColor Color, Byte Alpha) { return MakeARGB(Alpha, ColorToRGB(Color)); }

// Square and round caps reach half the pen width past the end of the line, flat ones stop at it.
// Whatever is neither square nor round becomes flat.
TGPLineCap ToCap(TRVLineCap c) {
  switch (c) {
    case rvlcSquare: return LineCapSquare;
    case rvlcRound: return LineCapRound;
    default: return LineCapFlat;
  }
}

// Vertices go over as given, without the extent correction that boxes get. A float holds whole
// numbers exactly up to 16,777,216; above that, neighbouring coordinates can fall together.
std::vector<TGPPointF> ToPoints(const std::vector<TPoint>& Points) {
  std::vector<TGPPointF> pts;
  pts.reserve(Points.size());
  for (const TPoint& p : Points) pts.push_back({float(p.X), float(p.Y)});
  return pts;
}

}  // namespace

TRVGDIPlusGraphicInterface::TRVGDIPlusGraphicInterface() = default;

// Takes a snapshot of the canvas: colours, width and styles are read once here, so a later change
// to the canvas's own pen or brush does not reach the context. The canvas must not be nil, and its
// handle has to stay valid until DoneDrawing.
Pointer TRVGDIPlusGraphicInterface::InitDrawing(TCanvas* Canvas) {
  auto ctx = std::make_unique<TRVGDIPlusCanvas>(Canvas);
  // Coordinates arrive in pixels. The default page unit of GDI+ depends on the device and on a
  // printer is not the pixel, so shapes would be scaled there without this.
  ctx->FGraphics->SetPageUnit(UnitPixel);
  ctx->FGraphics->SetSmoothingMode(SmoothingModeHighQuality);
  SetPen(ctx.get(), Canvas->Pen());
  SetBrush(ctx.get(), Canvas->Brush(), 255);
  // Ownership passes to the caller only at this point; if a step above throws, the unique_ptr
  // still frees the half-prepared context. The caller hands the pointer back through DoneDrawing.
  return ctx.release();
}

void TRVGDIPlusGraphicInterface::DoneDrawing(Pointer RVCanvas) { delete Ctx(RVCanvas); }

// A nil pen leaves the current one in place; removing the outline takes the psClear style instead.
void TRVGDIPlusGraphicInterface::SetPen(Pointer RVCanvas, TPen* Pen) {
  if (Pen) SetPen(RVCanvas, Pen->GetColor(), Pen->GetWidth(), Pen->GetStyle());
}

// Builds a new opaque pen each time, so caps set earlier are lost with the old pen: call
// SetStartCap and SetEndCap after this, not before.
void TRVGDIPlusGraphicInterface::SetPen(Pointer RVCanvas, TColor Color, Integer Width, TPenStyle Style) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  if (Style == psClear) {
    c->FPen.reset();
    return;
  }
  // A pen of width 0 draws one pixel wide, as GDI's does.
  auto pen = std::make_unique<TGPPen>(ToARGB(Color, 255), float(Width > 0 ? Width : 1));
  // Dashes are set only for the four broken styles; psSolid and the remaining styles keep the
  // solid line a new pen starts with.
  switch (Style) {
    case psDash: pen->SetDashStyle(DashStyleDash); break;
    case psDot: pen->SetDashStyle(DashStyleDot); break;
    case psDashDot: pen->SetDashStyle(DashStyleDashDot); break;
    case psDashDotDot: pen->SetDashStyle(DashStyleDashDotDot); break;
    default: break;
  }
  c->FPen = std::move(pen);
}

// Without a pen (after psClear) the cap is dropped, not remembered for the next pen.
void TRVGDIPlusGraphicInterface::SetStartCap(Pointer RVCanvas, TRVLineCap LineCap) {
  if (TGPPen* p = Ctx(RVCanvas)->FPen.get()) p->SetStartCap(ToCap(LineCap));
}

void TRVGDIPlusGraphicInterface::SetEndCap(Pointer RVCanvas, TRVLineCap LineCap) {
  if (TGPPen* p = Ctx(RVCanvas)->FPen.get()) p->SetEndCap(ToCap(LineCap));
}

// The smoothing mode belongs to the whole drawing and not to the pen, so it also changes the edges
// of later fills and survives a change of pen.
void TRVGDIPlusGraphicInterface::SetPenAntiAliasing(Pointer RVCanvas, Boolean Value) {
  Ctx(RVCanvas)->FGraphics->SetSmoothingMode(Value ? SmoothingModeHighQuality : SmoothingModeNone);
}

// Only the colour and the clear style are taken over: a hatched brush fills solid with its colour.
// A nil brush changes nothing, while bsClear goes through clNone and removes the current brush.
void TRVGDIPlusGraphicInterface::SetBrush(Pointer RVCanvas, TBrush* Brush, Byte Opacity) {
  if (Brush) SetBrush(RVCanvas, Brush->GetStyle() == bsClear ? clNone : Brush->GetColor(), Opacity);
}

void TRVGDIPlusGraphicInterface::SetBrush(Pointer RVCanvas, TColor Color, Byte Opacity) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  // clNone has to be caught before ToARGB, which would otherwise resolve it as if it were a real
  // colour and give a visible fill.
  if (Color == clNone)
    c->FBrush.reset();
  else
    c->FBrush = std::make_unique<TGPSolidBrush>(ToARGB(Color, Opacity));
}

void TRVGDIPlusGraphicInterface::Ellipse(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  // An outline of width w covers w + 1 pixels, hence the correction: X1 = 10 and X2 = 20 give w =
  // 9, so a one-pixel outline covers columns 10 to 19 and leaves 20 free. The subtraction is done
  // in 64 bits because coordinates of opposite sign can differ by more than an Integer holds, as
  // with -2,000,000,000 and 2,000,000,000.
  float w = float(Int64(X2) - X1 - FCorrection), h = float(Int64(Y2) - Y1 - FCorrection);
  if (c->FBrush) c->FGraphics->FillEllipse(*c->FBrush, float(X1), float(Y1), w, h);
  if (c->FPen) c->FGraphics->DrawEllipse(*c->FPen, float(X1), float(Y1), w, h);
}

void TRVGDIPlusGraphicInterface::Rectangle(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  float w = float(Int64(X2) - X1 - FCorrection), h = float(Int64(Y2) - Y1 - FCorrection);
  // The fill comes first so that the outline, which straddles the edge, stays whole on top of it.
  if (c->FBrush) c->FGraphics->FillRectangle(*c->FBrush, float(X1), float(Y1), w, h);
  if (c->FPen) c->FGraphics->DrawRectangle(*c->FPen, float(X1), float(Y1), w, h);
}

// Angles are handed on unchanged in the GDI+ sense: degrees, clockwise from the positive x axis.
// Start 0 with sweep 90 is therefore the lower right quarter of the ellipse that fits the box.
void TRVGDIPlusGraphicInterface::Pie(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                                     Double StartAngle, Double SweepAngle) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  float w = float(Int64(X2) - X1 - FCorrection), h = float(Int64(Y2) - Y1 - FCorrection);
  if (c->FBrush) c->FGraphics->FillPie(*c->FBrush, float(X1), float(Y1), w, h, float(StartAngle), float(SweepAngle));
  if (c->FPen) c->FGraphics->DrawPie(*c->FPen, float(X1), float(Y1), w, h, float(StartAngle), float(SweepAngle));
}

void TRVGDIPlusGraphicInterface::Arc(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                                     Double StartAngle, Double SweepAngle) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  float w = float(Int64(X2) - X1 - FCorrection), h = float(Int64(Y2) - Y1 - FCorrection);
  // An arc encloses no area, so the brush is not consulted; without a pen nothing appears.
  if (c->FPen) c->FGraphics->DrawArc(*c->FPen, float(X1), float(Y1), w, h, float(StartAngle), float(SweepAngle));
}

// The outline is closed from the last point back to the first, so callers need not repeat the
// first point.
void TRVGDIPlusGraphicInterface::Polygon(Pointer RVCanvas, const std::vector<TPoint>& Points) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  std::vector<TGPPointF> pts = ToPoints(Points);
  if (c->FBrush) c->FGraphics->FillPolygon(*c->FBrush, pts);
  if (c->FPen) c->FGraphics->DrawPolygon(*c->FPen, pts);
}

// Uses a brush of its own that ends with the call, so the context's brush is neither used nor
// replaced. Both colours are opaque here; translucent ends need SetRectangleGradientBrush.
void TRVGDIPlusGraphicInterface::RectangleGradient(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                                                   TColor Color1, TColor Color2, Boolean Vertical) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  TGPRectF r{float(X1), float(Y1), float(Int64(X2) - X1), float(Int64(Y2) - Y1)};
  TGPLinearGradientBrush brush(r, ToARGB(Color1, 255), ToARGB(Color2, 255),
                               Vertical ? LinearGradientModeVertical : LinearGradientModeHorizontal);
  // The fill takes the full extent and only the outline below is corrected: for X1 = 10 and X2 =
  // 20 the fill is 10 wide and the outline 9, so both end at column 19.
  c->FGraphics->FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
  if (c->FPen)
    c->FGraphics->DrawRectangle(*c->FPen, r.X, r.Y, float(Int64(X2) - X1 - FCorrection),
                                float(Int64(Y2) - Y1 - FCorrection));
}

// The colours run across the rectangle given here, not across the shape drawn later, so pass the
// bounds of the shape to be filled. The brush replaces the current one and stays until the next
// brush setter. Opacities 255 and 0 make the fill fade from solid to invisible.
void TRVGDIPlusGraphicInterface::SetRectangleGradientBrush(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2,
                                                           Integer Y2, TColor Color1, TColor Color2, Boolean Vertical,
                                                           Byte Opacity1, Byte Opacity2) {
  TGPRectF r{float(X1), float(Y1), float(Int64(X2) - X1), float(Int64(Y2) - Y1)};
  Ctx(RVCanvas)->FBrush = std::make_unique<TGPLinearGradientBrush>(
      r, ToARGB(Color1, Opacity1), ToARGB(Color2, Opacity2),
      Vertical ? LinearGradientModeVertical : LinearGradientModeHorizontal);
}

// Both ends are used as given; the correction concerns boxes only.
void TRVGDIPlusGraphicInterface::Line(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  if (c->FPen) c->FGraphics->DrawLine(*c->FPen, float(X1), float(Y1), float(X2), float(Y2));
}

void TRVGDIPlusGraphicInterface::MoveTo(Pointer RVCanvas, Integer X, Integer Y) { Ctx(RVCanvas)->FPoint = TPoint(X, Y); }

void TRVGDIPlusGraphicInterface::LineTo(Pointer RVCanvas, Integer X, Integer Y) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  // The current point moves on below even when there is no pen and Line draws nothing, so a chain
  // of LineTo calls keeps its place.
  Line(RVCanvas, c->FPoint.X, c->FPoint.Y, X, Y);
  c->FPoint = TPoint(X, Y);
}

void TRVGDIPlusGraphicInterface::BeginPath(Pointer RVCanvas) {
  // Drops the previous path. With the alternate rule, areas covered an even number of times stay
  // empty: a rectangle added inside another one leaves a hole, and FillPath paints a frame.
  Ctx(RVCanvas)->FPath = std::make_unique<TGPGraphicsPath>(FillModeAlternate);
}

// The path stays until the next BeginPath or the end of the context.
void TRVGDIPlusGraphicInterface::EndPath(Pointer) {}

// Shapes added before any BeginPath have no path to go to and are dropped.
void TRVGDIPlusGraphicInterface::PathAddEllipse(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  if (TGPGraphicsPath* p = Ctx(RVCanvas)->FPath.get())
    p->AddEllipse(float(X1), float(Y1), float(Int64(X2) - X1 - FCorrection), float(Int64(Y2) - Y1 - FCorrection));
}

void TRVGDIPlusGraphicInterface::PathAddRect(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  // The correction is applied when the shape is added, so changing the mode afterwards does not
  // alter what the path already holds.
  if (TGPGraphicsPath* p = Ctx(RVCanvas)->FPath.get())
    p->AddRectangle(float(X1), float(Y1), float(Int64(X2) - X1 - FCorrection), float(Int64(Y2) - Y1 - FCorrection));
}

// In GDI+ an arc or a line continues the open figure: a straight segment joins it to the previous
// end point. Call PathCloseFigure first where no joining segment is wanted.
void TRVGDIPlusGraphicInterface::PathAddArc(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                                            Double StartAngle, Double SweepAngle) {
  if (TGPGraphicsPath* p = Ctx(RVCanvas)->FPath.get())
    p->AddArc(float(X1), float(Y1), float(Int64(X2) - X1 - FCorrection), float(Int64(Y2) - Y1 - FCorrection),
              float(StartAngle), float(SweepAngle));
}

void TRVGDIPlusGraphicInterface::PathAddLine(Pointer RVCanvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  if (TGPGraphicsPath* p = Ctx(RVCanvas)->FPath.get()) p->AddLine(float(X1), float(Y1), float(X2), float(Y2));
}

void TRVGDIPlusGraphicInterface::PathAddPolygon(Pointer RVCanvas, const std::vector<TPoint>& Points) {
  if (TGPGraphicsPath* p = Ctx(RVCanvas)->FPath.get()) p->AddPolygon(ToPoints(Points));
}

void TRVGDIPlusGraphicInterface::PathCloseFigure(Pointer RVCanvas) {
  if (TGPGraphicsPath* p = Ctx(RVCanvas)->FPath.get()) p->CloseFigure();
}

// Drawing does not use the path up, so one path can be filled and stroked in separate calls, with
// another pen or brush in between.
void TRVGDIPlusGraphicInterface::FillPath(Pointer RVCanvas, Boolean ALine, Boolean ABack) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  if (!c->FPath) return;
  if (ABack && c->FBrush) c->FGraphics->FillPath(*c->FBrush, *c->FPath);
  if (ALine && c->FPen) c->FGraphics->DrawPath(*c->FPen, *c->FPath);
}

// Lets a shape be filled in the line colour. SetPen makes only opaque pens, so the brush comes out
// opaque too, and having no pen turns into having no brush.
void TRVGDIPlusGraphicInterface::SetPenColorToBrush(Pointer RVCanvas) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  if (!c->FPen)
    c->FBrush.reset();
  else
    c->FBrush = std::make_unique<TGPSolidBrush>(c->FPen->GetColor());
}

// The copy belongs to the caller and outlives the context. It ends up either in SetRVBrush, which
// takes it over, or with the caller to delete; nil stands for no brush.
Pointer TRVGDIPlusGraphicInterface::CloneBrush(Pointer RVCanvas) {
  TRVGDIPlusCanvas* c = Ctx(RVCanvas);
  return c->FBrush ? c->FBrush->Clone() : nullptr;
}

// The context becomes the owner and deletes the brush it held before. Hand each clone over once
// only, or two owners would delete it; nil removes the fill.
void TRVGDIPlusGraphicInterface::SetRVBrush(Pointer RVCanvas, Pointer Brush) {
  Ctx(RVCanvas)->FBrush.reset(static_cast<TGPBrush*>(Brush));
}

void TRVGDIPlusGraphicInterface::SetCoordCorrectionMode(Boolean Correct) { FCorrection = Correct ? 1 : 0; }

// ---- Not offered ----------------------------------------------------------------------------

void TRVGDIPlusGraphicInterface::TextOut(TCanvas*, Integer, Integer, PWideChar, Integer, Boolean) {
  // The overrides with a result have no return statement after this call, so they rely on it never
  // coming back.
  RaiseMethodNotImplemented();
}
TSize TRVGDIPlusGraphicInterface::TextSizeBasic(TCanvas*, PWideChar, Integer, Boolean) { RaiseMethodNotImplemented(); }
Cardinal TRVGDIPlusGraphicInterface::GetOutlineTextMetrics(TCanvas*, Cardinal, OUTLINETEXTMETRICW*) {
  RaiseMethodNotImplemented();
}
Boolean TRVGDIPlusGraphicInterface::GetTextMetrics(TCanvas*, TEXTMETRICW&) { RaiseMethodNotImplemented(); }
Boolean TRVGDIPlusGraphicInterface::FontHasLigationGlyphs(TCanvas*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::SetTextAlign(TCanvas*, Cardinal) { RaiseMethodNotImplemented(); }
Cardinal TRVGDIPlusGraphicInterface::GetTextAlign(TCanvas*) { RaiseMethodNotImplemented(); }
Integer TRVGDIPlusGraphicInterface::GetTextCharacterExtra(TCanvas*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::SetTextCharacterExtra(TCanvas*, Integer) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::GetTextExtentExPoint(TCanvas*, PWideChar, Integer, Integer, Boolean, Boolean,
                                                      PInteger, Integer&, TSize&) {
  RaiseMethodNotImplemented();
}
void TRVGDIPlusGraphicInterface::SetLogFont(TCanvas*, const LOGFONTW&) { RaiseMethodNotImplemented(); }
NativeUInt TRVGDIPlusGraphicInterface::SetFontHandle(TCanvas*, NativeUInt) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::SetDiagonalBrush(TCanvas*, TColor, TColor, Integer, Integer) {
  RaiseMethodNotImplemented();
}
// Canvases have to come from another graphic interface; this one only draws on a canvas passed to
// InitDrawing.
TCanvas* TRVGDIPlusGraphicInterface::CreateScreenCanvas() { RaiseMethodNotImplemented(); }
TCanvas* TRVGDIPlusGraphicInterface::CreateScreenCompatibleCanvas() { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::DestroyScreenCanvas(TCanvas*) { RaiseMethodNotImplemented(); }
TCanvas* TRVGDIPlusGraphicInterface::CreateCompatibleCanvas(TCanvas*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::DestroyCompatibleCanvas(TCanvas*) { RaiseMethodNotImplemented(); }
TCanvas* TRVGDIPlusGraphicInterface::CreatePrinterCanvas() { RaiseMethodNotImplemented(); }
// Even a plain question raises instead of answering False, so a caller cannot use it to find out
// what is supported.
Boolean TRVGDIPlusGraphicInterface::PrinterSupportsCopies(Integer) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::GetViewportExtEx(TCanvas*, TSize&) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::GetViewportOrgEx(TCanvas*, TPoint&) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::GetWindowExtEx(TCanvas*, TSize&) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::GetWindowOrgEx(TCanvas*, TPoint&) { RaiseMethodNotImplemented(); }
// The exception comes before any work, so the parameter for the previous extent is left unwritten.
void TRVGDIPlusGraphicInterface::SetViewportExtEx(TCanvas*, Integer, Integer, TSize*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::SetViewportOrgEx(TCanvas*, Integer, Integer, TPoint*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::SetWindowExtEx(TCanvas*, Integer, Integer, TSize*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::SetWindowOrgEx(TCanvas*, Integer, Integer, TPoint*) { RaiseMethodNotImplemented(); }
Integer TRVGDIPlusGraphicInterface::GetMapMode(TCanvas*) { RaiseMethodNotImplemented(); }
Integer TRVGDIPlusGraphicInterface::SetMapMode(TCanvas*, Integer) { RaiseMethodNotImplemented(); }
Boolean TRVGDIPlusGraphicInterface::SetGraphicsMode(TCanvas*, Boolean) { RaiseMethodNotImplemented(); }
Boolean TRVGDIPlusGraphicInterface::IsAdvancedGraphicsMode(TCanvas*) { RaiseMethodNotImplemented(); }
Boolean TRVGDIPlusGraphicInterface::GetWorldTransform(TCanvas*, XFORM&) { RaiseMethodNotImplemented(); }
Boolean TRVGDIPlusGraphicInterface::SetWorldTransform(TCanvas*, const XFORM&) { RaiseMethodNotImplemented(); }
Boolean TRVGDIPlusGraphicInterface::ModifyWorldTransform(TCanvas*, const XFORM&) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::InvalidateRect(TControl*, const TRect*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::IntersectClipRect(TCanvas*, Integer, Integer, Integer, Integer) {
  RaiseMethodNotImplemented();
}
void TRVGDIPlusGraphicInterface::ExcludeClipRect(TCanvas*, Integer, Integer, Integer, Integer) {
  RaiseMethodNotImplemented();
}
void TRVGDIPlusGraphicInterface::IntersectClipRectEx(TCanvas*, Integer, Integer, Integer, Integer, NativeUInt&) {
  RaiseMethodNotImplemented();
}
void TRVGDIPlusGraphicInterface::GetClipRgn(TCanvas*, NativeUInt&) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::RemoveClipRgn(TCanvas*, NativeUInt&) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::RestoreClipRgn(TCanvas*, NativeUInt) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::IntersectClipRgn(TCanvas*, NativeUInt) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::UnionClipRgn(TCanvas*, NativeUInt) { RaiseMethodNotImplemented(); }
// Release calls raise like the rest, so clean-up code must use the interface that made the region.
void TRVGDIPlusGraphicInterface::FreeClipRgn(NativeUInt) { RaiseMethodNotImplemented(); }
Integer TRVGDIPlusGraphicInterface::SaveCanvasState(TCanvas*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::RestoreCanvasState(TCanvas*, Integer) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::FillColorRect(TCanvas*, const TRect&, TColor) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::Polyline(TCanvas*, const TPoint*, Integer) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::DrawBitmap(TCanvas*, Integer, Integer, TBitmap*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::StretchDrawBitmap(TCanvas*, const TRect&, TBitmap*) { RaiseMethodNotImplemented(); }
void TRVGDIPlusGraphicInterface::DrawImageList(TCanvas*, TCustomImageList*, Integer, Integer, Integer, TColor,
                                               Integer) {
  RaiseMethodNotImplemented();
}
Integer TRVGDIPlusGraphicInterface::GetDeviceCaps(TCanvas*, Integer) { RaiseMethodNotImplemented(); }
TCustomRVGlyphDXData* TRVGDIPlusGraphicInterface::GetGlyphDX(TCanvas*, PWideChar, Integer, Integer, Integer, Boolean,
                                                             Boolean, Boolean, Boolean, Integer, Integer) {
  RaiseMethodNotImplemented();
}
void TRVGDIPlusGraphicInterface::TextOutWithDX(TCanvas*, Integer, Integer, PWideChar, Integer, Boolean,
                                               TCustomRVGlyphDXData*) {
  RaiseMethodNotImplemented();
}
Integer TRVGDIPlusGraphicInterface::GetExpandableCharCount(TCanvas*, PWideChar, Integer, Boolean, Boolean) {
  RaiseMethodNotImplemented();
}
void TRVGDIPlusGraphicInterface::GetOutermostNonExpandableCharacters(TCanvas*, PWideChar, Integer, Boolean, Boolean,
                                                                     Boolean, Boolean, Integer&, Integer&) {
  RaiseMethodNotImplemented();
}
Boolean TRVGDIPlusGraphicInterface::GetCaretPositions(TCanvas*, PWideChar, Integer, Integer, Integer, Boolean, Boolean,
                                                      PInteger, Integer, Integer) {
  RaiseMethodNotImplemented();
}
Boolean TRVGDIPlusGraphicInterface::DoesTextOutSupportSpacing(Integer, Boolean) { RaiseMethodNotImplemented(); }
Boolean TRVGDIPlusGraphicInterface::PreferMaxFit(TCanvas*, Boolean, Boolean, Integer, Integer) {
  RaiseMethodNotImplemented();
}
// A translucent rectangle is available on the context side instead: SetBrush with an opacity, then
// Rectangle.
void TRVGDIPlusGraphicInterface::FillRectAlpha(TCanvas*, const TRect&, TColor, Byte) { RaiseMethodNotImplemented(); }
