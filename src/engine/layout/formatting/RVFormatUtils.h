// Small services that the units of formatting share: measuring text in the current style, the
// paragraph style of an item, the spaces around paragraphs in device pixels, the state flags of
// the item draw states that width-dependent items read.
#pragma once

#include <algorithm>

#include "CRVFData.h"
#include "RVFontCache.h"
#include "RVFormattingState.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVNonTextItem.h"
#include "RVStyle.h"

namespace rvformat {

constexpr Integer kListMarkerStyle = -11;
constexpr Integer kTabStyle = -12;
constexpr Char kSoftHyphen = 0x00AD;

// How far any glyph of a face can reach above and below its baseline (the face's bounding box,
// at least its ascent and descent; the underline's place included), in the font's pixels.
inline void FaceInkReach(const OUTLINETEXTMETRICW& Otm, Integer& Above, Integer& Below) {
  const auto& box = Otm.otmrcFontBox;
  Above = std::max<Integer>({box.top, Integer(Otm.otmAscent), Integer(Otm.otmTextMetrics.tmAscent)});
  Below = std::max<Integer>({-box.bottom, Integer(Otm.otmDescent), Integer(Otm.otmTextMetrics.tmDescent),
                             -Otm.otmsUnderscorePosition + Integer(Otm.otmsUnderscoreSize)});
}

// The formatted view of a document, or null for one that is not formatted.
inline TCustomRVFormattedData* Formatted(TCustomRVData* Data) { return dynamic_cast<TCustomRVFormattedData*>(Data); }

inline TParaInfo* Para(TCustomRVData* Data, Integer ParaNo) {
  return Data->GetRVStyle()->ParaStyles()->GetItem(ParaNo);
}

// Style lengths in device pixels; no length needs no conversion (most indents and spaces are 0,
// and every line asks for them).
inline Integer DeviceX(TRVStyle* Style, TRVStyleLength V, const TRVScreenAndDevice& SaD) {
  return V == 0 ? 0 : Style->GetAsDevicePixelsX(V, SaD, 0);
}
inline Integer DeviceY(TRVStyle* Style, TRVStyleLength V, const TRVScreenAndDevice& SaD) {
  return V == 0 ? 0 : Style->GetAsDevicePixelsY(V, SaD, 0);
}

// Text is measured with the direction switch on when the paragraph or the style has a direction.
inline bool TextBiDi(const TRVFormattingState& State) {
  return State.TextBiDiMode != rvbdUnspecified;
}

// The width of Length code units of Str on the current style's canvas, in device pixels.
inline Integer MeasureText(TRVGraphicInterface* GI, const TRVFormattingState& State, const Char* Str,
                           Integer Length) {
  if (Length <= 0) return 0;
  const Integer w = GI->TextSize(State.Canvas, Str, Length, TextBiDi(State), State.SymbolFont).cx;
  return RVFromFormatCanvas(w, State.UseFormatCanvas);
}

// The size of a non-text item on the formatting device.
inline void ObjectSize(TCustomRVData* Data, TCustomRVItemInfo* Item, const TRVFormattingState& State, bool Printing,
                       Integer& Width, Integer& Height, Integer* Desc = nullptr) {
  auto* obj = dynamic_cast<TRVNonTextItemInfo*>(Item);
  TRVStyle* style = Data->GetRVStyle();
  if (!obj) {
    Width = Height = 0;
    return;
  }
  if (Printing) {
    Width = obj->GetWidthEx(style, &State.SaD, State.PixelsPerInch);
    Height = obj->GetHeightEx(style, &State.SaD, State.PixelsPerInch);
    if (Desc) *Desc = obj->GetDescendEx(style, &State.SaD, State.PixelsPerInch);
  } else {
    Width = obj->GetWidth(style, State.PixelsPerInch);
    Height = obj->GetHeight(style, State.PixelsPerInch);
    if (Desc) *Desc = obj->GetDescend(style, State.PixelsPerInch);
  }
}

}  // namespace rvformat
