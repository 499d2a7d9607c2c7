// Reading RVF into a document: the line cutter with its read modes, the header parser, the
// insertion of read items, the extra blocks (styles, templates, layout, properties, parameters,
// extra documents, units and resolution), the background, and the sub-document frame.
//
// RVF comes from outside: every count, length and index is checked against what the buffer
// holds, a failure keeps the items read so far in a consistent document, and the shared style
// maps are always released.
#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "ComponentStream.h"
#include "Graphics.h"
#include "RVClasses.h"
#include "RVCollectionBuilder.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVErrors.h"
#include "RVFReader.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVLayoutInfo.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "RVListInfo.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "RVUni.h"
#include "SysUtils.h"

bool RVFDoNotCheckStyleRefs = false;
bool RVFAssignNormalStyleTemplate = true;

TRVFHeader::TRVFHeader() = default;
TRVFHeader::~TRVFHeader() = default;

namespace {

TRVRTFReadingHooks& RTFHooks() {
  static TRVRTFReadingHooks hooks;
  return hooks;
}

// The style sheet's names for style references in header lines.
class TSheetNames : public TRVStyleNameSource {
 public:
  explicit TSheetNames(TRVStyle* style) : FStyle(style) {}
  Integer TextStyleCount() const override { return FStyle->TextStyles()->Count(); }
  UnicodeString TextStyleName(Integer i) const override { return FStyle->TextStyles()->GetItem(i)->StyleName(); }
  Integer ParaStyleCount() const override { return FStyle->ParaStyles()->Count(); }
  UnicodeString ParaStyleName(Integer i) const override { return FStyle->ParaStyles()->GetItem(i)->StyleName(); }
  Cardinal DefCodePage() const override { return FStyle->DefCodePage(); }

 private:
  TRVStyle* FStyle;
};

// The value of a hexadecimal digit, -1 for any other byte.
struct THexTable {
  int8_t v[256];
  constexpr THexTable() : v() {
    for (int i = 0; i < 256; ++i) v[i] = -1;
    for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) v['A' + i] = v['a' + i] = static_cast<int8_t>(10 + i);
  }
};
constexpr THexTable HexTable;

// Hexadecimal that decodes completely (even length, digits only).
bool HexToBytes(const TRVAnsiString& hex, TRVRawByteString& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.resize(hex.size() / 2);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(hex.data());
  for (size_t i = 0; i < bytes.size(); ++i) {
    int hi = HexTable.v[p[2 * i]], lo = HexTable.v[p[2 * i + 1]];
    if ((hi | lo) < 0) return false;
    bytes[i] = static_cast<char>((hi << 4) | lo);
  }
  return true;
}

// Hexadecimal UTF-16LE straight into text; false for malformed digits. A byte count that is not
// even raises "Can't perform Unicode operation".
bool HexToUTF16(const TRVAnsiString& hex, TRVUnicodeString& text) {
  if (hex.size() % 2 != 0) return false;
  if (hex.size() % 4 != 0) {
    TRVRawByteString bytes;
    if (!HexToBytes(hex, bytes)) return false;
    RaiseVazeVedaError(TRVErrorMessage::rverrUnicode);
  }
  text.resize(hex.size() / 4);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(hex.data());
  for (size_t i = 0; i < text.size(); ++i, p += 4) {
    int a = HexTable.v[p[0]], b = HexTable.v[p[1]], c = HexTable.v[p[2]], d = HexTable.v[p[3]];
    if ((a | b | c | d) < 0) return false;
    text[i] = static_cast<char16_t>((a << 4) | b | (c << 12) | (d << 8));
  }
  return true;
}

bool ReadWholeInteger(const TRVRawByteString& s, Integer& value) {
  if (s.empty() || s.find('\0') != TRVRawByteString::npos) return false;
  const char* p = s.c_str();
  return RVFReadIntegerA(p, value) && *p == 0;
}

TRVUnicodeString BytesToUTF16(const TRVRawByteString& bytes) {
  if (bytes.size() % 2 != 0) RaiseVazeVedaError(TRVErrorMessage::rverrUnicode);
  TRVUnicodeString s(bytes.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), bytes.data(), bytes.size());
  return s;
}

// The documents being read on this thread, outermost first: reads nest (sub-documents, extra
// documents) only so deep, and never into a document that is already being read.
thread_local std::vector<TCustomRVData*> ReadingDocuments;

struct TNestingGuard {
  explicit TNestingGuard(TCustomRVData* D) {
    Refused = ReadingDocuments.size() >= static_cast<size_t>(RVFMaxNestingDepth) ||
              std::find(ReadingDocuments.begin(), ReadingDocuments.end(), D) != ReadingDocuments.end();
    ReadingDocuments.push_back(D);
  }
  ~TNestingGuard() { ReadingDocuments.pop_back(); }
  bool Refused;
};

}  // namespace

void RVSetRTFReadingHooks(const TRVRTFReadingHooks& Hooks) { RTFHooks() = Hooks; }
const TRVRTFReadingHooks& RVGetRTFReadingHooks() { return RTFHooks(); }

// ---------------------------------------------------------------------------------------------
// One read

class TRVFReadRun {
 public:
  TRVFReadRun(TCustomRVData& D, Integer& Index, TRVFHeader& H, TRVLayoutInfo* Layout,
              IRVFBackgroundTarget* Background, TColor& Color, bool EditFlag, bool AppendMode,
              bool AllowReplaceStyles, Integer ParaNo)
      : D(D), Index(Index), H(H), Layout(Layout), Background(Background), Color(Color), EditFlag(EditFlag),
        AppendMode(AppendMode), AllowReplaceStyles(AllowReplaceStyles), ParaNo(ParaNo) {}

  bool Run(TStream& Stream);
  // Frees what the read did not attach; restores the document's invariants.
  void Finish(bool Success, Integer StartIndex);

  TCustomRVData& D;
  Integer& Index;
  TRVFHeader& H;
  TRVLayoutInfo* Layout;
  IRVFBackgroundTarget* Background;
  TColor& Color;
  bool EditFlag, AppendMode, AllowReplaceStyles;
  Integer ParaNo;
  bool FullReformat = false;
  Integer ItemsAdded = 0;
  TRVCPInfo* PrevCP = nullptr;
  TRVCPInfo* CurCP = nullptr;  // owned here unless it is the document's pending checkpoint
  // Where the read's style maps live, as InitStyleMappings hands them out: the places the whole
  // read shares, which a walk up this document's parents need not reach (from a note in a cell
  // editor's text that walk ends at the main document, not at the editor's).
  PRVIntegerList TextMapAt = nullptr, ParaMapAt = nullptr, ListMapAt = nullptr;

 private:
  TRVStyle* Style = nullptr;
  TRVDataRootProperties* Props = nullptr;
  TRVFOptions Opts;
  std::unique_ptr<TRVStyleNameSource> Names;
  TRVFReadMode Mode = rmText;
  TRVFReadState RState = rstHeader;
  const char* Buf = nullptr;
  size_t Len = 0, Pos = 0;
  UnicodeString ExtraDocName;
  bool TemplatesBlockRead = false;
  // The first entry of each id among the entries of the names block (H.StyleTemplateNames) but
  // its last, whose id is read after its name; every style read looks its templates up.
  std::unordered_map<TRVStyleTemplateId, size_t> NameOfId;
  const void* NamesIndexed = nullptr;
  size_t NamesTaken = 0;

  Cardinal CodePage() const { return Style->DefCodePage(); }
  bool IsRoot() { return D.GetFlags().Contains(rvflRoot); }
  void Warn(TRVFWarning w) {
    if (Props) Props->RVFWarnings.Include(w);
  }
  TRVStyleUnits StreamUnits() const { return H.PUnits ? *H.PUnits : rvstuPixels; }
  static TRVIntegerList* MapAt(PRVIntegerList At) { return At ? At->get() : nullptr; }
  bool UseTemplates() const {
    return Props && Props->UseStyleTemplates && Props->RVFTextStylesReadMode == rvf_sInsertMerge &&
           Props->RVFParaStylesReadMode == rvf_sInsertMerge;
  }

  bool CutLine(TRVRawByteString& line);
  bool AfterLine();
  bool ProcessLine(const TRVRawByteString& line);
  bool ParseHeaderLine(const TRVRawByteString& line);
  bool MapTextStyle(Integer& StyleNo, bool NameUsed);
  // A marker's list through the list map and into the sheet's lists (0, or -1 without lists).
  void MapListNo(Integer& ListNo, bool NameUsed);
  bool ReadDataLine(const TRVRawByteString& line);
  bool ReadTextLine(const TRVRawByteString& line);
  bool InsertReadItem(TRVUnicodeString Text);
  // An empty text item of style 0 at Index on the line of the item before it.
  void InsertEmptyTextAtIndex(Integer AParaNo);
  // The same as the first item of an insertion (at the editor's caret).
  bool InsertEmptyFirstItem();
  void FreeCurrentCheckpoint();
  // An editor dropped the first item read, a list marker, where no paragraph may start.
  bool FirstMarkerDropped = false;
  bool ReadExtraBlockLine(const TRVRawByteString& line);
  bool ReadBackgroundLine(const TRVRawByteString& line);
  bool BlockBytes(const TRVRawByteString& line, TRVRawByteString& bytes) const;
  bool ReadStyleCollection(const TRVRawByteString& line, Integer Kind);
  bool ReadTemplates(const TRVRawByteString& line);
  void LinkToTemplates(TCustomRVInfos* Coll, bool IsText);
  TRVStyleTemplate* DocTemplateFor(TRVStyleTemplateId StreamId);
  TRVStyleTemplate* StreamTemplate(TRVStyleTemplateId StreamId);
};

bool TRVFReadRun::CutLine(TRVRawByteString& line) {
  switch (Mode) {
    case rmBinary: {
      if (Len - Pos < 4) return false;
      int32_t n;
      std::memcpy(&n, Buf + Pos, 4);
      Pos += 4;
      if (n < 0 || static_cast<size_t>(n) > Len - Pos) return false;
      line.assign(Buf + Pos, static_cast<size_t>(n));
      Pos += static_cast<size_t>(n);
      return true;
    }
    case rmUnicode:
    case rmAfterUnicode: {
      size_t start = Pos;
      while (true) {
        if (Pos == Len) break;
        if (Len - Pos < 2) return false;  // a UTF-16 unit cut in half
        uint16_t u = static_cast<uint8_t>(Buf[Pos]) | (static_cast<uint8_t>(Buf[Pos + 1]) << 8);
        if (u == 0x2029 || u == 0) break;
        Pos += 2;
      }
      line.assign(Buf + start, Pos - start);
      return true;
    }
    default: {
      // The first of the three bytes that end a line, each searched for up to the nearest found
      // so far (tables are megabytes of hexadecimal lines).
      const char* const start = Buf + Pos;
      const char* stop = Buf + Len;
      for (const char c : {'\r', '\n', '\0'})
        if (const void* found = std::memchr(start, c, static_cast<size_t>(stop - start)))
          stop = static_cast<const char*>(found);
      line.assign(start, static_cast<size_t>(stop - start));
      Pos = static_cast<size_t>(stop - Buf);
      return true;
    }
  }
}

bool TRVFReadRun::AfterLine() {
  switch (Mode) {
    case rmText:
      // A NUL ends a line as well and is consumed, so that it never gives endless empty lines.
      if (Pos < Len && Buf[Pos] == 0) {
        ++Pos;
        return true;
      }
      if (Pos < Len && Buf[Pos] == '\r') ++Pos;
      if (Pos < Len && Buf[Pos] == '\n') ++Pos;
      return true;
    case rmBeforeBinary:
    case rmBeforeUnicode:
      if (Len - Pos < 2 || Buf[Pos] != '\r' || Buf[Pos + 1] != '\n') return false;
      Pos += 2;
      Mode = Mode == rmBeforeBinary ? rmBinary : rmUnicode;
      return true;
    case rmBinary:
      Mode = rmText;
      return true;
    case rmUnicode:
    case rmAfterUnicode:
      // The separator, or a zero unit (consumed for the same reason as a NUL).
      if (Len - Pos >= 2) {
        uint16_t u = static_cast<uint8_t>(Buf[Pos]) | (static_cast<uint8_t>(Buf[Pos + 1]) << 8);
        if (u == 0x2029 || u == 0) Pos += 2;
      }
      if (Mode == rmAfterUnicode) Mode = rmText;
      return true;
  }
  return false;
}

bool TRVFReadRun::Run(TStream& Stream) {
  Style = D.GetRVStyle();
  if (!Style) return false;
  Props = D.GetRootProperties();
  Opts = Props ? Props->RVFOptions : TRVFOptions();
  Names = std::make_unique<TSheetNames>(Style);
  Int64 start = Stream.Position();
  Int64 size = Stream.Size() - start;
  if (size < 0) size = 0;
  if (size > 0x7FFFFFF0) return false;
  TRVRawByteString data(static_cast<size_t>(size), '\0');
  if (size > 0) Stream.ReadBuffer(data.data(), static_cast<Integer>(size));
  Buf = data.data();
  Len = data.size();
  Pos = 0;

  TRVDataRootEvents* events = D.GetRootEvents();
  bool progress = events && Len > 1000000 && !D.State.Contains(rvstLoadingAsSubDoc) && events->IsOnProgressAssigned();
  Integer lastPercent = 0;
  if (progress) events->DoProgress(rvloRVFRead, rvpstgStarting, 0);
  bool ok = true;
  TRVRawByteString line;
  while (Pos < Len) {
    if (!CutLine(line) || !ProcessLine(line) || !AfterLine()) {
      ok = false;
      break;
    }
    if (progress) {
      Integer percent = MulDiv(static_cast<Integer>(Pos), 100, static_cast<Integer>(Len));
      if (percent != lastPercent) {
        lastPercent = percent;
        events->DoProgress(rvloRVFRead, rvpstgRunning, static_cast<Byte>(percent));
      }
    }
  }
  if (progress) events->DoProgress(rvloRVFRead, rvpstgEnding, 0);
  return ok && RState == rstHeader;
}

bool TRVFReadRun::ProcessLine(const TRVRawByteString& line) {
  switch (RState) {
    case rstHeader: {
      if (!ParseHeaderLine(line)) return false;
      if (H.StyleNo == -8) return true;
      bool special = H.StyleNo == -2 || H.StyleNo == -7 || H.StyleNo == -9;
      if (H.DataCount == 0) {
        if (!special) return InsertReadItem(TRVUnicodeString());
        return true;
      }
      if (H.Item || special)
        RState = H.Item && !H.Item->GetBoolValue(rvbpRequiresRVFLines) ? rstSkip : rstData;
      else
        RState = rstSkip;
      if (H.Item && H.StyleNo >= 0 && H.Item->HasOption(rvioUnicode) && H.ReadType != 3) Mode = rmBeforeUnicode;
      if (RState == rstSkip && H.ReadType == 2 && H.DataCount == 1) Mode = rmBeforeBinary;
      return true;
    }
    case rstData:
      return ReadDataLine(line);
    case rstSkip:
      ++H.DataRead;
      if (H.ReadType == 2 && H.DataRead == H.DataCount - 1) Mode = rmBeforeBinary;
      if (H.DataRead >= H.DataCount) {
        RState = rstHeader;
        if (H.Item) return InsertReadItem(TRVUnicodeString());
      }
      return true;
  }
  return false;
}

bool TRVFReadRun::MapTextStyle(Integer& StyleNo, bool NameUsed) {
  if (RVFDoNotCheckStyleRefs || StyleNo == MaxInt) return true;
  if (TRVIntegerList* map = NameUsed ? nullptr : MapAt(TextMapAt)) {
    Integer mapped = StyleNo < map->Count() ? map->Get(StyleNo) : -1;
    if (mapped < 0) {
      Warn(rvfwConvUnknownStyles);
      if (!Opts.Contains(rvfoConvUnknownStylesToZero)) return false;
      mapped = 0;
    }
    StyleNo = mapped;
  }
  if (StyleNo >= Style->TextStyles()->Count()) {
    Warn(rvfwConvUnknownStyles);
    if (!Opts.Contains(rvfoConvUnknownStylesToZero)) return false;
    StyleNo = 0;
  }
  return true;
}

void TRVFReadRun::MapListNo(Integer& ListNo, bool NameUsed) {
  if (ListNo < 0) {
    ListNo = -1;
    return;
  }
  if (TRVIntegerList* map = NameUsed ? nullptr : MapAt(ListMapAt)) {
    Integer mapped = ListNo < map->Count() ? map->Get(ListNo) : -1;
    if (mapped < 0) {
      Warn(rvfwConvUnknownStyles);
      mapped = 0;
    }
    ListNo = mapped;
  }
  Integer count = Style->ListStyles() ? Style->ListStyles()->Count() : 0;
  if (ListNo >= count) {
    Warn(rvfwConvUnknownStyles);
    ListNo = count > 0 ? 0 : -1;
  }
}

bool TRVFReadRun::ParseHeaderLine(const TRVRawByteString& line) {
  H.Item.reset();
  H.DataRead = 0;
  H.DataCount = 0;
  H.ExtraValue = 0;
  H.ReadType = 0;
  H.AssociatedTextStyleNameUsed = false;
  H.Name.clear();
  const char* p = line.c_str();
  if (!RVFReadTextStyleRef(*Names, p, H.StyleNo, H.StyleNameUsed, H.UTF8Strings)) return false;
  if (H.StyleNo == -8) {
    Integer v, sv, third = 0;
    if (!RVFReadIntegerA(p, v) || !RVFReadIntegerA(p, sv) || v < 0 || sv < 0) return false;
    if (*p && !RVFReadIntegerA(p, third)) return false;
    H.Version = v;
    H.SubVersion = sv;
    H.UTF8Strings = third > 0;
    H.UTF8Complete = third > 1;
    return true;
  }
  // Counts and paragraph numbers below their ranges are refused.
  if (!RVFReadIntegerA(p, H.DataCount) || H.DataCount < 0) return false;
  if (!RVFReadParaStyleRef(*Names, p, H.ParaNo, H.ParaNameUsed, H.UTF8Strings) || H.ParaNo < -1) return false;
  bool special = H.StyleNo == -9 || H.StyleNo == -7 || H.StyleNo == -2;
  if (!special) {
    H.Item = RVCreateItemByStyleNo(H.StyleNo, &D);
    if (H.Item) {
      if (H.StyleNo >= 0) H.Item->ExcludeOption(rvioUnicode);
      H.Item->BeforeLoading(rvlfRVF);
    }
  }
  if (H.Version > 0 && H.SubVersion > 1) {
    Integer options;
    if (!RVFReadIntegerA(p, options)) return false;
    if (H.Item) {
      // Only the six stored bits; contradictory flags are brought back to the rules.
      TRVItemOptions o = TRVItemOptions::FromBits(static_cast<uint32_t>(options) & 63u);
      if (o.Contains(rvioSameAsPrev)) {
        o.Exclude(rvioPageBreakBefore);
        o.Exclude(rvioBR);
        o.Exclude(rvioClearLeft);
        o.Exclude(rvioClearRight);
      }
      if (o.Contains(rvioPageBreakBefore)) o.Exclude(rvioBR);
      if (H.Item->GetBoolValue(rvbpFullWidth)) o.Exclude(rvioBR);
      if (H.StyleNo < 0) o.Include(rvioUnicode);
      H.Item->SetItemOptions(o);
    }
  }
  if (!RVFReadIntegerA(p, H.ReadType) || H.ReadType < 0 || H.ReadType > 3) return false;
  UnicodeString tag;
  bool allowQuoted = H.Version > 1 || H.SubVersion > 2;
  if (!RVFReadStringParam(p, allowQuoted, CodePage(), H.UTF8Strings, tag)) return false;
  if (H.StyleNo == -9) {
    if (!RVFReadIntegerA(p, H.ExtraValue)) return false;
    // The page setup starts from its defaults; a document saved with one whose values all are
    // the defaults (no lines) still has one when read back.
    if (H.ExtraValue == 7 && AllowReplaceStyles && Opts.Contains(rvfoLoadDocProperties) && Props) {
      if (Props->IsDocParametersAssigned())
        Props->ResetDocParameters();
      else
        Props->GetDocParameters();
    }
  }
  if (H.StyleNo == -2)
    H.CheckPointTag = tag;
  else if (H.Item)
    H.Item->SetTag(tag);

  if (H.Item && H.StyleNo >= 0 && !MapTextStyle(H.StyleNo, H.StyleNameUsed)) return false;
  if (!special && H.ParaNo >= 0 && !RVFDoNotCheckStyleRefs) {
    if (TRVIntegerList* map = H.ParaNameUsed ? nullptr : MapAt(ParaMapAt)) {
      if (H.ParaNo >= map->Count() || map->Get(H.ParaNo) < 0) {
        Warn(rvfwConvUnknownStyles);
        return false;
      }
      H.ParaNo = map->Get(H.ParaNo);
    }
    if (H.ParaNo >= Style->ParaStyles()->Count()) {
      Warn(rvfwConvUnknownStyles);
      if (!Opts.Contains(rvfoConvUnknownStylesToZero)) return false;
      H.ParaNo = 0;
    }
  }
  if (H.Item) {
    H.Item->StyleNo = H.StyleNo;
    H.Item->ParaNo = H.ParaNo;
  }
  if (H.StyleNo == -7) {
    Integer bstyle, color;
    if (!RVFReadIntegerA(p, bstyle) || !RVFReadIntegerA(p, color)) return false;
    if (bstyle < 0 || bstyle >= RVBackgroundStyleCount) return false;
    if (Opts.Contains(rvfoLoadBack) && AllowReplaceStyles) {
      Color = static_cast<TColor>(color);
      if (Background) {
        Background->SetStyleOrdinal(bstyle);
        Background->SetImage(nullptr);
      }
    }
    return true;
  }
  if (H.StyleNo == -2) {
    Integer v = 0;
    H.RaiseEvent = false;
    H.PersistentCheckpoint = false;
    if (*p) {
      if (!RVFReadIntegerA(p, v)) return false;
      H.RaiseEvent = v != 0;
    }
    if (*p) {
      if (!RVFReadIntegerA(p, v)) return false;
      H.PersistentCheckpoint = v != 0;
    }
    return true;
  }
  if (H.Item && !H.Item->ReadRVFHeaderTail(p, &D, H.UTF8Strings, H.AssociatedTextStyleNameUsed)) return false;
  return true;
}

bool TRVFReadRun::ReadDataLine(const TRVRawByteString& line) {
  bool ok = true;
  bool itemDone = false;
  if (H.StyleNo == -9)
    ok = ReadExtraBlockLine(line);
  else if (H.StyleNo == -7)
    ok = ReadBackgroundLine(line);
  else if (H.StyleNo == -2) {
    // A second checkpoint before an item is dropped.
    if (!CurCP) {
      CurCP = new TRVCPInfo();
      CurCP->Name = RVFDecodeString(line, H.UTF8Strings, CodePage());
      CurCP->Tag = H.CheckPointTag;
      CurCP->RaiseEvent = H.RaiseEvent;
      CurCP->Persistent = H.PersistentCheckpoint;
    }
  } else if (H.StyleNo >= 0) {
    ok = ReadTextLine(line);
  } else if (H.Item) {
    ok = H.Item->ReadRVFLine(line, &D, H.ReadType, H.DataRead, H.DataCount, H.Name, Mode, RState, H.UTF8Strings,
                             H.UTF8Complete, H.AssociatedTextStyleNameUsed, H.PPixelsPerInch ? *H.PPixelsPerInch : 0);
    itemDone = true;
  }
  if (!ok) return false;
  ++H.DataRead;
  if (H.DataRead >= H.DataCount) {
    RState = rstHeader;
    if (Mode == rmUnicode) Mode = rmAfterUnicode;
    // An item that is not text keeps the name its lines gave it.
    if (itemDone && H.Item) return InsertReadItem(H.Name);
  } else if (RState == rstSkip && H.ReadType == 2 && H.DataRead == H.DataCount - 1) {
    Mode = rmBeforeBinary;
  }
  return true;
}

bool TRVFReadRun::ReadTextLine(const TRVRawByteString& line) {
  if (!H.Item) return true;
  TRVUnicodeString text;
  if (H.Item->HasOption(rvioUnicode)) {
    if (H.ReadType == 3) {
      if (!HexToUTF16(line, text)) return false;
    } else {
      text = BytesToUTF16(line);
    }
  } else {
    // 8-bit text of an old document, in the code page (or symbol font) of its style.
    Integer sn = D.GetActualStyleEx(H.Item->StyleNo, std::max<Integer>(H.Item->ParaNo, 0));
    TFontInfo* fi = Style->TextStyles()->GetItem(sn);
    if (fi->IsSymbolCharset()) {
      text = RVSymbolAnsiToPrivateUse(line);
    } else {
      Cardinal cp = RVCharsetToCodePage(fi->Charset());
      text = RVAnsiToUnicode(cp ? cp : CodePage(), line);
    }
    Warn(rvfwConvToUnicode);
  }
  return InsertReadItem(std::move(text));
}

bool TRVFReadRun::InsertEmptyFirstItem() {
  std::unique_ptr<TCustomRVItemInfo> empty = D.NewTextItem(0, D.GetCurParaStyleNo(), {});
  empty->SetSameAsPrev(true);
  TRVUnicodeString none;
  Integer newListNo = -1;
  bool fr = false;
  // Only a list marker is ever dropped by the editor (Index -1); an empty text item goes in or
  // is refused.
  if (!D.InsertFirstRVFItem(Index, none, newListNo, fr, EditFlag, empty)) {
    H.FailedBecauseOfProtect = true;
    return false;
  }
  FullReformat = fr;
  ++Index;
  H.RVFInserted = true;
  return true;
}

void TRVFReadRun::InsertEmptyTextAtIndex(Integer AParaNo) {
  std::unique_ptr<TCustomRVItemInfo> empty = D.NewTextItem(0, AParaNo, {});
  empty->SetSameAsPrev(true);
  TRVUnicodeString s;
  empty->Inserting(&D, s, true);
  TCustomRVItemInfo* raw = empty.release();
  D.FItems->InsertObject(Index, s, raw);
  raw->Inserted(&D, Index);
  ++Index;
  ++ItemsAdded;
}

void TRVFReadRun::FreeCurrentCheckpoint() {
  if (CurCP && CurCP != D.NotAddedCP) delete CurCP;
  if (CurCP != D.NotAddedCP) CurCP = nullptr;
}

bool TRVFReadRun::InsertReadItem(TRVUnicodeString Text) {
  if (!H.Item) {
    FreeCurrentCheckpoint();
    return true;
  }
  std::unique_ptr<TCustomRVItemInfo> item;
  Integer streamListNo = -1;  // a marker's list as the stream numbers it
  TCustomRVData* absRoot = D.GetAbsoluteRootData();
  bool noAdj = absRoot && absRoot->State.Contains(rvstNoStyleTemplateAdustment);
  if (absRoot) absRoot->State.Include(rvstNoStyleTemplateAdustment);
  Integer actualStyle = -1;
  {
    // The effective text style (MaxInt through the paragraph, then templates).
    Integer sn = H.StyleNo >= 0 ? H.StyleNo : H.Item->GetAssociatedTextStyleNo();
    if (sn >= 0) {
      Integer para = std::max<Integer>(H.Item->ParaNo, 0);
      Integer base = sn;
      if (sn == MaxInt) {
        Integer def = Style->ParaStyles()->GetItem(para)->DefStyleNo();
        base = def >= 0 && def < Style->TextStyles()->Count() ? def : 0;
      }
      actualStyle = D.GetStyleFromStyleTemplate(base, para);
      if (actualStyle != base && sn != MaxInt) D.ModifyStyleNoByTemplate(H.Item.get(), actualStyle);
    }
  }
  if (absRoot && !noAdj) absRoot->State.Exclude(rvstNoStyleTemplateAdustment);

  if (H.StyleNo < 0) {
    item = std::move(H.Item);
    if (StreamUnits() != Style->Units()) {
      item->ConvertToDifferentUnits(Style, StreamUnits(), Style->Units(), true);
      Warn(rvfwConvUnits);
    }
    Integer ass = item->GetAssociatedTextStyleNo();
    if (ass >= 0 && ass != MaxInt && !RVFDoNotCheckStyleRefs) {
      if (!MapTextStyle(ass, H.AssociatedTextStyleNameUsed)) {
        FreeCurrentCheckpoint();
        return true;  // the item is dropped
      }
      item->SetAssociatedTextStyleNo(ass);
    }
    if (!item->GetBoolValue(rvbpValid)) {
      FreeCurrentCheckpoint();
      return true;
    }
    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item.get()); marker && !RVFDoNotCheckStyleRefs) {
      streamListNo = marker->ListNo;
      MapListNo(marker->ListNo, H.AssociatedTextStyleNameUsed);
    }
  } else {
    if (H.DataRead + 1 >= H.DataCount) {
      // The record's last line: the header's own item is the one to insert.
      item = std::move(H.Item);
    } else {
      item = RVCreateItemByStyleNo(H.Item->StyleNo, &D);
      item->BeforeLoading(rvlfRVF);
      item->Assign(H.Item.get());
      item->SetTag(H.Item->Tag());
    }
    item->IncludeOption(rvioUnicode);
    if (EditFlag && actualStyle >= 0 &&
        Style->TextStyles()->GetItem(actualStyle)->Protection().Contains(rvprRVFInsertProtect)) {
      FreeCurrentCheckpoint();
      return true;
    }
  }

  bool first = !H.RVFInserted;
  if (Index > D.ItemCount()) Index = D.ItemCount();
  bool fullWidth = item->GetBoolValue(rvbpFullWidth);
  Integer para = item->ParaNo;
  if (first && AppendMode) para = ParaNo;
  // Whether the item would start a paragraph after a list marker (a line break goes on the
  // marker's line, below).
  auto startsParaAfterMarker = [&] { return fullWidth || (para != -1 && !item->BR()); };
  if (first && FirstMarkerDropped && startsParaAfterMarker()) {
    // The dropped marker's line ended here: its empty rest goes to the caret's line, as the empty
    // text that would have followed the marker, and this item starts the next paragraph.
    if (!InsertEmptyFirstItem()) return false;
    first = false;
  }
  TCustomRVItemInfo* prev = Index > 0 ? D.FItems->At(Index - 1) : nullptr;
  if (item->StyleNo == -11 && !(EditFlag && first)) {
    // A list marker starts its paragraph: one that a stream puts inside a line or on a line-break
    // line starts a paragraph there, in the style of the one it was in. (An editor places the
    // first item itself.)
    if (para == -1) para = prev ? prev->ParaNo : 0;
    item->ExcludeOption(rvioBR);
  }
  // A line break straight after a list marker would leave the marker alone on its line (a
  // selection that began on a later line of a list paragraph is saved with the paragraph's marker
  // before that line): the item goes on the marker's line.
  const bool afterMarker = prev && prev->StyleNo == -11 && !(EditFlag && first);
  if (afterMarker && !fullWidth && item->BR()) para = -1;
  if (afterMarker && startsParaAfterMarker()) {
    // A list marker never ends its paragraph, wherever the stream puts one (a file or another
    // program may): an empty text item stays on its line.
    InsertEmptyTextAtIndex(prev->ParaNo);
    prev = D.FItems->At(Index - 1);
  }
  bool continues = para == -1 && !fullWidth &&
                   ((EditFlag && first) || (prev && !prev->GetBoolValue(rvbpFullWidth)));
  if (continues) {
    if (afterMarker) item->ExcludeOption(rvioBR);
    item->SetSameAsPrev(true);
    item->ExcludeOption(rvioClearLeft);
    item->ExcludeOption(rvioClearRight);
    item->ParaNo = (EditFlag && first) || !prev ? D.GetCurParaStyleNo() : prev->ParaNo;
  } else {
    item->ExcludeOption(rvioSameAsPrev);
    item->ParaNo = para < 0 ? 0 : para;
    // A line break needs a line before it in the same paragraph.
    if (!prev || prev->GetBoolValue(rvbpFullWidth) || fullWidth) item->ExcludeOption(rvioBR);
    // Inserted into an editor, a line-break line stays in the paragraph before it, whose style
    // may be the caret's now (a load keeps the styles as stored).
    if (EditFlag && item->BR() && prev) item->ParaNo = first ? D.GetCurParaStyleNo() : prev->ParaNo;
  }
  TRVPaletteAction pa = D.GetDoInPaletteMode();
  if (pa != rvpaDoNothing) item->UpdatePaletteInfo(pa, false, D.GetRVPalette(), D.GetRVLogPalette());

  TRVUnicodeString& s = Text;
  TCustomRVItemInfo* raw = item.get();
  Integer at = Index;
  if (first) {
    Integer newListNo = -1;
    bool fr = false;
    const Integer before = Index;
    if (!D.InsertFirstRVFItem(Index, s, newListNo, fr, EditFlag, item)) {
      H.FailedBecauseOfProtect = true;
      return false;
    }
    if (Index < 0) {
      // The editor dropped the item (only a list marker outside an empty line is dropped) and
      // goes on: the next item read is the first. A checkpoint of the dropped item goes with it.
      Index = before;
      FirstMarkerDropped = true;
      FreeCurrentCheckpoint();
      return true;
    }
    FullReformat = fr;
    // An editor may join the first item to the caret's text and free it: what follows is about
    // the item that holds the read content now.
    if (Index >= 0 && Index < D.ItemCount()) {
      raw = D.FItems->At(Index);
      at = Index;
    }
    // The editor gave the first marker's list a new number: later markers of that list follow it.
    TRVIntegerList* listMap = MapAt(ListMapAt);
    if (newListNo >= 0 && streamListNo >= 0 && listMap && streamListNo < listMap->Count())
      listMap->Put(streamListNo, newListNo);
    if (raw->GetBoolValue(rvbpIsNote)) D.AfterReadNote(&D, at);
    ++Index;
    H.RVFInserted = true;
  } else {
    raw->Inserting(&D, s, true);
    if (Index == D.ItemCount())
      D.FItems->AddObject(std::move(s), item.release());
    else
      D.FItems->InsertObject(Index, s, item.release());
    raw->Inserted(&D, Index);
    if (raw->GetBoolValue(rvbpIsNote)) D.AfterReadNote(&D, Index);
    D.DoOnAddSpecialItem(raw, Index);
    ++Index;
    ++ItemsAdded;
  }
  item.release();
  // The checkpoint read before this item is attached to it.
  if (CurCP) {
    if (CurCP == D.NotAddedCP) {
      D.NotAddedCP = nullptr;
      --D.CPCount;
    }
    if (EditFlag && raw->Checkpoint()) {
      // The item (the caret's, which the first read item joined) has a linked checkpoint of its
      // own: an item holds one, and replacing it would free it while still linked.
      delete CurCP;
      CurCP = nullptr;
    } else if (EditFlag) {
      // The editor links and counts it when it takes the insertion into its undo record.
      raw->SetCheckpoint(std::unique_ptr<TRVCPInfo>(CurCP));
      CurCP = nullptr;
    } else {
      ++D.CPCount;
      D.SetCP(raw, PrevCP, CurCP);
    }
    PrevCP = raw->Checkpoint();
  }
  D.ControlAction(&D, rvcaAfterRVFLoad, at, raw);
  if (!D.State.Contains(rvstLoadingAsPartOfItem)) raw->AfterLoading(rvlfRVF);
  return true;
}

// ---- extra blocks

bool TRVFReadRun::BlockBytes(const TRVRawByteString& line, TRVRawByteString& bytes) const {
  if (H.ReadType == 2) {
    bytes = line;
    return true;
  }
  return HexToBytes(line, bytes);
}

TRVStyleTemplate* TRVFReadRun::StreamTemplate(TRVStyleTemplateId StreamId) {
  return H.StyleTemplates && StreamId > 0 ? H.StyleTemplates->FindItemById(StreamId) : nullptr;
}

TRVStyleTemplate* TRVFReadRun::DocTemplateFor(TRVStyleTemplateId StreamId) {
  TRVUnicodeString name;
  bool found = false;
  if (H.StyleTemplateNames && StreamId > 0) {
    const auto& names = *H.StyleTemplateNames;
    if (NamesIndexed != &names || NamesTaken > names.size()) {
      NameOfId.clear();
      NamesIndexed = &names;
      NamesTaken = 0;
    }
    for (; NamesTaken + 1 < names.size(); ++NamesTaken) NameOfId.emplace(names[NamesTaken].second, NamesTaken);
    auto it = NameOfId.find(StreamId);
    if (it != NameOfId.end()) {
      name = names[it->second].first;
      found = true;
    } else if (!names.empty() && names.back().second == StreamId) {
      name = names.back().first;
      found = true;
    }
  }
  if (!found)
    if (TRVStyleTemplate* st = StreamTemplate(StreamId)) {
      name = st->Name();
      found = true;
    }
  TRVStyleTemplateCollection* doc = Style->StyleTemplates();
  TRVStyleTemplate* t = found ? doc->FindItemByName(name) : nullptr;
  if (!t && RVFAssignNormalStyleTemplate) t = doc->NormalStyleTemplate();
  return t;
}

void TRVFReadRun::LinkToTemplates(TCustomRVInfos* Coll, bool IsText) {
  if (AllowReplaceStyles && !(RVFAssignNormalStyleTemplate && !TemplatesBlockRead)) return;
  if (!UseTemplates()) {
    for (Integer i = 0; i < Coll->Count(); ++i) {
      static_cast<TCustomFontOrParaRVInfo*>(Coll->InfoItem(i))->SetStyleTemplateId(-1);
      if (IsText) static_cast<TFontInfo*>(Coll->InfoItem(i))->SetParaStyleTemplateId(-1);
    }
    return;
  }
  TRVStyleTemplateCollection* doc = Style->StyleTemplates();
  bool ignoreSource = Props->StyleTemplateInsertMode == rvstimIgnoreSourceStyleTemplates && !AllowReplaceStyles;
  bool apply = Props->StyleTemplateInsertMode == rvstimUseTargetFormatting || AllowReplaceStyles;
  bool fullTemplates = H.ReadTemplates != nullptr;
  for (Integer i = 0; i < Coll->Count(); ++i) {
    if (IsText) {
      auto* fi = static_cast<TFontInfo*>(Coll->InfoItem(i));
      TRVStyleTemplate *t, *pt;
      if (ignoreSource) {
        pt = nullptr;
        t = fi->Jump() ? doc->FindItemByName(u"Hyperlink") : nullptr;
      } else {
        if (apply && fullTemplates)
          TRVStyleTemplate::UpdateModifiedTextStyleProperties(StreamTemplate(fi->StyleTemplateId()), fi,
                                                              StreamTemplate(fi->ParaStyleTemplateId()));
        t = DocTemplateFor(fi->StyleTemplateId());
        pt = DocTemplateFor(fi->ParaStyleTemplateId());
      }
      if (t && t == pt) t = nullptr;
      fi->SetStyleTemplateId(t ? t->Id() : -1);
      fi->SetParaStyleTemplateId(pt ? pt->Id() : -1);
      if (apply) TRVStyleTemplate::ApplyToTextStyle(t, fi, pt);
    } else {
      auto* pi = static_cast<TParaInfo*>(Coll->InfoItem(i));
      TRVStyleTemplate* t;
      if (ignoreSource) {
        t = doc->NormalStyleTemplate();
      } else {
        if (apply && fullTemplates)
          TRVStyleTemplate::UpdateModifiedParaStyleProperties(StreamTemplate(pi->StyleTemplateId()), pi);
        t = DocTemplateFor(pi->StyleTemplateId());
      }
      pi->SetStyleTemplateId(t ? t->Id() : -1);
      if (apply) TRVStyleTemplate::ApplyToParaStyle(t, pi);
    }
  }
}

bool TRVFReadRun::ReadStyleCollection(const TRVRawByteString& line, Integer Kind) {
  TRVRawByteString bytes;
  if (!BlockBytes(line, bytes)) return false;
  bool isText = Kind == 1, isList = Kind == 4;
  if ((Kind == 1 || Kind == 2) && AllowReplaceStyles && Opts.Contains(rvfoCanChangeUnits) &&
      StreamUnits() != Style->Units())
    Style->ConvertToDifferentUnits(StreamUnits());
  if (Kind != 4 && StreamUnits() != Style->Units()) Warn(rvfwConvUnits);
  TRVFReaderStyleMode mode =
      !Props ? rvf_sInsertMerge : (isText ? Props->RVFTextStylesReadMode : Props->RVFParaStylesReadMode);
  if (mode == rvf_sIgnore) return true;
  std::unique_ptr<TCustomRVInfos> coll;
  TClass cls;
  if (isText) {
    cls = Style->GetTextStyleClass();
    coll = std::make_unique<TFontInfos>(cls, Style);
  } else if (isList) {
    cls = Style->GetListStyleClass();
    auto lists = std::make_unique<TRVListInfos>(cls, Style);
    lists->FRVData = &D;
    coll = std::move(lists);
  } else {
    cls = Style->GetParaStyleClass();
    coll = std::make_unique<TParaInfos>(cls, Style);
  }
  {
    TRVMemoryStream ms;
    if (!bytes.empty()) ms.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    ms.SetPosition(0);
    TReader reader(ms);
    reader.AllowedClasses = {cls};
    reader.OnError = [this](TReader&, const UnicodeString&, bool& handled) {
      Warn(rvfwUnknownStyleProperties);
      handled = true;
    };
    bool defUnicode = Style->DefaultUnicodeStyles;
    try {
      if (reader.ReadValue() != vaCollection) return false;
      reader.ReadCollection(coll.get());
    } catch (...) {
      Style->DefaultUnicodeStyles = defUnicode;
      throw;
    }
    Style->DefaultUnicodeStyles = defUnicode;
  }
  if (isList) static_cast<TRVListInfos*>(coll.get())->FRVData = nullptr;
  coll->ConvertToDifferentUnits(Style, StreamUnits(), Style->Units());
  if (!isList) LinkToTemplates(coll.get(), isText);

  PRVIntegerList slot = isText ? TextMapAt : isList ? ListMapAt : ParaMapAt;
  if (coll->Count() == 0 || (slot && *slot)) return true;
  TCustomRVInfos* target = isText ? static_cast<TCustomRVInfos*>(Style->TextStyles())
                           : isList ? static_cast<TCustomRVInfos*>(Style->ListStyles())
                                    : static_cast<TCustomRVInfos*>(Style->ParaStyles());
  if (AllowReplaceStyles) {
    if (isList) Style->ListStyles()->FVazeVedaAllowAssignListID = true;
    try {
      target->Assign(coll.get());
    } catch (...) {
      if (isList) Style->ListStyles()->FVazeVedaAllowAssignListID = false;
      throw;
    }
    if (isList) Style->ListStyles()->FVazeVedaAllowAssignListID = false;
    // Markers already there may show other levels now: a held recount starts from the first.
    if (TRVMarkerList* markers = isList ? D.GetMarkers(false) : nullptr) markers->RecountAllWhenNoted();
    return true;
  }
  if (!slot) return true;
  *slot = std::make_unique<TRVIntegerList>();
  // The document hears of every style the merge adds, as of those it adds itself.
  target->MergeWith(coll.get(), mode == rvf_sInsertMap ? rvs_merge_Map : rvs_merge_SmartMerge, slot->get(),
                    isText ? nullptr : MapAt(TextMapAt), &D);
  return true;
}

bool TRVFReadRun::ReadTemplates(const TRVRawByteString& line) {
  if (!UseTemplates() || Props->StyleTemplateInsertMode == rvstimIgnoreSourceStyleTemplates) return true;
  if (TemplatesBlockRead) return false;
  TemplatesBlockRead = true;
  TRVRawByteString bytes;
  if (!BlockBytes(line, bytes)) return false;
  if (AllowReplaceStyles) Style->StyleTemplates()->Clear();
  auto coll = std::make_unique<TRVStyleTemplateCollection>(nullptr);
  TRVMemoryStream ms;
  if (!bytes.empty()) ms.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  ms.SetPosition(0);
  TReader reader(ms);
  reader.AllowedClasses = {TRVStyleTemplate::StaticClass()};
  reader.OnError = [this](TReader&, const UnicodeString&, bool& handled) {
    Warn(rvfwUnknownStyleProperties);
    handled = true;
  };
  if (reader.ReadValue() != vaCollection) return false;
  reader.ReadCollection(coll.get());
  coll->ConvertToDifferentUnits(Style, StreamUnits(), Style->Units());
  coll->UpdateReferences();
  if (AllowReplaceStyles) {
    Style->StyleTemplates()->AssignStyleTemplates(coll.get(), true);
  } else {
    TRVIntegerList map;
    Style->StyleTemplates()->MergeWith(coll.get(), &map);
  }
  H.ReadTemplates = std::move(coll);
  H.StyleTemplates = H.ReadTemplates.get();
  return true;
}

bool TRVFReadRun::ReadExtraBlockLine(const TRVRawByteString& line) {
  Integer n = H.DataRead, e = H.ExtraValue;
  if (n == 0 && H.ReadType == 2) Mode = rmBeforeBinary;
  bool rootReplace = AllowReplaceStyles && IsRoot() && Props;
  switch (e) {
    case 1:
    case 2:
    case 4:
      return n == 1 ? ReadStyleCollection(line, e) : true;
    case 3:
      if (n == 1 && Layout && AllowReplaceStyles && Opts.Contains(rvfoLoadLayout)) {
        if (H.ReadType == 2)
          Layout->LoadBinary(line);
        else
          Layout->LoadText(line);
        TRVIntegerList* map = MapAt(ListMapAt);
        if (Layout->FirstParaAborted != 0 && Layout->FirstMarkerListNo >= 0 && map) {
          Layout->FirstMarkerListNo =
              Layout->FirstMarkerListNo < map->Count() ? map->Get(Layout->FirstMarkerListNo) : -1;
        }
      }
      return true;
    case 6:
      if (n == 1 && AllowReplaceStyles && Opts.Contains(rvfoLoadLayout))
        if (TRVMarkerList* prev = D.GetPrevMarkers()) {
          if (!(H.ReadType == 2 ? prev->LoadBinary(line, &D) : prev->LoadText(line, &D))) return false;
          TRVIntegerList* map = MapAt(ListMapAt);
          if (map)
            for (Integer i = 0; i < prev->Count(); ++i) {
              TRVMarkerItemInfo* m = prev->GetMarker(i);
              if (m->ListNo >= 0) m->ListNo = m->ListNo < map->Count() ? map->Get(m->ListNo) : -1;
            }
          // The markers read are parents of the document's: a held recount starts from its first.
          if (TRVMarkerList* markers = D.GetMarkers(false)) markers->RecountAllWhenNoted();
        }
      return true;
    case 5:
      if (rootReplace && Opts.Contains(rvfoLoadDocProperties))
        Props->GetDocProperties()->Add(RVFDecodeString(line, H.UTF8Strings, CodePage()));
      return true;
    case 7:
      if (rootReplace && Opts.Contains(rvfoLoadDocProperties)) {
        // A line that does not parse is skipped; the other parameters still count.
        try {
          Props->GetDocParameters()->ReadProperyFromString(line, H.UTF8Strings, CodePage());
        } catch (const EConvertError&) {
        }
      }
      return true;
    case 8:
      if (!rootReplace) return true;
      if (n == 0) {
        ExtraDocName = RVFDecodeString(line, H.UTF8Strings, CodePage());
      } else if (n == 1) {
        TRVStringList* docs = Props->GetExtraDocuments();
        Integer i = docs ? docs->IndexOf(ExtraDocName) : -1;
        auto* doc = i >= 0 ? dynamic_cast<TCustomRVData*>(docs->GetObject(i)) : nullptr;
        if (doc && doc != &D) {
          TRVRawByteString bytes;
          if (!BlockBytes(line, bytes)) return false;
          auto ms = RVRawStrToStream(bytes);
          TColor dummy = clNone;
          if (!doc->LoadRVFFromStream(*ms, dummy, nullptr, nullptr, H.StyleTemplates)) return false;
        }
      }
      return true;
    case 9:
      if (n == 0) {
        Integer u;
        if (!ReadWholeInteger(line, u) || u < rvstuPixels || u > rvstuEMU) return false;
        if (H.PUnits) *H.PUnits = static_cast<TRVStyleUnits>(u);
      }
      return true;
    case 13:
      if (n == 0) {
        Integer ppi;
        if (!ReadWholeInteger(line, ppi)) return false;
        // A resolution no writer gives (0 stands for "unknown") tells nothing: the document's
        // own resolution stays in force.
        if (H.PPixelsPerInch && ppi >= 1 && ppi <= 100000) *H.PPixelsPerInch = ppi;
      }
      return true;
    case 10:
      return n == 1 ? ReadTemplates(line) : true;
    case 11: {
      if (!UseTemplates() || Props->StyleTemplateInsertMode == rvstimIgnoreSourceStyleTemplates) return true;
      if (n == 0) {
        if (H.StyleTemplateNames) return false;
        H.StyleTemplateNames = std::make_unique<std::vector<std::pair<TRVUnicodeString, Integer>>>();
      }
      if (n % 2 == 0) {
        H.StyleTemplateNames->emplace_back(RVFDecodeString(line, H.UTF8Strings, CodePage()), -1);
      } else {
        Integer id;
        if (!ReadWholeInteger(line, id)) return false;
        H.StyleTemplateNames->back().second = id;
      }
      return true;
    }
    case 12:
      if (n == 1 && AllowReplaceStyles && Opts.Contains(rvfoLoadDocObjects))
        if (TRVDocObjectCollection* objects = D.GetDocObjects()) {
          TRVRawByteString bytes;
          if (!BlockBytes(line, bytes)) return false;
          objects->Clear();
          auto ms = RVRawStrToStream(bytes);
          TReader reader(*ms);
          TRVCollectionBuilder builder(nullptr, objects);
          builder.AllowedItemClasses = {TRVDocObject::StaticClass()};
          if (reader.ReadValue() != vaCollection) return false;
          reader.ReadCollection(&builder);
          builder.BuildCollection();
        }
      return true;
    default:
      return true;  // a block of a newer writer
  }
}

bool TRVFReadRun::ReadBackgroundLine(const TRVRawByteString& line) {
  if (H.DataRead == 0) {
    if (H.ReadType == 2) Mode = rmBeforeBinary;
    return true;
  }
  if (H.DataRead != 1) return true;
  TRVRawByteString bytes;
  if (!BlockBytes(line, bytes)) return false;
  if (!Opts.Contains(rvfoLoadBack)) return true;
  std::unique_ptr<TGraphic> picture(RVFCreatePictureFromBinary(bytes));
  if (Background && AllowReplaceStyles) Background->SetImage(std::move(picture));
  return true;
}

void TRVFReadRun::Finish(bool Success, Integer StartIndex) {
  H.Item.reset();
  // A list marker never ends its line, even after a failed read: an item that follows it with a
  // line break (the range ended at the marker, pasted before a line of the caret's paragraph)
  // would leave it alone on its line.
  Integer last = Index - 1;
  if (last >= 0 && last < D.ItemCount() && D.FItems->At(last)->StyleNo == -11) {
    TCustomRVItemInfo* after = Index < D.ItemCount() ? D.FItems->At(Index) : nullptr;
    if (!after || !after->SameAsPrev()) InsertEmptyTextAtIndex(D.FItems->At(last)->ParaNo);
  }
  // The item after the range continues nothing that is full-width. An editor changes it itself,
  // through a primitive that its undo can take back.
  if (!EditFlag && Index > 0 && Index < D.ItemCount() && D.FItems->At(Index - 1)->GetBoolValue(rvbpFullWidth)) {
    D.FItems->At(Index)->ExcludeOption(rvioSameAsPrev);
    D.FItems->At(Index)->ExcludeOption(rvioBR);
  }
  if (!EditFlag && D.ItemCount() > 0) D.NormalizeInsertedParaNo(std::min(StartIndex, D.ItemCount() - 1));
  // A checkpoint after the last item read marks none of the items read. A load or an append ends
  // the document there, and the checkpoint waits for the next item added. An editor's insertion
  // drops it wherever the caret stands, as in the middle of a document, where no item could take
  // it: at the end it would be added outside the insertion's undo step (and the document's own end
  // checkpoint, if any, stays where it is).
  if (Success && !EditFlag && Index >= D.ItemCount() && !D.NotAddedCP && CurCP) {
    D.NotAddedCP = CurCP;
    ++D.CPCount;
    CurCP = nullptr;
  } else {
    FreeCurrentCheckpoint();
  }
}

// ---------------------------------------------------------------------------------------------
// TCustomRVData

bool TCustomRVData::LoadRVF(const UnicodeString& FileName, TColor& Color, IRVFBackgroundTarget* Background,
                            TRVLayoutInfo* Layout) {
  try {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    return LoadRVFFromStream(stream, Color, Background, Layout);
  } catch (...) {
    return false;
  }
}

bool TCustomRVData::LoadRVFFromStream(TStream& Stream, TColor& Color, IRVFBackgroundTarget* Background,
                                      TRVLayoutInfo* Layout, TRVStyleTemplateCollection* ReadStyleTemplates) {
  try {
    Clear();
  } catch (...) {
    return false;
  }
  return InsertRVFFromStream(Stream, 0, Color, Background, Layout, true, ReadStyleTemplates);
}

bool TCustomRVData::InsertRVFFromStream(TStream& Stream, Integer Index, TColor& Color,
                                        IRVFBackgroundTarget* Background, TRVLayoutInfo* Layout,
                                        bool AllowReplaceStyles, TRVStyleTemplateCollection* ReadStyleTemplates) {
  bool fullReformat = false, inserted = false, protect = false;
  Integer added = 0;
  return DoInsertRVFFromStream(Stream, Index, ReadStyleTemplates, fullReformat, inserted, protect, added, Layout,
                               Background, Color, false, false, AllowReplaceStyles, -1);
}

bool TCustomRVData::AppendRVFFromStream(TStream& Stream, Integer ParaNo, TColor& Color,
                                        IRVFBackgroundTarget* Background) {
  bool fullReformat = false, inserted = false, protect = false;
  Integer added = 0;
  Integer index = ItemCount();
  return DoInsertRVFFromStream(Stream, index, nullptr, fullReformat, inserted, protect, added, nullptr, Background,
                               Color, false, true, false, ParaNo);
}

bool TCustomRVData::DoInsertRVFFromStream(TStream& Stream, Integer& Index,
                                          TRVStyleTemplateCollection* ReadStyleTemplates, bool& FullReformat,
                                          bool& RVFInserted, bool& FailedBecauseOfProtect, Integer& ItemsAdded,
                                          TRVLayoutInfo* Layout, IRVFBackgroundTarget* Background, TColor& Color,
                                          bool EditFlag, bool AppendMode, bool AllowReplaceStyles, Integer ParaNo) {
  TNestingGuard nesting(this);
  if (nesting.Refused || ItemsBorrowed()) return false;
  Index = std::clamp<Integer>(Index, 0, ItemCount());
  Integer startIndex = Index;
  TRVFHeader header;
  header.StyleTemplates = ReadStyleTemplates;
  TRVFReadRun run(*this, Index, header, Layout, Background, Color, EditFlag, AppendMode, AllowReplaceStyles,
                  ParaNo);
  if (Index == ItemCount()) {
    run.PrevCP = LastCP;
    if (!EditFlag) run.CurCP = NotAddedCP;
  } else {
    for (Integer i = Index - 1; i >= 0 && !run.PrevCP; --i) run.PrevCP = FItems->At(i)->Checkpoint();
  }
  TRVDataRootProperties* props = GetRootProperties();
  if (props) props->RVFWarnings = TRVFWarnings();
  bool ok = false;
  bool mapsTaken = false;
  // Markers are held always; sequences only for a read into the middle (at the end each new one
  // is counted from the last counters at once).
  std::optional<TRVNumberingHold> numbering;
  numbering.emplace(*this, Index < ItemCount());
  try {
    if (AllowReplaceStyles && GetFlags().Contains(rvflRoot) && props) {
      props->ClearDocProperties();
      if (TRVStringList* docs = props->GetExtraDocuments())
        for (Integer i = 0; i < docs->Count(); ++i)
          if (auto* doc = dynamic_cast<TCustomRVData*>(docs->GetObject(i)))
            if (doc != this) doc->Clear();
    }
    InitStyleMappings(run.TextMapAt, run.ParaMapAt, header.PPixelsPerInch, header.PUnits, run.ListMapAt);
    mapsTaken = true;
    ok = run.Run(Stream);
  } catch (...) {
    ok = false;
  }
  try {
    run.Finish(ok, startIndex);
  } catch (...) {
    ok = false;
  }
  if (mapsTaken) DoneStyleMappings(State.Contains(rvstLoadingAsSubDoc));
  numbering.reset();
  FullReformat = run.FullReformat;
  RVFInserted = header.RVFInserted;
  FailedBecauseOfProtect = header.FailedBecauseOfProtect;
  ItemsAdded = run.ItemsAdded;
  if (props && props->UseStyleTemplates && header.ReadTemplates &&
      props->StyleTemplateInsertMode != rvstimIgnoreSourceStyleTemplates && !State.Contains(rvstLoadingAsSubDoc))
    if (TRVDataRootEvents* events = GetRootEvents()) {
      try {
        events->ExecuteStyleTemplatesChange();
      } catch (...) {
      }
    }
  return ok;
}

bool TCustomRVData::InsertFirstRVFItem(Integer& Index, TRVUnicodeString& s, Integer& NewListNo, bool& FullReformat,
                                       bool EditFlag, std::unique_ptr<TCustomRVItemInfo>& Item) {
  FullReformat = false;
  NewListNo = -1;
  TCustomRVItemInfo* raw = Item.get();
  raw->Inserting(this, s, true);
  // The list owns the item only once it holds it: an index it refuses leaves the item to Item.
  if (Index == ItemCount())
    FItems->AddObject(std::move(s), raw);
  else
    FItems->InsertObject(Index, s, raw);
  Item.release();
  raw->Inserted(this, Index);
  DoOnAddSpecialItem(raw, Index);
  return true;
}

void TCustomRVData::DoOnCtrlReaderError(TObject* Reader, const UnicodeString& Message, bool& Handled) {
  if (TRVDataRootProperties* props = GetRootProperties()) props->RVFWarnings.Include(rvfwUnknownCtrlProperties);
  Handled = true;
}

void TCustomRVData::NormalizeInsertedParaNo(Integer Index) {
  if (Index < 0 || Index >= ItemCount()) return;
  Integer first = Index;
  while (first > 0 && !FItems->At(first)->ParaStart(true)) --first;
  Integer para = FItems->At(first)->ParaNo;
  for (Integer i = first + 1; i < ItemCount() && !FItems->At(i)->ParaStart(true); ++i) FItems->At(i)->ParaNo = para;
}

void TCustomRVData::ReadRVFSubDoc(TStream& Stream) {
  bool ok = false;
  TRVLayoutInfo layout;
  State.Include(rvstLoadingAsPartOfItem);
  State.Include(rvstLoadingAsSubDoc);
  try {
    int32_t size = 0;
    Stream.ReadBuffer(&size, 4);
    if (size >= 0 && size <= Stream.Size() - Stream.Position()) {
      TColor dummy = clNone;
      if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&Stream)) {
        // Read where it lies: documents in many small items (cells) would each cost a copy.
        TPointerStream part(static_cast<const char*>(memory->Memory()) + Stream.Position(), size);
        Stream.Seek(size, soCurrent);
        ok = LoadRVFFromStream(part, dummy, nullptr, &layout);
      } else {
        TRVMemoryStream ms;
        if (size > 0) ms.CopyFrom(Stream, size);
        ms.SetPosition(0);
        ok = LoadRVFFromStream(ms, dummy, nullptr, &layout);
      }
    }
  } catch (...) {
    ok = false;
  }
  State.Exclude(rvstLoadingAsPartOfItem);
  State.Exclude(rvstLoadingAsSubDoc);
  if (!ok) throw EReadError(u"Error in reading RVF subdocument");
  if (layout.Loaded) {
    if (layout.FirstParaAborted != 0) {
      State.Include(rvstFirstParaAborted);
      FFirstParaListNo = layout.FirstMarkerListNo;
      FFirstParaLevel = layout.FirstMarkerLevel;
    } else {
      State.Exclude(rvstFirstParaAborted);
      FFirstParaListNo = FFirstParaLevel = -1;
    }
    if (layout.LastParaAborted != 0)
      State.Include(rvstLastParaAborted);
    else
      State.Exclude(rvstLastParaAborted);
  }
}
