// How much of a text fits into a width, measured through the graphic interface: by its direct
// fit (MaxFit), or by measuring growing prefixes and interpolating between one that fits and one
// that does not. Formatting chooses the path the graphic interface prefers; both answer a count
// on a character boundary (surrogate pairs and combining sequences stay whole), and a text that
// ends in a soft hyphen pays for the hyphen that is then shown.
#pragma once

#include "System.h"

class TCanvas;
class TRVGraphicInterface;

struct TRVFitTextInput {
  TRVGraphicInterface* GI = nullptr;
  TCanvas* Canvas = nullptr;
  // The text as it is stored (breaks and soft hyphens are read here) and as it is drawn (what is
  // measured); both hold at least Length code units, and ItemText is readable up to
  // TextLength units (the code unit after the fitted ones is looked at).
  const Char* ItemText = nullptr;
  const Char* DisplayText = nullptr;
  Integer Length = 0;
  Integer TextLength = 0;
  // The room, in the units of Canvas.
  Integer Avail = 0;
  bool BiDi = false;
  bool SymbolFont = false;
  // The width of the hyphen shown at a soft hyphen, and the average character width (both in the
  // units of Canvas).
  Integer HyphenWidth = 0;
  Integer AverageCharWidth = 1;
};

// The width of the first Count code units as formatting measures them: the soft hyphen itself
// is invisible, and a text ending in one (not in a symbol font) shows a hyphen.
Integer RVFitTextWidth(const TRVFitTextInput& In, Integer Count);
// The count that fits by the graphic interface's MaxFit; Width gets its width.
Integer RVFitTextDirect(const TRVFitTextInput& In, Integer& Width);
// The count that fits by measuring prefixes (doubling, then interpolating); Width gets its width.
Integer RVFitTextMeasured(const TRVFitTextInput& In, Integer& Width);

// The start of the character that contains code unit Count of Text (Length units), i.e. the
// largest character boundary at or before Count.
Integer RVCharBoundaryAtOrBefore(const Char* Text, Integer Length, Integer Count);
// The end of the first character of Text (at least 1 for a non-empty text).
Integer RVFirstCharLength(const Char* Text, Integer Length);
