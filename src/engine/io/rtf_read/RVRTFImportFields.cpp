// Fields and bookmarks of an RTF read: the hyperlink (HYPERLINK, REF, PAGEREF) and merge fields
// that enclose a run, bookmark starts that become checkpoints of the next item, sequences and
// page fields.
#include "CRVData.h"
#include "RVFileNames.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "RVDataRootProps.h"
#include "RVFieldItems.h"
#include "RVRTFImport.h"
#include "RVSeqItem.h"
#include "SysUtils.h"

namespace {

bool RVRTFFieldsStartsWith(const UnicodeString& s, const char16_t* prefix) {
  return s.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

bool RVRTFFieldsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The value of a switch at Pos: a double-quoted text (an escaped quote does not end it, and a
// backslash before a quote or backslash is dropped) or the characters up to the next blank.
UnicodeString RVRTFFieldsSwitchValue(const UnicodeString& s, size_t& Pos) {
  while (Pos < s.size() && RVRTFFieldsBlank(s[Pos])) ++Pos;
  UnicodeString r;
  if (Pos < s.size() && s[Pos] == u'"') {
    ++Pos;
    while (Pos < s.size() && s[Pos] != u'"') {
      if (s[Pos] == u'\\' && Pos + 1 < s.size() && (s[Pos + 1] == u'"' || s[Pos + 1] == u'\\')) ++Pos;
      r += s[Pos++];
    }
    if (Pos < s.size()) ++Pos;
  } else {
    while (Pos < s.size() && !RVRTFFieldsBlank(s[Pos])) r += s[Pos++];
  }
  return r;
}

}  // namespace

UnicodeString RVRTFMakeLinkAbsolute(const UnicodeString& Link, const UnicodeString& Base) {
  if (Link.empty() || Link[0] == u'#') return Link;
  auto isSlash = [](char16_t c) { return c == u'/' || c == u'\\'; };
  if (Link.size() >= 2 && isSlash(Link[0]) && Link[1] == Link[0]) return Link;
  if (Link.find(u':') != UnicodeString::npos && (RVIsURL(Link) || (Link.size() >= 2 && Link[1] == u':')))
    return Link;
  if (isSlash(Link[0])) return RVExtractURLDomain(Base) + Link;
  return Base + Link;
}

UnicodeString TRVRTFImport::EnclosingFieldCode(bool (*IsField)(const UnicodeString&)) {
  // Text runs ask this for every run; most groups hold no field code.
  UnicodeString code;
  if (!Reader.RTFState().FieldCode.empty()) {
    code = Trim(Reader.RTFState().FieldCode);
    if (!code.empty() && IsField(code)) return code;
  }
  const auto& saved = Reader.SavedStates();
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if ((*it)->FieldCode.empty()) continue;
    code = Trim((*it)->FieldCode);
    if (!code.empty() && IsField(code)) return code;
  }
  return UnicodeString();
}

bool TRVRTFImport::GetHyperlinkInfo(UnicodeString& Target, UnicodeString& Extras, UnicodeString& Hint) {
  Target.clear();
  Extras.clear();
  Hint.clear();
  UnicodeString code = EnclosingFieldCode(&TRVRTFReader::IsHyperlinkField);
  if (code.empty()) return false;
  if (code[0] == u'\\') code.erase(0, 1);
  const UnicodeString upper = UpperCase(code);
  if (RVRTFFieldsStartsWith(upper, u"HYPERLINK")) {
    Integer start = 0, len = 0;
    const UnicodeString value = TRVRTFReader::GetFieldCommandValueEx(code, start, len, false);
    UnicodeString rest = code;
    if (start > 0 && len > 0) rest.erase(start - 1, len);
    Extras = Trim(rest.size() > 9 ? rest.substr(9) : UnicodeString());
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == u'\\' && i + 1 < value.size() && (value[i + 1] == u'\\' || value[i + 1] == u'"')) ++i;
      Target += value[i];
    }
    UnicodeString location;
    bool quoted = false;
    for (size_t i = 0; i < Extras.size(); ++i) {
      const char16_t c = Extras[i];
      if (c == u'"') {
        quoted = !quoted;
        continue;
      }
      if (quoted || c != u'\\' || i + 2 >= Extras.size() || !RVRTFFieldsBlank(Extras[i + 2])) continue;
      const char16_t sw = Extras[i + 1];
      if (sw != u'o' && sw != u'l') continue;
      size_t pos = i + 2;
      const UnicodeString v = RVRTFFieldsSwitchValue(Extras, pos);
      (sw == u'o' ? Hint : location) = v;
      i = pos - 1;
    }
    if (!location.empty()) Target += location[0] == u'#' ? location : u"#" + location;
    if (!CurrentRVData->Options().Contains(rvoPercentEncodedURL)) Target = RVDecodeURL(Target, false);
    if (Props.BasePathLinks()) Target = RVRTFMakeLinkAbsolute(Target, Props.BasePath);
    return true;
  }
  if (RVRTFFieldsStartsWith(upper, u"REF") || RVRTFFieldsStartsWith(upper, u"PAGEREF")) {
    Target = u"#" + TRVRTFReader::GetFieldCommandValue(code);
    return true;
  }
  return false;
}

bool TRVRTFImport::InsideHyperlink() {
  return !EnclosingFieldCode(&TRVRTFReader::IsHyperlinkField).empty();
}

bool TRVRTFImport::GetMergeFieldName(UnicodeString& FieldName) {
  const UnicodeString code = EnclosingFieldCode(&TRVRTFReader::IsMergeField);
  FieldName = code.empty() ? UnicodeString() : TRVRTFReader::GetFieldCommandValue(code);
  return !code.empty();
}

void TRVRTFImport::ReaderBookmarkStart(const UnicodeString& BookmarkName) {
  // Of several starts before one item, the last names it.
  FPendingBookmark = BookmarkName;
}

void TRVRTFImport::TakePendingBookmark(TCustomRVData* Data, TCustomRVItemInfo* Item, Integer Index) {
  if (FPendingBookmark.empty() || !Data) return;
  if (Index < 0) Index = Data->ItemCount() - 1;
  if (Index < 0 || Index >= Data->ItemCount() || Data->GetItem(Index) != Item) return;
  if (EditFlag && Data == RVData) {
    // An editor links and counts the checkpoints of an insertion when it records the insertion
    // for undo: the bookmark waits on its item, unlinked (linking it here as well would leave the
    // document's chain of checkpoints broken). An item of the editor's own (the caret's, which
    // the first item read joined) keeps the checkpoint it has.
    if (!Item->Checkpoint()) {
      auto cp = std::make_unique<TRVCPInfo>();
      cp->Name = FPendingBookmark;
      cp->ItemInfo = Item;
      Item->SetCheckpoint(std::move(cp));
    }
    FPendingBookmark.clear();
    return;
  }
  Data->SetCheckpointInfo(Index, TRVTag(), FPendingBookmark, false);
  FPendingBookmark.clear();
}

void TRVRTFImport::InsertLabelItem(std::unique_ptr<TCustomRVItemInfo> Item, TRVRTFPosition Position) {
  Item->BeforeLoading(rvlfRTF);
  TRVUnicodeString text;
  UnicodeString target, extras, hint;
  if (GetHyperlinkInfo(target, extras, hint)) {
    Item->SetHint(hint);
    if (TRVDataRootEvents* events = RVData->GetAbsoluteRootData()->GetRootEvents()) {
      TRVTag tag = Item->Tag();
      // The style number of a label is its kind: an answer of another kind would leave an item
      // whose class does not match its number, so it is not taken.
      Integer styleNo = Item->StyleNo;
      events->ReadHyperlink(RVData, target, extras, rvlfRTF, styleNo, tag, text);
      Item->SetTag(tag);
    }
  }
  InsertItem(text, std::move(Item), Position);
}

void TRVRTFImport::ReaderNewSeq(TRVRTFPosition Position, const UnicodeString& SeqName, TRVRTFSeqType NumberingType,
                                bool Reset, Integer StartFrom) {
  if (Props.SkipHiddenText() && Reader.RTFState().CharProps().Hidden) return;
  if (Props.LineBreaksAsParagraphs() && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
  // The names of the note numberings stay theirs.
  UnicodeString name = SeqName;
  if (SameText(name, u"@footnote@") || SameText(name, u"@endnote@")) name = u"_" + name;
  const Integer paraNo = ParaNoForPosition(Position);
  const Integer styleNo = FindOrAddTextStyle(paraNo);
  auto item = std::make_unique<TRVSeqItemInfo>(CurrentRVData, name, static_cast<TRVSeqType>(NumberingType), styleNo,
                                               StartFrom, Reset);
  item->ParaNo = paraNo;
  InsertLabelItem(std::move(item), Position);
}

void TRVRTFImport::ReaderNewPageField(TRVRTFPosition Position, TRVRTFPageNumberType NumberingType, bool PageCount) {
  if (Props.SkipHiddenText() && Reader.RTFState().CharProps().Hidden) return;
  if (Props.LineBreaksAsParagraphs() && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
  const Integer paraNo = ParaNoForPosition(Position);
  const Integer styleNo = FindOrAddTextStyle(paraNo);
  const auto type = static_cast<TRVPageNumberType>(NumberingType);
  std::unique_ptr<TCustomRVItemInfo> item;
  if (PageCount)
    item = std::make_unique<TRVPageCountItemInfo>(CurrentRVData, type, styleNo);
  else
    item = std::make_unique<TRVPageNumberItemInfo>(CurrentRVData, type, styleNo);
  item->ParaNo = paraNo;
  InsertLabelItem(std::move(item), Position);
}
