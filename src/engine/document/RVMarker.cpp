#include "RVMarker.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "FontTypes.h"
#include "Graphics.h"
#include "ImgList.h"
#include "RVFontInfo.h"
#include "Picture.h"
#include "RVBreakItem.h"
#include "RVLabelItem.h"
#include "RVHTMLFuncs.h"
#include "RVHtmlSave.h"
#include "RVIOServices.h"
#include "RVParaInfo.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVFMisc.h"
#include "RVFReader.h"
#include "RVFileNames.h"
#include "RVErrors.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVLayoutServices.h"
#include "RVListInfo.h"
#include "RVListedItems.h"
#include "RVRTFPicture.h"
#include "RVRTFSave.h"
#include "RVSeqItem.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "RVUni.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVMarkerItemInfo, TRVSimpleRectItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS(TRVMarkerList, TList)

bool (*RVSetMarkerOffsetHook)(TRVDrawLineInfo* dli, Integer MarkerOffset) = nullptr;
bool (*RVGetMarkerOffsetHook)(TRVDrawLineInfo* dli, Integer& MarkerOffset) = nullptr;
bool (*RVGetPrintMarkerOffsetHook)(TCustomRVData* RVData, Integer DrawItemNo, Integer& MarkerOffset) = nullptr;

namespace {
// The marker is the factory's built-in kind -11.
struct TMarkerUnitInit {
  TMarkerUnitInit() { RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass()); }
} GMarkerUnitInit;

// Texts of a numbered marker: one per level, "%0:s" the text of level 0 and so on.
constexpr Integer kMaxMarkerLevels = 256;
// Bullet templates are formatted with this many empty arguments.
constexpr Integer kBulletArgs = 20;
// A preceding-markers record: ListNo, Level, Reset (one byte), StartFrom, Counter.
constexpr Integer kMarkerRecordSize = 17;
// A marker whose parent a walk of the list has not found (it searches for it).
constexpr Integer kUnknownParent = -2;

bool IsNumbered(TRVListType t) { return t >= rvlstDecimal && t <= rvlstUpperRoman; }

bool IsImageListType(TRVListType t) { return t == rvlstImageList || t == rvlstImageListCounter; }

TCustomImageList* LevelImageList(TRVListLevel* Level) { return dynamic_cast<TCustomImageList*>(Level->ImageList()); }

UnicodeString LowerAscii(UnicodeString s) {
  for (Char& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c - u'A' + u'a');
  return s;
}

// A counter in the notation of a list type.
UnicodeString CounterText(Integer Counter, TRVListType Type) {
  switch (Type) {
    case rvlstDecimal:
    case rvlstImageListCounter: return IntToStr(Counter);
    case rvlstLowerAlpha: return LowerAscii(RVIntToAlpha(Counter));
    case rvlstUpperAlpha: return RVIntToAlpha(Counter);
    case rvlstLowerRoman: return LowerAscii(RVIntToRoman(Counter));
    case rvlstUpperRoman: return RVIntToRoman(Counter);
    default: return {};
  }
}

TRVListInfo* ListOf(TRVStyle* RVStyle, Integer ListNo) {
  if (!RVStyle || ListNo < 0 || !RVStyle->ListStyles() || ListNo >= RVStyle->ListStyles()->Count()) return nullptr;
  return RVStyle->ListStyles()->GetItem(ListNo);
}

// The index of the level that Level uses in list ListNo; -1 when there is none.
Integer LevelIndex(TRVStyle* RVStyle, Integer ListNo, Integer Level) {
  if (Level < 0) return -1;
  TRVListInfo* list = ListOf(RVStyle, ListNo);
  if (!list || list->Levels()->Count() == 0) return -1;
  return std::min(Level, list->Levels()->Count() - 1);
}

void WriteInt32(TStream& Stream, Integer v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
  Stream.WriteBuffer(b, 4);
}

Integer ReadInt32(const uint8_t* p) {
  return static_cast<Integer>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A list style's name as an RVF string parameter: always quoted (an empty name too), UTF-8.
TRVAnsiString QuotedName(const UnicodeString& Name) {
  TRVAnsiString s = RVFEncodeString(Name), out = "\"";
  for (char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}
}  // namespace

TRVListLevel* RVGetListLevelInfo(TRVStyle* RVStyle, Integer ListNo, Integer Level) {
  Integer index = LevelIndex(RVStyle, ListNo, Level);
  return index < 0 ? nullptr : ListOf(RVStyle, ListNo)->Levels()->GetItem(index);
}

// ---------------------------------------------------------------------------------------------
// The marker item

TRVMarkerItemInfo::TRVMarkerItemInfo(TCustomRVData* RVData) : TRVSimpleRectItemInfo(RVData) {
  StyleNo = -11;
  ExcludeOption(rvioSameAsPrev);
}

TRVMarkerItemInfo::TRVMarkerItemInfo(TCustomRVData* RVData, Integer AListNo, Integer ALevel, Integer AStartFrom,
                                     bool AReset)
    : TRVMarkerItemInfo(RVData) {
  ListNo = AListNo;
  Level = ALevel;
  StartFrom = AStartFrom;
  Reset = AReset;
}

void TRVMarkerItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVMarkerItemInfo*>(Source)) {
    ListNo = src->ListNo;
    Level = src->Level;
    StartFrom = src->StartFrom;
    Reset = src->Reset;
    NoHTMLImageSize = src->NoHTMLImageSize;
  }
  TRVSimpleRectItemInfo::Assign(Source);
}

TRVListLevel* TRVMarkerItemInfo::GetLevelInfo(TRVStyle* ARVStyle) const {
  if (RVFDoNotCheckStyleRefs) return nullptr;
  return RVGetListLevelInfo(ARVStyle, ListNo, Level);
}

TRVListLevel* TRVMarkerItemInfo::GetLevelInfoEx(TRVStyle* ARVStyle, Integer ALevel) const {
  return RVGetListLevelInfo(ARVStyle, ListNo, ALevel);
}

Integer TRVMarkerItemInfo::GetLevelIndex(TRVStyle* ARVStyle) const { return LevelIndex(ARVStyle, ListNo, Level); }

Integer TRVMarkerItemInfo::GetIndexInList(TRVMarkerList* List) {
  if (!List) return -1;
  if (FCachedIndexInList >= 0 && FCachedIndexInList < List->Count() && List->Get(FCachedIndexInList) == this)
    return FCachedIndexInList;
  // Not found here keeps the cache: -1 means "in no list", which only taking it out may say.
  const Integer index = List->IndexOf(this);
  if (index >= 0) FCachedIndexInList = index;
  return index;
}

void TRVMarkerItemInfo::MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) {
  TRVSimpleRectItemInfo::MovingToUndoList(ItemNo, ARVData, AContainerUndoItem);
  if (ARVData) ARVData->DeleteMarkerFromList(this, false);
}

void TRVMarkerItemInfo::MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) {
  TRVSimpleRectItemInfo::MovingFromUndoList(ItemNo, ARVData);
  if (ARVData) ARVData->AddMarkerInList(ItemNo);
}

void TRVMarkerItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  TRVSimpleRectItemInfo::MarkStylesInUse(Data);
  TRVDeleteUnusedStylesData::MarkUsed(Data.UsedListStyles(), ListNo);
}

void TRVMarkerItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& Data) {
  TRVSimpleRectItemInfo::UpdateStyles(Data);
  TRVIntegerList* list = Data.UsedListStyles();
  if (list && ListNo >= 0 && ListNo < list->Count()) ListNo = ListNo + 1 - list->Get(ListNo);
}

bool TRVMarkerItemInfo::SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) {
  if (Prop == rvepNoHTMLImageSize) {
    NoHTMLImageSize = Value != 0;
    return true;
  }
  return TRVSimpleRectItemInfo::SetExtraIntProperty(Prop, Value);
}

bool TRVMarkerItemInfo::GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const {
  if (Prop == rvepNoHTMLImageSize) {
    Value = NoHTMLImageSize ? 1 : 0;
    return true;
  }
  return TRVSimpleRectItemInfo::GetExtraIntProperty(Prop, Value);
}

bool TRVMarkerItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  if (Prop == rvbpDrawingChangesFont) return true;
  return TRVSimpleRectItemInfo::GetBoolValue(Prop);
}

bool TRVMarkerItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpPrintToBMP: {
      TRVListLevel* level = GetLevelInfo(RVStyle);
      if (!level) return false;
      if (IsImageListType(level->ListType())) return true;
      if (level->ListType() != rvlstPicture) return false;
      TPicture* pic = level->PictureIfAny();
      TGraphic* g = pic ? pic->Graphic() : nullptr;
      return g && g->ClassName() != u"TMetafile";
    }
    case rvbpActualPrintSize: return true;
    case rvbpImageSizeInDocDPI: {
      TRVListLevel* level = GetLevelInfo(RVStyle);
      return level && IsImageListType(level->ListType());
    }
    default: return TRVSimpleRectItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

Integer TRVMarkerItemInfo::GetImageWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  TRVListLevel* level = GetLevelInfo(ARVStyle);
  if (!level) return 0;
  if (IsImageListType(level->ListType())) return LevelImageList(level) ? LevelImageList(level)->GetWidth() : 0;
  if (level->ListType() != rvlstPicture || !level->HasPicture()) return 0;
  return ARVStyle->StandardPixelsToPixels(level->Picture()->Width(), PixelsPerInch);
}

Integer TRVMarkerItemInfo::GetImageHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  TRVListLevel* level = GetLevelInfo(ARVStyle);
  if (!level) return 0;
  if (IsImageListType(level->ListType())) return LevelImageList(level) ? LevelImageList(level)->GetHeight() : 0;
  if (level->ListType() != rvlstPicture || !level->HasPicture()) return 0;
  return ARVStyle->StandardPixelsToPixels(level->Picture()->Height(), PixelsPerInch);
}

bool TRVMarkerItemInfo::GetImageListImage(TRVStyle* ARVStyle, TCustomImageList*& List, Integer& Index) const {
  List = nullptr;
  Index = -1;
  TRVListLevel* level = GetLevelInfo(ARVStyle);
  if (!level || !IsImageListType(level->ListType())) return false;
  List = LevelImageList(level);
  Index = level->ImageIndex();
  // The counter picks the image: the first marker shows ImageIndex, the next one the image after.
  if (level->ListType() == rvlstImageListCounter) Index = Integer(std::clamp<int64_t>(int64_t(Index) + Counter - 1, INT32_MIN, INT32_MAX));
  return List && Index >= 0 && Index < List->Count();
}

TRVMarkerMetrics TRVMarkerItemInfo::CalcMetrics(TCustomRVData* ARVData, TCanvas* Canvas,
                                                const TRVScreenAndDevice* sad) {
  TRVMarkerMetrics m;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  TRVListLevel* level = GetLevelInfo(style);
  if (!level || ListNo < 0 || Level < 0) return m;
  TRVDataRootProperties* props = ARVData->GetRootProperties();
  Integer ppi = props ? props->GetRealDocumentPixelsPerInch() : 0;
  if (ppi <= 0) ppi = ARVData->GetPixelsPerInch();
  Integer w = 0;
  TRVListType type = level->ListType();
  if (type == rvlstPicture) {
    if (level->HasPicture()) {
      Integer pw = level->Picture()->Width(), ph = level->Picture()->Height();
      if (sad) {
        w = MulDiv(pw, sad->ppixDevice, sad->ppixScreen);
        m.Height = MulDiv(ph, sad->ppiyDevice, sad->ppiyScreen);
      } else {
        w = style->StandardPixelsToPixels(pw, ppi);
        m.Height = style->StandardPixelsToPixels(ph, ppi);
      }
    }
  } else if (IsImageListType(type)) {
    // The list's images are in document pixels.
    if (TCustomImageList* list = LevelImageList(level)) {
      w = sad ? MulDiv(list->GetWidth(), sad->ppixDevice, sad->ppixScreen) : list->GetWidth();
      m.Height = sad ? MulDiv(list->GetHeight(), sad->ppiyDevice, sad->ppiyScreen) : list->GetHeight();
    }
  } else {
    // Text levels, in the level's font.
    TRVGraphicInterface* gi = style->GraphicInterface();
    // A canvas made for measuring is given back with its device context, also on failure.
    struct TOwned {
      TRVGraphicInterface* GI;
      TCanvas* Canvas = nullptr;
      ~TOwned() {
        if (Canvas) GI->DestroyCompatibleCanvas(Canvas);
      }
    } owned{gi};
    TCanvas* canvas = RVFormattedGetFormatCanvasEx(ARVData, nullptr);
    bool formatCanvas = canvas != nullptr;
    if (!canvas) canvas = Canvas;
    if (!canvas) {
      owned.Canvas = gi->CreateScreenCompatibleCanvas();
      canvas = owned.Canvas;
      canvas->Font()->SetPixelsPerInch(ppi);
    }
    canvas->Font()->Assign(level->Font());
    Integer textPPI = style->TextStyles()->PixelsPerInch;
    if (ARVData->GetFlags().Contains(rvflCanUseCustomPPI) && textPPI != 0 && level->Font()->GetSize() > 0)
      canvas->Font()->SetHeight(-MulDiv(level->Font()->GetSize(), textPPI, 72));
    TEXTMETRICW tm{};
    gi->GetTextMetrics(canvas, tm);
    w = gi->TextWidth(canvas, GetMarkerText(style), false, false);
    m.Height = tm.tmHeight;
    m.Descent = tm.tmDescent;
    if (formatCanvas) {
      w = RVFromFormatCanvas(w, true);
      m.Height = RVFromFormatCanvas(m.Height, true);
      m.Descent = RVFromFormatCanvas(m.Descent, true);
    }
  }
  Integer left = 0, right = 0;
  switch (level->MarkerAlignment()) {
    case rvmaLeft: right = w; break;
    case rvmaRight: left = w; break;
    case rvmaCenter:
      right = w / 2;
      left = w - right;
      break;
  }
  Integer room = style->GetAsDevicePixelsX(level->FirstIndent(), sad, ppi, 0) +
                 style->GetAsDevicePixelsX(level->LeftIndent(), sad, ppi, 0) -
                 style->GetAsDevicePixelsX(level->MarkerIndent(), sad, ppi, 0);
  m.MinWidth = std::max(right, room);
  right = std::max(right, room);
  if (ARVData->GetParaBiDiMode(ParaNo) == rvbdRightToLeft) {
    m.HShift = left;
    m.MarkerOffset = left + right - w;
  } else {
    m.HShift = -left;
  }
  m.Width = left + right;
  return m;
}

Integer TRVMarkerItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) {
  return CalcMetrics(ARVData, Canvas, sad).MinWidth;
}

void TRVMarkerItemInfo::OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas,
                                         TCustomRVData* ARVData, const TRVScreenAndDevice* sad, Integer& HShift,
                                         Integer& Desc, TRVDocWidthChangeStates State) {
  TRVMarkerMetrics m = CalcMetrics(ARVData, Canvas, sad);
  if (dli && (!RVSetMarkerOffsetHook || !RVSetMarkerOffsetHook(dli, m.MarkerOffset)))
    RaiseVazeVedaError(TRVErrorMessage::rverrMarkerDrawingItem);
  if (dli && RVSetDrawItemSizeHook) RVSetDrawItemSizeHook(dli, m.Width, m.Height);
  HShift = m.HShift;
  Desc = m.Descent;
  if (!State.Contains(rvdwcsPrinting)) {
    FWidth = m.Width;
    FHeight = m.Height;
    FDescent = m.Descent;
    FOverhang = m.HShift;
  }
}

void TRVMarkerItemInfo::Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                              TCustomRVData* ARVData, bool ForMetafile) {
  if (ListNo < 0 || Level < 0 || !ARVData || !Canvas) return;
  Integer offset = 0;
  if (!dli || !RVGetMarkerOffsetHook || !RVGetMarkerOffsetHook(dli, offset))
    RaiseVazeVedaError(TRVErrorMessage::rverrMarkerDrawingItem);
  Integer baseline = RVDrawItemBaselineHook ? RVDrawItemBaselineHook(dli) : -1;
  if (baseline < 0) baseline = FHeight - FDescent;
  TRVColorMode mode = rvcmColor;
  if (IRVVudizOderEzuvInterface* host = ARVData->GetVudizOderEzuvInterface()) {
    if (host->GetColorMode() != rvcmColor) mode = rvcmVCLThemeColor;
  } else if (TRVDataRootProperties* props = ARVData->GetRootProperties()) {
    if (props->UseVCLThemes) mode = rvcmVCLThemeColor;
  }
  DrawMarker(Canvas, X + offset, Y, Y + baseline, ARVData->GetPixelsPerInch(), mode,
             State.Contains(rvidsControlDisabled), true, ARVData, ForMetafile);
}

void TRVMarkerItemInfo::Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview,
                              bool Correction, const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part,
                              TRVColorMode ColorMode, TCustomRVData* ARVData, Integer DItemNo, Integer PageNo,
                              bool ForMetafile) {
  if (ListNo < 0 || Level < 0 || !ARVData || !Canvas) return;
  Integer offset = 0;
  if (!RVGetPrintMarkerOffsetHook || !RVGetPrintMarkerOffsetHook(ARVData, DItemNo, offset))
    RaiseVazeVedaError(TRVErrorMessage::rverrMarkerDrawingItem);
  TRVMarkerMetrics m = CalcMetrics(ARVData, Canvas, &sad);
  DrawMarker(Canvas, X + offset, Y, Y + m.Height - m.Descent, sad.ppixDevice, ColorMode, false,
             ARVData->GetFlags().Contains(rvflCanUseCustomPPI), ARVData, ForMetafile);
}

bool TRVMarkerItemInfo::PrintToBitmap(TCanvas* Bkgnd, bool Preview, TCustomRVData* ARVData, Integer DItemNo,
                                      TRVMultiDrawItemPart* Part, TRVColorMode ColorMode) {
  if (ListNo < 0 || Level < 0 || !ARVData || !Bkgnd) return false;
  TRVStyle* style = ARVData->GetRVStyle();
  DrawMarker(Bkgnd, 0, 0, FHeight - FDescent, style->UnitsPixelsPerInch(), ColorMode, false, false, ARVData, false);
  return true;
}

void TRVMarkerItemInfo::DrawMarker(TCanvas* Canvas, Integer X, Integer Y, Integer Baseline, Integer PixelsPerInch,
                                   TRVColorMode ColorMode, bool Disabled, bool SetFontHeight,
                                   TCustomRVData* ARVData, bool ForMetafile) {
  TRVStyle* style = ARVData->GetRVStyle();
  TRVListLevel* level = GetLevelInfo(style);
  if (!level) return;
  TRVGraphicInterface* gi = style->GraphicInterface();
  TRVListType type = level->ListType();
  if (type == rvlstPicture) {
    TGraphic* g = level->HasPicture() ? level->Picture()->Graphic() : nullptr;
    if (!g) return;
    Integer w = style->StandardPixelsToPixels(g->GetWidth(), PixelsPerInch);
    Integer h = style->StandardPixelsToPixels(g->GetHeight(), PixelsPerInch);
    if (w == g->GetWidth() && h == g->GetHeight())
      gi->DrawGraphic(Canvas, X, Y, g);
    else
      gi->StretchDrawGraphic(Canvas, TRect(X, Y, X + w, Y + h), g);
    return;
  }
  if (IsImageListType(type)) {
    TCustomImageList* list = nullptr;
    Integer index = -1;
    if (GetImageListImage(style, list, index)) gi->DrawImageList(Canvas, list, index, X, Y, clNone, PixelsPerInch);
    return;
  }
  TRVUnicodeString text = GetMarkerText(style);
  if (text.empty()) return;
  TFont* font = Canvas->Font();
  font->SetPixelsPerInch(PixelsPerInch);
  font->Assign(level->Font());
  TColor color = RVGetColorForMode(nullptr, level->Font()->GetColor(), ColorMode);
  if (Disabled && style->DisabledFontColor() != clNone) color = style->DisabledFontColor();
  font->SetColor(color);
  Integer textPPI = style->TextStyles()->PixelsPerInch;
  if (SetFontHeight && textPPI != 0 && level->Font()->GetSize() > 0)
    font->SetHeight(-MulDiv(level->Font()->GetSize(), textPPI, 72));
  // The text goes over what lies behind it: the canvas is told so, or it keeps the background that
  // the drawing before left on it (a selected text's colour, painted opaque).
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->RequiredState(false, true, false);
  bool rtl = ARVData->GetParaBiDiMode(ParaNo) == rvbdRightToLeft;
  gi->SetTextAlign(Canvas, TA_BASELINE | (rtl ? TA_RTLREADING : 0));
  gi->TextOut(Canvas, X, Baseline, const_cast<PWideChar>(text.c_str()), static_cast<Integer>(text.size()), ForMetafile);
  gi->SetTextAlign(Canvas, TA_LEFT | TA_TOP);
}

TRVUnicodeString TRVMarkerItemInfo::GetMarkerText(TRVStyle* ARVStyle) const {
  TRVListLevel* level = GetLevelInfo(ARVStyle);
  if (level && level->ListType() == rvlstUnicodeBullet) return level->FormatStringW();
  return DisplayString;
}

void TRVMarkerItemInfo::CalcDisplayString(TRVStyle* RVStyle, TRVMarkerList* List, Integer Index) {
  TRVListLevel* level = GetLevelInfo(RVStyle);
  if (!level) {
    DisplayString.clear();
    return;
  }
  TRVListType type = level->ListType();
  if (type == rvlstBullet) {
    // Format never raises: a template it cannot format is shown as it stands.
    std::vector<TVarRec> args(kBulletArgs, TVarRec(UnicodeString()));
    DisplayString = Format(level->FormatString(), args);
    return;
  }
  if (!IsNumbered(type)) {
    DisplayString.clear();
    return;
  }
  // The level in use: a level beyond the list's levels (or beyond the texts) is the last one.
  Integer cur = std::min(GetLevelIndex(RVStyle), kMaxMarkerLevels - 1);
  // The 256 texts are made once per thread and only the levels this marker fills are set (and
  // emptied again after formatting): a recount formats every marker of a document.
  thread_local std::vector<TVarRec> texts(kMaxMarkerLevels, TVarRec(UnicodeString()));
  Integer filledFrom = cur;
  struct TEmptyAfter {
    std::vector<TVarRec>& Texts;
    Integer& From;
    Integer To;
    ~TEmptyAfter() {
      for (Integer k = From; k <= To; ++k) Texts[size_t(k)].s.clear();
    }
  } emptyAfter{texts, filledFrom, cur};
  texts[cur] = TVarRec(CounterText(Counter, type));
  bool legal = level->Options().Contains(rvloLegalStyleNumbering);
  TRVMarkerItemInfo* marker = this;
  TRVMarkerList* list = List;
  Integer index = Index;
  while (true) {
    Integer parentIndex = -1;
    TRVMarkerList* parentList = nullptr;
    bool found = list && index >= 0 && list->FindParentMarker(index, marker, parentIndex, parentList);
    TRVMarkerItemInfo* parent = found ? parentList->GetMarker(parentIndex) : nullptr;
    Integer parentLevel = parent ? std::min(parent->GetLevelIndex(RVStyle), kMaxMarkerLevels - 1) : -1;
    // A parent whose level (clamped) is not above this one, or is no level at all (a damaged
    // file's negative level), gives nothing more.
    if (parent && (parentLevel >= cur || parentLevel < 0)) parent = nullptr, parentLevel = -1;
    for (Integer k = parentLevel + 1; k < cur; ++k)
      if (TRVListLevel* l = GetLevelInfoEx(RVStyle, k)) texts[k] = TVarRec(CounterText(l->StartFrom(), l->ListType()));
    filledFrom = std::max<Integer>(parentLevel, 0);
    if (!parent) break;
    TRVListLevel* pl = parent->GetLevelInfo(RVStyle);
    TRVListType ptype = pl ? pl->ListType() : rvlstDecimal;
    if (legal && (ptype == rvlstLowerAlpha || ptype == rvlstUpperAlpha || ptype == rvlstLowerRoman ||
                  ptype == rvlstUpperRoman))
      ptype = rvlstDecimal;
    texts[parentLevel] = TVarRec(CounterText(parent->Counter, ptype));
    marker = parent;
    list = parentList;
    index = parentIndex;
    cur = parentLevel;
    if (cur == 0) break;
  }
  DisplayString = Format(level->FormatString(), texts);
}

// ---- RVF

TRVAnsiString TRVMarkerItemInfo::GetRVFHeaderTail(TCustomRVData* ARVData) {
  TRVAnsiString ref;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  TRVListInfo* list = ListOf(style, ListNo);
  if (list && ARVData->GetRVFOptions().Contains(rvfoUseStyleNames))
    ref = QuotedName(list->StyleName());
  else
    ref = std::to_string(ListNo);
  return ref + " " + std::to_string(Level) + " " + std::to_string(StartFrom) + " " + (Reset ? "1" : "0");
}

bool TRVMarkerItemInfo::ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings,
                                          bool& AssStyleNameUsed) {
  if (*P == '"') {
    TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
    UnicodeString name = RVFDecodeString(RVFReadQuotedString(P), UTF8Strings, style ? style->DefCodePage() : 0);
    ListNo = 0;
    if (style && style->ListStyles())
      for (Integer i = 0; i < style->ListStyles()->Count(); ++i)
        if (style->ListStyles()->GetItem(i)->StyleName() == name) {
          ListNo = i;
          break;
        }
    AssStyleNameUsed = true;
  } else if (!RVFReadIntegerA(P, ListNo)) {
    return false;
  }
  Integer reset = 0;
  if (!RVFReadIntegerA(P, Level) || !RVFReadIntegerA(P, StartFrom) || !RVFReadIntegerA(P, reset)) return false;
  Reset = reset != 0;
  return true;
}

Integer TRVMarkerItemInfo::GetRVFExtraPropertyCount() const {
  return TRVSimpleRectItemInfo::GetRVFExtraPropertyCount() + (NoHTMLImageSize ? 1 : 0);
}

void TRVMarkerItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TRVSimpleRectItemInfo::SaveRVFExtraProperties(Stream);
  if (NoHTMLImageSize) RVWriteRVFExtraIntProperty(Stream, rvepNoHTMLImageSize, 1);
}

void TRVMarkerItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                                const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                                const TRVScreenAndDevice* PSaD) {
  // The marker always starts its paragraph, so its paragraph is always written.
  Integer para = AParaNo >= 0 ? AParaNo : ParaNo;
  RVFWriteLine(Stream, ARVData->RVFFormatItemHeader(StyleNo, GetRVFExtraPropertyCount(), para,
                                                    RVGetItemOptionsForRVF(ItemOptions(), false, true), 0, Tag(),
                                                    GetRVFHeaderTail(ARVData)));
  SaveRVFExtraProperties(Stream);
}

// ---- RTF

void TRVMarkerItemInfo::CountRTFRestart(TCustomRVData* ARVData, TRVIntegerList* ListOverrideCountList) const {
  if (!ListOverrideCountList || !Reset || !ARVData) return;
  TRVListLevel* level = GetLevelInfo(ARVData->GetRVStyle());
  if (!level || !level->HasNumbering() || level->ListType() == rvlstImageListCounter) return;
  if (ListNo < ListOverrideCountList->Count())
    ListOverrideCountList->Put(ListNo, ListOverrideCountList->Get(ListNo) + 1);
}

void TRVMarkerItemInfo::FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                                      TCustomRVData* ARVData) {
  CountRTFRestart(ARVData, ListOverrideCountList);
}

void TRVMarkerItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  TRVListLevel* level = GetLevelInfo(style);
  if (!level) return;
  const TRVRTFOptions options = ARVData->GetRTFOptions();
  Integer id = 0;
  const bool tagged = ARVData->GetRTFObjectId(ItemNo, id);
  if (level->ListType() == rvlstPicture) {
    RVWriteRTFPicture(Stream, style, level->HasPicture() ? level->Picture()->Graphic() : nullptr, 0, 0, options, id,
                      tagged);
  } else if (IsImageListType(level->ListType())) {
    TCustomImageList* list = nullptr;
    Integer index = -1;
    if (GetImageListImage(style, list, index)) RVWriteRTFImageListImage(Stream, list, index, id, tagged, options);
  } else {
    // Text levels: the marker text in the level's font, numbered by the export's list overrides.
    TMemoryStream fontProps;
    RVWriteRTFFontProps(&fontProps, level->Font(), SavingData ? SavingData->RTFTables : nullptr, style);
    Stream.WriteString(GetRTFText(ARVData, fontProps.Bytes(),
                                  SavingData ? SavingData->ListOverrideOffsetsList1 : nullptr,
                                  SavingData ? SavingData->ListOverrideOffsetsList2 : nullptr,
                                  options.Contains(rvrtfDuplicateUnicode)));
  }
}

TRVAnsiString TRVMarkerItemInfo::GetRTFText(TCustomRVData* ARVData, const TRVAnsiString& FontProps,
                                            TRVIntegerList* ListOverrideCountList,
                                            TRVIntegerList* ListOverrideOffsetsList, bool DuplicateUnicode) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  TRVListLevel* level = GetLevelInfo(style);
  if (!level || level->ListType() == rvlstPicture || IsImageListType(level->ListType())) return {};
  bool lists = ListOverrideCountList && ListOverrideOffsetsList;
  TRVAnsiString s = lists ? "{\\listtext\\pard\\plain" : "{\\pard\\plain";
  s += FontProps + " ";
  s += RVMakeRTFUnicodeStrEx(GetMarkerText(style), style->DefCodePage(), DuplicateUnicode, false, false, false);
  s += "\\tab}";
  if (lists && ListNo < ListOverrideCountList->Count() && ListNo < ListOverrideOffsetsList->Count()) {
    Integer ls;
    if (Reset && level->HasNumbering()) {
      ls = ListOverrideCountList->Get(ListNo) + 1;
      ListOverrideCountList->Put(ListNo, ls);
    } else {
      ls = ListOverrideOffsetsList->Get(ListNo);
    }
    s += "\\ls" + std::to_string(ls) + "\\ilvl" + std::to_string(Level) + " ";
  }
  return s;
}

// ---- HTML lists

void TRVMarkerItemInfo::HTMLOpenOrCloseTags(TStream& Stream, Integer OldLevelNo, Integer NewLevelNo,
                                            TRVStyle* ARVStyle, TRVBiDiMode BiDiMode, TRVHTMLSavingData& SavingData) {
  if (OldLevelNo >= kMaxMarkerLevels) OldLevelNo = kMaxMarkerLevels - 1;
  if (NewLevelNo >= kMaxMarkerLevels) NewLevelNo = kMaxMarkerLevels - 1;
  // A nested list lies inside an item of the list around it: the item of the outer level stays
  // open while the inner list is written and ends after it; a level skipped on the way in gets an
  // item without a marker to hold the list within it.
  for (Integer i = OldLevelNo; i > NewLevelNo; --i) {
    Stream.WriteString(SavingData.Indent);
    if (i != 0) SavingData.DecIndent();
    if (TRVListLevel* l = GetLevelInfoEx(ARVStyle, i)) l->HTMLCloseTag(&Stream, SavingData.CSSVersion);
    if (i > 0) Stream.WriteString(SavingData.Indent + "</li>\r\n");
  }
  for (Integer i = OldLevelNo + 1; i <= NewLevelNo; ++i) {
    if (i != 0) SavingData.IncIndent();
    Stream.WriteString(SavingData.Indent);
    if (TRVListLevel* l = GetLevelInfoEx(ARVStyle, i))
      l->HTMLOpenTag(&Stream, SavingData.CSSVersion, ARVStyle, SavingData.SaveOptions, SavingData.ListBullets(), BiDiMode);
    if (i < NewLevelNo) Stream.WriteString(SavingData.Indent + "<li style=\"list-style-type: none\">\r\n");
  }
}

void TRVMarkerItemInfo::SaveHTMLSpecial(TStream& Stream, TRVMarkerItemInfo* Prev, TRVStyle* ARVStyle,
                                        TRVBiDiMode BiDiMode, TRVHTMLSavingData& SavingData) {
  if (Prev && Prev->ListNo == ListNo) {
    HTMLOpenOrCloseTags(Stream, Prev->Level, Level, ARVStyle, BiDiMode, SavingData);
    return;
  }
  if (Prev) Prev->HTMLOpenOrCloseTags(Stream, Prev->Level, -1, ARVStyle, BiDiMode, SavingData);
  HTMLOpenOrCloseTags(Stream, -1, Level, ARVStyle, BiDiMode, SavingData);
}

// ---- HTML with markers as text

TRVAnsiString TRVMarkerItemInfo::GetHTMLMarkerCSS(TCustomRVData* ARVData, TRVSaveOptions Options) {
  TRVStyle* style = ARVData->GetRVStyle();
  TRVListLevel* level = GetLevelInfo(style);
  if (!level) return {};
  TRVAnsiString css = RVStringToHTMLStringCP(RVGetFontCSS(level->Font(), true), Options, style->DefCodePage());
  TRVStyleLength room = level->LeftIndent() + level->FirstIndent() - level->MarkerIndent();
  if (room > 0)
    css += " display: inline-block; text-indent: " + style->GetCSSSize(0) + "; min-width: " + style->GetCSSSize(room) +
           ";";
  return css;
}

TRVAnsiString TRVMarkerItemInfo::GetHTMLMarkerText(TCustomRVData* ARVData, Integer ItemNo, bool CSSVersion,
                                                   TRVSaveOptions Options, bool NextItemFromSpace,
                                                   const TRVAnsiString& BulletClass,
                                                   const TRVAnsiString& OpenFontTag,
                                                   const TRVAnsiString& CloseFontTag) {
  TRVStyle* style = ARVData->GetRVStyle();
  TRVListLevel* level = GetLevelInfo(style);
  if (!level || level->ListType() == rvlstPicture || IsImageListType(level->ListType())) return {};
  bool hidden = ItemNo >= 0 && ItemNo < ARVData->ItemCount() && ARVData->IsHiddenItem(ItemNo);
  TRVAnsiString s;
  if (CSSVersion) {
    if (!BulletClass.empty()) {
      s = "<span class=" + BulletClass + (hidden ? " style=\"display: none;\"" : "") + ">";
    } else {
      TRVAnsiString css = GetHTMLMarkerCSS(ARVData, Options);
      if (hidden) {
        const TRVAnsiString inlineBlock = "display: inline-block; ";
        if (size_t p = css.find(inlineBlock); p != TRVAnsiString::npos) css.erase(p, inlineBlock.size());
        css += "display: none;";
      }
      s = "<span style=\"" + css + "\">";
    }
  } else {
    s = OpenFontTag;
  }
  s += RVMakeHTMLText(GetMarkerText(style), false, NextItemFromSpace, level->Font()->GetName(),
                      Options.Contains(rvsoUTF8), false, false);
  s += CSSVersion ? TRVAnsiString("</span>") : CloseFontTag + " ";
  return s;
}

TRVAnsiString TRVMarkerItemInfo::GetHTMLMarkerImage(TCustomRVData* ARVData, Integer ItemNo, bool CSSVersion,
                                                    const TRVAnsiString& IdAttr, const TRVAnsiString& SizeAttrs,
                                                    const TRVAnsiString& Location, const TRVAnsiString& EndingSlash) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  TRVListLevel* level = GetLevelInfo(style);
  if (!level || Location.empty()) return {};
  const bool hidden = CSSVersion && ItemNo >= 0 && ItemNo < ARVData->ItemCount() && ARVData->IsHiddenItem(ItemNo);
  // Without size attributes a blank still keeps "src" apart from the tag name.
  const TRVAnsiString sizes = NoHTMLImageSize || SizeAttrs.empty() ? TRVAnsiString(" ") : SizeAttrs;
  auto img = [&](const char* hiddenStyle) {
    return "<img" + IdAttr + sizes + "src=\"" + Location + "\"" + (hidden ? hiddenStyle : "") + EndingSlash + ">";
  };
  if (level->ListType() == rvlstPicture) {
    if (!level->HasPicture()) return {};
    return img(" style = \"display : none;\"");
  }
  TCustomImageList* list = nullptr;
  Integer index = -1;
  if (!GetImageListImage(style, list, index)) return {};
  const bool span = CSSVersion && level->MarkerIndent() >= level->LeftIndent();
  TRVAnsiString s;
  if (span)
    s = "<span style=\"width : " + style->GetCSSSize(level->LeftIndent() + level->FirstIndent() - level->MarkerIndent()) +
        ";" + (hidden ? " display : none;" : "") + "\">";
  s += img(" style=\" display : none;\"");
  if (span) s += "</span>";
  return s;
}

TRVAnsiString TRVMarkerItemInfo::GetLICSS(TCustomRVData* ARVData, Integer ItemNo,
                                          const TRVAnsiString& ImageLocation) {
  TRVStyle* style = ARVData->GetRVStyle();
  TRVListLevel* level = GetLevelInfo(style);
  std::vector<TRVAnsiString> parts;
  if (level && !ImageLocation.empty() && (level->ListType() == rvlstPicture || IsImageListType(level->ListType())))
    parts.push_back("list-style-image: url('" + ImageLocation + "')");
  if (level) {
    TParaInfo* para = style->ParaStyles()->GetItem(ParaNo);
    if (para->LeftIndent() != 0) parts.push_back("margin-left: " + style->GetCSSSize(0));
    TRVStyleLength v = level->MarkerIndent() >= level->LeftIndent() ? level->MarkerIndent() - level->LeftIndent()
                                                                     : level->FirstIndent();
    if (v != para->FirstIndent()) parts.push_back("text-indent: " + style->GetCSSSize(v));
  }
  if (ItemNo >= 0 && ItemNo < ARVData->ItemCount() && ARVData->IsHiddenItem(ItemNo)) parts.push_back("display : none");
  TRVAnsiString css;
  for (const TRVAnsiString& p : parts) css += (css.empty() ? "" : "; ") + p;
  return css;
}

// ---- plain text

TRVUnicodeString TRVMarkerItemInfo::AsTextEx(TRVStyle* ARVStyle, bool ANSI) const {
  TRVListLevel* level = GetLevelInfo(ARVStyle);
  if (!level) return {};
  TRVListType type = level->ListType();
  if (type == rvlstBullet || IsNumbered(type) || type == rvlstUnicodeBullet) {
    TRVUnicodeString s = type == rvlstUnicodeBullet ? level->FormatStringW() : DisplayString;
    // A symbol font's private codes become the characters they stand for.
    TRVMarkerFont* font = level->Font();
    if (font->GetCharset() == SYMBOL_CHARSET) s = RVConvertSymbolFontText(s, ANSI, font->GetName());
    return s + u" ";
  }
  return u"* ";
}

TRVUnicodeString TRVMarkerItemInfo::AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                           TRVTextSavingData* SavingData) {
  return AsTextEx(ARVData ? ARVData->GetRVStyle() : nullptr, false);
}

// ---------------------------------------------------------------------------------------------
// The marker list

TRVMarkerList::~TRVMarkerList() { TList::Clear(); }

void TRVMarkerList::Clear() {
  TList::Clear();
  FOwned.clear();
  Touched(0);
}

void TRVMarkerList::Delete(Integer Index) {
  TList::Delete(Index);
  Touched(Index);
}

namespace {

// The markers of a list walked in document order, with what counting the next marker of each
// list needs: the last marker at each level with its counter, the markers that can still be a
// parent (levels rising), and the deepest level seen. A marker's counter then follows without
// looking back over the markers of other lists, which made counting many lists quadratic. Lists
// and levels are found by number (a damaged file's far numbers through maps).
class TRVMarkerWalk {
 public:
  struct TSeen {
    Integer Index = -1;  // -1: none
    Integer Counter = 0;
  };
  // What the earlier markers of a marker's list say about it.
  struct TBefore {
    TSeen Same;           // the last one at its level
    Integer Parent = -1;  // the last one at a shallower level
    bool Deeper = false;  // one at a deeper level
    TSeen* Slot = nullptr;  // where its own counter goes, until the next marker joins
  };

  // The marker at Index joins the walk; its counter as it stands is kept for the markers after
  // it.
  TBefore Pass(Integer Index, const TRVMarkerItemInfo* M) {
    TListState& list = StateOf(M->ListNo);
    TBefore b;
    while (!list.Chain.empty() && list.Chain.back().first >= M->Level) list.Chain.pop_back();
    if (!list.Chain.empty()) b.Parent = list.Chain.back().second;
    list.Chain.emplace_back(M->Level, Index);
    b.Deeper = list.Any && list.MaxLevel > M->Level;
    list.MaxLevel = list.Any ? std::max(list.MaxLevel, M->Level) : M->Level;
    list.Any = true;
    TSeen& slot = SlotOf(list, M->ListNo, M->Level);
    b.Same = slot;
    slot.Index = Index;
    slot.Counter = M->Counter;
    b.Slot = &slot;
    return b;
  }

 private:
  static constexpr Integer kDirectLists = 1 << 16, kDirectLevels = 64;
  struct TListState {
    std::vector<std::pair<Integer, Integer>> Chain;  // (level, index)
    std::vector<TSeen> Levels;                       // by level, below kDirectLevels
    Integer MaxLevel = 0;
    bool Any = false;
  };
  std::vector<TListState> FLists;  // by list number, below kDirectLists
  std::unordered_map<Integer, TListState> FOtherLists;
  std::unordered_map<uint64_t, TSeen> FOtherLevels;

  TListState& StateOf(Integer ListNo) {
    if (ListNo < 0 || ListNo >= kDirectLists) return FOtherLists[ListNo];
    if (static_cast<size_t>(ListNo) >= FLists.size()) FLists.resize(static_cast<size_t>(ListNo) + 1);
    return FLists[static_cast<size_t>(ListNo)];
  }
  TSeen& SlotOf(TListState& List, Integer ListNo, Integer Level) {
    if (Level < 0 || Level >= kDirectLevels)
      return FOtherLevels[(uint64_t(uint32_t(ListNo)) << 32) | uint32_t(Level)];
    if (static_cast<size_t>(Level) >= List.Levels.size()) List.Levels.resize(static_cast<size_t>(Level) + 1);
    return List.Levels[static_cast<size_t>(Level)];
  }
};

// The counter of M from the earlier markers of its list: after the last one at its level, unless
// a shallower one came since and the level restarts after a shallower one; without either, the
// level's start (one more when a deeper marker came before).
void RVCountMarkerAfter(TRVMarkerItemInfo* M, const TRVMarkerWalk::TBefore& B, TRVStyle* ARVStyle) {
  if (M->Reset) {
    M->Counter = M->StartFrom;
  } else if (TRVListLevel* level = M->GetLevelInfo(ARVStyle)) {
    const bool levelReset = level->Options().Contains(rvloLevelReset);
    if (B.Same.Index >= 0 && (!levelReset || B.Same.Index > B.Parent))
      M->Counter = B.Same.Counter + 1;
    else if (levelReset && B.Parent >= 0)
      M->Counter = level->StartFrom();
    else
      M->Counter = B.Deeper ? level->StartFrom() + 1 : level->StartFrom();
  } else {
    M->Counter = 0;
  }
}

// How many markers a recount looks back over for a marker's counter before it walks the list.
constexpr Integer kNearestMarkers = 64;

// The counter of the marker at Index from the markers before it, looked back over (Limit of
// them at most): false, the marker unchanged, when they do not decide it.
bool RVCountMarkerFromNearest(TRVMarkerList& List, Integer Index, TRVStyle* ARVStyle, Integer Limit) {
  TRVMarkerItemInfo* m = List.GetMarker(Index);
  if (m->Reset) {
    m->Counter = m->StartFrom;
    return true;
  }
  TRVListLevel* level = m->GetLevelInfo(ARVStyle);
  if (!level) {
    m->Counter = 0;
    return true;
  }
  Integer counter = level->StartFrom();
  const bool levelReset = level->Options().Contains(rvloLevelReset);
  const Integer stop = std::max<Integer>(Index - 1 - Limit, -1);
  Integer j = Index - 1;
  for (; j > stop; --j) {
    TRVMarkerItemInfo* p = List.GetMarker(j);
    if (p->ListNo != m->ListNo) continue;
    if (p->Level == m->Level) {
      counter = p->Counter + 1;
      break;
    }
    if (p->Level < m->Level) {
      if (levelReset) {
        counter = level->StartFrom();
        break;
      }
    } else {
      counter = level->StartFrom() + 1;
    }
  }
  if (j == stop && stop >= 0) return false;
  m->Counter = counter;
  return true;
}

}  // namespace

// Lends the list the parents that a walk found, for the display strings made meanwhile.
class TRVMarkerParentsLoan {
 public:
  TRVMarkerParentsLoan(TRVMarkerList& List, const std::vector<Integer>& Parents) : FList(List) {
    FList.FWalkParents = &Parents;
  }
  ~TRVMarkerParentsLoan() { FList.FWalkParents = nullptr; }
  TRVMarkerParentsLoan(const TRVMarkerParentsLoan&) = delete;
  TRVMarkerParentsLoan& operator=(const TRVMarkerParentsLoan&) = delete;

 private:
  TRVMarkerList& FList;
};

namespace {

// The marker's text from its counters; the stamps move when a text shown before is another (a
// new marker's first text is laid out with its paragraph by the edit that made it).
void RVShowMarkerNumber(TRVMarkerItemInfo* Marker, TRVStyle* Style, TRVMarkerList* List, Integer Index) {
  const TRVUnicodeString was = Marker->DisplayString;
  Marker->CalcDisplayString(Style, List, Index);
  if (!was.empty() && Marker->DisplayString != was) Marker->NumbersStamp = List->NumbersStamp = RVNextNumbersStamp();
}

}  // namespace

void TRVMarkerList::RecalcCounters(Integer Index, TRVStyle* ARVStyle, bool ForAllLists) {
  if (Index < 0 || Index >= Count()) return;
  if (FLockCount > 0) {
    FNeedRecalc = true;
    Touched(Index);
    return;
  }
  Integer listNo = GetMarker(Index)->ListNo;
  // Counting one list that does not exist does nothing; counting all lists skips such markers.
  if (listNo < 0 && !ForAllLists) return;
  if (Index == Count() - 1) {
    // A new last marker alone is always looked up: a walk would cost no less.
    RVCountMarkerFromNearest(*this, Index, ARVStyle, Index);
    RVShowMarkerNumber(GetMarker(Index), ARVStyle, this, Index);
    return;
  }
  // Each marker is counted from the nearest markers before it while they decide its counter soon
  // (a list's markers close together, as most documents have them); once they do not, from a walk
  // of the whole list in document order, which the markers after it continue (a search back over
  // the markers of many other lists for each marker made counting many lists quadratic).
  std::optional<TRVMarkerWalk> walk;
  std::vector<Integer> parents;
  std::optional<TRVMarkerParentsLoan> loan;
  for (Integer i = Index; i < Count(); ++i) {
    TRVMarkerItemInfo* m = GetMarker(i);
    if (!ForAllLists && m->ListNo != listNo) continue;
    if (!walk) {
      if (RVCountMarkerFromNearest(*this, i, ARVStyle, kNearestMarkers)) {
        RVShowMarkerNumber(m, ARVStyle, this, i);
        continue;
      }
      // The markers before this one as they stand (those before Index, and those counted here).
      walk.emplace();
      parents.assign(static_cast<size_t>(Count()), kUnknownParent);
      for (Integer j = 0; j < i; ++j) {
        TRVMarkerItemInfo* p = GetMarker(j);
        if (ForAllLists || p->ListNo == listNo) parents[size_t(j)] = walk->Pass(j, p).Parent;
      }
      loan.emplace(*this, parents);
    }
    const TRVMarkerWalk::TBefore before = walk->Pass(i, m);
    parents[size_t(i)] = before.Parent;
    RVCountMarkerAfter(m, before, ARVStyle);
    before.Slot->Counter = m->Counter;
    m->FCachedIndexInList = i;
    RVShowMarkerNumber(m, ARVStyle, this, i);
  }
}

void TRVMarkerList::RecalcDisplayStrings(TRVStyle* ARVStyle) {
  TRVMarkerWalk walk;
  std::vector<Integer> parents(static_cast<size_t>(Count()));
  for (Integer i = 0; i < Count(); ++i) parents[size_t(i)] = walk.Pass(i, GetMarker(i)).Parent;
  TRVMarkerParentsLoan loan(*this, parents);
  for (Integer i = 0; i < Count(); ++i) RVShowMarkerNumber(GetMarker(i), ARVStyle, this, i);
}

bool TRVMarkerList::FindParentMarker(Integer Index, TRVMarkerItemInfo* Marker, Integer& ParentIndex,
                                     TRVMarkerList*& ParentList) {
  if (!Marker) Marker = Index >= 0 && Index < Count() ? GetMarker(Index) : nullptr;
  ParentIndex = -1;
  ParentList = nullptr;
  // A marker of the first level (or of none) has no parent: nothing to scan for.
  if (!Marker || Marker->Level <= 0) return false;
  TRVMarkerList* list = this;
  Integer from = std::min(Index, Count()) - 1;
  // The answer within this list is kept for the searches of the markers after this one.
  const bool keep = Index >= 0 && Index < Count() && GetMarker(Index) == Marker;
  if (keep && FWalkParents && size_t(Index) < FWalkParents->size() && (*FWalkParents)[size_t(Index)] != kUnknownParent) {
    // A walk in progress knows the parent within this list.
    const Integer i = (*FWalkParents)[size_t(Index)];
    Marker->FParentSearchList = this;
    Marker->FParentFound = i >= 0 ? GetMarker(i) : nullptr;
    Marker->FParentFoundIndex = i;
    if (i >= 0) {
      ParentIndex = i;
      ParentList = this;
      return true;
    }
    // None here: the search goes on in the markers before this list's document.
    from = -1;
  }
  // Lists chained through PrevMarkerList are walked once each (a cycle would never end).
  for (Integer depth = 0; list && depth < 64; ++depth) {
    Integer i = from;
    while (i >= 0) {
      TRVMarkerItemInfo* p = list->GetMarker(i);
      if (p->ListNo == Marker->ListNo) {
        if (p->Level < Marker->Level) {
          ParentIndex = i;
          ParentList = list;
          if (keep && list == this) {
            Marker->FParentSearchList = this;
            Marker->FParentFound = p;
            Marker->FParentFoundIndex = i;
          }
          return true;
        }
        // p is at this level or deeper: its own parent is the next candidate (when its answer
        // still holds here).
        if (p->FParentSearchList == list) {
          const Integer j = p->FParentFoundIndex;
          if (!p->FParentFound) break;  // no marker before p in this list is shallower than p
          if (j >= 0 && j < i && list->GetMarker(j) == p->FParentFound) {
            i = j;
            continue;
          }
        }
      }
      --i;
    }
    if (keep && list == this) {
      Marker->FParentSearchList = this;
      Marker->FParentFound = nullptr;
      Marker->FParentFoundIndex = -1;
    }
    list = list->PrevMarkerList;
    if (list) from = list->Count() - 1;
  }
  return false;
}

Integer TRVMarkerList::InsertAfter(TRVMarkerItemInfo* InsertMe, TRVMarkerItemInfo* AfterMe) {
  Integer index = AfterMe ? AfterMe->GetIndexInList(this) + 1 : 0;
  Insert(index, InsertMe);
  InsertMe->FCachedIndexInList = index;
  Touched(index);
  return index;
}

Integer TRVMarkerList::RemoveItems(const std::function<bool(TRVMarkerItemInfo*)>& Remove) {
  const Integer first = RVRemoveListedItems<TRVMarkerItemInfo>(FList, Remove);
  if (first >= 0) Touched(first);
  return first;
}

void TRVMarkerList::LockRecalc() {
  if (FLockCount == 0) {
    FNeedRecalc = false;
    FRecalcFrom = MaxInt;
  }
  ++FLockCount;
}

void TRVMarkerList::UnlockRecalc(TRVStyle* ARVStyle) {
  if (FLockCount > 0) --FLockCount;
  if (FLockCount == 0 && FNeedRecalc) {
    FNeedRecalc = false;
    // The markers before the first one touched are counted as they stand: recounting them all
    // made a read that adds one marker cost as much as the document has markers.
    if (FRecalcFrom < Count()) RecalcCounters(std::max<Integer>(FRecalcFrom, 0), ARVStyle, true);
  }
}

void TRVMarkerList::SaveToStream(TStream& Stream, Integer ACount, bool IncludeSize) const {
  ACount = std::clamp(ACount, 0, Count());
  if (IncludeSize) WriteInt32(Stream, ACount * kMarkerRecordSize + 8);
  WriteInt32(Stream, 0);
  WriteInt32(Stream, ACount);
  for (Integer i = 0; i < ACount; ++i) {
    TRVMarkerItemInfo* m = GetMarker(i);
    WriteInt32(Stream, m->ListNo);
    WriteInt32(Stream, m->Level);
    uint8_t r = m->Reset ? 1 : 0;
    Stream.WriteBuffer(&r, 1);
    WriteInt32(Stream, m->StartFrom);
    WriteInt32(Stream, m->Counter);
  }
}

bool TRVMarkerList::LoadFromStream(TStream& Stream, TCustomRVData* RVData, bool IncludeSize) {
  Int64 available = Stream.Size() - Stream.Position();
  uint8_t head[12];
  Integer headSize = IncludeSize ? 12 : 8;
  if (available < headSize || Stream.Read(head, headSize) != headSize) return false;
  const uint8_t* h = IncludeSize ? head + 4 : head;
  Integer count = ReadInt32(h + 4);
  // The count (and the size field, when there is one) must agree with the bytes that are there.
  if (count < 0 || Int64(count) * kMarkerRecordSize > available - headSize) return false;
  if (IncludeSize && ReadInt32(head) != count * kMarkerRecordSize + 8) return false;
  std::string bytes(static_cast<size_t>(count) * kMarkerRecordSize, '\0');
  if (count > 0 && Stream.Read(bytes.data(), static_cast<Integer>(bytes.size())) != Integer(bytes.size()))
    return false;
  Clear();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  for (Integer i = 0; i < count; ++i, p += kMarkerRecordSize) {
    auto m = std::make_unique<TRVMarkerItemInfo>(nullptr, ReadInt32(p), ReadInt32(p + 4), ReadInt32(p + 9), p[8] != 0);
    m->Counter = ReadInt32(p + 13);
    Add(m.get());
    FOwned.push_back(std::move(m));
  }
  return true;
}

bool TRVMarkerList::LoadBinary(const TRVRawByteString& s, TCustomRVData* RVData) {
  TBytesStream stream(s);
  return LoadFromStream(stream, RVData, false);
}

bool TRVMarkerList::LoadText(const TRVAnsiString& s, TCustomRVData* RVData) {
  TRVMemoryStream stream;
  if (!RVHexToStream(s, stream)) return false;
  stream.SetPosition(0);
  return LoadFromStream(stream, RVData, false);
}

void TRVMarkerList::SaveTextToStream(TStream& Stream, Integer ACount) const {
  TRVMemoryStream bytes;
  SaveToStream(bytes, ACount, false);
  RVFWriteLine(Stream, RVStreamToHex(bytes));
}

// ---------------------------------------------------------------------------------------------
// The document's marker list

void TCustomRVData::AddMarkerInList(Integer ItemNo) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return;
  auto* marker = dynamic_cast<TRVMarkerItemInfo*>(FItems->At(ItemNo));
  if (!marker) return;
  TRVMarkerList* list = GetMarkers(true);
  if (!list) return;
  TCustomRVData* data = nullptr;
  auto* prev = static_cast<TRVMarkerItemInfo*>(FindPrevItemOfClass(ItemNo, TRVMarkerItemInfo::StaticClass(), data));
  // Markers of documents that keep their own list (notes, text boxes) are passed over: they
  // never belong to this list. Once the search has left this document for one that holds it,
  // nothing earlier can belong to this list.
  auto holdsThis = [this](TCustomRVData* d) {
    TCustomRVData* p = GetAbsoluteParentData();
    for (int depth = 0; p && depth < RVMaxWalkedNesting; ++depth, p = p->GetAbsoluteParentData())
      if (p == d) return true;
    return false;
  };
  while (prev && data && data->GetMarkers(false) != list) {
    if (holdsThis(data)) {
      prev = nullptr;
      break;
    }
    Integer at = data->GetItemNo(prev);
    TCustomRVData* inData = data;
    prev = at < 0 ? nullptr
                  : static_cast<TRVMarkerItemInfo*>(
                        inData->FindPrevItemOfClass(at, TRVMarkerItemInfo::StaticClass(), data));
  }
  // A previous marker that has not joined the list yet: it will bring this one along.
  if (prev && prev->GetIndexInList(list) < 0) return;
  // The list keeps document order: a marker already listed sits right after the previous one
  // (found without searching the whole list, which made building a long list quadratic).
  RVPlaceListedItem(*list, marker, prev, GetRVStyle());
}

void TCustomRVData::DeleteMarkerFromList(TCustomRVItemInfo* Item, bool Clearing) {
  auto* marker = dynamic_cast<TRVMarkerItemInfo*>(Item);
  if (!marker) return;
  TRVMarkerList* list = GetMarkers(false);
  // A marker without a place in the list was never listed or has been taken out already.
  if (!list || marker->FCachedIndexInList < 0) return;
  Integer index = marker->GetIndexInList(list);
  if (index < 0) return;
  list->Delete(index);
  marker->FCachedIndexInList = -1;
  if (list->Count() == 0)
    DestroyMarkers();
  else if (!Clearing)
    // The markers after it may belong to any list, the removed marker's among them.
    list->RecalcCounters(index, GetRVStyle(), true);
}

void TCustomRVData::RecalcMarker(Integer AItemNo, bool AllowCreateList) {
  if (AItemNo < 0 || AItemNo >= ItemCount()) return;
  auto* marker = dynamic_cast<TRVMarkerItemInfo*>(FItems->At(AItemNo));
  if (!marker) return;
  TRVMarkerList* list = GetMarkers(AllowCreateList);
  if (!list) return;
  Integer index = marker->GetIndexInList(list);
  if (index >= 0) list->RecalcCounters(index, GetRVStyle(), false);
}

Integer TCustomRVData::FindLastMarkerWithListNo(Integer FromIndex, const TRVIntegerList* ListNos) {
  TRVMarkerList* list = GetMarkers(false);
  if (!list || !ListNos) return -1;
  std::unordered_set<Integer> wanted;
  for (Integer i = 0; i < ListNos->Count(); ++i) wanted.insert(ListNos->Get(i));
  for (Integer i = list->Count() - 1; i > FromIndex; --i)
    if (wanted.count(list->GetMarker(i)->ListNo)) return i;
  return -1;
}

Integer TCustomRVData::GetListMarkerInfo(Integer AItemNo, Integer& AListNo, Integer& AListLevel, Integer& AStartFrom,
                                         bool& AUseStartFrom) {
  if (AItemNo < 0 || AItemNo >= ItemCount()) return -1;
  const Integer first = GetFirstParaItem(AItemNo);
  auto* marker = dynamic_cast<TRVMarkerItemInfo*>(FItems->At(first));
  if (!marker) return -1;
  AListNo = marker->ListNo;
  AListLevel = marker->Level;
  AStartFrom = marker->StartFrom;
  AUseStartFrom = marker->Reset;
  return first;
}

Integer TCustomRVData::SetListMarkerInfo(Integer AItemNo, Integer AListNo, Integer AListLevel, Integer AStartFrom,
                                         Integer AParaNo, bool AUseStartFrom) {
  if (AItemNo < 0 || AItemNo >= ItemCount()) {
    // A new paragraph at the end that holds only its marker.
    auto marker = std::make_unique<TRVMarkerItemInfo>(this, AListNo, AListLevel, AStartFrom, AUseStartFrom);
    TRVMarkerItemInfo* raw = marker.get();
    raw->ParaNo = AParaNo >= 0 ? AParaNo : ItemCount() > 0 ? FItems->Last()->ParaNo : 0;
    AddItem(TRVUnicodeString(), std::move(marker));
    raw->SetBR(false);  // a marker begins its paragraph, whatever the document's adding mode
    return GetItemNo(raw);
  }
  const Integer first = GetFirstParaItem(AItemNo);
  TCustomRVItemInfo* head = FItems->At(first);
  if (head->GetBoolValue(rvbpFullWidth)) return -1;
  if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(head)) {
    if (marker->ListNo != AListNo || marker->Level != AListLevel || marker->StartFrom != AStartFrom ||
        marker->Reset != AUseStartFrom) {
      marker->ListNo = AListNo;
      marker->Level = AListLevel;
      marker->StartFrom = AStartFrom;
      marker->Reset = AUseStartFrom;
      // The markers after it may belong to its old list or its new one.
      if (TRVMarkerList* list = GetMarkers(false)) {
        const Integer index = marker->GetIndexInList(list);
        if (index >= 0) list->RecalcCounters(index, GetRVStyle(), true);
      }
    }
    return first;
  }
  // The new marker begins the paragraph: it takes the paragraph's flags, and the old first item
  // continues its line.
  auto marker = std::make_unique<TRVMarkerItemInfo>(this, AListNo, AListLevel, AStartFrom, AUseStartFrom);
  TRVMarkerItemInfo* raw = marker.release();
  raw->ParaNo = head->ParaNo;
  raw->SetPageBreakBefore(head->PageBreakBefore());
  raw->SetClearLeft(head->ClearLeft());
  raw->SetClearRight(head->ClearRight());
  head->SetClearLeft(false);
  head->SetClearRight(false);
  head->SetSameAsPrev(true);
  TRVUnicodeString text;
  raw->Inserting(this, text, true);
  FItems->InsertObject(first, text, raw);
  raw->Inserted(this, first);
  DoOnAddSpecialItem(raw, first);
  return first;
}

TRVNumberingHold::TRVNumberingHold(TCustomRVData& D, bool Sequences) : FData(D) {
  FMadeMarkers = !D.GetMarkers(false);
  FMarkers = D.GetMarkers(true);
  if (FMarkers) FMarkers->LockRecalc();
  if (!Sequences) return;
  FMadeSeqs = !D.GetSeqList(false);
  FSeqs = D.GetSeqList(true);
  if (FSeqs) FSeqs->LockRecalc();
}

TRVNumberingHold::~TRVNumberingHold() {
  // Counting never fails on its own; nothing may leave a destructor.
  try {
    if (FMarkers && FData.GetMarkers(false) == FMarkers) {
      FMarkers->UnlockRecalc(FData.GetRVStyle());
      if (FMadeMarkers && FMarkers->Count() == 0) FData.DestroyMarkers();
    }
  } catch (...) {
  }
  try {
    if (FSeqs && FData.GetSeqList(false) == FSeqs) {
      FSeqs->UnlockRecalc(FData.GetRVStyle());
      if (FMadeSeqs && FSeqs->Count() == 0) FData.DestroySeqList();
    }
  } catch (...) {
  }
}

void TCustomRVData::LockRecalcMarkers() {
  if (TRVMarkerList* list = GetMarkers(false)) list->LockRecalc();
}

void TCustomRVData::UnlockRecalcMarkers() {
  if (TRVMarkerList* list = GetMarkers(false)) list->UnlockRecalc(GetRVStyle());
}

void TRVMarkerItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                   const TRVUnicodeString& AText, TRVHTMLSavingData* SavingData) {
  if (!SavingData->SaveOptions.Contains(rvsoMarkersAsText)) return;
  TRVStyle* style = ARVData->GetRVStyle();
  TRVListLevel* level = GetLevelInfo(style);
  if (!level) return;
  const TRVSaveOptions options = SavingData->SaveOptions;
  if (level->ListType() == rvlstPicture || IsImageListType(level->ListType())) {
    TCustomImageList* list = nullptr;
    Integer index = -1;
    TGraphic* graphic = nullptr;
    Integer w = 0, h = 0;
    if (level->ListType() == rvlstPicture) {
      graphic = level->HasPicture() ? level->Picture()->Graphic() : nullptr;
      if (graphic) w = graphic->GetWidth(), h = graphic->GetHeight();
    } else if (GetImageListImage(style, list, index)) {
      w = list->GetWidth();
      h = list->GetHeight();
    }
    if (!graphic && !list) return;
    UnicodeString location;
    if (RVHTMLAskSaveImage(ARVData, ItemNo, SavingData, SavingData->CurrentFileColor, location))
      SavingData->SaveImageSharedImage(list, index, graphic, location, ARVData, ItemNo, SavingData->CurrentFileColor);
    const TRVAnsiString src =
        RVStringToHTMLString(RVMakeHTMLAttrStrW(RVBackslashesToSlashes(location)), options, style);
    Stream.WriteString(GetHTMLMarkerImage(ARVData, ItemNo, SavingData->CSSVersion,
                                          ARVData->GetHTMLImgIdAttr(ItemNo, SavingData->CSSVersion, options),
                                          SavingData->GetExtraIMGStr(w, h, NoHTMLImageSize), src,
                                          SavingData->GetEndingSlash()));
    return;
  }
  TRVAnsiString bulletClass, openTag, closeTag;
  if (SavingData->CSSVersion) {
    const Integer n = SavingData->ListBullets()->Find(GetHTMLMarkerCSS(ARVData, options));
    if (n >= 0) bulletClass = SavingData->GetStrAttrVal("bullet" + std::to_string(n));
  } else {
    TFontInfo* ts0 = style->TextStyles()->GetItem(0);
    openTag = RVStringToHTMLStringCP(SavingData->OpenFontTag2(level->Font(), ts0, true), options, style->DefCodePage());
    closeTag = SavingData->CloseFontTag2(level->Font(), ts0, true);
  }
  Stream.WriteString(GetHTMLMarkerText(ARVData, ItemNo, SavingData->CSSVersion, options,
                                       ARVData->NextItemFromSpace(ItemNo), bulletClass, openTag, closeTag));
}
