// Writing a document as RVF: the version line, the blocks that travel before
// the items (units, resolution, background, styles, templates, properties,
// parameters, objects, extra documents, layout), the item records with text
// records joined where they can be, and the pending checkpoint. The record
// grammar is in RVFMisc (values) and here (records).
#include <cstring>

#include "CRVData.h"
#include "Classes.h"
#include "RVClasses.h"
#include "RVCollectionBuilder.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVFMisc.h"
#include "RVFontInfo.h"
#include "RVLayoutInfo.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"

namespace {

// The style sheet's names for style references (an empty sheet answers
// error-style names).
class TStyleNames : public TRVStyleNameSource {
 public:
  explicit TStyleNames(TRVStyle *style) : FStyle(style) {}
  Integer TextStyleCount() const override { return FStyle ? FStyle->TextStyles()->Count() : 0; }
  UnicodeString TextStyleName(Integer index) const override {
    return FStyle ? FStyle->TextStyles()->GetItem(index)->StyleName() : UnicodeString();
  }
  Integer ParaStyleCount() const override { return FStyle ? FStyle->ParaStyles()->Count() : 0; }
  UnicodeString ParaStyleName(Integer index) const override {
    return FStyle ? FStyle->ParaStyles()->GetItem(index)->StyleName() : UnicodeString();
  }
  Cardinal DefCodePage() const override { return FStyle ? FStyle->DefCodePage() : 0; }

 private:
  TRVStyle *FStyle;
};

// Text records go through a buffer (a document is mostly text); everything else
// is written to the stream directly after the buffer is flushed.
class TOut {
 public:
  explicit TOut(TStream &stream) : Stream(stream) { FBuf.reserve(1 << 16); }
  ~TOut() = default;
  TStream &Stream;
  TStream &Direct() {
    Flush();
    return Stream;
  }
  void Flush() {
    if (!FBuf.empty()) Stream.WriteBuffer(FBuf.data(), static_cast<Integer>(FBuf.size()));
    FBuf.clear();
  }
  void Add(const char *s, size_t n) {
    FBuf.append(s, n);
    if (FBuf.size() >= (1u << 16)) Flush();
  }
  void Add(const std::string &s) { Add(s.data(), s.size()); }
  void Line(const std::string &s) {
    Add(s);
    Add("\r\n", 2);
  }
  // One data line of a text item: UTF-16LE as hexadecimal digits and CR LF, or
  // the code units themselves and U+2029. A NUL code unit is written as "?".
  void TextLine(const TRVUnicodeString &s, bool hex) {
    static const char digits[] = "0123456789ABCDEF";
    const size_t n = s.size();
    if (hex) {
      size_t at = FBuf.size();
      FBuf.resize(at + n * 4 + 2);
      char *p = &FBuf[at];
      for (Char c : s) {
        if (c == 0) c = u'?';
        p[0] = digits[(c >> 4) & 15];
        p[1] = digits[c & 15];
        p[2] = digits[(c >> 12) & 15];
        p[3] = digits[(c >> 8) & 15];
        p += 4;
      }
      p[0] = '\r';
      p[1] = '\n';
    } else {
      size_t at = FBuf.size();
      FBuf.resize(at + n * 2 + 2);
      char *p = &FBuf[at];
      for (Char c : s) {
        if (c == 0) c = u'?';
        p[0] = static_cast<char>(c & 0xFF);
        p[1] = static_cast<char>(c >> 8);
        p += 2;
      }
      p[0] = 0x29;
      p[1] = 0x20;
    }
    if (FBuf.size() >= (1u << 16)) Flush();
  }

 private:
  std::string FBuf;
};

std::string IntStr(Integer v) { return std::to_string(v); }

// "-9 DataCount 0 0 R 0 ExtraValue"
std::string ExtraHeader(Integer DataCount, Integer ReadType, Integer ExtraValue) {
  return "-9 " + IntStr(DataCount) + " 0 0 " + IntStr(ReadType) + " 0 " + IntStr(ExtraValue);
}

// Each UTF-16 unit as its low byte (readers ignore the line).
std::string LowBytes(const UnicodeString &s) {
  std::string r(s.size(), ' ');
  for (size_t i = 0; i < s.size(); ++i) r[i] = static_cast<char>(s[i] & 0xFF);
  return r;
}

// A block whose last line is a component collection: hexadecimal in the text
// form, a binary block with a size patched after the collection in the binary
// form.
void WriteCollectionBlock(TStream &Stream, Integer ExtraValue, const std::string &FirstLine, TCollection *Coll,
                          bool Binary) {
  RVFWriteLine(Stream, ExtraHeader(2, Binary ? 2 : 0, ExtraValue));
  RVFWriteLine(Stream, FirstLine);
  if (Binary) {
    Int64 sizePos = Stream.Position();
    Integer size = 0;
    Stream.WriteBuffer(&size, 4);
    {
      TRVWriter writer(Stream, 4096);
      writer.WriteCollection(Coll);
    }
    Int64 end = Stream.Position();
    size = static_cast<Integer>(end - sizePos - 4);
    Stream.SetPosition(sizePos);
    Stream.WriteBuffer(&size, 4);
    Stream.SetPosition(end);
  } else {
    TRVMemoryStream ms;
    {
      TRVWriter writer(ms, 4096);
      writer.WriteCollection(Coll);
    }
    RVFWriteLine(Stream, RVStreamToHex(ms));
  }
}

// A whole stream as the last line of a block: hexadecimal or a binary block.
void WriteStreamLine(TStream &Stream, TCustomMemoryStream &Data, bool Binary) {
  if (Binary)
    RVWriteStreamWithSize(Data, Stream);
  else
    RVFWriteLine(Stream, RVStreamToHex(Data));
}

bool IsText(const TCustomRVItemInfo *item) { return item->StyleNo >= 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------

TRVFOptions TCustomRVData::GetRVFOptions() {
  TRVDataRootProperties *props = GetRootProperties();
  return props ? props->RVFOptions : TRVFOptions();
}

TRVRTFOptions TCustomRVData::GetRTFOptions() {
  TRVDataRootProperties* props = GetRootProperties();
  return props ? props->RTFOptions : RVDefaultRTFOptions;
}

TRVAnsiString RVFFormatTextStyleRefFor(TCustomRVData* RVData, Integer StyleNo) {
  TStyleNames names(RVData ? RVData->GetRVStyle() : nullptr);
  return RVFFormatTextStyleRef(names, RVData && RVData->GetRVFOptions().Contains(rvfoUseStyleNames), StyleNo);
}

bool RVFReadTextStyleRefFor(TCustomRVData* RVData, const char*& P, Integer& StyleNo, bool& NameUsed, bool UTF8) {
  TStyleNames names(RVData ? RVData->GetRVStyle() : nullptr);
  return RVFReadTextStyleRef(names, P, StyleNo, NameUsed, UTF8);
}

TRVAnsiString TCustomRVData::RVFFormatItemHeader(Integer AStyleNo, Integer DataCount, Integer AParaNo, Integer Options,
                                                 Integer ReadType, const TRVTag &ATag, const TRVAnsiString &Tail) {
  TStyleNames names(GetRVStyle());
  bool useNames = GetRVFOptions().Contains(rvfoUseStyleNames);
  TRVAnsiString s = RVFFormatTextStyleRef(names, useNames, AStyleNo) + " " + IntStr(DataCount) + " " +
                    RVFFormatItemParaNo(AParaNo, names, useNames, false) + " " + IntStr(Options) + " " +
                    IntStr(ReadType) + " " + RVFFormatStringParam(ATag);
  if (!Tail.empty()) s += " " + Tail;
  return s;
}

TRVFSaveScope TCustomRVData::GetRVFSaveScope(bool SelectionOnly) {
  if (SelectionOnly) return rvfss_Selection;
  TCustomRVData *root = GetAbsoluteRootData();
  if (root && root->State.Contains(rvstSavingPage)) return rvfss_FullInPage;
  return rvfss_Full;
}

bool TCustomRVData::SaveRVF(const UnicodeString &FileName, bool SelectionOnly, TColor Color,
                            IRVBackgroundInfo *Background, TRVLayoutInfo *Layout, bool Root) {
  // The file is replaced only once the new content is complete.
  TRVMemoryStream ms;
  return SaveRVFToStream(ms, SelectionOnly, Color, Background, Layout, Root) && RVReplaceFileWith(FileName, ms);
}

bool TCustomRVData::SaveRVFToStream(TStream &Stream, bool SelectionOnly, TColor Color, IRVBackgroundInfo *Background,
                                    TRVLayoutInfo *Layout, bool Root) {
  return SaveRVFToStreamEx(Stream, GetRVFSaveScope(SelectionOnly), Color, Background, Layout, Root, nullptr);
}

void TCustomRVData::WriteRVFSubDoc(TStream &Stream) {
  TRVDataRootProperties *props = GetRootProperties();
  bool hadBack = props && props->RVFOptions.Contains(rvfoSaveBack);
  if (hadBack) props->RVFOptions.Exclude(rvfoSaveBack);
  Int64 sizePos = Stream.Position();
  Integer size = 0;
  Stream.WriteBuffer(&size, 4);
  try {
    // A document that could not be written whole fails the value it is written into.
    if (!SaveRVFToStream(Stream, false, clNone, nullptr, nullptr, false)) throw EWriteError(RTLConsts::SWriteError);
  } catch (...) {
    if (hadBack) props->RVFOptions.Include(rvfoSaveBack);
    throw;
  }
  if (hadBack) props->RVFOptions.Include(rvfoSaveBack);
  Int64 end = Stream.Position();
  size = static_cast<Integer>(end - sizePos - 4);
  Stream.SetPosition(sizePos);
  Stream.WriteBuffer(&size, 4);
  Stream.SetPosition(end);
}

void TCustomRVData::DoBeforeSaving() {
  if (GetFlags().Contains(rvflRoot))
    if (IRVVudizOderEzuvInterface *host = GetVudizOderEzuvInterface()) host->BeforeSaving();
}

bool TCustomRVData::SaveProgressInit(Integer &Progress, Integer Max, TRVLongOperation Operation) {
  Progress = 0;
  TRVDataRootEvents *events = GetRootEvents();
  if (Max <= 1000 || !events || !events->IsOnProgressAssigned()) return false;
  events->DoProgress(Operation, rvpstgStarting, 0);
  return true;
}

void TCustomRVData::SaveProgressRun(Integer &Progress, Integer Position, Integer Max, TRVLongOperation Operation) {
  if (Max <= 0) return;
  Integer percent = MulDiv(Position, 100, Max);
  if (percent == Progress) return;
  Progress = percent;
  if (TRVDataRootEvents *events = GetRootEvents()) events->DoProgress(Operation, rvpstgRunning, Byte(percent));
}

void TCustomRVData::SaveProgressDone(TRVLongOperation Operation) {
  if (TRVDataRootEvents *events = GetRootEvents()) events->DoProgress(Operation, rvpstgEnding, 0);
}

// ---------------------------------------------------------------------------------------------
// The writer

bool TCustomRVData::SaveRVFToStreamEx(TStream &Stream, TRVFSaveScope SaveScope, TColor Color,
                                      IRVBackgroundInfo *Background, TRVLayoutInfo *Layout, bool Root,
                                      const TRVScreenAndDevice *sad) {
  if (ItemCount() == 0) return true;
  bool progress = false;
  try {
    const TRVFOptions options = GetRVFOptions();
    const bool binary = options.Contains(rvfoSaveBinary);
    TRVStyle *style = GetRVStyle();
    TRVDataRootProperties *props = GetRootProperties();
    const bool pageScope = SaveScope == rvfss_Page || SaveScope == rvfss_FromPage;
    if (SaveScope != rvfss_Selection) DoBeforeSaving();

    // ---- the blocks before the items
    RVFWriteLine(Stream, "-8 1 3 2");
    if (Root) {
      if (style && style->Units() != rvstuPixels) {
        RVFWriteLine(Stream, ExtraHeader(1, 0, 9));
        RVFWriteLine(Stream, IntStr(style->Units()));
      }
      RVFWriteLine(Stream, ExtraHeader(1, 0, 13));
      RVFWriteLine(Stream, IntStr(GetPixelsPerInch()));
    }
    if (options.Contains(rvfoSaveBack) && SaveScope != rvfss_Selection && Background) {
      // A viewer's background always holds a bitmap object: an empty one is no picture, and
      // readers of the record must not take it for one.
      TGraphic *image = Background->GetImage();
      if (image && image->GetEmpty()) image = nullptr;
      Integer bstyle = Background->GetStyleOrdinal();
      if (!image || bstyle == 0) {
        RVFWriteLine(Stream, "-7 0 -1 0 0 0 " + IntStr(bstyle) + " " + IntStr(Color));
      } else {
        RVFWriteLine(Stream, "-7 2 0 0 " + IntStr(binary ? 2 : 0) + " 0 " + IntStr(bstyle) + " " + IntStr(Color));
        RVFWriteLine(Stream, LowBytes(image->ClassName()));
        if (binary)
          RVFSavePictureToStream(Stream, image);
        else
          RVFWriteLine(Stream, RVFSavePictureToHex(image));
      }
    }
    if (Root && style) {
      const bool templatesSaved = options.Contains(rvfoSaveTextStyles) && options.Contains(rvfoSaveParaStyles) &&
                                  props && props->UseStyleTemplates;
      const std::string nameLine = LowBytes(style->Name());
      // While styles and templates are written, their template links are kept
      // only when the templates travel too.
      bool savedIgnore = style->IgnoreStyleTemplates;
      style->IgnoreStyleTemplates = !templatesSaved;
      try {
        if (templatesSaved && (!style->MainRVStyle() || style->SaveStyleTemplatesForNonMain)) {
          TRVStyleTemplateCollection *templates = style->StyleTemplates();
          if (options.Contains(rvfoSaveStyleTemplatesOnlyNames)) {
            Integer n = templates ? templates->Count() : 0;
            RVFWriteLine(Stream, ExtraHeader(2 * n, 0, 11));
            for (Integer i = 0; i < n; ++i) {
              auto *t = static_cast<TRVStyleTemplate *>(templates->GetItem(i));
              RVFWriteLine(Stream, RVFEncodeString(t->Name()));
              RVFWriteLine(Stream, IntStr(t->Id()));
            }
          } else {
            WriteCollectionBlock(Stream, 10, nameLine, templates, binary);
          }
          // The styles are written with the sets of overridden properties they hold, so that a
          // save changes nothing: sets recomputed here would part a style from the copies that
          // later insertions bring (each would add a duplicate), and an undo after the save
          // would no longer give back the document it had.
        }
        if (options.Contains(rvfoSaveTextStyles))
          WriteCollectionBlock(Stream, 1, nameLine, style->TextStyles(), binary);
        if (options.Contains(rvfoSaveParaStyles)) {
          WriteCollectionBlock(Stream, 2, nameLine, style->ParaStyles(), binary);
          style->ListStyles()->FRVData = this;
          try {
            WriteCollectionBlock(Stream, 4, nameLine, style->ListStyles(), binary);
          } catch (...) {
            style->ListStyles()->FRVData = nullptr;
            throw;
          }
          style->ListStyles()->FRVData = nullptr;
        }
      } catch (...) {
        style->IgnoreStyleTemplates = savedIgnore;
        throw;
      }
      style->IgnoreStyleTemplates = savedIgnore;
    }
    if (Root) {
      if (options.Contains(rvfoSaveDocProperties) && !pageScope) {
        if (GetFlags().Contains(rvflRoot) && props) {
          TStringList *dp = props->GetDocProperties();
          if (dp && dp->Count() > 0) {
            RVFWriteLine(Stream, ExtraHeader(dp->Count(), 0, 5));
            for (Integer i = 0; i < dp->Count(); ++i) RVFWriteLine(Stream, RVFEncodeString(dp->Get(i)));
          }
        }
        if (TRVDocParameters *params = GetDocParameters(false)) {
          RVFWriteLine(Stream, ExtraHeader(params->GetRVFLineCount(), 0, 7));
          params->SaveToRVF(Stream);
        }
      }
      if (options.Contains(rvfoSaveDocObjects) && !pageScope) {
        TRVDocObjectCollection *objects = GetDocObjects();
        if (objects && objects->Count() > 0) {
          TRVCollectionBuilder builder(nullptr, objects);
          RVFWriteLine(Stream, ExtraHeader(2, binary ? 2 : 0, 12));
          RVFWriteLine(Stream, "");
          TRVMemoryStream ms;
          {
            TRVWriter writer(ms, 4096);
            writer.WriteCollection(&builder);
          }
          WriteStreamLine(Stream, ms, binary);
        }
      }
    }

    // ---- the range
    Integer startItem, endItem, startOffs, endOffs;
    TRVMultiDrawItemPart *firstPart, *lastPart;
    TCustomRVItemInfo *selectedItem;
    GetRVFSaveRange(SaveScope, startItem, endItem, startOffs, endOffs, firstPart, lastPart, selectedItem);

    if (pageScope && Layout && startItem >= 0 && startItem <= endItem) {
      TCustomRVItemInfo *first = FItems->At(startItem);
      Layout->FirstParaAborted =
          (IsText(first) && startOffs > GetOffsBeforeItem(startItem)) || !first->ParaStart(true) ? 1 : 0;
      TCustomRVItemInfo *last = FItems->At(endItem);
      bool lastCut = lastPart != nullptr || (IsText(last) && endOffs < GetOffsAfterItem(endItem));
      Layout->LastParaAborted = lastCut || (endItem + 1 < ItemCount() && FItems->At(endItem + 1)->SameAsPrev()) ? 1 : 0;
      // A page that begins inside a list paragraph tells the reader whose paragraph it continues.
      if (auto *marker = dynamic_cast<TRVMarkerItemInfo *>(FItems->At(GetFirstParaItem(startItem)))) {
        Layout->FirstMarkerListNo = marker->ListNo;
        Layout->FirstMarkerLevel = marker->Level;
      }
      // The markers up to the last one before the page, so that the page keeps its numbering.
      TRVMarkerList *markers = GetRootData() == this ? GetMarkers(false) : nullptr;
      Integer lastBefore = startItem - 1;
      TRVMarkerItemInfo *before = nullptr;
      while (lastBefore >= 0 && !(before = dynamic_cast<TRVMarkerItemInfo *>(FItems->At(lastBefore)))) --lastBefore;
      Integer count = markers && before ? before->GetIndexInList(markers) + 1 : 0;
      if (count > 0) {
        RVFWriteLine(Stream, ExtraHeader(2, binary ? 2 : 0, 6));
        RVFWriteLine(Stream, "");
        if (binary)
          markers->SaveToStream(Stream, count, true);
        else
          markers->SaveTextToStream(Stream, count);
      }
    }
    if (SaveScope != rvfss_Selection && Root && GetFlags().Contains(rvflRoot) && props)
      if (TRVStringList *extra = props->GetExtraDocuments())
        for (Integer i = 0; i < extra->Count(); ++i) {
          auto *doc = dynamic_cast<TCustomRVData *>(extra->GetObject(i));
          if (!doc) continue;
          TRVMemoryStream ms;
          doc->SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true);
          RVFWriteLine(Stream, ExtraHeader(2, binary ? 2 : 0, 8));
          RVFWriteLine(Stream, RVFEncodeString(extra->Get(i)));
          WriteStreamLine(Stream, ms, binary);
        }
    if (SaveScope != rvfss_Selection && options.Contains(rvfoSaveLayout) && Layout) {
      RVFWriteLine(Stream, ExtraHeader(2, binary ? 2 : 0, 3));
      RVFWriteLine(Stream, "");
      if (binary)
        Layout->SaveToStream(Stream, true, false);
      else
        Layout->SaveTextToStream(Stream, false);
    }

    // A chosen document holds the selection; a cell being edited holds its items in its editor's.
    if (SaveScope == rvfss_Selection)
      if (TCustomRVData *chosen = GetChosenRVData())
        return chosen->GetRVData()->SaveRVFToStreamEx(Stream, SaveScope, clNone, nullptr, nullptr, false, sad);

    if (selectedItem) {
      if (RVFSaveItemSelection) {
        Integer itemNo = FItems->IndexOfObject(selectedItem);
        selectedItem->SaveRVFSelection(Stream, this, -1, itemNo >= 0 ? selectedItem->ParaNo : 0);
      }
      return true;
    }
    if (startItem < 0 || startItem > endItem || endItem >= ItemCount()) return true;

    TOut out(Stream);

    auto writeCheckpoint = [&](TRVCPInfo *cp) {
      if (!cp) return;
      out.Line("-2 1 0 0 0 " + RVFFormatStringParam(cp->Tag) + " " + (cp->RaiseEvent ? "1" : "0") + " " +
               (cp->Persistent ? "1" : "0"));
      out.Line(RVFEncodeString(cp->Name));
    };
    // The read type of a text record: a text holding U+2029 goes as hexadecimal
    // even in the binary form, where U+2029 ends a line and would split the
    // item.
    auto readTypeFor = [&](Integer first, Integer count) {
      if (!binary) return 3;
      for (Integer i = first; i < first + count; ++i)
        if (FItems->At(i)->ItemText.find(Char(0x2029)) != TRVUnicodeString::npos) return 3;
      return 0;
    };
    auto textHeader = [&](Integer AStyleNo, Integer N, Integer AParaNo, Integer Options, Integer R, const TRVTag &ATag,
                          const TRVUnicodeString &AHint) {
      out.Line(RVFFormatItemHeader(AStyleNo, N, AParaNo, Options, R, ATag,
                                   AHint.empty() ? TRVAnsiString() : RVFFormatStringParam(AHint)));
    };
    // A part of an item as a one-line text record (an item that is not text: an
    // empty text in its associated style).
    auto writePartialText = [&](Integer ItemNo, Integer FromOffs, Integer ToOffs, bool ForceParaNo) {
      TCustomRVItemInfo *item = FItems->At(ItemNo);
      bool atStart = FromOffs <= GetOffsBeforeItem(ItemNo);
      if (atStart) writeCheckpoint(item->Checkpoint());
      Integer st = item->StyleNo;
      TRVUnicodeString text;
      if (IsText(item)) {
        Integer len = static_cast<Integer>(item->ItemText.size());
        Integer a = std::max(FromOffs, 1), b = std::min(ToOffs, len + 1);
        if (b > a) text = item->ItemText.substr(static_cast<size_t>(a - 1), static_cast<size_t>(b - a));
      } else {
        st = item->AssociatedTextStyleNo();
        if (st < 0) st = 0;
      }
      Integer para = (atStart && !item->SameAsPrev()) || ForceParaNo ? item->ParaNo : -1;
      Integer opts = RVGetItemOptionsForRVF(item->ItemOptions(), false, false);
      if (!IsText(item)) opts |= 1 << rvioUnicode;
      Integer r = binary && text.find(Char(0x2029)) == TRVUnicodeString::npos ? 0 : 3;
      textHeader(st, 1, para, opts, r, item->Tag(), item->Hint());
      out.TextLine(text, r == 3);
    };

    const Integer lastDocItem = ItemCount() - 1;
    // Inside one text item.
    if (startItem == endItem && IsText(FItems->At(startItem)) &&
        (startOffs > GetOffsBeforeItem(startItem) || endOffs < GetOffsAfterItem(startItem))) {
      writePartialText(startItem, startOffs, endOffs, pageScope);
      out.Flush();
      return true;
    }

    Integer progressValue = 0;
    if (Root) progress = SaveProgressInit(progressValue, endItem - startItem, rvloRVFWrite);

    // The pending text record: items [pendFirst, pendFirst + pendCount), loaded
    // from pendFirst.
    Integer pendFirst = -1, pendCount = 0, pendParaNo = 0;
    bool pendForceFirstPara = false;
    auto flush = [&]() {
      if (pendCount == 0) return;
      TCustomRVItemInfo *first = FItems->At(pendFirst);
      writeCheckpoint(first->Checkpoint());
      Integer r = readTypeFor(pendFirst, pendCount);
      bool cont = pendParaNo == -1;
      Integer opts = RVGetItemOptionsForRVF(first->ItemOptions(), cont, false);
      textHeader(first->StyleNo, pendCount, pendParaNo, opts, r, first->Tag(), first->Hint());
      for (Integer i = pendFirst; i < pendFirst + pendCount; ++i) out.TextLine(FItems->At(i)->ItemText, r == 3);
      pendCount = 0;
      pendFirst = -1;
    };
    auto canJoin = [&](TCustomRVItemInfo *item) {
      if (pendCount == 0 || !IsText(item) || item->SameAsPrev() || item->Checkpoint()) return false;
      TCustomRVItemInfo *h = FItems->At(pendFirst);
      return item->StyleNo == h->StyleNo && item->ParaNo == pendParaNo && pendParaNo != -1 &&
             (item->ItemOptions().Bits() & 63) == (h->ItemOptions().Bits() & 63) &&
             RVAreTagsEqual(item->Tag(), h->Tag()) && item->Hint() == h->Hint();
    };

    Integer from = startItem;
    bool markerTaken = false;
    if (firstPart) {
      TCustomRVItemInfo *item = FItems->At(startItem);
      out.Flush();
      item->SaveRVF(Stream, this, startItem, item->ParaNo, item->ItemText, firstPart, false, sad);
      ++from;
      if (from <= endItem) startOffs = GetOffsBeforeItem(from);
    } else if (SaveScope == rvfss_Selection) {
      // A selection that begins inside a list paragraph takes the marker along.
      Integer paraFirst = GetFirstParaItem(startItem);
      if (paraFirst < startItem && FItems->At(paraFirst)->StyleNo == -11) {
        TCustomRVItemInfo *marker = FItems->At(paraFirst);
        out.Flush();
        marker->SaveRVF(Stream, this, paraFirst, marker->ParaNo, marker->ItemText, nullptr, false, sad);
        markerTaken = true;
      }
    }
    Integer to = endItem;
    if (lastPart) {
      --to;
      if (to >= from) endOffs = GetOffsAfterItem(to);
    }

    bool lastCutText = false;
    for (Integer i = from; i <= to; ++i) {
      TCustomRVItemInfo *item = FItems->At(i);
      if (i == from && i == startItem && !firstPart) {
        bool after = startOffs > GetOffsBeforeItem(i);
        if (IsText(item) && (after || pageScope)) {
          if (i == to && endOffs < GetOffsAfterItem(i)) {
            writePartialText(i, startOffs, endOffs, pageScope);
            lastCutText = true;
            break;
          }
          writePartialText(i, startOffs, GetOffsAfterItem(i), pageScope);
          continue;
        }
        if (!IsText(item) && after) {
          bool endsLine = i + 1 >= ItemCount() || !FItems->At(i + 1)->SameAsPrev();
          if (SaveScope == rvfss_Selection && item->GetBoolValue(rvbpSwitchToAssStyleNo) &&
              item->AssociatedTextStyleNo() >= 0 && endsLine) {
            writePartialText(i, 1, 1, false);
          } else if ((markerTaken || (SaveScope == rvfss_Selection && i < to && !item->GetBoolValue(rvbpFullWidth))) &&
                     endsLine) {
            // The marker taken along would end its paragraph, and a selection that begins after the
            // object that ends a paragraph holds that paragraph's end: an empty text stays on its
            // line, as the rest of a text item would when the line ended with text.
            const Integer opts = (1 << rvioSameAsPrev) | (1 << rvioUnicode);
            textHeader(0, 1, -1, opts, binary ? 0 : 3, TRVTag(), TRVUnicodeString());
            out.TextLine(TRVUnicodeString(), !binary);
          }
          continue;
        }
      }
      if (i == to && IsText(item) && endOffs < GetOffsAfterItem(i)) {
        // The last text item is cut before its end.
        flush();
        writePartialText(i, GetOffsBeforeItem(i), endOffs, false);
        lastCutText = true;
        break;
      }
      if (canJoin(item)) {
        ++pendCount;
      } else {
        flush();
        Integer para = item->SameAsPrev() && !(pageScope && i == startItem) ? -1 : item->ParaNo;
        if (IsText(item)) {
          pendFirst = i;
          pendCount = 1;
          pendParaNo = para;
        } else if (i != to || endOffs >= 1) {
          out.Flush();
          if (TRVCPInfo *cp = item->Checkpoint()) {
            writeCheckpoint(cp);
            out.Flush();
          }
          auto *marker = dynamic_cast<TRVMarkerItemInfo *>(item);
          if (marker && (pageScope || SaveScope == rvfss_FullInPage)) {
            // A saved page restarts each list at the number it shows here.
            bool reset = marker->Reset;
            Integer startFrom = marker->StartFrom;
            marker->Reset = true;
            marker->StartFrom = marker->Counter;
            try {
              item->SaveRVF(Stream, this, i, para, item->ItemText, nullptr, false, sad);
            } catch (...) {
              marker->Reset = reset;
              marker->StartFrom = startFrom;
              throw;
            }
            marker->Reset = reset;
            marker->StartFrom = startFrom;
          } else {
            item->SaveRVF(Stream, this, i, para, item->ItemText, nullptr, false, sad);
          }
        } else if (SaveScope == rvfss_Selection && !item->SameAsPrev() && item->GetBoolValue(rvbpSwitchToAssStyleNo) &&
                   item->AssociatedTextStyleNo() >= 0) {
          writePartialText(i, 1, 1, false);
        }
      }
      if (progress) SaveProgressRun(progressValue, i - startItem, endItem - startItem, rvloRVFWrite);
    }
    (void)pendForceFirstPara;
    if (!lastCutText) {
      flush();
      if (!lastPart && endItem == lastDocItem && endOffs >= GetOffsAfterItem(endItem) && NotAddedCP)
        writeCheckpoint(NotAddedCP);
    }
    out.Flush();
    if (lastPart) {
      TCustomRVItemInfo *item = FItems->At(endItem);
      Integer para = item->SameAsPrev() ? -1 : item->ParaNo;
      item->SaveRVF(Stream, this, endItem, para, item->ItemText, lastPart, false, sad);
    }
    if (progress) SaveProgressDone(rvloRVFWrite);
    return true;
  } catch (...) {
    if (progress) {
      try {
        SaveProgressDone(rvloRVFWrite);
      } catch (...) {
      }
    }
    return false;
  }
}
