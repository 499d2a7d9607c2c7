#include "CRVData.h"
#include "RVControlItem.h"

#include <exception>

#include "ImgList.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVErrors.h"
#include "RVFReader.h"
#include "RVSeqItem.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TCustomRVData, TPersistent)

TCustomRVData::TCustomRVData() { FItems = &FOwnItems; }

TCustomRVData::~TCustomRVData() {
  // The subclass is gone by now: no question may reach it (flags, root services).
  try {
    ClearItems(true);
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
// Services that the root answers

TRVDataRootProperties* TCustomRVData::GetRootProperties() {
  TCustomRVData* root = GetAbsoluteRootData();
  return root && root != this ? root->GetRootProperties() : nullptr;
}

TRVDataRootEvents* TCustomRVData::GetRootEvents() {
  TCustomRVData* root = GetAbsoluteRootData();
  return root && root != this ? root->GetRootEvents() : nullptr;
}

bool TCustomRVData::GetWordWrap() {
  TCustomRVData* root = GetAbsoluteRootData();
  return root && root != this ? root->GetWordWrap() : true;
}

TRVOptions TCustomRVData::GetOptions() {
  TCustomRVData* root = GetRootData();
  return root && root != this ? root->GetOptions() : TRVOptions();
}

void TCustomRVData::SetOptions(TRVOptions Value) {
  TCustomRVData* root = GetRootData();
  if (root && root != this) root->SetOptions(Value);
}

void TCustomRVData::GetRVFSaveRange(TRVFSaveScope SaveScope, Integer& StartItem, Integer& EndItem, Integer& StartOffs,
                                    Integer& EndOffs, TRVMultiDrawItemPart*& FirstPart,
                                    TRVMultiDrawItemPart*& LastPart, TCustomRVItemInfo*& SelectedItem) {
  StartItem = 0;
  EndItem = ItemCount() - 1;
  StartOffs = 0;
  EndOffs = 1;
  if (EndItem >= 0) {
    StartOffs = GetOffsBeforeItem(0);
    EndOffs = GetOffsAfterItem(EndItem);
  }
  FirstPart = LastPart = nullptr;
  SelectedItem = nullptr;
}

Integer TCustomRVData::GetMaxLength() {
  TCustomRVData* root = GetAbsoluteRootData();
  return root && root != this ? root->GetMaxLength() : 0;
}

void TCustomRVData::ModifyStyleNoByTemplate(TCustomRVItemInfo* Item, Integer NewStyleNo) {
  if (Item->StyleNo >= 0)
    Item->StyleNo = NewStyleNo;
  else
    Item->SetAssociatedTextStyleNo(NewStyleNo);
}

TRVRTFReaderProperties* TCustomRVData::GetRTFProperties() {
  TCustomRVData* root = GetRootData();
  return root && root != this ? root->GetRTFProperties() : nullptr;
}

TRVStyle* TCustomRVData::GetRVStyle() {
  TCustomRVData* parent = GetParentData();
  return parent ? parent->GetRVStyle() : nullptr;
}

TControl* TCustomRVData::GetParentControl() {
  TCustomRVData* root = GetRootData();
  return root && root != this ? root->GetParentControl() : nullptr;
}

void TCustomRVData::GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) {
  ParentItemNo = -1;
  Location.reset();
}

TRVUnicodeString TCustomRVData::GetNoteText() {
  TCustomRVData* parent = GetAbsoluteParentData();
  return parent ? parent->GetNoteText() : TRVUnicodeString();
}

HPALETTE TCustomRVData::GetRVPalette() {
  TCustomRVData* root = GetRootData();
  return root && root != this ? root->GetRVPalette() : nullptr;
}

tagLOGPALETTE* TCustomRVData::GetRVLogPalette() {
  TCustomRVData* root = GetRootData();
  return root && root != this ? root->GetRVLogPalette() : nullptr;
}

TRVPaletteAction TCustomRVData::GetDoInPaletteMode() {
  TCustomRVData* root = GetRootData();
  return root && root != this ? root->GetDoInPaletteMode() : rvpaDoNothing;
}

TRVBiDiMode TCustomRVData::GetBiDiMode() {
  TCustomRVData* root = GetRootData();
  return root && root != this ? root->GetBiDiMode() : rvbdUnspecified;
}

void TCustomRVData::ItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, TCustomRVData* RVData,
                               TRVUnicodeString& Text) {
  TCustomRVData* root = GetAbsoluteRootData();
  if (root && root != this) root->ItemAction(Action, Item, RVData, Text);
}

void TCustomRVData::AfterAddStyle(TCustomRVInfo* StyleInfo) {
  TCustomRVData* root = GetAbsoluteRootData();
  if (root && root != this) root->AfterAddStyle(StyleInfo);
}

TComponent* TCustomRVData::RVFImageListNeeded(Integer ImageListTag) {
  TRVDataRootEvents* events = GetRootEvents();
  return events ? events->RVFImageListNeeded(ImageListTag) : nullptr;
}

TRVDocParameters* TCustomRVData::GetDocParameters(bool AllowCreate) {
  TCustomRVData* root = GetAbsoluteRootData();
  return root && root != this ? root->GetDocParameters(AllowCreate) : nullptr;
}

void TCustomRVData::InitStyleMappings(PRVIntegerList& PTextStylesMapping, PRVIntegerList& PParaStylesMapping,
                                      Integer*& PPixelsPerInch, TRVStyleUnits*& PUnits,
                                      PRVIntegerList& PListStylesMapping) {
  if (TCustomRVData* parent = GetParentData()) {
    parent->InitStyleMappings(PTextStylesMapping, PParaStylesMapping, PPixelsPerInch, PUnits, PListStylesMapping);
    return;
  }
  // The document at the top of the tree keeps the record of the read.
  if (!FRVFReadData) {
    FRVFReadData = std::make_unique<TRVFGlobalReadData>();
    TRVStyle* style = GetRVStyle();
    FRVFReadData->Units = style && State.Contains(rvstRVFUsesUnits) ? style->Units() : rvstuPixels;
  }
  ++FRVFReadData->RefCount;
  PTextStylesMapping = &FRVFReadData->RVFTextStylesMapping;
  PParaStylesMapping = &FRVFReadData->RVFParaStylesMapping;
  PListStylesMapping = &FRVFReadData->RVFListStylesMapping;
  PPixelsPerInch = &FRVFReadData->PixelsPerInch;
  PUnits = &FRVFReadData->Units;
}

void TCustomRVData::DoneStyleMappings(bool AsSubDoc) {
  if (TCustomRVData* parent = GetParentData()) {
    parent->DoneStyleMappings(AsSubDoc);
    return;
  }
  // The last reference releases the maps: a later read never sees them.
  if (FRVFReadData && --FRVFReadData->RefCount <= 0) FRVFReadData.reset();
}

void TCustomRVData::SetRVFUseUnits(bool Value) {
  if (TCustomRVData* parent = GetParentData()) {
    parent->SetRVFUseUnits(Value);
    return;
  }
  if (Value)
    State.Include(rvstRVFUsesUnits);
  else
    State.Exclude(rvstRVFUsesUnits);
}

TRVSeqList* TCustomRVData::GetSeqList(bool AllowCreate) {
  TCustomRVData* parent = GetAbsoluteParentData();
  return parent ? parent->GetSeqList(AllowCreate) : nullptr;
}

TRVMarkerList* TCustomRVData::GetMarkers(bool AllowCreate) {
  TCustomRVData* parent = GetAbsoluteParentData();
  return parent ? parent->GetMarkers(AllowCreate) : nullptr;
}

TList* TCustomRVData::GetPrintFieldList(bool AllowCreate) {
  TCustomRVData* parent = GetAbsoluteParentData();
  return parent ? parent->GetPrintFieldList(AllowCreate) : nullptr;
}

IRVVudizOderEzuvInterface* TCustomRVData::GetVudizOderEzuvInterface() {
  TCustomRVData* root = GetAbsoluteRootData();
  return root && root != this ? root->GetVudizOderEzuvInterface() : nullptr;
}

void TCustomRVData::ControlAction(TCustomRVData* RVData, TRVControlAction AControlAction, Integer ItemNo,
                                  TCustomRVItemInfo* Item) {
  // Control items hand their control to the absolute root's ControlAction2, whose viewer raises
  // its event.
  if (auto* ctrl = dynamic_cast<TRVControlItemInfo*>(Item))
    if (TCustomRVData* root = GetAbsoluteRootData()) root->ControlAction2(RVData, AControlAction, ItemNo, ctrl->Control);
}

TRVUnicodeString TCustomRVData::GetItemHint(TCustomRVData* RVData, Integer ItemNo,
                                            const TRVUnicodeString& UpperRVDataHint) {
  if (TCustomRVData* parent = GetAbsoluteParentData()) return parent->GetItemHint(RVData, ItemNo, UpperRVDataHint);
  // Without a viewer: the item's own hint, else that of the enclosing item.
  if (!RVData || ItemNo < 0 || ItemNo >= RVData->ItemCount()) return UpperRVDataHint;
  const TRVUnicodeString& hint = RVData->FItems->At(ItemNo)->Hint();
  return hint.empty() ? UpperRVDataHint : hint;
}

bool TCustomRVData::IsDelimiterW(Char ch) {
  if (ch == u'\t') return true;
  TRVDataRootProperties* props = GetRootProperties();
  std::u16string_view delimiters =
      props ? std::u16string_view(props->Delimiters) : std::u16string_view(TRVDataRootProperties::DefaultDelimiters);
  return delimiters.find(ch) != std::u16string_view::npos;
}

// ---------------------------------------------------------------------------------------------
// Styles

Integer TCustomRVData::GetActualStyleEx(Integer StyleNo, Integer ParaNo) {
  if (StyleNo == MaxInt) {
    TRVStyle* style = GetRVStyle();
    Integer def = style ? style->ParaStyles()->GetItem(ParaNo)->DefStyleNo() : 0;
    StyleNo = def >= 0 ? def : 0;
  }
  if (StyleNo >= 0) StyleNo = GetStyleFromStyleTemplate(StyleNo, ParaNo);
  return StyleNo;
}

Integer TCustomRVData::GetActualStyle(TCustomRVItemInfo* Item) {
  if (Item->StyleNo < 0) return Item->StyleNo;
  Integer resolved = GetActualStyleEx(Item->StyleNo, Item->ParaNo);
  // A style re-resolved under its paragraph's template is kept, so the next read is direct.
  if (Item->StyleNo != MaxInt && resolved != Item->StyleNo) ModifyStyleNoByTemplate(Item, resolved);
  return resolved;
}

// ---------------------------------------------------------------------------------------------
// Adding

std::unique_ptr<TCustomRVItemInfo> TCustomRVData::NewTextItem(Integer StyleNo, Integer ParaNo, const TRVTag& Tag) {
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(StyleNo, this);
  item->ParaNo = ParaNo;
  item->SetTag(Tag);
  return item;
}

void TCustomRVData::AdjustAddedItemPara(TCustomRVItemInfo* Item) {
  TCustomRVItemInfo* last = FItems->Last();
  if (Item->ParaNo == -1 && last && !last->GetBoolValue(rvbpFullWidth)) {
    Item->SetSameAsPrev(true);
    Item->ParaNo = last->ParaNo;
    return;
  }
  // A list marker is never the last item of its paragraph.
  if (last && last->StyleNo == -11) {
    DoAddItem(TRVUnicodeString(), NewTextItem(0, -1, {}));
  }
  Item->ExcludeOption(rvioSameAsPrev);
  bool br = (Item->HasOption(rvioBR) || !FAllowNewPara) && !Item->GetBoolValue(rvbpFullWidth) && ItemCount() > 0;
  if (br)
    Item->IncludeOption(rvioBR);
  else
    Item->ExcludeOption(rvioBR);
  if (Item->ParaNo == -1) Item->ParaNo = 0;
}

void TCustomRVData::TakeItemCheckpoint(TCustomRVItemInfo* Item) {
  std::unique_ptr<TRVCPInfo> own = Item->ReleaseCheckpoint();
  if (own) AddCheckpoint(own->Name, own->RaiseEvent, own->Tag);
}

void TCustomRVData::DoAddItem(TRVUnicodeString Text, std::unique_ptr<TCustomRVItemInfo> Item) {
  AdjustAddedItemPara(Item.get());
  TakeItemCheckpoint(Item.get());
  if (NotAddedCP) SetCP(Item.get(), LastCP, NotAddedCP);
  TRVPaletteAction pa = GetDoInPaletteMode();
  if (pa != rvpaDoNothing) Item->UpdatePaletteInfo(pa, false, GetRVPalette(), GetRVLogPalette());
  Item->Inserting(this, Text, !State.Contains(rvstClearing));
  TCustomRVItemInfo* item = Item.release();
  Integer index = FItems->AddObject(std::move(Text), item);
  item->Inserted(this, index);
}

void TCustomRVData::AddItem(TRVUnicodeString Text, std::unique_ptr<TCustomRVItemInfo> Item) {
  TCustomRVItemInfo* item = Item.get();
  DoAddItem(std::move(Text), std::move(Item));
  DoOnAddSpecialItem(item);
}

void TCustomRVData::AddItemAsIs(const TRVUnicodeString& Text, std::unique_ptr<TCustomRVItemInfo> Item) {
  // The checkpoint the item brings becomes the pending one (or is freed when one is pending),
  // so that it is linked into this document's list and never left unlinked or lost.
  TakeItemCheckpoint(Item.get());
  if (NotAddedCP) SetCP(Item.get(), LastCP, NotAddedCP);
  TRVPaletteAction pa = GetDoInPaletteMode();
  if (pa != rvpaDoNothing) Item->UpdatePaletteInfo(pa, false, GetRVPalette(), GetRVLogPalette());
  TRVUnicodeString text = Text;
  Item->Inserting(this, text, !State.Contains(rvstClearing));
  TCustomRVItemInfo* item = Item.release();
  Integer index = FItems->AddObject(std::move(text), item);
  item->Inserted(this, index);
}

void TCustomRVData::AddNLW(TRVUnicodeString s, Integer StyleNo, Integer ParaNo, const TRVTag& Tag, bool ProcessTabs) {
  if (StyleNo < 0) StyleNo = MaxInt;
  std::unique_ptr<TCustomRVItemInfo> item = NewTextItem(StyleNo, ParaNo, Tag);
  if (ProcessTabs && s.find(u'\t') != TRVUnicodeString::npos) {
    TRVStyle* style = GetRVStyle();
    AddItem(RVReplaceTabs(s, style ? style->SpacesInTab() : 8), std::move(item));
  } else {
    AddItem(std::move(s), std::move(item));
  }
}

void TCustomRVData::AddNLATag(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo, const TRVTag& Tag) {
  Cardinal cp = 0;
  if (TRVStyle* style = GetRVStyle()) {
    Integer n = GetActualStyleEx(StyleNo < 0 ? MaxInt : StyleNo, ParaNo < 0 ? 0 : ParaNo);
    cp = RVCharsetToCodePage(style->TextStyles()->GetItem(n)->Charset());
    if (cp == 0) cp = style->DefCodePage();
  }
  AddNLW(RVAnsiToUnicode(cp, s), StyleNo, ParaNo, Tag);
}

void TCustomRVData::AddFmt(const TRVUnicodeString& FormatStr, std::initializer_list<TVarRec> Args, Integer StyleNo,
                           Integer ParaNo) {
  AddNL(Format(FormatStr, Args), StyleNo, ParaNo);
}

void TCustomRVData::AddTextItemAt(TRVUnicodeString Text, Integer StyleNo, Integer ParaNo, bool BR, bool PageBreak,
                                  const TRVTag& Tag) {
  if (StyleNo < 0) StyleNo = MaxInt;
  std::unique_ptr<TCustomRVItemInfo> item = NewTextItem(StyleNo, ParaNo, Tag);
  if (BR) item->SetBR(true);
  if (PageBreak) item->SetPageBreakBefore(true);
  if (Text.find(u'\t') != TRVUnicodeString::npos) {
    TRVStyle* style = GetRVStyle();
    Text = RVReplaceTabs(Text, style ? style->SpacesInTab() : 8);
  }
  AddItem(Text, std::move(item));
}

namespace {

// Puts the document's add mode back on every way out of a multi-line append.
class TRVAddModeRestorer {
 public:
  explicit TRVAddModeRestorer(TCustomRVData& Data) : FData(Data), FSaved(Data.AllowNewPara()) {}
  ~TRVAddModeRestorer() { FData.SetAddParagraphMode(FSaved); }
  TRVAddModeRestorer(const TRVAddModeRestorer&) = delete;
  TRVAddModeRestorer& operator=(const TRVAddModeRestorer&) = delete;

 private:
  TCustomRVData& FData;
  bool FSaved;
};

// Texts above this length report their progress while they are split.
constexpr size_t kTextReadProgressThreshold = 1000000;

// The characters the splitter looks at: the controls up to CR (among them NUL, TAB, LF, VT, FF
// and CR) and the Unicode line and paragraph separators. Every other one only lengthens the
// segment it is in.
inline bool IsTextControlChar(Char c) { return c <= 0x0D || c == 0x2028 || c == 0x2029; }

}  // namespace

void TCustomRVData::AddTextNLW(const TRVUnicodeString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                               bool AsSingleParagraph, const TRVTag& Tag) {
  DoAddTextNLW(s, nullptr, StyleNo, FirstParaNo, OtherParaNo, AsSingleParagraph, Tag);
}

void TCustomRVData::AddTextNLWOwned(TRVUnicodeString&& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                                    bool AsSingleParagraph, const TRVTag& Tag) {
  DoAddTextNLW(s, &s, StyleNo, FirstParaNo, OtherParaNo, AsSingleParagraph, Tag);
}

void TCustomRVData::DoAddTextNLW(const TRVUnicodeString& s, TRVUnicodeString* own, Integer StyleNo,
                                 Integer FirstParaNo, Integer OtherParaNo, bool AsSingleParagraph,
                                 const TRVTag& Tag) {
  // Item offsets count to MaxInt; a longer text cannot be held and is refused whole.
  if (s.size() > static_cast<size_t>(MaxInt)) return;
  if (s.empty()) {
    if (FirstParaNo >= 0) AddNLW(TRVUnicodeString(), StyleNo, FirstParaNo, Tag);
    return;
  }
  TRVAddModeRestorer restoreMode(*this);
  TRVStyle* style = GetRVStyle();
  const bool tabItems = style && style->SpacesInTab() < 1;
  const bool pageBreaks = SupportsPageBreaks();
  // Paragraphs after the first: a style below 0 would continue the paragraph and lose the break.
  const Integer otherPara = OtherParaNo < 0 ? 0 : OtherParaNo;
  bool paraPending = FirstParaNo >= 0;
  Integer paraToUse = FirstParaNo;
  bool pageBreakPending = false;

  // The paragraph number of an item that starts a paragraph (or, in new-line mode, a line), or -1
  // to continue. A new line stays in the paragraph it breaks, so that the paragraph keeps one style.
  auto paraForNextItem = [&]() -> Integer {
    if (!paraPending && !pageBreakPending) return -1;
    TCustomRVItemInfo* last = FItems->Last();
    if (!pageBreakPending && !FAllowNewPara && last && !last->GetBoolValue(rvbpFullWidth)) return last->ParaNo;
    return paraToUse < 0 ? 0 : paraToUse;
  };
  // A pending page break goes on the item just added, or on the list marker it follows.
  auto placePageBreak = [&]() {
    if (!pageBreakPending) return;
    pageBreakPending = false;
    Integer index = ItemCount() - 1;
    if (index < 0) return;
    TCustomRVItemInfo* item = FItems->At(index);
    if (item->SameAsPrev() && index > 0 && FItems->At(index - 1)->StyleNo == -11) item = FItems->At(index - 1);
    item->SetPageBreakBefore(true);
  };
  // Whether the segment being scanned holds a NUL, or a TAB that stays text: the scan sees every
  // character, so the segment is gone over again only when it does.
  bool segNul = false, segTab = false;
  auto addSegment = [&](size_t from, size_t to) {
    // A text without breaks (a whole file on one line) becomes the item's text as it is: only
    // the last segment can reach the end, so nothing reads the text after this.
    TRVUnicodeString seg = own && from == 0 && to == s.size() ? std::move(*own) : s.substr(from, to - from);
    if (segNul) std::replace(seg.begin(), seg.end(), Char(0), Char(u'?'));
    AddNLW(std::move(seg), StyleNo, paraForNextItem(), Tag, segTab);
    segNul = segTab = false;
    paraPending = false;
    placePageBreak();
  };
  // A break character: the line so far (also an empty one that a paragraph waits for).
  auto addBreakSegment = [&](size_t from, size_t to) {
    if (to > from || paraPending) addSegment(from, to);
  };

  TRVDataRootEvents* events = s.size() > kTextReadProgressThreshold ? GetRootEvents() : nullptr;
  const bool progress = events && events->IsOnProgressAssigned();
  Integer percent = 0;
  const size_t n = s.size();
  auto split = [&]() {
    size_t segStart = 0;
    Char partner = 0;  // the character that completes the last CR or LF into one break
    // Progress is looked at every 500 characters.
    size_t nextLook = progress ? 500 : n;
    for (size_t i = 0; i < n; ++i) {
      // Most characters only lengthen the segment: they are passed over in a tight loop, up to
      // the next place where progress is looked at.
      if (partner == 0) {
        const size_t stop = std::min(n, nextLook);
        while (i < stop && !IsTextControlChar(s[i])) ++i;
        if (i == n) break;
      }
      const Char c = s[i];
      if (i == nextLook) {
        nextLook += 500;
        const Integer now = MulDiv(static_cast<Integer>(i), 100, static_cast<Integer>(n));
        if (now != percent) {
          percent = now;
          events->DoProgress(rvloTextRead, rvpstgRunning, static_cast<Byte>(percent));
        }
      }
      if (partner != 0) {
        const Char expected = partner;
        partner = 0;
        if (c == expected) {
          segStart = i + 1;
          continue;
        }
      }
      switch (c) {
        case 0:
          segNul = true;
          break;
        case u'\t':
          if (!tabItems) {
            segTab = true;
            break;
          }
          if (i > segStart) addSegment(segStart, i);
          if (std::unique_ptr<TCustomRVItemInfo> tab = RVCreateItemByStyleNo(-12, this)) {
            tab->SetAssociatedTextStyleNo(StyleNo < 0 ? MaxInt : StyleNo);
            tab->ParaNo = paraForNextItem();
            AddItem(TRVUnicodeString(), std::move(tab));
          }
          paraPending = false;
          placePageBreak();
          if (!AsSingleParagraph) SetAddParagraphMode(true);
          segStart = i + 1;
          break;
        case u'\r':
        case u'\n':
          addBreakSegment(segStart, i);
          SetAddParagraphMode(!AsSingleParagraph);
          partner = c == u'\r' ? u'\n' : u'\r';
          segStart = i + 1;
          paraPending = true;
          paraToUse = otherPara;
          break;
        case u'\v':
        case 0x2028:
        case 0x2029:
          addBreakSegment(segStart, i);
          SetAddParagraphMode(c == 0x2029);
          segStart = i + 1;
          paraPending = true;
          paraToUse = otherPara;
          break;
        case u'\f':
          // The page break rides on the next item, so no empty paragraph is needed to carry it.
          if (i > segStart) addSegment(segStart, i);
          if (pageBreaks) pageBreakPending = true;
          segStart = i + 1;
          paraPending = true;
          paraToUse = otherPara;
          break;
        default:
          break;
      }
    }
    // The last line; a text ending in a break ends with an empty paragraph.
    addBreakSegment(segStart, n);
  };
  if (!progress) {
    split();
    return;
  }
  events->DoProgress(rvloTextRead, rvpstgStarting, 0);
  try {
    split();
  } catch (...) {
    try {
      events->DoProgress(rvloTextRead, rvpstgEnding, 0);
    } catch (...) {
    }
    throw;
  }
  events->DoProgress(rvloTextRead, rvpstgEnding, 0);
}

Cardinal TCustomRVData::TextCodePage(Cardinal CodePage) {
  if (CodePage == 0)
    if (TRVStyle* style = GetRVStyle()) CodePage = style->DefCodePage();
  return CodePage;
}

void TCustomRVData::AddTextNLA(const TRVAnsiString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                               bool AsSingleParagraph, const TRVTag& Tag, Cardinal CodePage) {
  AddTextNLWOwned(RVAnsiToUnicode(TextCodePage(CodePage), s), StyleNo, FirstParaNo, OtherParaNo, AsSingleParagraph,
                  Tag);
}

void TCustomRVData::AddBreakExTag(TRVStyleLength Width, Integer Style, TColor Color, const TRVTag& Tag) {
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(-1, this);
  if (!item) return;
  if (Width == 0) {
    TRVStyle* style = GetRVStyle();
    Width = style ? style->StandardPixelsToUnits(1) : 1;
  }
  item->SetExtraIntPropertyEx(rveipcBreakLineWidth, Width);
  item->SetExtraIntPropertyEx(rveipcBreakStyle, Style);
  item->SetExtraIntPropertyEx(rveipcBreakColor, Color);
  item->ParaNo = 0;
  item->SetTag(Tag);
  AddItem(TRVUnicodeString(), std::move(item));
}

void TCustomRVData::AddControlExTag(const TRVUnicodeString& Name, TControl* ctrl, Integer ParaNo, TRVVAlign VAlign,
                                    const TRVTag& Tag) {
  auto item = std::make_unique<TRVControlItemInfo>(this, ctrl, VAlign);
  item->ParaNo = ParaNo;
  item->SetTag(Tag);
  // The item's Inserting parents the control to the viewer (GetParentControl).
  AddItem(Name, std::move(item));
}

void TCustomRVData::AddTab(Integer TextStyleNo, Integer ParaNo) {
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(-12, this);
  if (!item) return;
  item->SetAssociatedTextStyleNo(TextStyleNo);
  item->ParaNo = ParaNo;
  DoAddItem(TRVUnicodeString(), std::move(item));
}

// ---------------------------------------------------------------------------------------------
// Checkpoints

Integer TCustomRVData::AddCheckpoint(const TRVUnicodeString& CpName, bool RaiseEvent, const TRVTag& Tag) {
  if (NotAddedCP) return CPCount - 1;
  auto* cp = new TRVCPInfo();
  cp->Name = CpName;
  cp->RaiseEvent = RaiseEvent;
  cp->Tag = RVCopyTag(Tag);
  NotAddedCP = cp;
  return CPCount++;
}

void TCustomRVData::LinkCPAfter(TRVCPInfo* Prev, TRVCPInfo* cp) {
  bool wasLast = Prev == LastCP;
  cp->Prev = Prev;
  if (Prev) {
    cp->Next = Prev->Next;
    Prev->Next = cp;
  } else {
    cp->Next = FirstCP;
    FirstCP = cp;
  }
  if (cp->Next) cp->Next->Prev = cp;
  if (wasLast) LastCP = cp;
}

void TCustomRVData::SetCP(TCustomRVItemInfo* Item, TRVCPInfo*& PrevCP, TRVCPInfo*& cp) {
  TRVCPInfo* c = cp;
  TRVCPInfo* prev = PrevCP;
  if (c == NotAddedCP) NotAddedCP = nullptr;
  cp = nullptr;
  LinkCPAfter(prev, c);
  c->ItemInfo = Item;
  Item->SetCheckpoint(std::unique_ptr<TRVCPInfo>(c));
}

void TCustomRVData::UnlinkCheckpoint(TRVCPInfo* cp, bool DecCPCount) {
  if (!cp) return;
  if (cp->Prev)
    cp->Prev->Next = cp->Next;
  else if (FirstCP == cp)
    FirstCP = cp->Next;
  if (cp->Next)
    cp->Next->Prev = cp->Prev;
  else if (LastCP == cp)
    LastCP = cp->Prev;
  cp->Next = cp->Prev = nullptr;
  cp->ItemInfo = nullptr;
  if (DecCPCount) --CPCount;
}

void TCustomRVData::FreeCheckpoint(TRVCPInfo*& cp, bool AdjustLinks, bool DecCPCount) {
  TRVCPInfo* c = cp;
  cp = nullptr;
  if (!c) return;
  TCustomRVItemInfo* owner = c->ItemInfo;
  if (AdjustLinks) UnlinkCheckpoint(c, false);
  std::unique_ptr<TRVCPInfo> holder;
  if (owner && owner->Checkpoint() == c)
    holder = owner->ReleaseCheckpoint();
  else
    holder.reset(c);
  if (c == NotAddedCP) NotAddedCP = nullptr;
  if (DecCPCount) --CPCount;
}

bool TCustomRVData::RemoveCheckpoint(Integer ItemNo) {
  TRVCPInfo* cp = FItems->GetObject(ItemNo)->Checkpoint();
  if (!cp) return false;
  FreeCheckpoint(cp, true, true);
  return true;
}

void TCustomRVData::SetCheckpointInfo(Integer ItemNo, const TRVTag& ATag, const TRVUnicodeString& AName,
                                      bool ARaiseEvent) {
  TCustomRVItemInfo* item = FItems->GetObject(ItemNo);
  if (TRVCPInfo* cp = item->Checkpoint()) {
    cp->Tag = RVCopyTag(ATag);
    cp->Name = AName;
    cp->RaiseEvent = ARaiseEvent;
    return;
  }
  auto cp = std::make_unique<TRVCPInfo>();
  cp->Tag = RVCopyTag(ATag);
  cp->Name = AName;
  cp->RaiseEvent = ARaiseEvent;
  cp->ItemInfo = item;
  TRVCPInfo* c = cp.get();
  item->SetCheckpoint(std::move(cp));
  ++CPCount;
  UpdateCPPos(c, ItemNo);
}

void TCustomRVData::UpdateCPPos(TRVCPInfo* cp, Integer ItemNo) {
  if (ItemNo == -1 || !cp) return;
  UnlinkCheckpoint(cp, false);
  cp->ItemInfo = FItems->GetObject(ItemNo);
  // The checkpoints are linked in document order: this one follows the nearest linked checkpoint
  // before it, searched back from it (a short way when checkpoints come in their order, as a read
  // adds them; numbering every checkpoint for each one made reading many of them quadratic).
  TRVCPInfo* prev = nullptr;
  for (Integer i = ItemNo - 1; i >= 0 && !prev; --i) {
    TRVCPInfo* c = FItems->At(i)->Checkpoint();
    if (c && c != cp && (c->Prev || c == FirstCP)) prev = c;
  }
  LinkCPAfter(prev, cp);
}

void TCustomRVData::GetCheckpointInfo(TRVCPInfo* cp, TRVTag& Tag, bool& RaiseEvent, TRVUnicodeString& Name) {
  if (!cp) RaiseVazeVedaError(TRVErrorMessage::rverrNil);
  Tag = cp->Tag;
  RaiseEvent = cp->RaiseEvent;
  Name = cp->Name;
}

TRVCPInfo* TCustomRVData::GetItemCheckpoint(Integer ItemNo) const { return FItems->GetObject(ItemNo)->Checkpoint(); }

TRVCPInfo* TCustomRVData::FindCheckpointByName(const TRVUnicodeString& Name) const {
  for (TRVCPInfo* cp = FirstCP; cp; cp = cp->Next)
    if (cp->Name == Name) return cp;
  if (NotAddedCP && NotAddedCP->Name == Name) return NotAddedCP;
  return nullptr;
}

TRVCPInfo* TCustomRVData::FindCheckpointByTag(const TRVTag& Tag) {
  for (TRVCPInfo* cp = FirstCP; cp; cp = cp->Next)
    if (RVAreTagsEqual(cp->Tag, Tag)) return cp;
  if (NotAddedCP && RVAreTagsEqual(NotAddedCP->Tag, Tag)) return NotAddedCP;
  return nullptr;
}

TRVCPInfo* TCustomRVData::GetFirstCheckpoint() const { return FirstCP ? FirstCP : NotAddedCP; }

TRVCPInfo* TCustomRVData::GetLastCheckpoint() const { return NotAddedCP ? NotAddedCP : LastCP; }

TRVCPInfo* TCustomRVData::GetNextCheckpoint(TRVCPInfo* cp) const {
  if (!cp) RaiseVazeVedaError(TRVErrorMessage::rverrNil);
  if (cp == NotAddedCP) return nullptr;
  return cp->Next ? cp->Next : NotAddedCP;
}

TRVCPInfo* TCustomRVData::GetPrevCheckpoint(TRVCPInfo* cp) const {
  if (!cp) RaiseVazeVedaError(TRVErrorMessage::rverrNil);
  if (cp == NotAddedCP) return LastCP;
  return cp->Prev;
}

TRVCPInfo* TCustomRVData::GetCheckpointByNo(Integer No) const {
  if (No < 0 || No >= CPCount) RaiseVazeVedaError(TRVErrorMessage::rverrInvalidCheckpointIndex, {No});
  if (NotAddedCP && No == CPCount - 1) return NotAddedCP;
  TRVCPInfo* cp = FirstCP;
  for (Integer i = 0; i < No && cp; ++i) cp = cp->Next;
  if (!cp) RaiseVazeVedaError(TRVErrorMessage::rverrInvalidCheckpointIndex, {No});
  return cp;
}

Integer TCustomRVData::GetCheckpointNo(TRVCPInfo* cp) const {
  if (!cp) RaiseVazeVedaError(TRVErrorMessage::rverrNil);
  Integer n = 0;
  for (TRVCPInfo* p = FirstCP; p; p = p->Next, ++n)
    if (p == cp) return n;
  if (cp == NotAddedCP) return n;
  RaiseVazeVedaError(TRVErrorMessage::rverrInvalidCheckpointData);
}

Integer TCustomRVData::GetCheckpointItemNo(TRVCPInfo* cp) const {
  if (!cp) RaiseVazeVedaError(TRVErrorMessage::rverrNil);
  if (cp == NotAddedCP) return -1;
  Integer index = cp->ItemInfo ? FItems->IndexOfObject(cp->ItemInfo) : -1;
  if (index < 0) RaiseVazeVedaError(TRVErrorMessage::rverrInvalidCheckpointData);
  return index;
}

// ---------------------------------------------------------------------------------------------
// Deleting

void TCustomRVData::FreeItemObject(TCustomRVItemInfo* Item, bool Clearing) {
  if (!Item) return;
  std::unique_ptr<TCustomRVItemInfo> holder(Item);
  DoOnDeleteSpecialItem(Item);
  if (TRVCPInfo* cp = Item->Checkpoint()) {
    // Only a checkpoint linked here is counted here (a copy's is not linked anywhere).
    if (cp->ItemInfo == Item) UnlinkCheckpoint(cp, true);
    Item->ReleaseCheckpoint();
  }
  if (Item->StyleNo < 0) FreeItemThumbnail(Item);
}

void TCustomRVData::FreeItem(Integer ItemNo, bool Clearing) {
  TCustomRVItemInfo* item = FItems->GetObject(ItemNo);
  if (!item) return;
  // The entry is emptied first: whatever a handler raises, the item is freed exactly once.
  FItems->SetObject(ItemNo, nullptr);
  try {
    ItemAction(rviaDestroying, item, this, item->ItemText);
    ControlAction(this, rvcaDestroy, ItemNo, item);
  } catch (...) {
    FreeItemObject(item, Clearing);
    throw;
  }
  FreeItemObject(item, Clearing);
}

void TCustomRVData::DeleteItems(Integer FirstItemNo, Integer Count) {
  if (ItemsBorrowed() || FirstItemNo < 0 || FirstItemNo >= ItemCount() || Count <= 0) return;
  if (Count > ItemCount() - FirstItemNo) Count = ItemCount() - FirstItemNo;
  // Numbered items leave their lists together, and what follows them is recounted once (one by
  // one, each would shift and recount the rest of its list).
  RemoveSeqItemsFromList(FirstItemNo, Count, true);
  RemoveMarkerItemsFromList(FirstItemNo, Count, true);
  std::exception_ptr error;
  for (Integer i = FirstItemNo; i < FirstItemNo + Count; ++i) {
    try {
      FreeItem(i, false);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  FItems->DeleteRange(FirstItemNo, Count);
  if (error) std::rethrow_exception(error);
}

void TCustomRVData::DeleteSection(const TRVUnicodeString& CpName) {
  if (ItemsBorrowed()) return;
  TRVCPInfo* cp = FirstCP;
  while (cp && cp->Name != CpName) cp = cp->Next;
  if (!cp || !cp->ItemInfo) return;
  Integer first = FItems->IndexOfObject(cp->ItemInfo);
  if (first < 0) return;
  TRVCPInfo* next = cp->Next;
  while (next && next->Name.empty()) next = next->Next;
  Integer last = ItemCount() - 1;
  if (next && next->ItemInfo) {
    Integer n = FItems->IndexOfObject(next->ItemInfo);
    if (n > first) last = n - 1;
  }
  DeleteItems(first, last - first + 1);
}

void TCustomRVData::ClearItems(bool Destroying) {
  std::exception_ptr error;
  if (!ItemsBorrowed()) {
    // The sequence items and markers leave their lists in one pass, not one list shift each.
    // Clearing the whole document counts nothing again; a document cleared inside one that stays
    // (the cells of rows deleted, or of a table deleted, where no undo keeps them) changes the
    // numbers after its own, which are counted again.
    TCustomRVData* root = Destroying || ItemCount() == 0 ? nullptr : GetAbsoluteRootData();
    const bool recount = root && root != this && !root->State.Contains(rvstClearing);
    RemoveSeqItemsFromList(0, ItemCount(), recount);
    RemoveMarkerItemsFromList(0, ItemCount(), recount);
    for (Integer i = 0; i < ItemCount(); ++i) {
      try {
        if (Destroying)
          FreeItemObject(FItems->At(i), true);
        else
          FreeItem(i, true);
      } catch (...) {
        if (!error) error = std::current_exception();
      }
    }
    FItems->Clear();
  }
  if (NotAddedCP) FreeCheckpoint(NotAddedCP, false, true);
  FirstCP = LastCP = nullptr;
  CPCount = 0;
  if (error) std::rethrow_exception(error);
}

void TCustomRVData::Clear() {
  bool wasClearing = State.Contains(rvstClearing);
  State.Include(rvstClearing);
  State.Exclude(rvstFirstParaAborted);
  State.Exclude(rvstLastParaAborted);
  FFirstParaListNo = -1;
  FFirstParaLevel = -1;
  try {
    ClearItems(false);
  } catch (...) {
    if (!wasClearing) State.Exclude(rvstClearing);
    throw;
  }
  if (GetFlags().Contains(rvflRoot))
    if (TRVDataRootProperties* props = GetRootProperties()) props->ClearDocProperties();
  if (TRVDocObjectCollection* objects = GetDocObjects())
    if (objects->Count() > 0) objects->Clear();
  if (!wasClearing) State.Exclude(rvstClearing);
}

// ---------------------------------------------------------------------------------------------
// Palette, borrowing, moving

void TCustomRVData::UpdateItemsPaletteInfo() {
  if (ItemsBorrowed()) return;
  TRVPaletteAction pa = GetDoInPaletteMode();
  HPALETTE pal = GetRVPalette();
  tagLOGPALETTE* log = GetRVLogPalette();
  for (Integer i = 0; i < ItemCount(); ++i) FItems->At(i)->UpdatePaletteInfo(pa, false, pal, log);
}

void TCustomRVData::ShareItemsFrom(TCustomRVData* Source) {
  if (!ShareItems() || !Source) return;
  Clear();
  FItems = Source->FItems;
}

void TCustomRVData::AssignItemsFrom(TCustomRVData* Source) {
  if (Source) FItems = Source->FItems;
}

void TCustomRVData::AppendFrom(TCustomRVData* Source) {
  if (!Source || Source == this) return;
  for (Integer i = 0; i < Source->ItemCount(); ++i) {
    TCustomRVItemInfo* src = Source->FItems->At(i);
    std::unique_ptr<TCustomRVItemInfo> copy = src->CreateCopy(this, true);
    if (!copy) continue;
    if (!copy->GetBoolValue(rvbpValid)) {
      FreeItemObject(copy.release(), false);
      continue;
    }
    if (copy->SameAsPrev()) copy->ParaNo = -1;
    AddItem(src->ItemText, std::move(copy));
  }
}

namespace {

// The notes and list markers in the documents of Item (a table's cells, at any depth) take their
// places in the lists again, in document order, as Item itself did when it was added: Item came
// from another document, which may have stood elsewhere in the document tree. A note's own
// document numbers its items by itself: nothing in it changed its place there. Depth: how far
// below the receiving document Item lies (RVMaxWalkedNesting bounds the walk).
void RVPlaceListedItemsInside(TCustomRVItemInfo* Item, int Depth) {
  if (Depth >= RVMaxWalkedNesting || !Item->GetBoolValue(rvbpHasSubRVData) || dynamic_cast<TRVSeqItemInfo*>(Item))
    return;
  std::unique_ptr<TRVStoreSubRVData> store;
  for (TCustomRVData* sub = Item->GetSubRVData(store, rvdFirst, nullptr); sub;
       sub = Item->GetSubRVData(store, rvdNext, sub)) {
    TCustomRVData* data = sub->GetRVData();
    for (Integer i = 0; i < data->ItemCount(); ++i) {
      TCustomRVItemInfo* inner = data->GetItem(i);
      data->DoOnAddSpecialItem(inner, i);
      RVPlaceListedItemsInside(inner, Depth + 1);
    }
  }
}

}  // namespace

void TCustomRVData::DrainFrom(TCustomRVData* Victim) {
  if (!Victim || Victim == this) return;
  TRVItemList* list = Victim->FItems;
  // The victim's checkpoints go with their items; its list links are dropped below.
  for (TRVCPInfo* cp = Victim->FirstCP; cp;) {
    TRVCPInfo* next = cp->Next;
    cp->Next = cp->Prev = nullptr;
    cp = next;
  }
  Victim->FirstCP = Victim->LastCP = nullptr;
  std::exception_ptr error;
  for (Integer i = 0; i < list->Count(); ++i) {
    TCustomRVItemInfo* item = list->At(i);
    if (!item) continue;
    list->SetObject(i, nullptr);
    if (item->SameAsPrev()) item->ParaNo = -1;
    if (TRVCPInfo* cp = item->Checkpoint()) cp->ItemInfo = item;
    TRVUnicodeString text = std::move(item->ItemText);
    try {
      AddItem(text, std::unique_ptr<TCustomRVItemInfo>(item));
      RVPlaceListedItemsInside(item, 0);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  list->Clear();
  if (Victim->NotAddedCP) {
    if (!NotAddedCP) {
      NotAddedCP = Victim->NotAddedCP;
      ++CPCount;
    } else {
      delete Victim->NotAddedCP;
    }
    Victim->NotAddedCP = nullptr;
  }
  Victim->CPCount = 0;
  bool preserve = Victim->State.Contains(rvstPreserveSoftPageBreaks);
  Victim->State.Include(rvstPreserveSoftPageBreaks);
  try {
    Victim->Clear();
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  if (!preserve) Victim->State.Exclude(rvstPreserveSoftPageBreaks);
  if (error) std::rethrow_exception(error);
}

TRVGraphicCache* RVGetGraphicCache(TCustomRVData* RVData) {
  TRVDataRootProperties* props = RVData ? RVData->GetRootProperties() : nullptr;
  return props ? props->GetGraphicCache() : nullptr;
}

TRVThumbnailCache* RVGetThumbnailCache(TCustomRVData* RVData) {
  TRVDataRootProperties* props = RVData ? RVData->GetRootProperties() : nullptr;
  return props ? props->GetThumbnailCache() : nullptr;
}
