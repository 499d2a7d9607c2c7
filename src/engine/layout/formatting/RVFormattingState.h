// What one formatting pass carries from item to item: the line being built (its left edge, width,
// baseline and the extents above and below it), the text style selected for measuring, the
// floating boxes that take width from lines, and the pass's resolutions. It lives for one pass
// (a whole-document format or the reformatting of a range of paragraphs) and is never stored.
#pragma once

#include <memory>

#include "DLines.h"
#include "RVStyleUnits.h"
#include "FontTypes.h"

class TCanvas;
class TRVFontInfoCache;
class TRVFontInfoCacheItem;

// The walks back from an item to the start of its displayed paragraph, for items asked in rising
// order: each walk stops where the one before began and takes its answer from there, so that the
// lines of a paragraph of N items cost N steps in all rather than N for each line. Valid while the
// items stay as they are (one formatting pass or measuring); an item before the last one asked
// walks the whole way and starts again from there.
struct TRVDisplayedParaWalks {
  // The last item asked for its paragraph style, and the item it takes it from (-1: none).
  Integer ParaNoAsked = -1, ParaNoFrom = -1;
  // The last item asked for its displayed paragraph's start, and that start.
  Integer StartAsked = -1, StartFound = -1;
};

struct TRVFormattingState {
  // x of the next draw item, relative to the line's left edge.
  Integer CurX = 0;
  // y of the current line's baseline and its extents below and above it.
  Integer LineBaseline = 0;
  Integer LineDescent = 0;
  Integer LineAscent = 0;
  // Paragraph style of the item being formatted.
  Integer CurParaNo = -1;
  // The item being formatted starts a displayed line itself.
  bool HardLineStart = true;
  // Width available to the line; absolute x of its left edge (indents included); its top.
  Integer LineWidth = -1;
  Integer LineLeft = 0;
  Integer LineTop = 0;
  // Where the next draw item goes in the draw-item list.
  Integer InsertIndex = 0;
  // Vertical offset of the current text style (raises or lowers its baseline).
  Integer TextVOffset = 0;
  Integer LeftIndent = 0, RightIndent = 0;
  // First-line indent of the current line (0 on other lines).
  Integer LineFirstIndent = 0;
  // Text style selected for measuring; -1 when none is (an item drawing with its own font
  // resets it).
  Integer CurTextStyle = -1;
  // The line's left edge without floating boxes, and the right edge of the text area.
  Integer MinLineLeft = 0;
  Integer MaxLineRight = 0;
  // The item that starts the current displayed paragraph.
  Integer ParaStartItemNo = -1;
  // The walks of the pass's lines back to their paragraphs.
  TRVDisplayedParaWalks ParaWalks;
  Byte TextBiDiMode = 0;  // a TRVBiDiMode
  // Line height that the paragraph's line spacing requires above and below the baseline.
  Integer ReqAscent = 0, ReqDescent = 0;
  // Characters (and objects) on the current line; the line limit when above 0.
  Integer CharsOnLine = 0;
  Integer MaxLength = 0;
  bool NoCaching = false, Reformatting = false;
  // The first line end of the pass has nothing to finish.
  bool SkipFirstLineEnd = true;
  bool HasAbsAlignedObjects = false;
  bool HasFloatingOnLine = false, HasPlaceholderOnLine = false;
  // A right or centre tab of the line waiting for the line's end.
  Integer PendingTabDItem = -1;
  Byte PendingTabAlign = 0;
  Integer PendingTabPos = 0;
  // The space at the end of the previous wrapped line was already removed.
  bool TrailingSpaceCut = false;
  TRVFontInfoCache* FontCache = nullptr;
  // The cache entry and measuring canvas of the current text style.
  TRVFontInfoCacheItem* FontInfo = nullptr;
  TCanvas* Canvas = nullptr;
  // The canvas of the pass: minimum widths are measured on it, so that the text styles' own
  // canvases keep their fonts.
  TCanvas* PassCanvas = nullptr;
  TEXTMETRICW TextMetric{};
  bool WordWrap = true;
  bool SymbolFont = false;
  // Floating boxes that may take width from lines (made on first use), and those placed since
  // the current line began (the clearing of the next boxes ignores them).
  std::unique_ptr<TRVFloatingDrawItems> Floats;
  std::unique_ptr<TRVFloatingDrawItems> FloatsOfLine;
  // Nothing but floating anchors stands on the line yet.
  bool AtLineStart = false;
  bool LinePushedByFloats = false;
  // Text is measured on a separate high-resolution formatting canvas.
  bool UseFormatCanvas = false;
  bool ThisLevelOnly = false;
  Integer LeftMargin = 0, RightMargin = 0;
  Integer PixelsPerInch = 0;
  TRVScreenAndDevice SaD;
};
