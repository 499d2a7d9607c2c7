#include "RVTextSave.h"

#include <algorithm>
#include <vector>

#include "CRVData.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVFMisc.h"
#include "RVFontInfo.h"
#include "RVIOServices.h"
#include "RVNote.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVTextSavingData, TObject)

namespace {

const TRVUnicodeString kCRLF = u"\r\n";

constexpr Integer kListMarkerStyle = -11;

// The text of item ItemNo of the range, before the save-item hook sees it.
TRVUnicodeString ItemTextInRange(TCustomRVData* RVData, Integer ItemNo, Integer StartItem, Integer StartOffs,
                                 Integer EndItem, Integer EndOffs, TRVTextSavingData& SaveData) {
  TCustomRVItemInfo* item = RVData->GetItem(ItemNo);
  const TRVUnicodeString& text = RVData->GetItemTextW(ItemNo);
  if (item->StyleNo >= 0) {
    if (SaveData.TextOnly && RVData->IsHiddenItem(ItemNo)) return {};
    // Offsets outside the text (a stale range) are held to it.
    const Integer len = static_cast<Integer>(text.size());
    const Integer from = ItemNo == StartItem ? std::clamp(StartOffs, 1, len + 1) : 1;
    const Integer to = ItemNo == EndItem ? std::clamp(EndOffs, from, len + 1) : len + 1;
    return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from));
  }
  if (SaveData.TextOnly && (RVData->IsHiddenItem(ItemNo) || !item->GetBoolValue(rvbpAlwaysInText))) return {};
  if (ItemNo == StartItem && StartOffs >= 1) return {};
  if (ItemNo == EndItem && EndOffs <= 0) return {};
  return item->AsText(RVData, ItemNo, text, &SaveData);
}

// Which text styles are in a symbol font, found once per style in one export: asking the font's
// name for every item would cost more than writing the item.
class TRVSymbolStyles {
 public:
  bool IsSymbol(TRVStyle* Style, Integer StyleNo) {
    if (StyleNo < 0 || StyleNo >= Style->TextStyles()->Count()) return false;
    const size_t i = static_cast<size_t>(StyleNo);
    if (i >= FKnown.size()) FKnown.resize(i + 1, kUnknown);
    if (FKnown[i] == kUnknown) {
      Integer index;
      FKnown[i] = RVGetSymbolFontIndex(Style->TextStyles()->GetItem(StyleNo)->FontName(), index) ? kYes : kNo;
    }
    return FKnown[i] == kYes;
  }

 private:
  enum : signed char { kUnknown = -1, kNo = 0, kYes = 1 };
  std::vector<signed char> FKnown;
};

// Characters below TAB are left out: they have no meaning in plain text, and a text holding one
// is taken for binary data and not loaded (a file written here must read back here).
TRVUnicodeString WithoutControlsBelowTab(TRVUnicodeString Text) {
  Text.erase(std::remove_if(Text.begin(), Text.end(), [](Char c) { return c < 9; }), Text.end());
  return Text;
}

// What the root's save-item hook gives instead, or else the text with symbol fonts turned into
// Unicode (or look-alikes for 8-bit output) and without the characters that text cannot hold.
TRVUnicodeString FinalItemText(TCustomRVData* RVData, Integer ItemNo, TRVUnicodeString Text,
                               TRVTextSavingData& SaveData, TRVSymbolStyles& Symbols) {
  TRVDataRootEvents* events = RVData->GetRootEvents();
  if (events && events->IsOnSaveItemToFileAssigned()) {
    TRVUnicodeString given = Text;
    if (events->SaveItemToFile(SaveData.Path, RVData, ItemNo, rvsfText, given)) return given;
  }
  TCustomRVItemInfo* item = RVData->GetItem(ItemNo);
  TRVStyle* style = RVData->GetRVStyle();
  if (item->StyleNo >= 0 && style && !Text.empty()) {
    const Integer styleNo = RVData->GetActualStyle(item);
    if (Symbols.IsSymbol(style, styleNo))
      Text = RVConvertSymbolFontText(Text, SaveData.ForANSI, style->TextStyles()->GetItem(styleNo)->FontName());
  }
  return WithoutControlsBelowTab(std::move(Text));
}

void WriteEndnotes(TCustomRVData* RVData, TStream& Stream, TRVTextSavingData& SaveData) {
  TCustomRVNoteItemInfo* note = RVGetFirstEndnoteInRVData(RVData, true);
  if (!note) return;
  TRVUnicodeString separator = kCRLF;
  if (SaveData.LineWidth > 2) separator += TRVUnicodeString(static_cast<size_t>(SaveData.LineWidth / 3), u'-');
  separator += kCRLF;
  RVFWriteUnicode(Stream, separator);
  for (bool first = true; note; first = false) {
    if (!first) RVFWriteUnicode(Stream, kCRLF);
    if (TCustomRVData* doc = note->Document()) RVDoSaveTextToStreamW(doc, Stream, false, false, SaveData);
    note = RVGetNextNoteOfClass(RVData, note, TRVEndnoteItemInfo::StaticClass(), true);
  }
}

}  // namespace

bool RVDoSaveTextToStreamW(TCustomRVData* RVData, TStream& Stream, bool SelectionOnly, bool Root,
                           TRVTextSavingData& SaveData) {
  bool progress = false;
  bool result = true;
  try {
    if (!SelectionOnly) RVData->DoBeforeSaving();
    Integer startItem, endItem, startOffs, endOffs;
    TRVMultiDrawItemPart *firstPart, *lastPart;
    TCustomRVItemInfo* selectedItem;
    RVData->GetRVFSaveRange(RVData->GetRVFSaveScope(SelectionOnly), startItem, endItem, startOffs, endOffs,
                            firstPart, lastPart, selectedItem);
    if (selectedItem) {
      selectedItem->SaveTextSelectionW(Stream, RVData, &SaveData);
      return true;
    }
    if (startItem < 0 || endItem < startItem || endItem >= RVData->ItemCount()) return true;
    Integer progressValue = 0;
    if (Root) progress = RVData->SaveProgressInit(progressValue, endItem - startItem, rvloTextWrite);
    if (SaveData.WriteSignature) RVFWriteUnicode(Stream, TRVUnicodeString(1, Char(0xFEFF)));
    if (SelectionOnly) {
      // A selection that begins after its paragraph's list marker keeps the marker's text.
      const Integer paraStart = RVData->GetFirstParaItem(startItem);
      TCustomRVItemInfo* marker = RVData->GetItem(paraStart);
      if (paraStart != startItem && marker->StyleNo == kListMarkerStyle)
        RVFWriteUnicode(Stream, WithoutControlsBelowTab(
                                    marker->AsText(RVData, paraStart, RVData->GetItemTextW(paraStart), &SaveData)));
    }
    TRVSymbolStyles symbols;
    for (Integer i = startItem; i <= endItem; ++i) {
      TCustomRVItemInfo* item = RVData->GetItem(i);
      if (i > startItem && !item->SameAsPrev() && !(SaveData.TextOnly && RVData->IsHiddenItem(i)))
        RVFWriteUnicode(Stream, kCRLF);
      TRVUnicodeString text = ItemTextInRange(RVData, i, startItem, startOffs, endItem, endOffs, SaveData);
      RVFWriteUnicode(Stream, FinalItemText(RVData, i, std::move(text), SaveData, symbols));
      if (progress && i > startItem && i < endItem)
        RVData->SaveProgressRun(progressValue, i - startItem, endItem - startItem, rvloTextWrite);
    }
    if (!SelectionOnly && !SaveData.TextOnly && RVData->GetFlags().Contains(rvflRoot))
      WriteEndnotes(RVData, Stream, SaveData);
  } catch (...) {
    result = false;
  }
  if (progress) {
    try {
      RVData->SaveProgressDone(rvloTextWrite);
    } catch (...) {
    }
  }
  return result;
}

namespace {

bool SaveTextToStreamW(TCustomRVData* RVData, const TRVUnicodeString& Path, TStream& Stream, Integer LineWidth,
                       bool SelectionOnly, bool TextOnly, bool ForANSI, bool WriteSignature, bool Root) {
  TRVTextSavingData data;
  data.LineWidth = LineWidth;
  data.TextOnly = TextOnly;
  data.ForANSI = ForANSI;
  data.WriteSignature = WriteSignature;
  data.Path = Path;
  return RVDoSaveTextToStreamW(RVData, Stream, SelectionOnly, Root, data);
}

bool DoSaveTextToStreamW(TCustomRVData* RVData, TStream& Stream, bool SelectionOnly, bool Root,
                         TRVTextSavingData* SaveData) {
  if (SaveData) return RVDoSaveTextToStreamW(RVData, Stream, SelectionOnly, Root, *SaveData);
  TRVTextSavingData data;
  return RVDoSaveTextToStreamW(RVData, Stream, SelectionOnly, Root, data);
}

TRVUnicodeString NoteDocumentText(TCustomRVData* Document, TRVTextSavingData* SaveData) {
  TRVMemoryStream ms;
  if (!DoSaveTextToStreamW(Document, ms, false, false, SaveData)) return {};
  ms.SetPosition(0);
  return RVReadRawUnicode(ms);
}

}  // namespace

namespace {
// Wherever this unit is part of the program, documents can write text, and notes give their
// document's text.
[[maybe_unused]] const bool GTextWriterInstalled = [] {
  TRVWritingHooks& hooks = RVWritingHooks();
  hooks.SaveTextToStreamW = SaveTextToStreamW;
  hooks.DoSaveTextToStreamW = DoSaveTextToStreamW;
  RVNoteDocumentTextHook = NoteDocumentText;
  RVTextSavingTextOnlyHook = [](TRVTextSavingData* SaveData) { return SaveData && SaveData->TextOnly; };
  return true;
}();
}  // namespace
