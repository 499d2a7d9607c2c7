// Placing items in lines: how much of a text fits, where it breaks, when a new line starts, and
// where a piece or an object stands relative to the line's baseline.
#include <algorithm>

#include "CRVFData.h"
#include "RVFitText.h"
#include "RVFontCache.h"
#include "RVFormatUtils.h"
#include "RVFormattingState.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVLineBreak.h"
#include "RVNonTextItem.h"
#include "RVRectItem.h"
#include "RVStyle.h"
#include "RVTabItem.h"
#include "RVUni.h"

using namespace rvformat;

namespace {

// The callbacks keep the bare Data pointer, so the returned object must not be used after Data is
// gone.
TRVLBDisplayedItems DisplayedItemsOf(TCustomRVFormattedData* Data) {
  TRVLBDisplayedItems d;
  d.IsItemNotDisplayed = [Data](Integer i) { return Data->IsItemNotDisplayed(i); };
  d.IsDisplayedFromNewLine = [Data](Integer i) { return Data->IsDisplayedFromNewLine(i); };
  return d;
}

bool IsExactSpacing(TParaInfo* Para) { return Para->LineSpacingType() == rvlsLineHeightExact; }
bool IsAtLeastSpacing(TParaInfo* Para) { return Para->LineSpacingType() == rvlsLineHeightAtLeast; }

// The extent above the baseline of a piece that starts a line, as the line's spacing sets it.
Integer StartingAscent(TParaInfo* Para, Integer A, const TRVFormattingState& State) {
  // With a required ascent of 20, exact spacing gives 20 for a piece of 12 and for one of 25;
  // at-least spacing gives 20 for the first and keeps 25 for the second.
  if (IsExactSpacing(Para) || (IsAtLeastSpacing(Para) && A < State.ReqAscent)) return State.ReqAscent;
  return A;
}

// The extent below the baseline after a piece, as the line's spacing sets it.
void ApplyRequiredDescent(TParaInfo* Para, TRVFormattingState& State) {
  // This compares against the descent already gathered for the line, so callers first put the
  // piece's own descent into LineDescent and only then call this.
  if (IsExactSpacing(Para) || (IsAtLeastSpacing(Para) && State.LineDescent < State.ReqDescent))
    State.LineDescent = State.ReqDescent;
}

}  // namespace

// Makes a text style current by copying its cached font data into State, where the measuring and
// placing code reads it. The paragraph's direction is handed to the font cache before the style is
// looked up there. CurParaNo must already be that of the paragraph being formatted.
void TCustomRVFormattedData::SelectTextStyle(Integer StyleNo, TRVFormattingState& State) {
  TRVStyle* style = GetRVStyle();
  const TRVBiDiMode paraMode = GetParaBiDiMode(State.CurParaNo);
  State.FontCache->CurParaBiDiMode = paraMode;
  TRVFontInfoCacheItem* fi = State.FontCache->GetItems(StyleNo);
  State.FontInfo = fi;
  State.Canvas = fi->Canvas;
  State.TextMetric = fi->TextMetric;
  State.TextVOffset = fi->VerticalOffset;
  State.SymbolFont = fi->IsSymbolFont;
  State.CurTextStyle = StyleNo;
  // A direction set on the text style wins; an unspecified one falls back to the paragraph's.
  const TRVBiDiMode own = style->TextStyles()->GetItem(StyleNo)->BiDiMode();
  State.TextBiDiMode = static_cast<Byte>(own != rvbdUnspecified ? own : paraMode);
}

// Makes the current line taller above its baseline and keeps its top where it was: the items
// already on it move down along with the baseline. With ascent 10, baseline 110 and A = 14, they
// move by 4 and the baseline becomes 114. A smaller or equal A changes nothing.
void TCustomRVFormattedData::RaiseLineAscent(Integer A, TRVFormattingState& State) {
  if (A <= State.LineAscent) return;
  const bool hasItems = State.InsertIndex > 0;
  // Under exact spacing the ascent was fixed when the line began, so a taller piece reaches above
  // it instead of pushing the line down.
  if (IsExactSpacing(Para(this, State.CurParaNo)) && hasItems) return;
  const Integer d = A - State.LineAscent;
  for (Integer i = State.InsertIndex - 1; i >= 0; --i) {
    TRVDrawLineInfo* di = DrawItems[i];
    di->Top += d;
    di->BaseLine += d;
    // The item that opens the line is moved too and then ends the walk, so earlier lines stay
    // where they are.
    if (di->FromNewLine) break;
  }
  State.LineBaseline += d;
  State.LineAscent = A;
}

// Tells whether a line may end just before the item. In normal wrap mode this fails when a word
// begun in the preceding text item runs on into this one; the other wrap modes allow a break
// between any two items.
bool TCustomRVFormattedData::CanBreakBeforeItem(Integer ItemNo) {
  if (GetRVStyle()->LineWrapMode() != rvWrapNormal) return true;
  if (ItemNo <= GetFirstDisplayedItemNo() || IsDisplayedFromNewLine(ItemNo)) return true;
  const Integer prev = GetPrevDisplayedItemNo(ItemNo);
  // With no displayed item before it, or an object there, no text word can run across the
  // boundary.
  if (prev < 0 || GetItem(prev)->StyleNo < 0) return true;
  Integer endItem = prev, endOffs = 0;
  FindWordEndAcrossItems(*this, DisplayedItemsOf(this), endItem, endOffs);
  // A word end at the very start of this item still counts as lying before it, so the break is
  // allowed.
  return endItem < ItemNo || (endItem == ItemNo && endOffs <= GetOffsBeforeItem(ItemNo));
}

// Decides whether a piece of the given Width can stay on the line together with the part of its
// word that lies in later items. It finds the word's end, then takes the width of each item up to
// there from the room left, stopping once the room or the character limit is exceeded. Lines that
// don't wrap accept everything.
bool TCustomRVFormattedData::RestOfWordFits(Integer ItemNo, Integer Width, Integer CharsInPiece,
                                            bool PieceEndsWithSoftHyphen, TRVFormattingState& State) {
  TRVStyle* style = GetRVStyle();
  TParaInfo* para = Para(this, State.CurParaNo);
  if (!State.WordWrap || para->Options().Contains(rvpaoNoWrap)) return true;
  // The room is held at zero before Width is taken off. With LineWidth 100, CurX 70 and Width 20,
  // R is 10; with CurX 120 it is -20, not -40.
  Integer R = std::max(0, State.LineWidth - State.CurX) - Width;
  TCustomRVItemInfo* item = GetItem(ItemNo);
  Integer endItem = ItemNo, endOffs = 0;
  FindWordEndAcrossItems(*this, DisplayedItemsOf(this), endItem, endOffs);
  bool movedBack = false;
  if (endItem > ItemNo && endOffs <= GetOffsBeforeItem(endItem)) {
    // The word ends where a later item begins: at the end of the item before it.
    endItem = GetPrevDisplayedItemNo(endItem);
    if (endItem < ItemNo) endItem = ItemNo;
    endOffs = GetOffsAfterItem(endItem);
    movedBack = true;
  }
  if (endItem == ItemNo) {
    // A soft hyphen at the very end of the item shows its hyphen if the line breaks there, so that
    // needs room as well: with R = 3 and a hyphen 5 wide the piece doesn't fit.
    if (movedBack && item->StyleNo >= 0 && PieceEndsWithSoftHyphen) {
      TRVFontInfoCacheItem* fi = State.FontCache->GetItems(GetActualStyle(item));
      if (!fi->IsSymbolFont) {
        R -= fi->HyphenWidth;
        if (R < 0) return false;
      }
    }
    // Objects, and empty text items that have a width, reach this point without having gone
    // through FitText, so their own width is tested here. Other text was already fitted by the
    // caller.
    if (item->StyleNo < 0) return R >= 0;
    if (GetItemTextW(ItemNo).empty() && style->TextStyles()->GetItem(GetActualStyle(item))->EmptyWidth() > 0)
      return R >= 0;
    return true;
  }
  TRVGraphicInterface* gi = style->GraphicInterface();
  Integer count = State.CharsOnLine + CharsInPiece;
  bool result = true;
  const bool printing = GetFlags().Contains(rvflPrinting);
  for (Integer i = ItemNo + 1; i <= endItem && result; ++i) {
    if (IsItemNotDisplayed(i)) continue;
    TCustomRVItemInfo* next = GetItem(i);
    if (next->StyleNo < 0) {
      Integer w = 0, h = 0;
      // A floating object takes no room in the line, so its width stays 0, though it still counts
      // as one character below.
      if (!next->GetBoolValue(rvbpFloating)) {
        if (next->GetBoolValueEx(rvbpActualPrintSize, style)) {
          // The object reports its size into a throwaway draw item, as only the width matters here
          // and nothing is placed yet.
          TRVDrawLineInfo temp;
          Integer hShift = 0, desc = 0;
          next->OnDocWidthChange(TextWidth, &temp, State.Canvas, this, &State.SaD, hShift, desc,
                                 GetDocWidthChangeStates(State.NoCaching, State.Reformatting, State.UseFormatCanvas,
                                                 State.ThisLevelOnly));
          w = temp.Width;
        } else {
          ObjectSize(this, next, State, printing, w, h);
        }
      }
      R -= w;
      ++count;
    } else {
      const TRVUnicodeString& text = GetItemTextW(i);
      // In the last item only the characters before the word's end count. Offsets start at 1, so
      // endOffs = 4 means three characters; the clamp keeps the count within the text.
      const Integer n = i == endItem ? std::clamp(endOffs - 1, 0, static_cast<Integer>(text.size()))
                                     : static_cast<Integer>(text.size());
      const Integer styleNo = GetActualStyle(next);
      // Measuring reads the font from State, so the current style is switched for each text item
      // and has to be put back after the loop.
      SelectTextStyle(styleNo, State);
      TRVUnicodeString shown;
      RVGetDisplayText(text.substr(0, n), style->TextStyles()->GetItem(styleNo)->StyleEx().Contains(rvfsAllCaps),
                       false, AreSpecialCharactersShown(), false, State.SymbolFont, shown);
      R -= MeasureText(gi, State, shown.data(), n);
      count += n;
    }
    // A MaxLength of 0 means no limit on the characters in a line.
    if (R < 0 || (State.MaxLength > 0 && count > State.MaxLength)) result = false;
  }
  // The caller goes on measuring its own text with State, so its style is restored. After an
  // object the last measured style stays current, and CurTextStyle names it, so PlaceTextItem can
  // tell whether to select another.
  if (item->StyleNo >= 0) SelectTextStyle(GetActualStyle(item), State);
  return result;
}

// Returns how many characters of the text fit in Avail and puts their width in Width. When the
// line doesn't wrap, it returns the whole length with Width = 0, and the caller has to measure the
// text itself.
Integer TCustomRVFormattedData::FitText(TRVFormattingState& State, const Char* ItemText, const Char* DisplayText,
                                        Integer Length, Integer Avail, bool BiDi, Integer& Width) {
  Integer n = Length;
  TParaInfo* para = Para(this, State.CurParaNo);
  const bool wrap = State.WordWrap && !para->Options().Contains(rvpaoNoWrap);
  // With MaxLength 80 and 75 characters already on the line, at most 5 more are offered for
  // fitting.
  if (State.MaxLength > 0 && wrap) n = std::min(n, std::max(0, State.MaxLength - State.CharsOnLine));
  Width = 0;
  if (!wrap) return n;
  TRVGraphicInterface* gi = GetRVStyle()->GraphicInterface();
  TRVFitTextInput in;
  in.GI = gi;
  in.Canvas = State.Canvas;
  in.ItemText = ItemText;
  in.DisplayText = DisplayText;
  in.Length = n;
  in.TextLength = Length;
  // Fitting works in the units of the format canvas; the width found is converted back before it
  // is returned.
  in.Avail = RVToFormatCanvas(Avail, State.UseFormatCanvas);
  in.BiDi = BiDi;
  in.SymbolFont = State.SymbolFont;
  in.HyphenWidth = State.FontInfo ? State.FontInfo->HyphenWidthFC : 0;
  in.AverageCharWidth = State.FontInfo ? State.FontInfo->AverageCharWidth : 1;
  Integer k;
  // The last argument estimates how many average characters fit: 600 units at 8 per character give
  // 75. The lower bound of 1 prevents a division by zero.
  if (n > 0 && gi->PreferMaxFit(State.Canvas, BiDi, State.UseFormatCanvas, n, in.Avail / std::max(in.AverageCharWidth, 1)))
    k = RVFitTextDirect(in, Width);
  else
    k = RVFitTextMeasured(in, Width);
  Width = RVFromFormatCanvas(Width, State.UseFormatCanvas);
  return k;
}

// ---------------------------------------------------------------------------------------------
// Text

void TCustomRVFormattedData::PlaceTextItem(const TRVUnicodeString& Text, Integer ItemNo, TRVFormattingState& State) {
  // Cuts the text into pieces and makes one draw item for each. A pass of the main loop fits as
  // much as it can, steps back to a permitted break, checks that a word running into the next
  // items fits too, and then places the piece. Each piece after the first opens a new line.
  TRVStyle* style = GetRVStyle();
  TRVGraphicInterface* gi = style->GraphicInterface();
  TCustomRVItemInfo* item = GetItem(ItemNo);
  const Integer styleNo = GetActualStyle(item);
  TFontInfo* textStyle = style->TextStyles()->GetItem(styleNo);
  if (State.CurTextStyle != styleNo) SelectTextStyle(styleNo, State);
  TParaInfo* para = Para(this, State.CurParaNo);
  const bool wrap = State.WordWrap && !para->Options().Contains(rvpaoNoWrap);
  const TRVLineWrapMode mode = style->LineWrapMode();
  const bool trim = GetFlags().Contains(rvflTrim);
  const bool shared = ShareItems();
  const Integer len = static_cast<Integer>(Text.size());
  bool newLineNeeded = IsDisplayedFromNewLine(ItemNo);
  bool firstChunk = true;
  const Integer prevItem = GetPrevDisplayedItemNo(ItemNo);
  // Text right after a list marker is treated as standing at the line start, so it isn't sent to
  // the next line, which would leave the marker alone.
  const bool afterMarker = prevItem >= 0 && GetItem(prevItem)->StyleNo == kListMarkerStyle;

  auto insert = [&](TRVDrawLineInfo* d) {
    // The item remembers only its first draw item, and nothing is written into it when items are
    // shared.
    if (firstChunk && !shared) item->DrawItemNo = State.InsertIndex;
    DrawItems.Insert(State.InsertIndex, d);
    ++State.InsertIndex;
  };
  auto newDrawItem = [&]() {
    return static_cast<TRVDrawLineInfo*>(GetStandardDrawLineInfoClass(item, para)->Create());
  };

  // Empty text still gets a draw item, which gives its line a height and the item a position.
  if (len == 0) {
    const Integer H = State.FontInfo->EmptyLineHeight;
    const Integer W = std::max(0, DeviceX(style, textStyle->EmptyWidth(), State.SaD));
    bool newLine = newLineNeeded;
    // Only an empty item that has a width can wrap; one of zero width fits on any line.
    if (!newLine && W >= 1 && wrap)
      newLine = mode == rvWrapNormal ? !RestOfWordFits(ItemNo, W, 0, false, State) : W > State.LineWidth - State.CurX;
    const Integer A = State.TextMetric.tmAscent + State.TextVOffset;
    const Integer D = State.TextMetric.tmDescent - State.TextVOffset;
    if (newLine) {
      StartNewLine(ItemNo, false, State);
      if (State.CurTextStyle == -1) SelectTextStyle(styleNo, State);
      State.CurX = 0;
      State.LineAscent = StartingAscent(para, A, State);
      // LineDescent must still be that of the line above here. With baseline 100, descent 4 and a
      // new ascent of 12, the new baseline is 116.
      State.LineBaseline += State.LineDescent + State.LineAscent;
      State.LineDescent = D;
    } else {
      RaiseLineAscent(A, State);
      State.LineDescent = std::max(State.LineDescent, D);
    }
    ApplyRequiredDescent(para, State);
    TRVDrawLineInfo* d = newDrawItem();
    d->SetData(State.LineLeft + State.CurX, State.LineBaseline - State.TextMetric.tmAscent - State.TextVOffset, ItemNo,
               newLine);
    d->SetSize(W, H);
    d->BaseLine = State.LineBaseline - State.TextVOffset;
    d->Offs = 1;
    d->TextLength = 0;
    // The item may also be on a new line because it wrapped, and that doesn't begin a paragraph.
    d->FromNewPara = newLine && IsDisplayedFromNewLine(ItemNo);
    if (newLine)
      d->FloatingAboveUsed = State.LinePushedByFloats || (State.Floats && State.Floats->Count() > 0);
    else if (State.InsertIndex > 0)
      d->FloatingAboveUsed = DrawItems[State.InsertIndex - 1]->FloatingAboveUsed;
    State.AtLineStart = false;
    insert(d);
    State.CurX += W;
    // Empty text doesn't use up a number from nJmps.
    if (textStyle->Jump()) item->JumpID = -3;
    return;
  }

  TRVUnicodeString shown;
  // The display text is addressed with the same positions as the source text below, so both must
  // match character for character.
  RVGetDisplayText(Text, textStyle->StyleEx().Contains(rvfsAllCaps), false, AreSpecialCharactersShown(), false,
                   State.SymbolFont, shown);
  const Char* text = Text.data();
  Integer pos = 0;
  // The fit of a piece that ends in a soft hyphen counted the hyphen shown at the break; the
  // piece's own width leaves it out (the line adds it once when it wraps there).
  auto endsAtSoftHyphen = [&](Integer Count) {
    // A soft hyphen that ends the whole item is left out here; RestOfWordFits deals with that one.
    return Count >= 1 && !State.SymbolFont && pos + Count < len && text[pos + Count - 1] == kSoftHyphen;
  };
  // A pass either places a piece and advances pos, or asks for a new line and leaves pos alone.
  // The second kind can't repeat, because the next pass stands at a line start, where no further
  // move is requested.
  while (pos < len) {
    bool measure = true;
    if (newLineNeeded) {
      StartNewLine(ItemNo, !State.HardLineStart, State);
      if (State.CurTextStyle == -1) SelectTextStyle(styleNo, State);
      State.CurX = 0;
      // A wrapped line drops one leading space, unless the line before already dropped the space
      // at the break. A last remaining character is kept, so there is still something to place.
      if (trim && !State.HardLineStart && !State.TrailingSpaceCut && len - pos > 1 && text[pos] == u' ') ++pos;
      State.TrailingSpaceCut = false;
    }
    State.AtLineStart = false;
    const Integer avail = std::max(0, State.LineWidth - State.CurX);
    const bool atLineStart = newLineNeeded || (firstChunk && afterMarker);
    const Integer rem = len - pos;
    Integer C = 0, C0 = 0, width = 0;
    bool cut = false, skipSpace = false, moveToNewLine = false;
    for (;;) {  // runs again without measuring when the last word must travel to the next line
      cut = false;
      skipSpace = false;
      if (State.MaxLength >= 1 && wrap && State.CharsOnLine >= State.MaxLength) {
        C = 0;
      } else if (measure) {
        C = FitText(State, text + pos, shown.data() + pos, rem, avail, TextBiDi(State), width);
      } else {
        // The word at the end of the text doesn't fit with its continuation, so the limit is set
        // inside that word and the break search looks further back. For "hello world" C becomes
        // 10; trailing spaces are passed over first, and text made only of spaces gives 1.
        Integer trailing = 0;
        while (trailing < rem && text[pos + rem - 1 - trailing] == u' ') ++trailing;
        C = trailing == rem ? 1 : rem - 1 - trailing;
        cut = C < rem;
        if (State.MaxLength > 0 && State.MaxLength - State.CharsOnLine < C) {
          C = std::max(0, State.MaxLength - State.CharsOnLine);
          cut = rem >= C;
        }
      }
      C0 = C;
      if (C == 0) {
        if (atLineStart) {
          if (!cut) C = RVFirstCharLength(text + pos, rem);
        } else {
          moveToNewLine = true;
          break;
        }
      }
      // Here the text has to be split. The anywhere mode cuts right where the fit ended; the other
      // modes go back to a break position.
      if (C < rem && mode != rvWrapAnywhere) {
        bool skipSpaces = !measure;
        if (measure && C + 1 == rem) skipSpaces = IsNextDisplayedFromNewLine(ItemNo);
        const Char* P = RVLBFindBreakBefore(text + pos, rem, C, C + 1 == rem, skipSpaces);
        // The space just after the fitted text may itself be the break, as it will be dropped and
        // needs no room. If "hello" fits exactly and no earlier break is found, P points at the
        // space after it.
        if (!P && trim && !cut && C < rem && text[pos + C] == u' ' &&
            !(C + 1 >= rem && IsNextDisplayedFromNewLine(ItemNo))) {
          P = text + pos + C;
          ++C;
        }
        if (P) {
          const Integer index = static_cast<Integer>(P - (text + pos));
          if (trim && *P == u' ') {
            // A break at a space leaves the space out of the piece: index 5 in "hello world" gives
            // C = 5, and pos later advances by 6. A space at index 0 is kept as a piece of its
            // own, since an empty piece would be left otherwise.
            if (index == 0) {
              C = 1;
            } else {
              C = index;
              skipSpace = true;
            }
          } else {
            // A break at another character keeps that character on this line, so index 5 gives six
            // characters.
            C = index + 1;
          }
        } else if (atLineStart) {
          // The word already stands at a line start and has no break in it, so the whole rest is
          // placed even if it is too wide. Another new line would gain nothing.
          if (cut) C = rem;
        } else if (CanBreakBeforeItem(ItemNo)) {
          moveToNewLine = true;
          break;
        } else if (cut) {
          // The text is joined to the item before it and can't be parted from it, so it stays on
          // this line.
          C = rem;
        }
      }
      // The second round never asks for another, so this inner loop runs at most twice.
      if (!measure) break;
      const bool reachesEnd = C == rem || (skipSpace && C == rem - 1);
      if (mode == rvWrapNormal && C >= 1 && wrap && reachesEnd) {
        // The width from FitText is valid only for the count it returned and may include a shown
        // hyphen, so a changed count or a soft hyphen at the end needs a new measurement.
        const Integer w = C != C0 || endsAtSoftHyphen(C) ? MeasureText(gi, State, shown.data() + pos, C) : width;
        if (!RestOfWordFits(ItemNo, w, C, text[pos + C - 1] == kSoftHyphen, State)) {
          measure = false;
          continue;
        }
      }
      break;
    }
    if (!moveToNewLine && C <= 0) {
      // Never an empty piece: at a line start one character, elsewhere the next line.
      if (atLineStart)
        C = RVFirstCharLength(text + pos, rem);
      else
        moveToNewLine = true;
    }
    if (moveToNewLine) {
      State.CurX = 0;
      State.HardLineStart = false;
      newLineNeeded = true;
      continue;
    }
    C = std::min(C, rem);
    // Without wrapping FitText left the width at 0, and in the second round the stored width
    // belongs to an earlier count.
    if (C != C0 || !wrap || !measure || endsAtSoftHyphen(C)) width = MeasureText(gi, State, shown.data() + pos, C);
    skipSpace = skipSpace && C < rem;
    // The next line must not drop a second space, so that only one disappears at the break.
    if (skipSpace) State.TrailingSpaceCut = true;

    // The draw item of the piece.
    const Integer A = State.TextMetric.tmAscent + State.TextVOffset;
    TRVDrawLineInfo* d = newDrawItem();
    if (newLineNeeded) {
      d->FromNewLine = true;
      d->FromNewPara = pos == 0 && IsDisplayedFromNewLine(ItemNo);
      d->FloatingAboveUsed = State.LinePushedByFloats || (State.Floats && State.Floats->Count() > 0);
      State.CurX = 0;
      State.LineAscent = StartingAscent(para, A, State);
      State.LineBaseline += State.LineDescent + State.LineAscent;
    } else {
      RaiseLineAscent(A, State);
      if (State.InsertIndex > 0) d->FloatingAboveUsed = DrawItems[State.InsertIndex - 1]->FloatingAboveUsed;
    }
    d->Left = State.LineLeft + State.CurX;
    d->Top = State.LineBaseline - State.TextMetric.tmAscent - State.TextVOffset;
    d->BaseLine = State.LineBaseline - State.TextVOffset;
    d->SetSize(width, State.FontInfo->EmptyLineHeight);
    d->ItemNo = ItemNo;
    d->Offs = pos + 1;
    d->TextLength = C;
    // The space dropped at the break isn't counted towards the character limit.
    State.CharsOnLine += C;
    insert(d);
    const Integer D = State.TextMetric.tmDescent - State.TextVOffset;
    // The first piece replaces the descent of the line above, which has by now gone into the
    // baseline; later pieces can only enlarge it.
    State.LineDescent = newLineNeeded ? D : std::max(State.LineDescent, D);
    ApplyRequiredDescent(para, State);
    State.CurX += width;

    pos += C + (skipSpace ? 1 : 0);
    // Any text left over continues on a new line.
    newLineNeeded = true;
    State.HardLineStart = false;
    firstChunk = false;
  }
  // The item takes one number however many pieces it was cut into.
  if (textStyle->Jump()) item->JumpID = nJmps++;
}

// ---------------------------------------------------------------------------------------------
// Objects

void TCustomRVFormattedData::PlaceInlineObject(Integer ItemNo, TRVFormattingState& State, TCanvas* Canvas) {
  // Measures the object, chooses between the current line and a new one, sets the line's baseline
  // and extents, and inserts the draw item. A floating object leaves only an anchor in the line,
  // and its box may narrow the line at once.
  TRVStyle* style = GetRVStyle();
  TCustomRVItemInfo* item = GetItem(ItemNo);
  TParaInfo* para = Para(this, State.CurParaNo);
  const TRVScreenAndDevice& SaD = State.SaD;
  const bool isTab = item->StyleNo == kTabStyle;
  const bool floating = item->GetBoolValue(rvbpFloating);
  const bool printing = GetFlags().Contains(rvflPrinting);
  const bool shared = ShareItems();
  // State holds only one pending tab, so the earlier one is settled before this tab can take its
  // place.
  if (isTab) FinishPendingTab(State);
  if (!shared) item->Unhiding(this);

  std::unique_ptr<TRVDrawLineInfo> dli;
  if (GetFlags().Contains(rvflAllowCustomDrawItems))
    dli.reset(static_cast<TRVDrawLineInfo*>(item->CreatePrintingDrawItem(this, para, &SaD)));
  if (!dli) dli.reset(static_cast<TRVDrawLineInfo*>(GetStandardDrawLineInfoClass(item, para)->Create()));

  const Integer paraIndents = DeviceX(style, para->LeftIndent(), SaD) +
                              DeviceX(style, para->RightIndent(), SaD) +
                              DeviceX(style, para->FirstIndent(), SaD);
  Integer hShift = 0, desc = 0;
  item->OnDocWidthChange(TextWidth - paraIndents, dli.get(), Canvas, this, &SaD, hShift, desc,
                         GetDocWidthChangeStates(State.NoCaching, State.Reformatting, State.UseFormatCanvas,
                                                 State.ThisLevelOnly));
  // With -1 as the current style, the next text item selects its font again.
  if (item->GetBoolValue(rvbpDrawingChangesFont)) State.CurTextStyle = -1;

  // Size.
  if (floating) {
    // The anchor has no width, so it doesn't move what follows it.
    dli->SetSize(0, 1);
    desc = 0;
  } else if (!item->GetBoolValueEx(rvbpActualPrintSize, style)) {
    Integer w = 0, h = 0;
    ObjectSize(this, item, State, printing, w, h);
    dli->SetSize(w, h);
    if (printing) desc = RVScreenToDeviceY(desc, SaD);
  }
  Integer width = dli->Width;
  const Integer height = dli->Height;

  // A tab reaches the next tab stop.
  const TRVBiDiMode docMode = GetBiDiMode();
  Integer tabPos = 0;
  TRVUnicodeString leader;
  TRVTabAlign tabAlign = rvtaLeft;
  if (isTab) {
    style->GetNextTab(State.CurParaNo, State.LineLeft + State.CurX, SaD, tabPos, leader, tabAlign, docMode,
                      State.LeftIndent, State.RightIndent, State.LeftMargin);
    width = tabPos - State.LineLeft - State.CurX;
    // For right and centre stops within the line, the tab is tested with the least width it may
    // need. With LineLeft 0, CurX 50, LineWidth 300 and a centre stop at 200 this is 400 - 50 -
    // 300 = 50: text from 100 to the line end at 300 is then centred on 200.
    if (State.LineWidth >= tabPos - State.LineLeft) {
      if (tabAlign == rvtaRight)
        width = 0;
      else if (tabAlign == rvtaCenter)
        width = std::max(0, 2 * tabPos - (State.LineLeft + State.CurX) - (State.LineLeft + State.LineWidth));
    }
    width = std::max(width, 0);
  }

  // Vertical shift and the extent above the baseline.
  Integer V = 0;
  auto* rect = dynamic_cast<TRVRectItemInfo*>(item);
  if (!floating) {
    // The offset of an associated text style takes precedence over the object's own shift. That
    // shift is either a length or a percentage of the height: 25 for a height of 40 gives 10.
    const Integer assoc = item->GetAssociatedTextStyleNo();
    if (assoc >= 0 && State.FontCache && assoc < style->TextStyles()->Count())
      V = State.FontCache->GetItems(assoc)->VerticalOffset;
    else if (rect)
      V = rect->VShiftAbs ? DeviceY(style, rect->VShift, SaD) : MulDiv(height, rect->VShift, 100);
  }
  const TRVVAlign valign = rect ? rect->VAlign : rvvaBaseline;
  Integer A;
  const bool lineAligned = valign == rvvaAbsTop || valign == rvvaAbsBottom || valign == rvvaAbsMiddle;
  if (valign == rvvaMiddle)
    A = height / 2;
  else if (lineAligned)
    A = 0;
  else
    A = height - desc;

  // The same line or a new one.
  const bool startsLine = IsDisplayedFromNewLine(ItemNo);
  const Integer prevItem = GetPrevDisplayedItemNo(ItemNo);
  const bool afterMarker = prevItem >= 0 && GetItem(prevItem)->StyleNo == kListMarkerStyle;
  const bool wrap = State.WordWrap && !para->Options().Contains(rvpaoNoWrap);
  bool sameLine = false;
  if (!startsLine) {
    // An object after a list marker stays beside it even if it is too wide for the line.
    if (afterMarker)
      sameLine = true;
    else if (style->LineWrapMode() == rvWrapNormal)
      sameLine = RestOfWordFits(ItemNo, width, 1, false, State);
    else
      sameLine = !wrap || (State.CurX + width <= State.LineWidth &&
                           (State.MaxLength <= 0 || State.CharsOnLine != State.MaxLength));
  }
  Integer top;
  if (sameLine) {
    RaiseLineAscent(A + V, State);
    top = State.LineBaseline - A - V;
    // An object aligned to the line itself doesn't enlarge the descent.
    if (!lineAligned) State.LineDescent = std::max(State.LineDescent, height - A - V);
    dli->FromNewLine = false;
    if (State.InsertIndex > 0) dli->FloatingAboveUsed = DrawItems[State.InsertIndex - 1]->FloatingAboveUsed;
    ++State.CharsOnLine;
  } else {
    if (!startsLine) State.HardLineStart = false;
    StartNewLine(ItemNo, !State.HardLineStart, State);
    State.TrailingSpaceCut = false;
    dli->FromNewLine = true;
    dli->FromNewPara = startsLine;
    dli->FloatingAboveUsed = State.LinePushedByFloats || (State.Floats && State.Floats->Count() > 0);
    State.CurX = 0;
    State.LineAscent = A + V;
    top = State.LineTop;
    // With A + V = 12 and a required ascent of 20 the object starts 8 below the line top, which
    // keeps it on the baseline. Under exact spacing a taller object, say 30, starts 10 above the
    // line top.
    if (IsExactSpacing(para) || (IsAtLeastSpacing(para) && State.LineAscent < State.ReqAscent)) {
      State.LineAscent = State.ReqAscent;
      top = State.LineTop + State.ReqAscent - (A + V);
    }
    State.LineBaseline += State.LineDescent + State.LineAscent;
    // What the object itself reaches below the baseline (a line raised to its required ascent
    // moved the object down, not the baseline up).
    State.LineDescent = lineAligned ? 0 : height - (A + V);
    ++State.CharsOnLine;
  }
  // The line that holds the object aligns it (set once the object's line is known: a new line
  // starts with the flag cleared, and the line before must not take it).
  if (lineAligned) State.HasAbsAlignedObjects = true;
  ApplyRequiredDescent(para, State);

  // Horizontal place; a tab measured again where it now starts.
  const Integer left = State.LineLeft + State.CurX + hShift;
  if (isTab) {
    style->GetNextTab(State.CurParaNo, left, SaD, tabPos, leader, tabAlign, docMode, State.LeftIndent,
                      State.RightIndent, State.LeftMargin);
    auto* tab = static_cast<TRVTabItemInfo*>(item);
    tab->Leader = leader;
    tab->Align = tabAlign;
    width = tabPos - left;
    if (tabAlign == rvtaRight) {
      width = 0;
      // The width of a right or centre tab depends on what follows it, so its draw index and stop
      // are kept for FinishPendingTab. InsertIndex is still the position this tab is about to
      // take.
      State.PendingTabDItem = State.InsertIndex;
      State.PendingTabAlign = static_cast<Byte>(tabAlign);
      State.PendingTabPos = tabPos;
    } else if (tabAlign == rvtaCenter) {
      width = std::max(0, 2 * tabPos - left - State.LineWidth - State.LineLeft);
      State.PendingTabDItem = State.InsertIndex;
      State.PendingTabAlign = static_cast<Byte>(tabAlign);
      State.PendingTabPos = tabPos;
    }
    width = std::max(width, 0);
    dli->Width = width;
  }
  State.CurX += dli->Width + hShift;
  dli->Left = left;
  dli->Top = top;
  dli->BaseLine = top + height - desc;
  dli->ItemNo = ItemNo;
  dli->Offs = 0;
  dli->TextLength = 0;
  if (!shared) item->DrawItemNo = State.InsertIndex;
  const Integer index = State.InsertIndex;
  // From here on DrawItems holds the draw item and dli is empty, so the code below reaches it
  // through the index.
  DrawItems.Insert(index, dli.release());
  TCustomRVData* root = GetAbsoluteRootData();
  if (root && root->GetFlags().Contains(rvflUseJumps)) item->BuildJumps(nJmps);
  if (item->GetBoolValue(rvbpPlaceholder)) State.HasPlaceholderOnLine = true;
  // Read before the flag is cleared. Floating objects leave it set, so several anchors in a row
  // still count as the start of the line.
  const bool onlyAnchorsBefore = State.AtLineStart;
  if (!floating) State.AtLineStart = false;
  if (floating) {
    State.HasFloatingOnLine = true;
    if (onlyAnchorsBefore) {
      // Nothing but anchors stands on the line: the box goes beside the line at once, and the
      // line is fitted again between the boxes.
      Integer y = State.LineTop;
      // The new box is placed first, so that the line is then fitted with this box taken into
      // account.
      PlaceFloatingBox(State, y, index);
      // The line is fitted without its first-line indent, which is added back below. With margin
      // 10, indent 20, first indent 15 and width 285, it goes in as left 30, width 300. If it
      // returns as left 130, width 200, then LeftIndent is 120, LineWidth 185 and LineLeft 145.
      Integer lineLeft = State.LeftMargin + State.LeftIndent;
      Integer lineWidth = State.LineWidth + State.LineFirstIndent;
      y = State.LineTop;
      TRVFloatingDrawItems::AdjustLineSize(State.Floats.get(), State.MinLineLeft,
                                           CalculateMinLineWidth(ItemNo, &SaD, Canvas), State.MaxLineRight, y,
                                           lineLeft, lineWidth, true, false, false, State.FloatsOfLine.get());
      State.LeftIndent = lineLeft - State.LeftMargin;
      State.LineWidth = lineWidth - State.LineFirstIndent;
      State.LineLeft = lineLeft + State.LineFirstIndent;
      // The fitting may also push the line down; its top, its baseline and the anchors on it then
      // move by the same distance.
      const Integer dy = y - State.LineTop;
      State.LineTop = y;
      State.LineBaseline += dy;
      // The anchors so far move to the new left edge (and down with the line).
      Integer i = index;
      for (; i >= 0; --i) {
        TRVDrawLineInfo* a = DrawItems[i];
        a->Left = State.LineLeft + State.CurX + hShift;
        a->Top += dy;
        a->BaseLine += dy;
        if (a->FromNewLine) break;
      }
    }
  }
  // InsertIndex moves past the object only at the end, since the steps above use it as the
  // object's own position.
  ++State.InsertIndex;
}
