// Painting a formatted document: paragraph backgrounds and borders, text backgrounds, page
// breaks, text runs with the selection, objects through their own painting, special-character
// marks, checkpoints, placeholders and live-spelling marks, in that order, over the draw items of
// a band; the document background and what lies under one item.
#include <algorithm>
#include <memory>
#include <vector>

#include "CRVFData.h"
#include "Controls.h"
#include "FontTypes.h"
#include "Graphics.h"
#include "RVDataRootProps.h"
#include "RVBack.h"
#include "RVFontInfo.h"
#include "RVFormatUtils.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVRectItem.h"
#include "RVScroll.h"
#include "RVSelectionHandles.h"
#include "RVStyle.h"
#include "RVStyleValues.h"
#include "RVUni.h"
#include "RVWordPaint.h"
#include "WinGdi.h"

// Switches ParagraphMark between two sets of marks: the paragraph end becomes an arrow instead of
// the pilcrow, and the line break takes another arrow.
bool RVAlternativeSpecialMarks = false;
// Printing leaves out special characters unless this is set, even when the document shows them on
// screen.
bool RVSpecialCharactersInPrint = false;
// When set, DrawText adds a visible space to a run that is followed by text which is not
// displayed.
bool RVShowWrapSpace = false;

namespace {

// Items of this style get no paragraph background or border.
constexpr Integer kBreakStyle = -1;
// Items of this style are left out of the full-height selection band in PaintItem.
constexpr Integer kMarkerStyle = -11;
// Marks of the paragraph structure: as text, and as characters of the symbol fonts.
constexpr Char kPilcrow = 0x00B6;
constexpr Char kSymbolReturnArrow = 0xF0BF;
constexpr Char kSymbolDownArrow = 0xF0AF;
// The outline level is added to this base: level 1 gives 0xF08C and level 9 gives 0xF094.
constexpr Char kDingbatOutlineBase = 0xF08B;
constexpr Integer kMinMarkFontSize = 12;

// Letters from A to Z are lowered before the comparison, and the whole name has to match, so
// "Symbol" is found while a longer name that begins with it is not.
bool IsSymbolFontName(const UnicodeString& Name) {
  static const char16_t* const names[] = {u"symbol", u"wingdings", u"wingdings 2", u"wingdings 3", u"webdings"};
  UnicodeString lower;
  for (Char c : Name) lower += (c >= u'A' && c <= u'Z') ? Char(c + 32) : c;
  for (const char16_t* n : names)
    if (lower == n) return true;
  return false;
}

// One PaintTo call: what it keeps while it runs, and its passes.
class TPaintPass {
 public:
  // The canvas and the data are borrowed, and both have to live until Run returns.
  TPaintPass(TCustomRVFormattedData* AData, TCanvas* ACanvas) : Data(AData), Canvas(ACanvas) {}

  TCustomRVFormattedData* Data;
  TCanvas* Canvas;
  // Text is measured on this canvas. When it is not the target canvas, Scaled is set and measured
  // values have to be converted before they are used for drawing.
  TCanvas* FormatCanvas = nullptr;
  bool Scaled = false;
  TRVStyle* Style = nullptr;
  TRVGraphicInterface* GI = nullptr;
  TControl* Control = nullptr;
  Integer PPI = 96, LeftMargin = 0, RightMargin = 0, BottomMargin = 0, MaxTextWidth = 0;
  bool ClipUsable = false;
  // The same clip twice: DocClip in document coordinates, for comparison with draw items, and Clip
  // with its corner at 0, 0, for comparison with what is drawn.
  TRect DocClip, Clip;
  // Subtracting these from a document position gives the canvas position.
  Integer XOffs = 0, YOffs = 0;
  // First and Last limit the band and may be narrowed on the way. LastPainted is the last draw
  // item the main pass really reached, which the end checkpoint and the handles rely on.
  Integer First = -1, Last = -1, LastPainted = -1;
  // Empty when the tops stand as the formatting left them; otherwise it holds a top for each draw
  // item. Y reads from whichever applies.
  std::unique_ptr<TRVIntegerList> Tops;
  TRVTextDrawStates TextBase;
  TRVItemDrawStates ItemBase;
  bool Focused = false;
  bool SpecialShown = false;
  // The style whose font is now on the target canvas. A pass that changes the font in another way
  // sets it to -1, or the next text of that style would be drawn in the wrong font.
  Integer LastStyle = -1;
  bool LastHover = false;
  TRVBiDiMode LastParaBiDi = rvbdUnspecified;
  Integer SelStartNo = -1, SelEndNo = -1, SelStartOffs = 0, SelEndOffs = 0;
  bool SelLines = false;
  Integer LineTop = 0, LineBottom = 0;
  // The paragraph of the draw item the main pass is at. PaintItem looks up its own paragraph
  // instead, because it is also called outside that pass.
  Integer ParaNo = 0;
  std::vector<Integer> Placeholders;
  // How far the glyphs of each text style met can reach above and below their baseline (canvas
  // pixels, from the font's bounding box); -1 before it is known.
  std::vector<std::pair<Integer, Integer>> InkReach;

  bool StrictTop = false, StrictBottom = false, Inplace = false, PrintMode = false, UseWordPainters = false;
  Integer ExtraX = 0, ExtraY = 0, MinD = 0, MaxD = 0;
  TRVMultiDrawItemPart* MinPart = nullptr;
  TRVMultiDrawItemPart* MaxPart = nullptr;
  bool ForMetafile = false;

  void Run(const TRect& AClipRect);

 private:
  TRVDrawLineInfo* DI(Integer D) const { return Data->DrawItems[D]; }
  Integer Count() const { return Data->DrawItems.Count(); }
  // Drawing positions come from here and not from Top, so that transformed lines are drawn where
  // they belong.
  Integer Y(Integer D) const { return Tops ? Tops->Get(D) : DI(D)->Top; }
  bool ItemStart(Integer D) const { return D == 0 || DI(D - 1)->ItemNo != DI(D)->ItemNo; }
  bool Completely() const { return Data->State.Contains(rvstCompletelySelected); }
  bool Hovered(Integer D) const {
    return Data->State.Contains(rvstDrawHover) && D >= Data->PointerState().LastJumpDIMovedAboveFirst &&
           D <= Data->PointerState().LastJumpDIMovedAboveLast;
  }
  // A draw item that sticks out below the clip is left out whole: with the clip ending at 500, one
  // that runs from 490 to 510 is not drawn.
  bool SkippedByStrictBottom(Integer D) const {
    return ClipUsable && StrictBottom && DocClip.Bottom < DI(D)->Top + DI(D)->Height;
  }
  Integer Px(TRVStyleLength V) const { return Style->GetAsPixels(V, PPI, 0); }
  // Where bitmaps composed on paper may show: the clip, or all the canvas shows without one.
  TRect ComposeArea() const { return Clip.IsEmpty() ? Canvas->GetClipRect() : Clip; }
  // Checkpoint lines span the control (the document's client width without one).
  Integer ControlWidth() const { return Control ? Control->Width() : Data->GetWidth(); }
  // The drawn bounds of the line holding D: tops from Y, no space above.
  void LineBounds(Integer D, Integer& Top, Integer& Bottom) const;
  Integer LineTopOf(Integer D) const {
    Integer t = 0, b = 0;
    LineBounds(D, t, b);
    return t;
  }

  void ParagraphBackgrounds();
  void FloatingAbove();
  void TextBackgrounds();
  void SoftPageBreaks();
  void MainPass();
  void WordPainters();
  void EndCheckpoint();

  void ApplyFont(Integer StyleNo, bool Hover, TRVBiDiMode ParaBiDi, bool ToFormatCanvas);
  // No glyph, line or highlight of text draw item D can show inside the clip.
  bool TextOutsideClip(Integer D, Integer StyleNo);
  void DrawTextItem(Integer D, Integer StyleNo, bool Hover);
  void DrawText(Integer D, Integer StyleNo, const TRVUnicodeString& Text, bool Selected, bool Hover, Integer Index1,
                Integer Index2, bool Part);
  void PaintItem(Integer D);
  bool PrintItemToBitmap(Integer D, TCustomRVItemInfo* Item, Integer X, Integer Y, TRVItemDrawStates States);
  // The active item's placeholder shows even when special characters are hidden.
  bool PlaceholderShown(TCustomRVItemInfo* Item) const {
    return Item == Data->PointerState().ActiveItem || (SpecialShown && RVShownSpecialCharacters.Contains(rvsscPlaceholder));
  }
  void ParagraphMark(Integer D);
  bool LastOnWrappedLine(Integer D) const;
  bool FollowedByUndisplayedText(Integer D) const;
  TRVUnicodeString DisplayText(Integer D, Integer StyleNo) const;
};

// The walk goes back to the draw item that starts the line and then forward to the next line
// start. Two draw items at 100 with height 20 and at 95 with height 30, without space below, give
// 95 to 125.
void TPaintPass::LineBounds(Integer D, Integer& Top, Integer& Bottom) const {
  Integer first = D;
  while (first > 0 && !DI(first)->FromNewLine) --first;
  Top = Y(first);
  Bottom = Y(first) + DI(first)->Height + DI(first)->GetExtraSpaceBelow();
  for (Integer i = first + 1; i < Count() && !DI(i)->FromNewLine; ++i) {
    Top = std::min(Top, Y(i));
    Bottom = std::max(Bottom, Y(i) + DI(i)->Height + DI(i)->GetExtraSpaceBelow());
  }
}

bool TPaintPass::LastOnWrappedLine(Integer D) const { return Data->IsDrawItemLastOnWrappedLine(D); }

bool TPaintPass::FollowedByUndisplayedText(Integer D) const { return Data->IsDrawItemFollowedByUndisplayedText(D); }

// The text as it appears, which can differ from the stored one through capitals, special
// characters and the end of a wrapped line. Lengths and indexes used for drawing have to be
// checked against this text.
TRVUnicodeString TPaintPass::DisplayText(Integer D, Integer StyleNo) const {
  TFontInfo* fi = Style->TextStyles()->GetItem(StyleNo);
  TRVUnicodeString shown;
  RVGetDisplayText(Data->DrawItems.GetString(D, Data->Items()), fi->StyleEx().Contains(rvfsAllCaps),
                   LastOnWrappedLine(D), SpecialShown, false, fi->IsSymbolCharset(), shown);
  return shown;
}

void TPaintPass::Run(const TRect& AClipRect) {
  // 1. What the passes share.
  Style = Data->GetRVStyle();
  // Without a style sheet or a canvas nothing is painted, and the passes below can use both
  // without asking again.
  if (!Style || !Canvas) return;
  FormatCanvas = Data->GetFormatCanvasEx(Canvas);
  if (!FormatCanvas) FormatCanvas = Canvas;
  Scaled = FormatCanvas != Canvas;
  GI = Style->GraphicInterface();
  Control = Data->GetParentControl();
  PPI = Data->GetPixelsPerInch();
  LeftMargin = Style->StandardPixelsToPixels(Data->GetLeftMargin(), PPI);
  RightMargin = Style->StandardPixelsToPixels(Data->GetRightMargin(), PPI);
  BottomMargin = Style->StandardPixelsToPixels(Data->GetBottomMargin(), PPI);
  MaxTextWidth = Style->StandardPixelsToPixels(Data->GetMaxTextWidth(), PPI);
  Data->GetSelBounds(SelStartNo, SelEndNo, SelStartOffs, SelEndOffs, true);
  SelLines = SelStartNo >= 0 && Style->SelectionStyle() == rvssLines;
  // An empty rectangle means no clip. With rotation or reversed line order, document tops no
  // longer follow the order on screen, so the clip cannot narrow the band and all draw items are
  // visited.
  ClipUsable = AClipRect != TRect() && !Data->IsRotationUsed() && !Data->IsLineOrderReversed();
  DocClip = AClipRect;
  DocClip.Offset(Data->GetHOffs(), Data->GetVOffs());
  // The canvas begins at the clip's corner. With a scroll offset of 50, a clip that starts at 10
  // and no extra offset, XOffs is 60, and a draw item at 75 is drawn at 15.
  XOffs = Data->GetHOffs() + AClipRect.Left + ExtraX;
  YOffs = Data->GetVOffs() + AClipRect.Top + ExtraY;
  Clip = TRect(0, 0, AClipRect.Width(), AClipRect.Height());
  Canvas->Brush()->SetStyle(bsClear);
  SpecialShown = Data->AreSpecialCharactersShown() && (!PrintMode || RVSpecialCharactersInPrint);
  // The control chain's focus and state (a control that is no scroller counts as unfocused and
  // enabled).
  auto* scroller = dynamic_cast<TRVScroller*>(Control);
  Focused = scroller && scroller->FocusedEx();
  const bool disabled = scroller && !scroller->EnabledEx();
  if (Focused) {
    TextBase.Include(rvtsControlFocused);
    ItemBase.Include(rvidsControlFocused);
  }
  if (disabled) {
    TextBase.Include(rvtstControlDisabled);
    ItemBase.Include(rvidsControlDisabled);
  }
  // Items learn from this state that live-spelling marks are wanted, while the marks of this
  // document's own text are drawn in WordPainters.
  if (UseWordPainters) ItemBase.Include(rvidsUseWordPainters);

  // 2. The band of draw items.
  if (Count() == 0) return;
  // GetFirstVisible may give a negative number, which is raised to the first draw item.
  First = ClipUsable ? std::max<Integer>(Data->GetFirstVisible(DocClip.Top), 0) : 0;
  Last = Count() - 1;
  Tops = Data->BuildTransformedYCoords();

  // 3. A line cut by the top edge is left out: painting starts with the first line that has a
  // draw item at or below it.
  if (StrictTop && ClipUsable) {
    bool seenBelow = false;
    for (Integer i = First; i <= Last; ++i) {
      if (DI(i)->FromNewLine) {
        // With the clip's top at 100 and lines at 80, 105 and 130, First moves to the line at 80
        // and then to the one at 105, which sets the flag; the line at 130 ends the search with
        // First on 105.
        if (seenBelow) break;
        First = i;
      }
      if (DI(i)->Top >= DocClip.Top) seenBelow = true;
    }
  }

  // This pass comes first for two reasons: backgrounds lie under everything else, and it shortens
  // Last for the passes that follow.
  ParagraphBackgrounds();  // 4 (also ends the band at the clip's bottom)
  FloatingAbove();         // 5
  // Simple text backgrounds need no pass of their own, since the brush set in DrawText draws them
  // together with the characters.
  if (Style->OnDrawTextBack || Style->TextBackgroundKind() != rvtbkSimple) TextBackgrounds();  // 6
  if (Data->GetSoftPageBreaks() && Data->GetOptions().Contains(rvoShowPageBreaks)) SoftPageBreaks();  // 7
  MainPass();  // 8
  // 9. Placeholders lie over the text.
  if (!PrintMode)
    for (Integer D : Placeholders) PaintItem(D);
  if (UseWordPainters && !PrintMode) WordPainters();  // 10
  EndCheckpoint();                                     // 11
  // 12. The touch selection handles of this document's selection; an in-place editor painted on
  // its owner's canvas shows only those whose draw items lie in the painted band.
  if (UseWordPainters && !PrintMode)
    if (TRVSelectionHandles* handles = Data->GetSelectionHandles(); handles && handles->RVData == Data) {
      // An editor on its owner's canvas shows a handle when the end it marks was painted in this
      // call; a document on its own canvas shows both.
      const bool draw1 = !Inplace || (SelStartNo >= First && SelStartNo <= LastPainted);
      const bool draw2 = !Inplace || (SelEndNo >= First && SelEndNo <= LastPainted);
      handles->Draw(Canvas, XOffs, YOffs, Style, draw1, draw2);
    }
  Data->PaintOverlay(Canvas, XOffs, YOffs, First, LastPainted, PrintMode, StrictTop, StrictBottom);  // 13
  // ParagraphMark leaves the canvas aligned to the baseline, and whoever draws on it next expects
  // the default.
  GI->SetTextAlign(Canvas, 0);  // 14
}

// ---------------------------------------------------------------------------------------------
// Paragraph backgrounds and borders

void TPaintPass::ParagraphBackgrounds() {
  // The walk back to the paragraph's start lets a background that begins above the band be painted
  // with its full rectangle; from First on, the paragraph's start would not be met at all.
  Integer i = First;
  while (i > 0 && !(ItemStart(i) && Data->IsDisplayedParaStart(DI(i)->ItemNo))) --i;
  const bool rotated = Data->IsRotationUsed();
  bool below = false;
  for (; i <= Last; ++i) {
    TRVDrawLineInfo* d = DI(i);
    // Once a draw item below the clip has been met, the next line start ends the band. The rest of
    // that line still belongs to it, because draw items on one line can have different tops.
    if (below && d->FromNewLine) {
      Last = std::min(Last, i);
      break;
    }
    if (ClipUsable && !rotated && d->Top > DocClip.Bottom) below = true;
    // A paragraph is handled once, at the draw item that starts it; its other draw items are
    // measured in the inner loop.
    if (!ItemStart(i) || !Data->IsDisplayedParaStart(d->ItemNo)) continue;
    const Integer paraNo = Data->GetItemPara(d->ItemNo);
    TParaInfo* para = Style->ParaStyles()->GetItem(paraNo);
    if (i > MaxD || Data->GetItem(d->ItemNo)->StyleNo == kBreakStyle) continue;
    // With no border, no colour and no handler there is nothing to show, and measuring the
    // paragraph is saved.
    if (para->Border()->Style() == rvbNone && para->Background()->Color() == clNone && !Style->OnDrawParaBack)
      continue;
    // 1. The horizontal extent of the text area of the paragraph.
    TRect r;
    // A negative first-line indent moves the left edge out, a positive one does not. Left indent
    // 40 with first indent -15 puts the edge 25 from the margin; with +15 it stays at 40.
    r.Left = LeftMargin + Px(para->LeftIndent()) + std::min<Integer>(Px(para->FirstIndent()), 0);
    // The right edge follows the client width when that option is set, else the area width, else
    // the fixed maximum text width when one is given.
    if (Data->GetOptions().Contains(rvoClientTextWidth))
      r.Right = Data->GetWidthRot() - Px(para->RightIndent()) - RightMargin;
    else if (MaxTextWidth < 1)
      r.Right = Data->GetAreaWidthRot() - Px(para->RightIndent()) - RightMargin;
    else
      r.Right = LeftMargin + MaxTextWidth - Px(para->RightIndent());
    // 2. The vertical extent of its draw items (from MinD on); the right edge covers them all.
    bool any = false;
    Integer lastItemNo = d->ItemNo;
    // The loop runs to the paragraph's end and not to Last, so the rectangle has the same bottom
    // whichever band is being repainted. Stopping at Last would draw a border line in the middle
    // of the paragraph.
    for (Integer j = i; j < Count(); ++j) {
      TRVDrawLineInfo* e = DI(j);
      if (j > i && ItemStart(j) && Data->IsDisplayedParaStart(e->ItemNo)) break;
      lastItemNo = e->ItemNo;
      if (j < MinD) continue;
      r.Right = std::max(r.Right, e->Left + e->Width);
      const Integer top = Y(j) - e->GetExtraSpaceAbove(), bottom = Y(j) + e->Height + e->GetExtraSpaceBelow();
      // The first draw item counted sets the top and bottom and the later ones widen them; without
      // the flag the zeros of a new rectangle would take part in the minimum.
      r.Top = any ? std::min(r.Top, top) : top;
      r.Bottom = any ? std::max(r.Bottom, bottom) : bottom;
      any = true;
    }
    // All the draw items of the paragraph lie before MinD, so there is no extent to paint.
    if (!any) continue;
    // 3. To the canvas; the background grows by its padding.
    r.Offset(-XOffs, -YOffs);
    --r.Right;
    --r.Bottom;
    TRect back = r;
    para->Background()->PrepareDraw(back, Style, PPI);
    // These fields tell a drawing handler which item and document the rectangle belongs to and how
    // far the canvas is shifted.
    Style->ItemNo = lastItemNo;
    Style->RVData = Data;
    Style->XShiftParam = XOffs;
    Style->YShiftParam = YOffs;
    // 4. A semi-transparent colour on paper is composed over what lies beneath, only where the
    // clip lets it show.
    const TRVBackgroundRect* bg = para->Background();
    TRect part;
    // An opacity of 100000 is fully opaque. Below that, the colour is mixed in a bitmap and the
    // finished picture is printed.
    if (PrintMode && bg->Color() != clNone && bg->Opacity() < 100000) {
      if (IntersectRect(part, back, ComposeArea())) {
        TBitmap bmp;
        bmp.SetPixelFormat(pf32bit);
        // The bitmap is as large as the visible part and not as the paragraph, so a long paragraph
        // does not need a huge bitmap.
        bmp.SetSize(part.Width(), part.Height());
        const TRect whole(0, 0, part.Width(), part.Height());
        GI->FillColorRect(bmp.Canvas(), whole, ColorToRGB(clWhite));
        // What lies under the paragraph: a background picture with the colour blended in is
        // composed by the item background; otherwise the document colour gets it here.
        bool useBitmap = false;
        TRVBackground* docBack = Data->GetBackground();
        if (docBack && docBack->Style != bsNoBitmap) {
          TColor color = clNone;
          TBitmap* under = &bmp;
          TRect docPart = part;
          docPart.Offset(XOffs, YOffs);
          // The bitmap is handed in, so none is created there. When useBitmap comes back true it
          // already holds the picture with the paragraph's colour on it, and drawing the colour
          // again would make it too strong.
          Data->GetItemBackground(d->ItemNo, docPart, false, color, under, useBitmap, GI, false, true, 0);
        }
        if (!useBitmap) {
          const TColor under = Data->GetActualColor(Data->GetColor());
          if (under != clNone) GI->FillColorRect(bmp.Canvas(), whole, ColorToRGB(under));
          // The rectangle is moved so that the visible part starts at 0, 0. With back starting at
          // 20 and the part at 50, it begins at -30 in the bitmap and its edges stay in the right
          // place.
          bg->Draw(TRect(back.Left - part.Left, back.Top - part.Top, back.Right - part.Left, back.Bottom - part.Top),
                   bmp.Canvas(), true, rvcmColor, GI, true, Control);
        }
        GI->DrawBitmap(Canvas, part.Left, part.Top, &bmp);
      }
    } else {
      Style->DrawParaBack(Canvas, paraNo, back, true, rvcmColor, false, Control);
    }
    // 5. The border around the rectangle without the padding.
    para->Border()->Draw(r, Canvas, Style, GI, rvcmColor, PPI, Control);
  }
}

// ---------------------------------------------------------------------------------------------
// Floating objects anchored before the band that reach into it

void TPaintPass::FloatingAbove() {
  // A band that starts at draw item 0 has nothing above it.
  if (First <= 0) return;
  TRVIntegerList list;
  Data->DrawItems.AssignFloatingAboveDrawItem(First, &list);
  for (Integer k = 0; k < list.Count(); ++k) {
    const Integer D = list.Get(k);
    // The limits are tested here because the list is filled from First alone and knows nothing of
    // MinD and MaxD.
    if (D >= MinD && D <= MaxD) PaintItem(D);
  }
}

// ---------------------------------------------------------------------------------------------
// Text backgrounds: consecutive draw items of one style on a line share one rectangle

void TPaintPass::TextBackgrounds() {
  const bool lines = Style->TextBackgroundKind() == rvtbkLines;
  Integer i = First;
  // When backgrounds fill whole lines, the pass starts at the beginning of the line so that a run
  // cut by First is drawn in one piece.
  if (lines)
    while (i > 0 && !DI(i)->FromNewLine) --i;
  for (; i <= Last; ++i) {
    if (i < MinD) continue;
    if (i > MaxD) break;
    TRVDrawLineInfo* d = DI(i);
    TCustomRVItemInfo* item = Data->GetItem(d->ItemNo);
    if (item->StyleNo < 0) continue;
    const Integer styleNo = Data->GetActualStyle(item);
    Integer right = d->Left + d->Width;
    Integer j = i;
    // A run grows while the next draw item is text of the same style on the same line and inside
    // the limits. An object or another style ends it.
    while (j + 1 <= Last && j + 1 <= MaxD && !DI(j + 1)->FromNewLine) {
      TCustomRVItemInfo* next = Data->GetItem(DI(j + 1)->ItemNo);
      if (next->StyleNo < 0 || Data->GetActualStyle(next) != styleNo) break;
      ++j;
      right = std::max(right, DI(j)->Left + DI(j)->Width);
    }
    Integer top = Y(i), height = d->Height;
    if (lines) {
      // The height is that of the whole line, so runs with smaller letters get a background as
      // tall as their neighbours.
      Integer lt = 0, lb = 0;
      LineBounds(i, lt, lb);
      top = lt;
      height = lb - lt;
    }
    TRVTextDrawStates state = TextBase;
    // The hover state of the first draw item stands for the whole run.
    if (Style->TextStyles()->GetItem(styleNo)->Jump() && Hovered(i)) state.Include(rvtsHover);
    Style->DrawTextBack(Canvas, d->ItemNo, styleNo, Data, d->Left - XOffs, top - YOffs, right - d->Left, height, state,
                        false, rvcmColor, Control);
    // The loop's own step then goes on with the first draw item after the run.
    i = j;
  }
}

// ---------------------------------------------------------------------------------------------
// Soft page breaks (from the print layout)

void TPaintPass::SoftPageBreaks() {
  TRVSoftPageBreakList* breaks = Data->GetSoftPageBreaks();
  const Integer firstItem = DI(First)->ItemNo;
  bool started = false;
  for (Integer k = 0; k < breaks->Count(); ++k) {
    TRVSoftPageBreakInfo* b = breaks->Get(k);
    // Breaks before the band's first item are passed over cheaply, and an item number beyond the
    // end, left from an older state of the document, is ignored.
    if (b->ItemNo < firstItem || b->ItemNo >= Data->ItemCount()) continue;
    Integer D = -1, offs = 0;
    Data->Item2DrawItem(b->ItemNo, b->Offset, D, offs, rvdpBetterBelow);
    if (!started) {
      if (D < MinD || D > MaxD) continue;
      started = true;
    }
    // The loop ends at the first break past the band, so the list has to be in document order.
    if (D > Last || D > MaxD) break;
    if (D < MinD || Data->IsItemNotDisplayed(b->ItemNo) || (D == 0 && b->ExtraData < 0)) continue;
    // A value of 0 or more points inside the item: the item gives a distance that is added to its
    // top, so a top of 300 and a distance of 40 give 340. A negative one puts the break at the top
    // of the line.
    const Integer y = b->ExtraData >= 0 ? Data->GetItem(b->ItemNo)->GetSoftPageBreakDY(b->ExtraData) + Y(D) : LineTopOf(D);
    Style->DrawPageBreak(Canvas, y - YOffs - 1, XOffs, rvpbSoftPageBreak, Control, Data, b->ItemNo);
  }
}

// ---------------------------------------------------------------------------------------------
// The main pass

void TPaintPass::MainPass() {
  bool paraKnown = false;
  const TRVOptions options = Data->GetOptions();
  for (Integer D = First; D <= Last; ++D) {
    // Skipped draw items do not advance LastPainted, so the later steps do not take them for
    // painted.
    if (SkippedByStrictBottom(D) || D < MinD) continue;
    if (D > MaxD) break;
    LastPainted = D;
    TRVDrawLineInfo* d = DI(D);
    // The line's bounds are worked out once per line, and also for the first draw item painted,
    // which may lie in the middle of a line.
    if (SelLines && (d->FromNewLine || !paraKnown)) LineBounds(D, LineTop, LineBottom);
    TCustomRVItemInfo* item = Data->GetItem(d->ItemNo);
    if (!paraKnown) {
      // The band may begin inside a paragraph, so the first number has to be looked up; afterwards
      // it changes where a displayed paragraph starts.
      ParaNo = Data->GetDisplayedItemParaNo(d->ItemNo);
      paraKnown = true;
    } else if (ItemStart(D) && Data->IsDisplayedParaStart(d->ItemNo)) {
      ParaNo = item->ParaNo;
    }
    const bool itemStart = ItemStart(D);
    if (itemStart && item->PageBreakBefore() && options.Contains(rvoShowPageBreaks)) {
      Style->DrawPageBreak(Canvas, LineTopOf(D) - YOffs - 1, XOffs, rvpbPageBreak, Control, Data, d->ItemNo);
      // Drawing the break may have put another font on the canvas, so the next text has to set its
      // own again. The same goes for the checkpoint below.
      LastStyle = -1;
    }
    if (itemStart && !PrintMode && item->Checkpoint() && options.Contains(rvoShowCheckpoints)) {
      Style->DrawCheckpoint(Canvas, d->Left - XOffs, Y(D) - YOffs, 0, ControlWidth(), Data,
                            d->ItemNo, XOffs, item->Checkpoint()->RaiseEvent, Control);
      LastStyle = -1;
    }
    // The handler gets the hyperlink's rectangle in document coordinates, before the canvas shift.
    if (item->GetBoolValueEx(rvbpJump, Style))
      if (TRVDataRootEvents* events = Data->GetRootEvents())
        events->DoDrawHyperlink(Data, d->ItemNo, Bounds(d->Left, Y(D), d->Width, d->Height));
    const Integer styleNo = Data->GetActualStyle(item);
    if (styleNo < 0) {
      // Placeholders are collected and drawn by Run after the whole band, so that no later text
      // covers them.
      if (!item->GetBoolValue(rvbpPlaceholder))
        PaintItem(D);
      else if (PlaceholderShown(item))
        Placeholders.push_back(D);
      ParagraphMark(D);
      // Such an item leaves its own font on the canvas, so the remembered style no longer holds.
      if (item->GetBoolValue(rvbpDrawingChangesFont)) LastStyle = -1;
      continue;
    }
    const bool hover = Style->TextStyles()->GetItem(styleNo)->Jump() && Hovered(D);
    // The lines around a repainted band are visited for what they may draw into it; text that
    // cannot reach it costs nothing more.
    if (!TextOutsideClip(D, styleNo)) DrawTextItem(D, styleNo, hover);
    // The mark is called for even when the text was left out, since it has its own font size and
    // position and the test above does not cover it.
    ParagraphMark(D);
  }
}

bool TPaintPass::TextOutsideClip(Integer D, Integer StyleNo) {
  // The estimate holds for plain text at its usual place. A handler may draw anywhere, line
  // selection fills the whole line height, and vertical fonts or a scaled canvas use other
  // measures, so in those cases the text is drawn.
  if (!ClipUsable || PrintMode || Scaled || SelLines || Style->OnDrawStyleText || Data->UseVerticalFonts() ||
      StyleNo < 0)
    return false;
  // The table grows to the highest style number met, and new entries start at -1, which means not
  // yet measured.
  if (static_cast<size_t>(StyleNo) >= InkReach.size()) InkReach.resize(static_cast<size_t>(StyleNo) + 1, {-1, -1});
  std::pair<Integer, Integer>& reach = InkReach[static_cast<size_t>(StyleNo)];
  if (reach.first < 0) {
    // The metrics are those of the font on the canvas, so the style has to be applied before they
    // are read.
    ApplyFont(StyleNo, false, Data->GetParaBiDiMode(ParaNo), false);
    const TRVOutlineTextMetricsPtr otm = RVGetOutlineTextMetrics(Canvas, GI);
    if (!otm) {
      // Without metrics the reach is taken as huge, so text of this style is always drawn and the
      // question is not asked again. A quarter of the largest integer leaves room to add the
      // baseline without overflow.
      reach = {MaxInt / 4, MaxInt / 4};
      return false;
    }
    // The bounding box holds every glyph of the face; lines under and through the text lie
    // inside the descent or the underline's place; antialiasing adds a few pixels.
    constexpr Integer kMargin = 3;
    rvformat::FaceInkReach(*otm, reach.first, reach.second);
    reach.first += kMargin;
    reach.second += kMargin;
  }
  const TRVDrawLineInfo* d = DI(D);
  const Integer baseLine = Y(D) + d->BaseLine - d->Top;
  // With a baseline at 100, a reach of 15 above and 6 below and a clip from 110 to 200, the ink
  // ends at 106 and is skipped. A baseline at 206 reaches up to 191 and is drawn.
  return baseLine + reach.second <= DocClip.Top || baseLine - reach.first >= DocClip.Bottom;
}

void TPaintPass::ApplyFont(Integer StyleNo, bool Hover, TRVBiDiMode ParaBiDi, bool ToFormatCanvas) {
  const bool toFormat = ToFormatCanvas && Scaled;
  TCanvas* c = toFormat ? FormatCanvas : Canvas;
  // LastStyle describes the target canvas, so a request for the format canvas always applies the
  // style and leaves the remembered values alone.
  if (StyleNo != LastStyle || Hover != LastHover || toFormat) {
    Style->ApplyStyle(c, StyleNo, ParaBiDi, true, !(Inplace && PrintMode), nullptr, false, toFormat,
                      Data->UseVerticalFonts(), nullptr, PPI);
    if (!toFormat) {
      LastStyle = StyleNo;
      LastHover = Hover;
    }
  } else if (ParaBiDi != LastParaBiDi) {
    // The same font serves, and only the reading direction has to follow the new paragraph.
    Style->TextStyles()->GetItem(StyleNo)->ApplyBiDiMode(Canvas, ParaBiDi, false, nullptr, Style, PPI);
  }
  if (!toFormat) LastParaBiDi = ParaBiDi;
}

// A run is drawn once when it is wholly selected or not selected at all, and twice when the
// selection covers part of it. On paper the selection is ignored.
void TPaintPass::DrawTextItem(Integer D, Integer StyleNo, bool Hover) {
  TRVDrawLineInfo* d = DI(D);
  ApplyFont(StyleNo, Hover, Data->GetParaBiDiMode(ParaNo), false);
  const TRVUnicodeString text = DisplayText(D, StyleNo);
  const Integer len = static_cast<Integer>(text.size());
  if (PrintMode) {
    DrawText(D, StyleNo, text, false, Hover, 1, len, false);
    return;
  }
  const bool completely = Completely();
  // Without a selection both numbers are -1, so each draw item lies after the end and takes this
  // path.
  if (!completely && (D < SelStartNo || D > SelEndNo)) {
    DrawText(D, StyleNo, text, false, Hover, 1, len, false);
    return;
  }
  // A selection that starts at or before the run's first place and ends at or after its last
  // covers it fully, which spares the second drawing.
  const bool fromStart = D > SelStartNo || (D == SelStartNo && Data->GetOffsBeforeDrawItem(D) >= SelStartOffs);
  const bool toEnd = D < SelEndNo || (D == SelEndNo && SelEndOffs >= Data->GetOffsAfterDrawItem(D));
  if (completely || (fromStart && toEnd)) {
    DrawText(D, StyleNo, text, true, Hover, 1, len, false);
    return;
  }
  // Partly selected: the whole run unselected, then the selected characters over it.
  DrawText(D, StyleNo, text, false, Hover, 1, len, false);
  // Offsets lie between characters and indexes name characters, hence the minus one at the end. In
  // a run of 10 characters, a selection from 3 to 7 gives S = 3 and E = 6, four characters.
  Integer S = D == SelStartNo && SelStartOffs > 1 ? SelStartOffs : 1;
  Integer E = D == SelEndNo && SelEndOffs <= d->TextLength ? SelEndOffs - 1 : d->TextLength;
  // A caret has equal offsets, which puts E one below S, and there is nothing to draw over the
  // run.
  if (E < S) return;
  TFontInfo* fi = Style->TextStyles()->GetItem(StyleNo);
  TRVUnicodeString shown;
  RVGetDisplayTextEx(Data->DrawItems.GetString(D, Data->Items()), fi->StyleEx().Contains(rvfsAllCaps),
                     LastOnWrappedLine(D), SpecialShown, false, fi->IsSymbolCharset(), S, E, shown);
  // The displayed text may be shorter than the stored one, and an index past its end must not
  // reach the drawing.
  E = std::min<Integer>(E, static_cast<Integer>(shown.size()));
  if (E < S) return;
  DrawText(D, StyleNo, shown, true, Hover, S, E, true);
}

void TPaintPass::DrawText(Integer D, Integer StyleNo, const TRVUnicodeString& Text, bool Selected, bool Hover,
                          Integer Index1, Integer Index2, bool Part) {
  TRVDrawLineInfo* d = DI(D);
  TRVTextDrawStates state = TextBase;
  if (Selected) state.Include(rvtsSelected);
  if (Hover) state.Include(rvtsHover);
  // These flags are worked out for the handler's use, so they are left out when none is assigned.
  if (Style->OnDrawStyleText) {
    state.Include(rvtsDrawItemStart);
    state.Include(rvtsDrawItemEnd);
    if (d->Offs == 1) state.Include(rvtsItemStart);
    // Offs counts from 1. In an item of 10 characters, a run with Offs 6 and length 5 ends at 6 +
    // 5 - 1 = 10 and so closes the item.
    if (d->Offs + d->TextLength - 1 >= static_cast<Integer>(Data->GetItem(d->ItemNo)->ItemText.size()))
      state.Include(rvtsItemEnd);
  }
  // A selected run needs its background colour in any mode. Otherwise, when TextBackgrounds has
  // drawn the background already, just the text colour is set and the brush is cleared so as not
  // to paint over it.
  if (Style->TextBackgroundKind() == rvtbkSimple || Selected) {
    Style->ApplyStyleColor(Canvas, StyleNo, state, Inplace, rvcmColor, Control);
  } else {
    Style->ApplyStyleTextColor(Canvas, StyleNo, state, Inplace, rvcmColor, Control);
    Canvas->Brush()->SetStyle(bsClear);
  }
  const Integer spaceAtLeft = d->GetSpaceAtLeft();
  Integer width = d->Width;
  if (!Scaled) width += spaceAtLeft;
  if (SpecialShown) state.Include(rvtsSpecialCharacters);
  TRVUnicodeString s = Text;
  // The added space is left out of the partial drawing, whose indexes refer to the text without
  // it, and out of a selected run in which the selection ends.
  if (RVShowWrapSpace && !Part && FollowedByUndisplayedText(D) && !(Selected && D == SelEndNo && !Completely()))
    s += u' ';
  const Integer X = d->Left - XOffs, top = Y(D) - YOffs;
  const Integer lineTop = SelLines ? LineTop - YOffs : top;
  const Integer lineBottom = SelLines ? LineBottom - YOffs : top + d->Height;
  TFontInfo* fi = Style->TextStyles()->GetItem(StyleNo);
  const TRVBiDiMode paraBiDi = Data->GetParaBiDiMode(ParaNo);
  const bool bidi = paraBiDi != rvbdUnspecified || fi->BiDiMode() != rvbdUnspecified;
  if (Selected && SelLines && width > 0) {
    // The selection covers the line's height, not only the run's.
    if (!Part) {
      // FillRect works with the brush that ApplyStyleColor set above, so the band has to be filled
      // before the brush is cleared.
      GI->FillRect(Canvas, TRect(X, lineTop, X + width, lineBottom));
    } else {
      // For a part of the run the clip region is narrowed to the selected characters, then the
      // whole run's rectangle is filled. With mixed directions those characters can lie in several
      // pieces, which one rectangle could not show.
      NativeUInt saved = 0;
      GI->GetClipRgn(Canvas, saved);
      auto* str = const_cast<PWideChar>(s.data());
      const Integer len = static_cast<Integer>(s.size());
      bool applied;
      if (Scaled) {
        // In scaled mode the region is built in the units of the format canvas, so positions are
        // multiplied by the factor, while the character indexes are only lowered by one to count
        // from 0.
        const Integer f = RVFormatCanvasFactor;
        TRVCanvasStoreTransformParams transform;
        GI->ScaleCanvasTransform(Canvas, transform, f);
        TRVCanvasStoreFontParams fontState;
        GI->CopyCanvasFont(Canvas, FormatCanvas, fontState);
        applied = GI->ApplyTextRangeRegion(Canvas, FormatCanvas, str, len, d->GetSpaceCount(),
                                           (d->Width - spaceAtLeft - d->GetTextWidth()) * f, bidi,
                                           fi->IsSymbolCharset(), Index1 - 1, Index2 - 1, X * f, (X + spaceAtLeft) * f,
                                           lineTop * f, lineBottom * f, d->GetLeftNoExpandIndex() - 1,
                                           d->GetRightNoExpandIndex() - 1);
        // Font and transform are put back in the reverse order of their change, and before the
        // fill below, whose coordinates are unscaled.
        GI->FinalizeCopyCanvasFont(Canvas, FormatCanvas, fontState);
        GI->RestoreCanvasTransform(Canvas, transform);
      } else {
        applied = GI->ApplyTextRangeRegion(Canvas, Canvas, str, len, d->GetSpaceCount(),
                                           d->Width - spaceAtLeft - d->GetTextWidth(), bidi, fi->IsSymbolCharset(),
                                           Index1 - 1, Index2 - 1, X, X + spaceAtLeft, lineTop, lineBottom,
                                           d->GetLeftNoExpandIndex() - 1, d->GetRightNoExpandIndex() - 1);
      }
      // If no region could be set, filling would colour the whole run as selected, so it is left
      // out.
      if (applied) GI->FillRect(Canvas, TRect(X, lineTop, X + width, lineBottom));
      // The saved region comes back in either case; otherwise the text drawn next would be cut to
      // the selection.
      GI->RestoreClipRgn(Canvas, saved);
    }
    // The band is already there, and a run with a brush of its own would paint a second background
    // over it.
    Canvas->Brush()->SetStyle(bsClear);
  }
  // The distance from top to baseline is taken from the formatting and added to the drawn top.
  // With Top 100, BaseLine 116 and a drawn top of 140, the baseline is at 156 before the shift to
  // the canvas.
  const Integer baseLine = Y(D) + d->BaseLine - d->Top - YOffs;
  // Text is written over the background the brush gives: a selected run on its selection colour,
  // others transparently.
  Canvas->RequiredState(false, true, false);
  if (!Part)
    Style->DrawStyleText(s, Canvas, d->ItemNo, d->Offs, StyleNo, Data, spaceAtLeft, X, top, width, d->Height, baseLine,
                         d->GetTextWidth(), d->GetSpaceCount(), state, Inplace, Inplace, ForMetafile, rvcmColor,
                         paraBiDi, FormatCanvas, d->GetLeftNoExpandIndex() - 1, d->GetRightNoExpandIndex() - 1,
                         nullptr, Control);
  else
    Style->DrawSelectedStyleText(s, Canvas, d->ItemNo, Index1 + d->Offs - 1, StyleNo, Data, spaceAtLeft, X, top, width,
                                 d->Height, baseLine, d->GetTextWidth(), d->GetSpaceCount(), state, Inplace, Inplace,
                                 ForMetafile, rvcmColor, paraBiDi, FormatCanvas, Index1, Index2,
                                 d->GetLeftNoExpandIndex() - 1, d->GetRightNoExpandIndex() - 1, nullptr, Control);
}

// ---------------------------------------------------------------------------------------------
// Objects

void TPaintPass::PaintItem(Integer D) {
  TRVDrawLineInfo* d = DI(D);
  TCustomRVItemInfo* item = Data->GetItem(d->ItemNo);
  // 1. The draw states.
  TRVItemDrawStates states = ItemBase;
  // A selection without extent (the caret's place) selects nothing, wherever it points: a paint
  // that comes after an edit reformatted the document, before the caret is placed again, finds
  // its old place on what is now another draw item.
  const bool extent = SelStartNo != SelEndNo || SelStartOffs != SelEndOffs;
  // An offset of 0 lies before an object and 1 behind it. A selection that ends at 0 stops short
  // of the object, and one that starts at 1 begins after it, so neither marks it as selected.
  const bool selected =
      !PrintMode && (Completely() || (extent && SelStartNo >= 0 && D >= SelStartNo && D <= SelEndNo &&
                                      !(D == SelEndNo && SelEndOffs == 0) && !(D == SelStartNo && SelStartOffs == 1)));
  if (selected) states.Include(rvidsSelected);
  if (PrintMode) {
    states.Include(rvidsPrint);
    states.Include(rvidsPrintSimulation);
  }
  if (Hovered(D) && item->GetBoolValueEx(rvbpJump, Style)) states.Include(rvidsHover);
  // ParaNo cannot serve here: FloatingAbove runs before the main pass has set it, and placeholders
  // are drawn after the pass has moved on to later paragraphs.
  const Integer paraNo = Data->GetDisplayedItemParaNo(d->ItemNo);
  if (Data->GetParaBiDiMode(paraNo) == rvbdRightToLeft) states.Include(rvidsRTL);
  if (SpecialShown) states.Include(rvidsShowSpecialCharacters);
  if (item == Data->PointerState().ActiveItem) states.Include(rvidsCurrent);
  if (Data->GetFlags().Contains(rvflCanUseCustomPPI)) states.Include(rvidsCanUseCustomPPI);
  if (Inplace) states.Include(rvidsDrawInplaceOnMainCanvas);
  // 2. Full-width items (tables, breaks) paint across the text area.
  if (item->GetBoolValue(rvbpFullWidth)) {
    Integer full;
    if (Data->GetOptions().Contains(rvoClientTextWidth)) {
      full = Data->GetWidthRot();
    } else {
      full = Data->GetAreaWidthRot();
      // A fixed text width limits the item: with an area of 600, a maximum text width of 400 and
      // margins of 10 on both sides, 420 is used.
      if (MaxTextWidth >= 1) full = std::min(full, MaxTextWidth + LeftMargin + RightMargin);
    }
    // When MinD and MaxD are the same draw item, the part given for the first one is used.
    TRVMultiDrawItemPart* part = D == MinD ? MinPart : D == MaxD ? MaxPart : nullptr;
    // XOffs and YOffs already contain the extra offsets. They are added back here because the item
    // gets them as arguments of their own and would otherwise have them taken off twice.
    item->PaintFullWidth(d->Left + ExtraX - XOffs, full + ExtraX - RightMargin - XOffs, Y(D) + ExtraY - YOffs, Canvas,
                         states, Style, Clip, Data, D, ExtraX, ExtraY, part, ForMetafile);
    return;
  }
  // 3. The selection's line band, the object's place and the lines to its anchor.
  if (selected && SelLines && item->StyleNo != kMarkerStyle) {
    Integer lt = 0, lb = 0;
    LineBounds(D, lt, lb);
    const TColor c = Style->GetSelectionColor(Focused, true);
    if (c != clNone)
      GI->FillColorRect(Canvas, TRect(d->Left - XOffs, lt - YOffs, d->Left + d->Width - XOffs, lb - YOffs),
                        ColorToRGB(c));
  }
  // For a floating object the draw item itself is the anchor in the text, and the object stands at
  // its own place.
  auto* floating = dynamic_cast<TRVFloatingDrawLineInfo*>(d);
  Integer x = floating ? floating->FloatLeft : d->Left;
  Integer y = floating ? Data->GetTransformedDItemObjectTop(D) : Y(D);
  x -= XOffs;
  y -= YOffs;
  // The anchor line is an editing aid: it shows for the active item or with special characters on,
  // and not on paper.
  if (floating && !PrintMode && Style->FloatingLineColor() != clNone &&
      (item == Data->PointerState().ActiveItem || (SpecialShown && RVShownSpecialCharacters.Contains(rvsscFloatingLine)))) {
    Pointer dc = GI->InitDrawing(Canvas);
    GI->SetPen(dc, ColorToRGB(Style->FloatingLineColor()), 1, psSolid);
    const Integer ax = d->Left - XOffs, ay = Y(D) - YOffs;
    GI->Line(dc, ax, ay + d->Height, ax, ay);
    GI->DoneDrawing(dc);
    // The helper below draws through the canvas, which has its own pen, so colour, width and style
    // are set a second time.
    Canvas->Pen()->SetColor(ColorToRGB(Style->FloatingLineColor()));
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    RVDrawLineBetweenNearestCorners(GI, Canvas, Bounds(ax, ay, d->Width, d->Height),
                                    Bounds(x, y, floating->FloatWidth, floating->FloatHeight));
  }
  // 4. On paper some items are composed in a bitmap first.
  if (PrintMode && (item->GetBoolValueEx(rvbpPrintToBMP, Style) ||
                    (ForMetafile && !item->GetBoolValueEx(rvbpPrintSupportsMetafiles, Style)))) {
    PrintItemToBitmap(D, item, x, y, states);
    return;
  }
  // 5. The item paints itself.
  item->Paint(x, y, Canvas, states, d, Data, ForMetafile);
}

// The answer is false when no part of the image is visible or when the item did not draw itself,
// and the image is then not put on the canvas.
bool TPaintPass::PrintItemToBitmap(Integer D, TCustomRVItemInfo* Item, Integer X, Integer Y,
                                   TRVItemDrawStates States) {
  TRVDrawLineInfo* d = DI(D);
  if (auto* rect = dynamic_cast<TRVRectItemInfo*>(Item))
    rect->PaintDef(X, Y, d->GetObjectWidth(), d->GetObjectHeight(), Canvas, States, Data, true);
  const Integer bw = Px(Item->GetBorderWidth()), bh = Px(Item->GetBorderHeight());
  // The image lies inside the item's borders, so its rectangle starts one border width and height
  // further in.
  const TRect image = Bounds(X + bw, Y + bh, Item->GetImageWidth(Style, PPI), Item->GetImageHeight(Style, PPI));
  // Only the part inside the clip is composed.
  TRect part;
  if (!IntersectRect(part, image, ComposeArea())) return false;
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(part.Width(), part.Height());
  Integer color = clNone;
  // A colour set on the item itself goes before the document's background, which is then not asked
  // for.
  if (Item->GetExtraIntProperty(rvepColor, color) && color != clNone) {
    GI->FillColorRect(bmp.Canvas(), TRect(0, 0, part.Width(), part.Height()), ColorToRGB(color));
  } else {
    TColor back = clNone;
    bool useBitmap = false;
    TBitmap* under = &bmp;
    TRect docPart = part;
    docPart.Offset(XOffs, YOffs);
    Data->GetItemBackground(d->ItemNo, docPart, false, back, under, useBitmap, GI, false, true, 0);
    // useBitmap false means that a plain colour is enough; when it is true the bitmap already
    // holds the background and must not be filled over.
    if (!useBitmap && back != clNone)
      GI->FillColorRect(bmp.Canvas(), TRect(0, 0, part.Width(), part.Height()), ColorToRGB(back));
  }
  // The item draws itself at its own origin: the bitmap's window shows the part.
  GI->SetWindowOrgEx(bmp.Canvas(), part.Left - image.Left, part.Top - image.Top, nullptr);
  const bool printed = Item->PrintToBitmap(bmp.Canvas(), false, Data, D, nullptr, rvcmColor);
  // The origin goes back to 0 before the bitmap is drawn, so that it is copied from its own
  // corner.
  GI->SetWindowOrgEx(bmp.Canvas(), 0, 0, nullptr);
  if (printed) GI->DrawBitmap(Canvas, part.Left, part.Top, &bmp);
  return printed;
}

// ---------------------------------------------------------------------------------------------
// Paragraph-end and line-break marks, and the marks of paragraph attributes

void TPaintPass::ParagraphMark(Integer D) {
  if (!SpecialShown || !RVShownSpecialCharacters.Contains(rvsscParagraphMark)) return;
  TRVDrawLineInfo* d = DI(D);
  const bool docEnd = D + 1 >= Count();
  // A line that merely wraps gets no mark. The next draw item has to belong to another item, and
  // that item has to start a new displayed line.
  if (!docEnd && (DI(D + 1)->ItemNo == d->ItemNo || !Data->IsDisplayedFromNewLine(DI(D + 1)->ItemNo))) return;
  const bool paraEnd = docEnd || Data->IsDisplayedParaStart(DI(D + 1)->ItemNo);
  TCustomRVItemInfo* item = Data->GetItem(d->ItemNo);
  // The mark takes the font of its own item (style 0 after an object), never one left on the canvas
  // by what happened to be painted before: a repaint of a band shows the marks a full paint shows.
  const Integer itemStyle = Data->GetActualStyle(item);
  // Objects have no text style of their own, and style 0 gives their mark a font that does not
  // depend on the painting order.
  const Integer styleNo = itemStyle >= 0 ? itemStyle : 0;
  const TRVBiDiMode paraBiDi = Data->GetParaBiDiMode(ParaNo);
  Style->ApplyStyle(Canvas, styleNo, paraBiDi, true, !(Inplace && PrintMode), nullptr, false, false,
                    Data->UseVerticalFonts(), nullptr, PPI);
  // The remembered state is brought in line with the font just applied without going through
  // ApplyFont, so a following run of the same style need not set it again.
  LastStyle = styleNo;
  LastHover = false;
  LastParaBiDi = paraBiDi;
  if (Style->TextBackgroundKind() != rvtbkSimple) {
    Style->ApplyStyleTextColor(Canvas, styleNo, TextBase, Inplace, rvcmColor, Control);
    Canvas->Brush()->SetStyle(bsClear);
  } else {
    Style->ApplyStyleColor(Canvas, styleNo, TextBase, Inplace, rvcmColor, Control);
  }
  TFont* font = Canvas->Font();
  if (Style->SpecialCharactersColor() != clNone) font->SetColor(Style->SpecialCharactersColor());
  Char mark;
  bool symbol;
  if (paraEnd) {
    mark = RVAlternativeSpecialMarks ? kSymbolReturnArrow : kPilcrow;
    symbol = RVAlternativeSpecialMarks;
  } else {
    mark = RVAlternativeSpecialMarks ? kSymbolDownArrow : kSymbolReturnArrow;
    symbol = true;
  }
  bool changed = false;
  // The arrows are codes of the symbol font, while the pilcrow is an ordinary character. In a
  // symbol font that code could show another picture, so the pilcrow is moved to a text font.
  if (symbol) {
    font->SetName(u"Symbol");
    font->SetCharset(SYMBOL_CHARSET);
    changed = true;
  } else if (font->GetCharset() == SYMBOL_CHARSET || IsSymbolFontName(font->GetName())) {
    font->SetName(u"Arial");
    font->SetCharset(DEFAULT_CHARSET);
    changed = true;
  }
  // In small text the mark would be hard to see, so its size does not go below the minimum.
  if (font->GetSize() < kMinMarkFontSize) {
    font->SetSize(kMinMarkFontSize);
    changed = true;
  }
  // The font now differs from the style recorded above, and the next text has to apply its own.
  if (changed) LastStyle = -1;
  const TSize size = GI->TextSize(Canvas, &mark, 1, false, false);
  const bool rtl = Data->GetItemBiDiMode(d->ItemNo) == rvbdRightToLeft;
  // The mark follows the text in reading direction: right of the draw item, or for right-to-left
  // text left of it by the mark's own width.
  const Integer x = rtl ? d->Left - XOffs - size.cx : d->Left + d->Width - XOffs;
  const bool fullWidth = item->GetBoolValue(rvbpFullWidth);
  // A full-width item has no text baseline that fits, so the mark stands on its bottom edge.
  const Integer baseLine = fullWidth ? Y(D) + d->Height - YOffs : Y(D) + d->BaseLine - d->Top - YOffs;
  GI->SetTextAlign(Canvas, TA_BASELINE);
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->RequiredState(false, true, false);
  GI->TextOut(Canvas, x, baseLine, &mark, 1, ForMetafile);
  if (!RVShownSpecialCharacters.Contains(rvsscParagraphAttributes)) return;

  TEXTMETRICW tm{};
  GI->GetTextMetrics(Canvas, tm);
  const TRect markBox(x, baseLine - tm.tmAscent, x + size.cx, baseLine + tm.tmDescent);
  const TColor color = ColorToRGB(font->GetColor());
  bool shapesReady = false;
  // Pen and brush belong to the drawing context, so they are set on the one passed in, in the
  // colour of the mark.
  auto prepareShapes = [&](Pointer dc) {
    GI->SetPen(dc, color, 1, psSolid);
    GI->SetBrush(dc, color, 255);
    shapesReady = true;
  };
  // The shapes are two fifths of the mark's height: a mark 20 pixels high gives 8.
  const Integer s = size.cy * 2 / 5;
  const Integer middle = (markBox.Top + markBox.Bottom) / 2;
  Integer extra = 0;  // how far the shapes reach beside the mark
  if (paraEnd) {
    TParaInfo* para = Style->ParaStyles()->GetItem(ParaNo);
    Pointer dc = GI->InitDrawing(Canvas);
    if (para->BiDiMode() != rvbdUnspecified) {
      prepareShapes(dc);
      std::vector<TPoint> triangle;
      // The triangle points the way the paragraph reads. With s = 8 and the middle at 50 its base
      // runs from 46 to 54 and its tip lies 4 pixels further out, on the side where the next line
      // of reading goes.
      if (para->BiDiMode() == rvbdRightToLeft) {
        const Integer x0 = markBox.Left - 2;
        triangle = {TPoint(x0, middle - s / 2), TPoint(x0, middle - s / 2 + s), TPoint(x0 - s / 2, middle)};
      } else {
        const Integer x0 = markBox.Right + 2;
        triangle = {TPoint(x0, middle - s / 2), TPoint(x0, middle - s / 2 + s), TPoint(x0 + s / 2, middle)};
      }
      GI->Polygon(dc, triangle);
      extra = s / 2 + 2;
    }
    const bool heading = para->OutlineLevel() >= 1 && para->OutlineLevel() <= 9;
    const TRVParaOptions o = para->Options();
    // A heading shows its level instead of the square, so the two do not compete for the place
    // beside the mark.
    if (!heading &&
        (o.Contains(rvpaoKeepLinesTogether) || o.Contains(rvpaoKeepWithNext) || o.Contains(rvpaoWidowOrphanControl))) {
      if (!shapesReady) prepareShapes(dc);
      // Beside the mark, or below the triangle when there is one.
      const Integer sx = markBox.Right + 2;
      // With s = 8 and the middle at 50 the square starts at 46. If a triangle already takes 46 to
      // 54, it starts at 55.
      const Integer sy = extra > 0 ? middle - s / 2 + s + 1 : middle - s / 2;
      GI->Rectangle(dc, sx, sy, sx + s, sy + s);
      extra = std::max(extra, s + 2);
    }
    // The shapes are finished before the outline figure is written, because that goes through the
    // canvas and its font.
    GI->DoneDrawing(dc);
    if (heading) {
      const Char outline = Char(kDingbatOutlineBase + para->OutlineLevel());
      font->SetName(u"Wingdings");
      font->SetCharset(SYMBOL_CHARSET);
      LastStyle = -1;
      const TSize w = GI->TextSize(Canvas, &outline, 1, false, false);
      // The figure is placed beyond the shapes by the reach kept in extra, on the left for
      // right-to-left text.
      const Integer hx = rtl ? markBox.Left - extra - w.cx : markBox.Right + extra;
      GI->TextOut(Canvas, hx, baseLine, &outline, 1, ForMetafile);
    }
  }
  if (!docEnd) {
    TCustomRVItemInfo* next = Data->GetItem(DI(D + 1)->ItemNo);
    // The property belongs to the item that starts the next line, but it is shown at the break
    // before it, as a bar on the left or right edge of the mark.
    if (next->ClearLeft() || next->ClearRight()) {
      Pointer dc = GI->InitDrawing(Canvas);
      if (!shapesReady) prepareShapes(dc);
      if (next->ClearLeft()) GI->Line(dc, markBox.Left, markBox.Top, markBox.Left, markBox.Bottom);
      if (next->ClearRight()) GI->Line(dc, markBox.Right - 1, markBox.Top, markBox.Right - 1, markBox.Bottom);
      GI->DoneDrawing(dc);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Live-spelling marks and the checkpoint after the last item

void TPaintPass::WordPainters() {
  // The marks lie over the finished text, so the band is walked a second time after everything
  // else has been painted.
  for (Integer D = First; D <= Last; ++D) {
    if (D > MaxD || SkippedByStrictBottom(D)) break;
    if (D < MinD) continue;
    TRVDrawLineInfo* d = DI(D);
    TCustomRVItemInfo* item = Data->GetItem(d->ItemNo);
    TRVWordPainterList* painters = item->WordPaintList();
    if (!painters || item->StyleNo < 0 || d->TextLength == 0) continue;
    const Integer styleNo = Data->GetActualStyle(item);
    if (styleNo < 0) continue;
    const Integer paraNo = Data->GetDisplayedItemParaNo(d->ItemNo);
    const TRVBiDiMode paraBiDi = Data->GetParaBiDiMode(paraNo);
    const bool hover = Style->TextStyles()->GetItem(styleNo)->Jump() && Hovered(D);
    // The spans below are measured on the format canvas when there is one, so the font has to be
    // set there and not on the target.
    ApplyFont(styleNo, hover, paraBiDi, true);
    TFontInfo* fi = Style->TextStyles()->GetItem(styleNo);
    const bool bidi = paraBiDi != rvbdUnspecified || fi->BiDiMode() != rvbdUnspecified;
    TRVUnicodeString text;
    bool textMade = false;
    const Integer spaceAtLeft = d->GetSpaceAtLeft();
    for (Integer k = 0; k < static_cast<Integer>(painters->size()); ++k) {
      TRVWordPainter& p = *(*painters)[k];
      const Integer from = std::max(p.StartOffs, d->Offs);
      // The marked word is cut to this draw item. A word at offset 8 with 6 characters and a draw
      // item at 11 give 11 to 13, which become indexes 0 to 2; the rest is drawn with the draw
      // item before.
      const Integer to = std::min(p.StartOffs + p.Length, d->Offs + d->TextLength) - 1;
      if (to < from) continue;
      // The displayed text is built when the first mark needs it, so draw items without marks in
      // them do not pay for it.
      if (!textMade) {
        text = DisplayText(D, styleNo);
        textMade = true;
      }
      const Integer len = static_cast<Integer>(text.size());
      // The end is held to the displayed text, which may be shorter than the stored one, and a
      // mark that falls wholly outside it is dropped.
      const Integer i1 = from - d->Offs, i2 = std::min(to - d->Offs, len - 1);
      if (i1 < 0 || i2 < i1) continue;
      TRVCoordRangeRecord spans;
      // The width left over by justified text is measured in the same units as the spans, so that
      // the mark lies under the stretched word.
      const Integer extraWidth = RVToFormatCanvas(d->Width - spaceAtLeft - d->GetTextWidth(), Scaled);
      GI->GetTextRangeCoords(Scaled ? FormatCanvas : Canvas, text.data(), len, d->GetSpaceCount(), extraWidth, bidi,
                             fi->IsSymbolCharset(), i1, i2, spans, d->GetLeftNoExpandIndex() - 1,
                             d->GetRightNoExpandIndex() - 1);
      try {
        // With mixed directions one word may be shown in several pieces. The first record is on
        // the stack and the others hang from it in a chain.
        for (TRVCoordRangeRecord* r = &spans; r; r = r->PNext) {
          const Integer left = RVFromFormatCanvas(r->Left, Scaled), right = RVFromFormatCanvas(r->Right, Scaled);
          const Integer x0 = d->Left + spaceAtLeft - XOffs;
          RVDrawWordPainter(p, Canvas, d, Data, TRect(x0 + left, Y(D) - YOffs, x0 + right, Y(D) + d->Height - YOffs),
                            k);
        }
      } catch (...) {
        // The chained records are allocated, so they are freed here as well when a painter throws.
        TRVGraphicInterface::FreeAdditionalCoordRangeRecords(spans);
        throw;
      }
      TRVGraphicInterface::FreeAdditionalCoordRangeRecords(spans);
    }
  }
}

void TPaintPass::EndCheckpoint() {
  if (PrintMode || !Data->NotAddedCP || !Data->GetOptions().Contains(rvoShowCheckpoints)) return;
  // The checkpoint belongs after the last item, so it is drawn when the band reached the
  // document's end.
  if (LastPainted != Count() - 1) return;
  // There is no item or draw item to take a place from, so -1 is passed as the item, and the
  // height comes from the end of the document without its bottom margin.
  Style->DrawCheckpoint(Canvas, -1, Data->DocumentHeight - YOffs - BottomMargin, 0, ControlWidth(),
                        Data, -1, XOffs, Data->NotAddedCP->RaiseEvent, Control);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TCustomRVFormattedData::PaintTo(TCanvas* Canvas, const TRect& AClipRect, bool StrictTop, bool StrictBottom,
                                     bool InplaceOnMainCanvas, bool PrintMode, bool UseWordPainters,
                                     Integer ExtraXOffs, Integer ExtraYOffs, Integer MinDItemNo, Integer MaxDItemNo,
                                     TRVMultiDrawItemPart* MinItemPart, TRVMultiDrawItemPart* MaxItemPart,
                                     bool ForMetafile) {
  // A new pass for each call means that the cached fonts, reaches and placeholders cannot outlive
  // the canvas they were measured on.
  TPaintPass pass(this, Canvas);
  pass.StrictTop = StrictTop;
  pass.StrictBottom = StrictBottom;
  pass.Inplace = InplaceOnMainCanvas;
  pass.PrintMode = PrintMode;
  pass.UseWordPainters = UseWordPainters;
  pass.ExtraX = ExtraXOffs;
  pass.ExtraY = ExtraYOffs;
  pass.MinD = MinDItemNo;
  pass.MaxD = MaxDItemNo;
  pass.MinPart = MinItemPart;
  pass.MaxPart = MaxItemPart;
  pass.ForMetafile = ForMetafile;
  pass.Run(AClipRect);
}

// ---------------------------------------------------------------------------------------------
// What lies under the text: the document's background, and the background under one item

void TCustomRVFormattedData::DrawBackground(TCanvas* Canvas, const TRect& R, TRVGraphicInterface* GraphicInterface,
                                            bool AllowThumbnails, bool Printing) {
  // No outside page-layout host draws backgrounds here: the document always draws its own.
  TRVBackground none(false, nullptr);
  // A document without a background of its own uses the empty one, so that its colour is still
  // drawn by the same call.
  TRVBackground* background = GetBackground() ? GetBackground() : &none;
  Integer originX = 0, originY = 0;
  GetOrigin(originX, originY);
  background->Draw(Canvas, R, GetHOffs() + originX, GetVOffs() + originY, 0, 0, GetWidth(), GetHeight(),
                   GetActualColor(GetColor()), 100000, false, false, GraphicInterface, this, GetSourceRVData(),
                   AllowThumbnails, GetRVStyle(), GetPixelsPerInch());
}

// The answer false means that Color alone describes what lies beneath, true that bmp holds it. A
// bitmap is created when bmp comes in as null, and it then belongs to the caller.
bool TCustomRVFormattedData::GetItemBackground(Integer ItemNo, const TRect& R, bool MakeImageRect, TColor& Color,
                                               TBitmap*& bmp, bool& UseBitmap, TRVGraphicInterface* GraphicInterface,
                                               bool AllowThumbnails, bool Printing, Integer LocalPageNo) {
  UseBitmap = false;
  TRVStyle* style = GetRVStyle();
  if (!style || ItemNo < 0 || ItemNo >= ItemCount()) return false;
  const TRVBackgroundRect* paraBack = style->ParaStyles()->GetItem(GetDisplayedItemParaNo(ItemNo))->Background();
  Color = GetActualColor(paraBack->Color());
  // An opaque paragraph colour hides all beneath it, so no picture has to be composed.
  if (paraBack->Color() != clNone && paraBack->Opacity() >= 100000) return false;
  Color = GetActualColor(GetColor());
  TRVBackground* background = GetBackground();
  if ((!background || background->Style == bsNoBitmap) && !GetVudizOderEzuvInterface()) {
    // Without a picture beneath, the paragraph's colour is given as it is, with no blending; one
    // with an opacity of 0 leaves the document's colour.
    if (paraBack->Color() != clNone && paraBack->Opacity() > 0) Color = GetActualColor(paraBack->Color());
    return false;
  }
  if (!bmp) bmp = new TBitmap();
  TCustomRVItemInfo* item = GetItem(ItemNo);
  const Integer d = item->DrawItemNo;
  if (d < 0 || d >= DrawItems.Count()) return false;
  UseBitmap = true;
  TRect r = R;
  const Integer ppi = GetPixelsPerInch();
  // The caller may ask for the place of the item's image, which then replaces R: the draw item's
  // corner moved in by the borders, with the size of the image.
  if (MakeImageRect)
    r = Bounds(DrawItems[d]->Left + style->GetAsPixels(item->GetBorderWidth(), ppi, 0),
               GetTransformedDItemTop(d) + style->GetAsPixels(item->GetBorderHeight(), ppi, 0),
               item->GetImageWidth(style, ppi), item->GetImageHeight(style, ppi));
  // A rectangle turned inside out would give a negative size, so it becomes an empty bitmap.
  bmp->SetSize(std::max<Integer>(r.Width(), 0), std::max<Integer>(r.Height(), 0));
  const TRect whole(0, 0, bmp->GetWidth(), bmp->GetHeight());
  if (Color != clNone) GraphicInterface->FillColorRect(bmp->Canvas(), whole, ColorToRGB(Color));
  TRect onScreen = r;
  // DrawBackground takes client coordinates and adds the scroll offsets itself, so they are taken
  // off here; otherwise the picture would be shifted by them twice.
  onScreen.Offset(-GetHOffs(), -GetVOffs());
  DrawBackground(bmp->Canvas(), onScreen, GraphicInterface, AllowThumbnails, Printing);
  // The paragraph's colour goes on last, over the document's colour and picture, in the order in
  // which they lie on the screen.
  if (paraBack->Color() != clNone) paraBack->Draw(whole, bmp->Canvas(), true, rvcmColor, GraphicInterface, true, nullptr);
  return true;
}
