// Formatting changed paragraphs again without formatting the document: the draw items of the
// changed line sections are rebuilt in the slots of the old ones (the hole of the draw-item
// list), the rest of the document moves by the change of height, and the band that changed is
// repainted. The result is always the one a fresh format of the whole document would give: the
// range grows over the lines that floating boxes of the range reach, and every line starts from
// the formatting state that the lines before it leave.
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "CRVFData.h"
#include "GdiText.h"
#include "RVFontCache.h"
#include "RVFontInfo.h"
#include "RVFormatUtils.h"
#include "RVFormattingState.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVRectItem.h"
#include "RVStyle.h"
#include "RVStyleUnits.h"
#include "RVUni.h"
#include "WinGdi.h"

using namespace rvformat;

namespace {

// The index after the last draw item of the run that begins at Index and ends before the next
// draw item for which Starts holds (or at the end of the list).
template <typename TStarts>
Integer RunEnd(const TRVDrawLines& Items, Integer Index, TStarts Starts) {
  Integer i = Index + 1;
  while (i < Items.Count() && !Starts(Items[i])) ++i;
  return i;
}

constexpr Integer kUnknownTop = std::numeric_limits<Integer>::min();

bool DrawItemStartsLine(const TRVDrawLineInfo* D) { return D->FromNewLine; }
bool StartsLineSection(const TRVDrawLineInfo* D) { return D->FromNewPara; }

// The first draw item of the line that holds draw item Index.
Integer LineStart(const TRVDrawLines& Items, Integer Index) {
  while (Index > 0 && !Items[Index]->FromNewLine) --Index;
  return Index;
}

// Draw items that the end of their line sizes or places by the whole line: floating anchors,
// placeholders and objects aligned to the line's top, bottom or middle.
bool SizedByItsLine(TCustomRVFormattedData& Data, const TRVDrawLineInfo* D, Integer ItemNo) {
  if (D->GetClassCode() == rvdlcFloating) return true;
  if (ItemNo < 0 || ItemNo >= Data.ItemCount()) return false;
  TCustomRVItemInfo* item = Data.GetItem(ItemNo);
  if (item->GetBoolValue(rvbpPlaceholder)) return true;
  auto* rect = dynamic_cast<TRVRectItemInfo*>(item);
  return rect && (rect->VAlign == rvvaAbsTop || rect->VAlign == rvvaAbsBottom || rect->VAlign == rvvaAbsMiddle);
}

// What decides a draw item's pixels besides the characters it shows.
struct TDrawItemShape {
  Integer ItemNo, Offs, TextLength, Left, Top, Width, Height, BaseLine, SpaceAtLeft, TextWidth, SpaceCount,
      ExtraAbove, ExtraBelow, LeftNoExpand, RightNoExpand, ClassCode;
  bool FromNewLine, FromNewPara, FloatingAboveUsed;

  explicit TDrawItemShape(const TRVDrawLineInfo& D)
      : ItemNo(D.ItemNo), Offs(D.Offs), TextLength(D.TextLength), Left(D.Left), Top(D.Top), Width(D.Width),
        Height(D.Height), BaseLine(D.BaseLine), SpaceAtLeft(D.GetSpaceAtLeft()), TextWidth(D.GetTextWidth()),
        SpaceCount(D.GetSpaceCount()), ExtraAbove(D.GetExtraSpaceAbove()), ExtraBelow(D.GetExtraSpaceBelow()),
        LeftNoExpand(D.GetLeftNoExpandIndex()), RightNoExpand(D.GetRightNoExpandIndex()), ClassCode(D.GetClassCode()),
        FromNewLine(D.FromNewLine), FromNewPara(D.FromNewPara), FloatingAboveUsed(D.FloatingAboveUsed) {}
  bool SamePlace(const TDrawItemShape& B) const {
    return ItemNo == B.ItemNo && TextLength == B.TextLength && Left == B.Left && Top == B.Top && Width == B.Width &&
           Height == B.Height && BaseLine == B.BaseLine && SpaceAtLeft == B.SpaceAtLeft && TextWidth == B.TextWidth &&
           SpaceCount == B.SpaceCount && ExtraAbove == B.ExtraAbove && ExtraBelow == B.ExtraBelow &&
           LeftNoExpand == B.LeftNoExpand && RightNoExpand == B.RightNoExpand && ClassCode == B.ClassCode &&
           FromNewLine == B.FromNewLine && FromNewPara == B.FromNewPara && FloatingAboveUsed == B.FloatingAboveUsed;
  }
  Integer Stretch() const { return Width - SpaceAtLeft - TextWidth; }
};

// What the glyphs of text styles reach, measured on the formatting canvas in document pixels:
// any glyph of a style (the face's box: at least the font's ascent and descent, the underline
// included, and to the left of where a character begins a negative bearing or a slanted face),
// or the glyphs of a given text (the rows their outlines cover). Antialiasing, hinting and
// rounding add a few pixels. A style is applied once for several texts of it.
class TInkMeter {
 public:
  explicit TInkMeter(TCustomRVFormattedData& AData)
      : Data(AData), Style(AData.GetRVStyle()), Canvas(AData.GetFormatCanvas()) {
    if (!Style || !Canvas) return;
    Scaled = Canvas != Data.GetCanvas();
    Transform = std::make_unique<TRVDocTransformScope>(&Data, Canvas, 0, 0, rvtrbRoot);
  }
  // False without metrics.
  bool Reach(Integer StyleNo, Integer ParaNo, Integer& Above, Integer& Below, Integer& Left, Integer& Right) {
    if (!Apply(StyleNo, ParaNo)) return false;
    const TRVOutlineTextMetricsPtr otm = RVGetOutlineTextMetrics(Canvas, Style->GraphicInterface());
    if (!otm) return false;
    const auto& box = otm->otmrcFontBox;
    Integer above = 0, below = 0;
    FaceInkReach(*otm, above, below);
    // A face drawn slanted for want of an italic one leans by a fifth of the height; a bold one
    // drawn twice moves by a pixel or more.
    const Integer lean = otm->otmTextMetrics.tmItalic ? (above + 4) / 5 : 0;
    const Integer left = std::max<Integer>(-box.left, 0) + lean;
    const Integer right =
        std::max<Integer>(box.right, 0) + lean + std::max<Integer>(1, otm->otmTextMetrics.tmHeight / 32);
    constexpr Integer kMargin = 3;
    Above = RVFromFormatCanvas(above, Scaled) + kMargin;
    Below = RVFromFormatCanvas(below, Scaled) + kMargin;
    Left = RVFromFormatCanvas(left, Scaled) + kMargin;
    Right = RVFromFormatCanvas(right, Scaled) + kMargin;
    return true;
  }
  // The rows above and below the baseline that the glyphs of Text (as shown) in the style cover;
  // false when they cannot be told.
  bool Rows(Integer StyleNo, Integer ParaNo, const TRVUnicodeString& Text, Integer& Above, Integer& Below) {
    if (!Apply(StyleNo, ParaNo)) return false;
    int above = 0, below = 0;
    if (!RVGetTextInkRows(Canvas->GetHandle(), Text.data(), static_cast<int>(Text.size()), &above, &below))
      return false;
    // Glyphs at the edge of a pixel spread into the next one; the hinting of small sizes moves
    // an outline by a pixel at most; turning the formatting canvas's units into the screen's
    // rounds.
    constexpr Integer kMargin = 2;
    Above = RVFromFormatCanvas(above, Scaled) + kMargin + (Scaled ? 1 : 0);
    Below = RVFromFormatCanvas(below, Scaled) + kMargin + (Scaled ? 1 : 0);
    return true;
  }

 private:
  bool Apply(Integer StyleNo, Integer ParaNo) {
    if (!Style || !Canvas) return false;
    const TRVBiDiMode bidi = Data.GetParaBiDiMode(ParaNo);
    if (StyleNo == AppliedStyle && bidi == AppliedBiDi) return true;
    const bool customPPI = Data.GetFlags().Contains(rvflCanUseCustomPPI);
    Style->ApplyStyle(Canvas, StyleNo, bidi, customPPI, customPPI, nullptr, false, Scaled, Data.UseVerticalFonts(),
                      nullptr, Data.GetPixelsPerInch());
    AppliedStyle = StyleNo;
    AppliedBiDi = bidi;
    return true;
  }
  TCustomRVFormattedData& Data;
  TRVStyle* Style;
  TCanvas* Canvas;
  bool Scaled = false;
  std::unique_ptr<TRVDocTransformScope> Transform;
  Integer AppliedStyle = -1;
  TRVBiDiMode AppliedBiDi = rvbdUnspecified;
};

// Characters whose glyphs neither join nor combine with their neighbours (no shaping across them).
bool PlainChar(Char C) { return C >= 0x20 && C < 0x300; }

// The areas (document coordinates, one a line) whose pixels an insertion of Text changed, given
// the draw items of the range before (Old) and after it (as many, from First on): the lines with
// a draw item that shows other characters or lies elsewhere, each from where it changed (inside
// the draw item that took the text, from the insertion point when what lies before it stays put)
// to where its changed draw items ended before and end now, grown by the reach of the line's
// fonts. False where that cannot be told from the draw items (objects, floating boxes, paragraph
// decorations that span lines, painting events, live spelling marks): then the paragraphs' band
// is repainted.
bool InsertionArea(TCustomRVFormattedData& Data, const TCustomRVFormattedData::TInsertedText& Text,
                   const std::vector<TDrawItemShape>& Old, Integer First, std::vector<TRect>& Areas) {
  TRVStyle* style = Data.GetRVStyle();
  const Integer n = static_cast<Integer>(Old.size());
  if (!style || n == 0 || First < 0 || First + n > Data.DrawItems.Count()) return false;
  if (style->OnDrawParaBack || style->OnDrawTextBack || style->OnDrawStyleText || Data.IsRotationUsed() ||
      Data.IsLineOrderReversed())
    return false;
  // Text backgrounds as high as their lines change with the line's height; marks shown after a
  // line's end move with it.
  const bool lineBacks = style->TextBackgroundKind() == rvtbkLines;
  const bool marksAfter = RVShowWrapSpace || Data.AreSpecialCharactersShown();
  if (Text.ItemNo < 0 || Text.ItemNo >= Data.ItemCount() || Text.Count <= 0) return false;
  TCustomRVItemInfo* edited = Data.GetItem(Text.ItemNo);
  if (edited->StyleNo < 0 || (edited->WordPaintList() && !edited->WordPaintList()->empty())) return false;
  for (Integer k = 0; k < n; ++k) {
    const TRVDrawLineInfo* d = Data.DrawItems[First + k];
    if (d->GetClassCode() == rvdlcFloating || d->FloatingAboveUsed || Old[k].FloatingAboveUsed) return false;
    if (d->ItemNo < 0 || d->ItemNo >= Data.ItemCount() || Data.GetItem(d->ItemNo)->StyleNo < 0) return false;
    TParaInfo* para = style->ParaStyles()->GetItem(Data.GetItemPara(d->ItemNo));
    if (para->Border()->Style() != rvbNone || para->Background()->Color() != clNone) return false;
  }
  // Whether draw item k shows what it showed, where it showed it.
  auto same = [&](Integer k) {
    const TRVDrawLineInfo* d = Data.DrawItems[First + k];
    const TDrawItemShape now(*d);
    if (!now.SamePlace(Old[k])) return false;
    // The end of a wrapped line shows its characters in their trailing form.
    if (k + 1 < n && (Data.DrawItems[First + k + 1]->FromNewLine != Old[k + 1].FromNewLine ||
                      Data.DrawItems[First + k + 1]->FromNewPara != Old[k + 1].FromNewPara))
      return false;
    if (d->ItemNo != Text.ItemNo) return now.Offs == Old[k].Offs;
    if (d->Offs + d->TextLength <= Text.Offs) return now.Offs == Old[k].Offs;
    if (d->Offs >= Text.Offs + Text.Count) return now.Offs == Old[k].Offs + Text.Count;
    return false;
  };
  // Where draw item k (changed) begins to change: inside the draw item that took the text, at
  // the insertion point when its characters before it are drawn as they were (the same start,
  // no stretch, left to right, no shaping across the insertion).
  const TRVUnicodeString& s = edited->ItemText;
  const Integer len = static_cast<Integer>(s.size());
  auto changeLeft = [&](Integer k) {
    const TRVDrawLineInfo* d = Data.DrawItems[First + k];
    const TDrawItemShape now(*d), &was = Old[k];
    Integer x = std::min(now.Left, was.Left);
    if (d->ItemNo != Text.ItemNo || was.ItemNo != d->ItemNo || was.Offs != now.Offs || was.Left != now.Left ||
        was.SpaceAtLeft != now.SpaceAtLeft || was.Stretch() != 0 || now.Stretch() != 0 || Text.Offs <= d->Offs ||
        Text.Offs >= d->Offs + d->TextLength)
      return x;
    TFontInfo* font = style->TextStyles()->GetItem(Data.GetActualStyle(edited));
    if (font->BiDiMode() != rvbdUnspecified || font->StyleEx().Contains(rvfsAllCaps) ||
        Data.GetParaBiDiMode(Data.GetDisplayedItemParaNo(d->ItemNo)) != rvbdUnspecified)
      return x;
    for (Integer i = Text.Offs - 1; i <= Text.Offs + Text.Count; ++i)  // 1-based: before, inserted, after
      if (i >= 1 && i <= len && !PlainChar(s[static_cast<size_t>(i - 1)])) return x;
    Integer caretX = x, top = 0, bottom = 0;
    Data.GetCoordsOfDrawItem(First + k, Text.Offs - d->Offs + 1, caretX, top, bottom);
    return std::max(x, caretX);
  };

  // The reach of each text style and paragraph met, worked out once: the font is applied and
  // its metrics read for each. Only the glyphs of a style that draws nothing else (and no marks
  // or line backgrounds shown) are drawn within the rows their outlines cover; other styles can
  // draw over the whole height of their draw items.
  TInkMeter meter(Data);
  struct TReach {
    Integer StyleNo, ParaNo, Above, Below, Left, Right;
    bool GlyphsOnly;
  };
  std::vector<TReach> reaches;
  auto reachOf = [&](Integer StyleNo, Integer ParaNo) -> const TReach* {
    for (const TReach& r : reaches)
      if (r.StyleNo == StyleNo && r.ParaNo == ParaNo) return &r;
    TReach r{StyleNo, ParaNo, 0, 0, 0, 0, false};
    if (!meter.Reach(StyleNo, ParaNo, r.Above, r.Below, r.Left, r.Right)) return nullptr;
    const TFontInfo* fi = style->TextStyles()->GetItem(StyleNo);
    r.GlyphsOnly = !lineBacks && !marksAfter && fi->DrawsGlyphsOnly() && fi->BiDiMode() == rvbdUnspecified &&
                   Data.GetParaBiDiMode(ParaNo) == rvbdUnspecified;
    reaches.push_back(r);
    return &reaches.back();
  };
  // The text a draw item showed before the insertion or shows now, as it is drawn.
  TRVUnicodeString before = s;
  if (Text.Offs >= 1 && Text.Offs - 1 + Text.Count <= len)
    before.erase(static_cast<size_t>(Text.Offs - 1), static_cast<size_t>(Text.Count));
  else
    before.clear();
  auto shownText = [&](const TDrawItemShape& e, bool Before, Integer StyleNo, TRVUnicodeString& Shown) {
    const TRVUnicodeString& t = Before && e.ItemNo == Text.ItemNo ? before : Data.GetItem(e.ItemNo)->ItemText;
    if (e.Offs < 1 || e.TextLength < 0 || e.Offs - 1 + e.TextLength > static_cast<Integer>(t.size())) return false;
    const TFontInfo* fi = style->TextStyles()->GetItem(StyleNo);
    RVGetDisplayText(t.substr(static_cast<size_t>(e.Offs - 1), static_cast<size_t>(e.TextLength)),
                     fi->StyleEx().Contains(rvfsAllCaps), true, false, false, fi->IsSymbolCharset(), Shown);
    return true;
  };
  Areas.clear();
  std::vector<char> changed;
  TRVUnicodeString shown;
  for (Integer a = 0; a < n;) {
    Integer b = a + 1;
    while (b < n && !Data.DrawItems[First + b]->FromNewLine) ++b;
    Integer x0 = MaxInt, x1 = std::numeric_limits<Integer>::min();
    changed.assign(static_cast<size_t>(b - a), 0);
    for (Integer k = a; k < b; ++k)
      if (!same(k)) {
        changed[static_cast<size_t>(k - a)] = 1;
        const TRVDrawLineInfo* d = Data.DrawItems[First + k];
        x0 = std::min(x0, changeLeft(k));
        x1 = std::max({x1, d->Left + d->Width, Old[k].Left + Old[k].Width});
      }
    if (x0 != MaxInt && lineBacks)
      for (Integer k = a; k < b; ++k) {
        x0 = std::min({x0, Data.DrawItems[First + k]->Left, Old[k].Left});
        changed[static_cast<size_t>(k - a)] = 1;
      }
    if (x0 != MaxInt) {
      // The rows: what the changed draw items drew before and draw now (the others draw the
      // same pixels again).
      Integer top = MaxInt, bottom = std::numeric_limits<Integer>::min(), reachLeft = 0, reachRight = 0;
      for (Integer k = a; k < b; ++k) {
        if (!changed[static_cast<size_t>(k - a)]) continue;
        const TDrawItemShape now(*Data.DrawItems[First + k]);
        for (const TDrawItemShape* e : {&now, &Old[k]}) {
          // (The item numbers are those of before the edit: it inserted no items.)
          if (e->ItemNo < 0 || e->ItemNo >= Data.ItemCount() || Data.GetItem(e->ItemNo)->StyleNo < 0) return false;
          TCustomRVItemInfo* item = Data.GetItem(e->ItemNo);
          const Integer styleNo = Data.GetActualStyle(item), paraNo = Data.GetItemPara(e->ItemNo);
          const TReach* reach = reachOf(styleNo, paraNo);
          if (!reach) return false;
          reachLeft = std::max(reachLeft, reach->Left);
          reachRight = std::max(reachRight, reach->Right);
          const bool glyphsOnly = reach->GlyphsOnly && (!item->WordPaintList() || item->WordPaintList()->empty());
          Integer above = 0, below = 0;
          if (glyphsOnly && shownText(*e, e == &Old[k], styleNo, shown) &&
              meter.Rows(styleNo, paraNo, shown, above, below)) {
            top = std::min(top, e->BaseLine - above);
            bottom = std::max(bottom, e->BaseLine + below);
            continue;
          }
          top = std::min({top, e->Top - e->ExtraAbove, e->BaseLine - reach->Above});
          bottom = std::max({bottom, e->Top + e->Height + e->ExtraBelow, e->BaseLine + reach->Below});
        }
      }
      if (top < bottom) Areas.emplace_back(x0 - reachLeft, top, marksAfter ? MaxInt : x1 + reachRight, bottom);
    }
    a = b;
  }
  return true;
}

// A value that indexes a deleted range First .. Last: below it stays, inside it is gone (-1),
// above it moves down by the size of the range.
Integer IndexAfterDelete(Integer Value, Integer First, Integer Last) {
  if (Value < First) return Value;
  if (Value <= Last) return -1;
  return Value - (Last - First + 1);
}

// The draw items from Index on follow a reformatted range: they move down by Delta (their boxes
// with them), take the item numbers of a change that inserted ItemsInserted items, and, with
// Renumber, give their items their first draw items. Linear in the draw items that follow, so
// kept to one tight loop over the list.
void ShiftTail(TCustomRVFormattedData& Data, Integer Index, Integer Delta, Integer ItemsInserted, bool Renumber) {
  const Integer count = Data.DrawItems.Count();
  void** items = Data.DrawItems.List();
  const TRVItemList& itemList = *Data.Items();
  const Integer itemCount = Data.ItemCount();
  if (Data.ShareItems()) Renumber = false;
  Integer prevItem = Index > 0 && Index <= count ? static_cast<TRVDrawLineInfo*>(items[Index - 1])->ItemNo : -1;
  for (Integer i = Index; i < count; ++i) {
    auto* d = static_cast<TRVDrawLineInfo*>(items[i]);
    if (Delta != 0) {
      d->Top += Delta;
      d->BaseLine += Delta;
      // Only objects (no text offset) can be boxes.
      if (d->Offs == 0 && d->GetClassCode() == rvdlcFloating) {
        auto* box = static_cast<TRVFloatingDrawLineInfo*>(d);
        box->FloatTop += Delta;
        box->FloatBaseLine += Delta;
      }
    }
    d->ItemNo += ItemsInserted;
    if (Renumber && d->ItemNo != prevItem) {
      prevItem = d->ItemNo;
      if (prevItem >= 0 && prevItem < itemCount) itemList.At(prevItem)->DrawItemNo = i;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ranges of draw items

void TCustomRVFormattedData::GetParaBoundsEx(Integer DINo1, Integer DINo2, Integer& ParaStart, Integer& ParaEnd,
                                             bool IncludeAdjacent) {
  const Integer count = DrawItems.Count();
  ParaStart = std::clamp(DINo1, 0, count);
  // The empty range after the last draw item has nothing to widen backwards.
  if (ParaStart < count)
    while (ParaStart > 0 && !DrawItems[ParaStart]->FromNewPara) --ParaStart;
  ParaEnd = std::clamp(DINo2, ParaStart - 1, count - 1);
  ParaEnd = RunEnd(DrawItems, ParaEnd, StartsLineSection) - 1;
  if (!IncludeAdjacent) return;
  if (ParaStart > 0) {
    --ParaStart;
    while (ParaStart > 0 && !DrawItems[ParaStart]->FromNewPara) --ParaStart;
  }
  if (ParaEnd + 1 < count) ParaEnd = RunEnd(DrawItems, ParaEnd + 1, StartsLineSection) - 1;
}

void TCustomRVFormattedData::AdjustDrawItemsForFormatParas(Integer& StartDrawItemNo, Integer& EndDrawItemNo,
                                                           Integer ItemsInserted) {
  Integer start = 0, end = -1;
  GetParaBoundsEx(StartDrawItemNo, EndDrawItemNo, start, end, false);
  // Those units are line sections: a paragraph with line-break lines has several. An edit may
  // have given the whole paragraph another style (text typed into it, an item or a pasted
  // paragraph that took it over), which moves every line of it: the range takes in all of them.
  // The draw items before the range know their items; those after it are numbered as before the
  // change, ItemsInserted items back.
  const Integer count = DrawItems.Count(), items = ItemCount();
  while (start > 0 && start < count) {
    const Integer first = DrawItems[start - 1]->ItemNo + 1;
    if (first >= items || IsParaStart(first)) break;
    --start;
    while (start > 0 && !DrawItems[start]->FromNewPara) --start;
  }
  while (end + 1 < count) {
    const Integer next = DrawItems[end + 1]->ItemNo + ItemsInserted;
    if (next <= 0 || next >= items || IsParaStart(next)) break;
    end = RunEnd(DrawItems, end + 1, StartsLineSection) - 1;
  }
  StartDrawItemNo = start;
  EndDrawItemNo = end;
}

void TCustomRVFormattedData::FormatParas(Integer StartDrawItemNo, Integer EndDrawItemNo, Integer ItemsInserted,
                                         bool ThisLevelOnly) {
  AdjustDrawItemsForFormatParas(StartDrawItemNo, EndDrawItemNo, ItemsInserted);
  FormatParasExact(StartDrawItemNo, EndDrawItemNo, ItemsInserted, false, ThisLevelOnly);
}

// ---------------------------------------------------------------------------------------------
// The pass over a range

void TCustomRVFormattedData::FormatParasExact(Integer StartDrawItemNo, Integer EndDrawItemNo, Integer ItemsInserted,
                                              bool NoCaching, bool ThisLevelOnly) {
  TRVStyle* style = GetRVStyle();
  // The memo of the widest content learns which items were formatted again (all of them, when
  // the pass does not end as it should).
  TRVMinDocWidthMemo* memo = MinDocWidthMemo();
  if (!style) {
    if (memo) memo->Reset();
    return;
  }
  const Integer itemsInserted = ItemsInserted;
  const Integer oldCount = DrawItems.Count();
  Integer startDI = std::clamp(StartDrawItemNo, 0, oldCount);
  Integer endDI = std::clamp(EndDrawItemNo, startDI - 1, oldCount - 1);

  // An insertion that the edit reported: the draw items of the range as they were, to see which
  // of them change.
  const TInsertedText inserted =
      FPointerState ? std::exchange(FPointerState->InsertedText, TInsertedText()) : TInsertedText();
  std::vector<TDrawItemShape> oldShapes;
  bool oneRound = true;

  StartPartialFormatting();
  NotifyLayoutHostBeforeFormat();
  TCustomRVData* absRoot = GetAbsoluteRootData();
  const bool hadFormattingPart = absRoot->State.Contains(rvstFormattingPart);
  absRoot->State.Include(rvstFormattingPart);
  TCanvas* canvas = GetFormatCanvas();
  TRVStoreDocTransform transform;
  bool transformPrepared = false;
  TRVFormattingState st;
  // Items first .. last are formatted in the current round; the items after next have draw
  // items of the old layout (still numbered as before the change while ItemsInserted is not 0).
  Integer firstItem = 0, lastItem = -1, nextItem = 0, rangeFirstItem = 0;
  bool holeOpen = false, started = false;
  // The draw-item count for which the items after the range know their first draw items.
  Integer baseCount = oldCount;
  TRect area;
  bool narrow = false;

  auto releaseCache = [&] {
    if (!st.FontCache) return;
    TRVFontInfoCache* cache = st.FontCache;
    st.FontCache = nullptr;
    DestroyFontInfoCache(cache);
  };
  auto endPass = [&] {
    st.Floats.reset();
    st.FloatsOfLine.reset();
    if (transformPrepared) {
      transformPrepared = false;
      RestoreTransform(canvas, transform);
    }
    if (!hadFormattingPart) absRoot->State.Exclude(rvstFormattingPart);
  };

  try {
    PrepareTransform(canvas, transform, 0, 0, rvtrbAbsRoot, -1);
    transformPrepared = true;
    FillScreenAndDevice(st.SaD);
    const TRVScreenAndDevice& SaD = st.SaD;
    st.LeftMargin = RVScreenToDeviceX(GetLeftMargin(), SaD);
    st.RightMargin = RVScreenToDeviceX(GetRightMargin(), SaD);
    const Integer topMargin = RVScreenToDeviceY(GetTopMargin(), SaD);
    const Integer bottomMargin = RVScreenToDeviceY(GetBottomMargin(), SaD);

    // Lines after the range that boxes of the range reach are formatted with it.
    for (;;) {
      const Integer next = endDI + 1;
      if (next >= oldCount || !DrawItems[next]->FromNewLine || !DrawItems[next]->FloatingAboveUsed) break;
      endDI = RunEnd(DrawItems, next, DrawItemStartsLine) - 1;
      AdjustDrawItemsForFormatParas(startDI, endDI, ItemsInserted);
    }
    // The range starts where the line before it ends: at the lowest bottom of its draw items.
    // An object aligned to that line can reach below what the line's spacing let it have; then
    // that line is formatted with the range.
    for (;;) {
      if (startDI == 0) break;
      bool aligned = false;
      for (Integer i = LineStart(DrawItems, startDI - 1); i < startDI && !aligned; ++i)
        aligned = DrawItems[i]->GetClassCode() != rvdlcFloating &&
                  SizedByItsLine(*this, DrawItems[i], DrawItems[i]->ItemNo);
      if (!aligned) break;
      Integer s = startDI - 1, e = endDI;
      AdjustDrawItemsForFormatParas(s, e, ItemsInserted);
      startDI = s;
    }

    // The items of the range.
    auto itemsBefore = [&](Integer DItemNo) {
      return DItemNo >= DrawItems.Count() ? ItemCount() - 1 : DrawItems[DItemNo]->ItemNo - 1 + ItemsInserted;
    };
    firstItem = startDI > 0 ? DrawItems[startDI - 1]->ItemNo + 1 : 0;
    firstItem = std::clamp(firstItem, 0, ItemCount());
    lastItem = std::min(itemsBefore(endDI + 1), ItemCount() - 1);
    nextItem = firstItem;
    rangeFirstItem = firstItem;

    // The line before the range ends where its lowest draw item ends (its spacing below counted).
    Integer top = topMargin;
    if (startDI > 0)
      for (Integer i = LineStart(DrawItems, startDI - 1); i < startDI; ++i) {
        const TRVDrawLineInfo* d = DrawItems[i];
        top = std::max(top, d->Top + d->Height + d->GetExtraSpaceBelow());
      }
    // Where the line at DItemNo (after the range, numbered before the change) began. A box that
    // begins a line was placed where the line began (it may have pushed the line below itself).
    // Otherwise, without draw items that the line's end sized or placed, its highest draw item
    // (less the space above that its spacing gave) began there. Else the line cannot tell
    // (kUnknownTop), and is formatted with the range.
    auto lineTop = [&](Integer DItemNo) {
      const TRVDrawLineInfo* first = DrawItems[DItemNo];
      if (first->GetClassCode() == rvdlcFloating) return static_cast<const TRVFloatingDrawLineInfo*>(first)->FloatTop;
      Integer t = MaxInt;
      for (Integer i = DItemNo, e = RunEnd(DrawItems, DItemNo, DrawItemStartsLine); i < e; ++i) {
        const TRVDrawLineInfo* d = DrawItems[i];
        if (SizedByItsLine(*this, d, d->ItemNo + ItemsInserted)) return kUnknownTop;
        t = std::min(t, d->Top - d->GetExtraSpaceAbove());
      }
      return t;
    };
    Integer oldNext = kUnknownTop;
    const Integer vOffs = GetVOffs();
    area = TRect(0, top - vOffs - 10, GetWidth(), 0);

    // The state that the lines before the range leave.
    st.LineBaseline = top;
    st.InsertIndex = startDI;
    st.NoCaching = NoCaching;
    st.ThisLevelOnly = ThisLevelOnly;
    StartFormattingState(st, canvas);
    // The boxes of earlier lines that may still reach the range (the walk stops at the last line
    // that no box reached).
    if (startDI > 0) {
      st.Floats = std::make_unique<TRVFloatingDrawItems>();
      st.Floats->FillFloatingCrossingY(top, startDI, &DrawItems);
    }

    if (inserted.ItemNo >= 0 && ItemsInserted == 0 && endDI - startDI < 64)
      for (Integer i = startDI; i <= endDI; ++i) oldShapes.emplace_back(*DrawItems[i]);
    DrawItems.MarkForDelete(startDI, endDI);
    holeOpen = true;
    started = true;
    const bool lastParaAborted = State.Contains(rvstLastParaAborted);
    bool reachesEnd;
    // Where the line after the last formatted item begins: below the lines of the range and the
    // spaces between the paragraphs, as that line's start takes them.
    auto nextLineTop = [&] {
      Integer y = st.LineBaseline + st.LineDescent;
      const Integer nextShown = GetNextDisplayedItemNo(lastItem);
      if (nextShown < 0) return y;
      TCustomRVItemInfo* next = GetItem(nextShown);
      const bool fullWidth = next->GetBoolValue(rvbpFullWidth);
      if (fullWidth || IsDisplayedParaStart(nextShown)) {
        const Integer prev = GetPrevDisplayedItemNo(nextShown);
        if (prev >= 0) y += DeviceY(style, Para(this, GetDisplayedItemParaNo(prev))->SpaceAfter(), SaD);
        const Integer paraNo = st.CurParaNo == -1 ? GetDisplayedItemParaNo(nextShown)
                                                  : GetDisplayedParaNoOrCurrent(nextShown, st.CurParaNo);
        const bool ignorePara = fullWidth && next->GetBoolValue(rvbpIgnorePara);
        y += DeviceY(style, Para(this, ignorePara ? 0 : paraNo)->SpaceBefore(), SaD);
      }
      return y;
    };
    Integer B;
    for (;;) {
      FormatItemsOfPass(firstItem, lastItem, st, canvas, nextItem);
      reachesEnd = lastItem >= ItemCount() - 1;
      // The next displayed item may continue the last line (hidden items changed what starts a
      // line): then the next section is formatted too, the line still open.
      const Integer nextShown = reachesEnd ? -1 : GetNextDisplayedItemNo(lastItem);
      const bool lineGoesOn = nextShown >= 0 && !IsDisplayedFromNewLine(nextShown) &&
                              !GetItem(nextShown)->GetBoolValue(rvbpFullWidth);
      if (!lineGoesOn) {
        // The last line ends as the start of the next line would end it.
        FinishPendingTab(st);
        Integer E = 0;
        FinishLine(reachesEnd ? !lastParaAborted : true, st, E);
        st.LineBaseline += E;
        B = nextLineTop();
        if (reachesEnd) break;
        // The next line section follows the lines of the range unchanged, unless a box reaches
        // it now (its bottom at or below the line's top), a box reached it before, or it cannot
        // tell where it began.
        const Integer nextDI = st.InsertIndex + DrawItems.DeletedCount();
        bool boxesReach = false;
        for (Integer i = 0; st.Floats && i < st.Floats->Count() && !boxesReach; ++i)
          boxesReach = st.Floats->Box(i)->FloatBottom() >= B;
        const bool reachedBefore = nextDI < DrawItems.Count() && DrawItems[nextDI]->FloatingAboveUsed;
        oldNext = nextDI < DrawItems.Count() ? lineTop(nextDI) : kUnknownTop;
        if (!boxesReach && !reachedBefore && oldNext != kUnknownTop) break;
        // The next section is formatted too; its start does not end the line again.
        st.SkipFirstLineEnd = true;
      }
      oneRound = false;
      DrawItems.DeleteMarked();
      holeOpen = false;
      // The draw items after the range learn the item numbers of the change now.
      ShiftTail(*this, st.InsertIndex, 0, ItemsInserted, true);
      ItemsInserted = 0;
      baseCount = DrawItems.Count();
      const Integer sectionEnd = RunEnd(DrawItems, st.InsertIndex, StartsLineSection) - 1;
      firstItem = lastItem + 1;
      lastItem = std::min(itemsBefore(sectionEnd + 1), ItemCount() - 1);
      DrawItems.MarkForDelete(st.InsertIndex, sectionEnd);
      holeOpen = true;
    }
    releaseCache();
    DrawItems.DeleteMarked();
    holeOpen = false;
    area.Bottom = B - vOffs + 10;

    // The rest of the document moves; the document bottom moves with it, or, when the range
    // reached the end, is where a whole format puts it.
    const Integer oldBottom = DocumentHeight - bottomMargin;
    Integer bottom;
    const bool renumber = ItemsInserted != 0 || DrawItems.Count() != baseCount;
    const bool moved = reachesEnd || renumber || B != oldNext;
    if (reachesEnd) {
      bottom = st.LineBaseline + st.LineDescent;
      const Integer lastShown = GetLastDisplayedItemNo();
      if (lastShown >= 0) bottom += DeviceY(style, Para(this, GetDisplayedItemParaNo(lastShown))->SpaceAfter(), SaD);
      bottom = std::max(bottom, TRVFloatingDrawItems::GetFloatBottom(st.Floats.get()));
    } else {
      const Integer delta = B - oldNext;
      if (moved) ShiftTail(*this, st.InsertIndex, delta, ItemsInserted, renumber);
      bottom = oldBottom + delta;
    }
    if (moved) area.Bottom = std::max(area.Bottom, std::min(std::max(bottom, oldBottom) - vOffs, GetHeight()));
    if (bottomMargin + bottom != DocumentHeight) {
      DocumentHeight = bottomMargin + bottom;
      AdjustVScrollUnits();
      AlreadyFormatted = true;
      try {
        if (GetRotation() == rvrot90 || GetRotation() == rvrot270)
          SetDocumentAreaSize(DocumentHeight, GetAreaWidth(), true, false);
        else
          SetDocumentAreaSize(GetAreaWidth(), DocumentHeight, true, false);
      } catch (...) {
        AlreadyFormatted = false;
        throw;
      }
      AlreadyFormatted = false;
      if (GetVOffs() != vOffs) area = TRect(0, 0, GetWidth(), GetHeight());
    }

    narrow = oneRound && !moved && !oldShapes.empty() && DrawItems.Count() == oldCount && GetVOffs() == vOffs;
    st.Floats.reset();
    st.FloatsOfLine.reset();
    AdjustChildrenCoords();
    LastItemFormatted = ItemCount() - 1;
  } catch (...) {
    if (memo) memo->Reset();
    // Whatever was formatted stays; the list is closed and every draw item and item refers to
    // what exists.
    try {
      releaseCache();
      if (holeOpen) DrawItems.DeleteMarked();
      if (!ShareItems())
        for (Integer i = std::max(nextItem, 0); i <= lastItem && i < ItemCount(); ++i) GetItem(i)->DrawItemNo = -1;
      if (started) ShiftTail(*this, st.InsertIndex, 0, ItemsInserted, true);
      LastItemFormatted = ItemCount() - 1;
      endPass();
    } catch (...) {
    }
    throw;
  }
  endPass();
  if (memo) memo->ItemsFormatted(rangeFirstItem, lastItem, itemsInserted);
  // Where nothing moved, only the lines whose pixels the insertion changed are repainted.
  std::vector<TRect> lines;
  if (narrow) try {
      if (!InsertionArea(*this, inserted, oldShapes, startDI, lines)) narrow = false;
    } catch (...) {
      narrow = false;
    }
  if (narrow) {
    // Each line on its own: the window repaints what they cover, not the box around them.
    const Integer h = GetHOffs(), v = GetVOffs(), width = GetWidth();
    area = TRect();
    for (TRect& r : lines) {
      r = TRect(std::max(r.Left - h, 0), r.Top - v, r.Right == MaxInt ? width : std::min(r.Right - h, width),
                r.Bottom - v);
      if (r.IsEmpty()) continue;
      area = area.IsEmpty() ? r
                            : TRect(std::min(area.Left, r.Left), std::min(area.Top, r.Top),
                                    std::max(area.Right, r.Right), std::max(area.Bottom, r.Bottom));
      InvalidateRect(r, false);
    }
    EditPointerState().LastReformattedArea = area;
  } else {
    EditPointerState().LastReformattedArea = area;
    InvalidateRect(area, false);
  }
  EnsureDocumentNotEmpty(std::min(rangeFirstItem, ItemCount() - 1), std::min(lastItem, ItemCount() - 1), true);
}

// ---------------------------------------------------------------------------------------------
// Deleting paragraphs

void TCustomRVFormattedData::DeleteParas(Integer FirstItemNo, Integer LastItemNo) {
  const Integer itemCount = ItemCount();
  FirstItemNo = std::max(FirstItemNo, 0);
  LastItemNo = std::min(LastItemNo, itemCount - 1);
  if (LastItemNo < FirstItemNo) return;
  ExpandToPara(FirstItemNo, LastItemNo, FirstItemNo, LastItemNo);
  // The neighbourhood: the paragraphs around the range, formatted again once it is gone.
  Integer nFirst = FirstItemNo > 0 ? FirstItemNo - 1 : FirstItemNo;
  Integer nLast = LastItemNo + 1 < itemCount ? LastItemNo + 1 : LastItemNo;
  ExpandToDisplayedPara(nFirst, nLast, nFirst, nLast);

  // Draw items of item ranges: from the first draw item of an item that has one, from the
  // range on, to the draw item before the first of an item after it (the items keep the draw
  // items of the layout until it is formatted again, also once the range is deleted).
  const Integer dCount = DrawItems.Count();
  auto firstDrawItemFrom = [&](Integer ItemNo) {
    for (Integer i = std::max(ItemNo, 0); i < ItemCount(); ++i) {
      const Integer d = GetItem(i)->DrawItemNo;
      if (d >= 0 && d < dCount) return d;
    }
    return dCount;
  };
  const Integer dFirst = firstDrawItemFrom(FirstItemNo), dLast = firstDrawItemFrom(LastItemNo + 1) - 1;
  Integer nd1 = firstDrawItemFrom(nFirst), nd2 = firstDrawItemFrom(nLast + 1) - 1;

  DeleteItems(FirstItemNo, LastItemNo - FirstItemNo + 1);
  // Hidden items at the joint can make what follows the range continue a displayed paragraph
  // before it: that whole displayed paragraph is formatted again too.
  if (ItemCount() > 0) {
    Integer jf = 0, jl = -1;
    ExpandToDisplayedPara(std::clamp(FirstItemNo - 1, 0, ItemCount() - 1), std::min(FirstItemNo, ItemCount() - 1),
                          jf, jl);
    nd1 = std::min(nd1, firstDrawItemFrom(jf));
    nd2 = std::max(nd2, firstDrawItemFrom(jl + 1) - 1);
  }
  if (TPointerState* ps = FPointerState.get()) {
    ps->FocusedItemNo = IndexAfterDelete(ps->FocusedItemNo, FirstItemNo, LastItemNo);
    if (dLast >= dFirst) {
      ps->LastDIMovedAbove = IndexAfterDelete(ps->LastDIMovedAbove, dFirst, dLast);
      ps->ClickedDrawItemNo = IndexAfterDelete(ps->ClickedDrawItemNo, dFirst, dLast);
    }
  }
  FormatParasExact(nd1, nd2, FirstItemNo - LastItemNo - 1, false, false);
  ClearJumps(true);
  Integer jumpNo = 0;
  BuildJumps(jumpNo);
}

// ---------------------------------------------------------------------------------------------
// Hyperlink numbers

void TCustomRVFormattedData::BuildJumps(Integer& StartJumpNo) {
  TRVStyle* style = GetRVStyle();
  if (!style) return;
  nJmps = 0;
  Integer prevJumpItem = -1;
  for (Integer i = 0; i < DrawItems.Count(); ++i) {
    const Integer itemNo = DrawItems[i]->ItemNo;
    if (itemNo < 0 || itemNo >= ItemCount()) continue;
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (item->GetBoolValueEx(rvbpJump, style)) {
      if (itemNo == prevJumpItem) continue;  // the item's number is given
      item->JumpID = nJmps + StartJumpNo;
      ++nJmps;
      prevJumpItem = itemNo;
    } else if (item->StyleNo < 0) {
      Integer jumpNo = nJmps + StartJumpNo;
      item->BuildJumps(jumpNo);
      nJmps = jumpNo - StartJumpNo;
    }
  }
  StartJumpNo += nJmps;
}
