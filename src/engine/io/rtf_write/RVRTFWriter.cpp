/*
 * Turns a range of document items into RTF text. A top-level run first collects fonts, colours and
 * lists into shared tables, writes the header from them, then walks the items and closes the
 * group; a nested run writes only items and uses the tables already in the saving record. The
 * tables must be filled before the header, because header and body refer to fonts and colours by
 * index. Between items, a format state remembers the last paragraph style, text style and list
 * level, so that formatting is written only when it changes. Code that disturbs the reader's
 * character formatting must reset the last text style to -1.
 */
#include "RVRTFWriter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "CodePage.h"
#include "Graphics.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRTFSave.h"
#include "RVRTFStyleSheet.h"
#include "RVRTFTables.h"
#include "RVStyle.h"
#include "RVUni.h"

namespace {

// Items are recognised by comparing StyleNo with this value, and a match is the only check made
// before an item is cast to TRVMarkerItemInfo.
constexpr Integer kRTFListMarkerStyle = -11;
constexpr Integer kRTFTableStyle = -60;
const char kRTFEOL[] = "\r\n";

std::string RTFNum(const char* Word, Integer Value) { return Word + std::to_string(Value); }

// The tables and lists of one complete export, owned by the top-level run and handed to every
// nested writer through the saving record; the record's pointers are cleared again on every exit.
class TRVRTFExportTables {
 public:
  // The member initialisers have already created the tables when this body runs, so the pointers
  // stored here are not null. The record only borrows them.
  explicit TRVRTFExportTables(TRVRTFSavingData& Data) : FData(Data) {
    FData.RTFTables = FTables.get();
    FData.StyleToFont = FStyleToFont.get();
    FData.ListOverrideOffsetsList1 = FList1.get();
    FData.ListOverrideOffsetsList2 = FList2.get();
    FData.WordCache = FWords.get();
  }
  ~TRVRTFExportTables() {
    FData.RTFTables = nullptr;
    FData.StyleToFont = nullptr;
    FData.ListOverrideOffsetsList1 = nullptr;
    FData.ListOverrideOffsetsList2 = nullptr;
    FData.WordCache = nullptr;
  }
  // A copy would clear the record's pointers when it is destroyed, while the first object is still
  // in use.
  TRVRTFExportTables(const TRVRTFExportTables&) = delete;
  TRVRTFExportTables& operator=(const TRVRTFExportTables&) = delete;

 private:
  TRVRTFSavingData& FData;
  std::unique_ptr<TRVRTFTables> FTables = std::make_unique<TRVRTFTables>();
  std::unique_ptr<TRVIntegerList> FStyleToFont = std::make_unique<TRVIntegerList>();
  std::unique_ptr<TRVIntegerList> FList1 = std::make_unique<TRVIntegerList>();
  std::unique_ptr<TRVIntegerList> FList2 = std::make_unique<TRVIntegerList>();
  std::unique_ptr<TRVRTFWordCache> FWords = std::make_unique<TRVRTFWordCache>();
};

// Writes the items of one document in order. It keeps what must survive from one item to the next:
// the open hyperlink field, the paragraph whose direction was last written, and whether the
// previous paragraph had a list marker.
class TRVRTFBodyWriter {
 public:
  TRVRTFBodyWriter(TStream& Stream, TRVRTFFormatState& State, bool SelectionOnly, TCustomRVItemInfo* SelectedItem)
      : FStream(Stream), F(State), FData(State.RVData), FSelectionOnly(SelectionOnly), FSelectedItem(SelectedItem) {}

  // The output is gathered here and goes to the stream in large pieces, and before anything else
  // writes to the stream (the items' own writers, the save-item hook).
  std::string Out;
  void Write(const std::string& s) { Out += s; }
  void Write(const char* s) { Out += s; }
  void Flush() {
    if (Out.empty()) return;
    FStream.WriteString(Out);
    Out.clear();
  }
  // Called after each item, so the buffer passes 65536 bytes by no more than the output of one
  // item before it is emptied.
  void FlushIfLarge() {
    if (Out.size() >= 1 << 16) Flush();
  }

  // A paragraph number out of range falls back to style 0, and a document without paragraph styles
  // has no direction.
  TRVBiDiMode ParaBiDiMode(Integer ParaNo) const {
    TParaInfos* paras = F.Style->ParaStyles();
    if (paras->Count() == 0) return rvbdUnspecified;
    return paras->GetItem(ParaNo >= 0 && ParaNo < paras->Count() ? ParaNo : 0)->BiDiMode();
  }

  // StyleNo must not be negative, as it indexes the cache directly. The entries are 64-bit so that
  // -1 can mean "not looked up" without colliding with a code page value.
  Cardinal TextCodePage(Integer StyleNo) {
    if (StyleNo >= static_cast<Integer>(FCodePages.size())) FCodePages.resize(static_cast<size_t>(StyleNo) + 1, -1);
    Int64& cp = FCodePages[static_cast<size_t>(StyleNo)];
    if (cp < 0) cp = FData->GetStyleCodePage(StyleNo);
    return static_cast<Cardinal>(cp);
  }

  // A non-empty FFieldText means that a field is open. The two braces end the \fldrslt group and
  // the \field group; leaving them restores the formatting from before the field, so the next text
  // has to state its style again.
  void CloseField() {
    if (FFieldText.empty()) return;
    Write("}}");
    FFieldText.clear();
    FFieldFile.clear();
    FFieldLocation.clear();
    FFieldExtras.clear();
    F.LastTextStyle = -1;
  }

  // The start and end marks are written side by side, so the bookmark marks a position and
  // encloses no text. A null or unnamed checkpoint writes nothing.
  void WriteBookmark(const TRVCPInfo* CP) {
    if (!CP || CP->Name.empty()) return;
    const std::string name = RVMakeRTFUnicodeStr(RVMakeBookmarkName(CP->Name), F.CodePage(), F.DuplicateUnicode());
    if (name.empty()) return;
    Write("{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}");
  }

  // Opens, continues or closes the field for one item. An item that is not a link closes an open
  // field; a link takes its target from the event when one is assigned, otherwise from its tag and
  // hint.
  void WriteHyperlink(Integer ItemNo) {
    TCustomRVItemInfo* item = FData->GetItem(ItemNo);
    if (!item->GetBoolValueEx(rvbpJump, F.Style)) {
      CloseField();
      return;
    }
    UnicodeString target, extras;
    TRVDataRootEvents* events = F.Events;
    if (events && events->IsOnWriteHyperlinkAssigned()) {
      events->WriteHyperlink(item->JumpID, FData, ItemNo, rvsfRTF, target, extras);
    } else {
      TRVUnicodeString hint;
      item->GetExtraStrProperty(rvespHint, hint);
      extras = RVMakeHintAttribute(rvsfRTF, hint);
      target = item->Tag();
    }
    if (!FData->Options().Contains(rvoPercentEncodedURL)) target = RVEncodeURL(target);
    UnicodeString location;
    RVSplitHyperlinkTarget(target, location);
    // Neighbouring items with the same target, location and extras stay in one field, so a link
    // whose text changes style halfway remains a single link.
    if (!FFieldText.empty() && target == FFieldFile && location == FFieldLocation && extras == FFieldExtras) return;
    CloseField();
    const Cardinal cp = F.CodePage();
    const bool dup = F.DuplicateUnicode();
    std::string text;
    if (!target.empty()) text = "\"" + RVMakeRTFFieldStr(target, cp, dup) + "\"";
    if (!location.empty()) {
      if (!text.empty()) text += ' ';
      // The backslash of the \l switch is doubled because a single one would start an RTF control
      // word. Target a.htm with location top gives "a.htm" followed by \\l "top"; a location alone
      // gives only the switch.
      text += " \\\\l \"" + RVMakeRTFFieldStr(location, cp, dup) + "\"";
    }
    // Extras are added only to an existing target or location, so a hint by itself opens no field.
    if (!text.empty() && !extras.empty()) text += " " + RVMakeRTFUnicodeStrEx(extras, cp, dup, false, false, false);
    if (text.empty()) return;
    Write("{\\field{\\*\\fldinst HYPERLINK " + text + "}{\\fldrslt ");
    FFieldText = text;
    FFieldFile = target;
    FFieldLocation = location;
    FFieldExtras = extras;
    // The field result is a new group, so its first text writes its formatting in full even when
    // its style equals that of the text before the link.
    F.LastTextStyle = -1;
  }

  // The item's own output, or what the root's save-item hook gives instead.
  void WriteItemBody(Integer ItemNo, const TRVUnicodeString& Text, Integer TextStyle, bool RawText, Integer DocType) {
    TCustomRVItemInfo* item = FData->GetItem(ItemNo);
    TRVDataRootEvents* events = F.Events;
    if (events && events->IsOnSaveItemToFileAssigned()) {
      TRVUnicodeString given = Text;
      if (events->SaveItemToFile(F.SavingData->Path, FData, ItemNo, rvsfRTF, given)) {
        Write(RVUnicodeToAnsi(CP_ACP, given));
        return;
      }
    }
    if (item->StyleNo < 0) {
      // The item writes straight to the stream, so the text gathered so far has to go out first or
      // it would land after the item.
      Flush();
      if (item == FSelectedItem)
        item->SaveRTFSelection(FStream, FData, ItemNo, F.Level, F.SavingData, DocType, F.HiddenParent);
      else
        item->SaveRTF(FStream, FData, ItemNo, F.Level, F.SavingData, DocType, F.HiddenParent);
      return;
    }
    RVAppendRTFUnicodeText(Out, Text, TextCodePage(TextStyle), F.DuplicateUnicode(), false, RawText, false, false,
                           false);
  }

  void WriteDirectionWord(TRVBiDiMode Mode) {
    if (Mode == rvbdLeftToRight) Write("\\ltrch ");
    if (Mode == rvbdRightToLeft) Write("\\rtlch ");
  }

  // Step through one item of the range [StartItem..EndItem].
  void WriteItem(Integer i, Integer StartItem, Integer StartOffs, Integer EndItem, Integer EndOffs, Integer DocType) {
    TCustomRVItemInfo* item = FData->GetItem(i);
    const bool isText = item->StyleNo >= 0;
    const Integer len = isText ? static_cast<Integer>(item->ItemText.size()) : 0;
    const bool insideOneText = isText && StartItem == EndItem;
    if (!insideOneText) {
      // Text offsets count from 1, and length + 1 lies after the last character. For "Hello" a
      // start offset of 6 chooses nothing, so the item is skipped. Empty text is not skipped here,
      // as it may stand for an empty paragraph.
      if (i == StartItem && (isText ? len > 0 && StartOffs > len : StartOffs >= 1)) {
        // A selection that begins at the end of a paragraph holds that paragraph's end: the
        // paragraph after it starts with its break, as the selection's RVF and text have it.
        if (FSelectionOnly && !item->GetBoolValue(rvbpFullWidth)) FData->State.Exclude(rvstRTFSkipPar);
        return;
      }
      if (i == EndItem && (isText ? len > 0 && EndOffs <= 1 : EndOffs <= 0)) {
        // The range stops before the first character of a new paragraph, so it includes the end of
        // the paragraph before. That end is written here because this item, which would have
        // brought the break, is left out.
        if (FSelectionOnly && !item->SameAsPrev() && !item->BR()) {
          CloseField();
          Write("\\par");
        }
        return;
      }
    }
    TRVStates& state = FData->State;
    if (!item->SameAsPrev()) {
      Write(kRTFEOL);
      const bool fullWidth = item->GetBoolValue(rvbpFullWidth);
      if (fullWidth && item->PageBreakBefore()) {
        CloseField();
        Write("\\page ");
        // Two tables in a row get a paragraph between them, so that the rows of the second do not
        // directly follow those of the first.
        if (item->StyleNo == kRTFTableStyle && i > StartItem && FData->GetItem(i - 1)->StyleNo == kRTFTableStyle)
          Write("\\par ");
      }
      // A line break stays within the paragraph, so neither \pard nor new paragraph formatting
      // follows it.
      if (item->BR()) {
        CloseField();
        Write("\\line ");
      } else {
        // The flag is set before the first item: a break there would put an empty paragraph at the
        // start of the output.
        if (!state.Contains(rvstRTFSkipPar)) {
          CloseField();
          Write("\\par ");
          // After a paragraph with a list marker the character formatting is reset, and clearing
          // the last text style makes the next text write its own again.
          if (i > 0 && FPrevParaHadMarker) {
            Write("\\plain");
            F.LastTextStyle = -1;
          }
        }
        if (!fullWidth && item->PageBreakBefore()) Write("\\page ");
        auto* marker = item->StyleNo == kRTFListMarkerStyle ? static_cast<TRVMarkerItemInfo*>(item) : nullptr;
        // A marker counts as a change when its list or level differs from the last one. A
        // paragraph without a marker counts as a change when the last one was in a list, so that
        // \pard ends the list formatting even if the paragraph style is the same.
        const bool listChanged =
            marker ? marker->ListNo != F.LastListNo || marker->Level != F.LastListLevel : F.LastListLevel >= 0;
        if (item->ParaNo != F.LastParaStyle || listChanged) {
          Write("\\pard");
          RVAppendRTFParaFormatting(Out, F, item->ParaNo, false, marker ? marker->ListNo : -1,
                                    marker ? marker->Level : -1);
        }
        FPrevParaHadMarker = marker != nullptr;
      }
    }
    state.Exclude(rvstRTFSkipPar);
    WriteBookmark(item->Checkpoint());
    WriteHyperlink(i);

    Integer textStyle = isText ? item->StyleNo : item->GetAssociatedTextStyleNo();
    bool written = false;
    if (textStyle >= 0) {
      // MaxInt is a placeholder that has to be resolved to a real style for this paragraph. With
      // style templates in use, any style may resolve to another one, depending on the paragraph.
      if (textStyle == MaxInt || F.UseStyleTemplates) textStyle = FData->GetActualStyleEx(textStyle, item->ParaNo);
      const Integer own = isText ? item->StyleNo : item->GetAssociatedTextStyleNo();
      if (own != MaxInt && textStyle != own) FData->ModifyStyleNoByTemplate(item, textStyle);
      TFontInfos* texts = F.Style->TextStyles();
      // A style number past the end of the collection falls back to style 0. If there are no text
      // styles at all, font stays null and the item is not written.
      if (textStyle >= texts->Count()) textStyle = 0;
      TFontInfo* font = texts->Count() > 0 ? texts->GetItem(textStyle) : nullptr;
      const TRVTextOptions codes =
          font ? font->Options() * TRVTextOptions{rvteoHTMLCode, rvteoRTFCode, rvteoDocXCode, rvteoDocXInRunCode}
               : TRVTextOptions{};
      // Only text without code options, or with the RTF one alone, is written. Text marked as HTML
      // or DocX code is left out, even if it is marked as RTF code too.
      if (font && (codes.Empty() || codes == TRVTextOptions{rvteoRTFCode})) {
        written = true;
        TRVUnicodeString part;
        const TRVUnicodeString* text = &part;
        if (isText) {
          // Cuts the end items to the chosen part. For "Hello" with offsets 3 to 5 the result is
          // substr(2, 2), "ll". The clamps keep from between 1 and length + 1 and to no lower than
          // from, so substr gets a valid position and count.
          const Integer from = i == StartItem ? std::clamp(StartOffs, 1, len + 1) : 1;
          const Integer to = i == EndItem ? std::clamp(EndOffs, from, len + 1) : len + 1;
          if (from == 1 && to == len + 1)
            text = &item->ItemText;
          else
            part = item->ItemText.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from));
        }
        const TRVBiDiMode paraMode = ParaBiDiMode(item->ParaNo);
        // \plain also drops the character direction. The paragraph's direction is therefore
        // written again when the font has none of its own, and FDirectionPara records the
        // paragraph it came from; -1 means that no such word is in force.
        if (textStyle != F.LastTextStyle) {
          Write("\\plain ");
          RVAppendRTFTextFormatting(Out, F, textStyle);
          FDirectionPara = -1;
          if (font->BiDiMode() == rvbdUnspecified && paraMode != rvbdUnspecified) {
            WriteDirectionWord(paraMode);
            FDirectionPara = item->ParaNo;
          }
        } else if (item->ParaNo != FDirectionPara) {
          // The text style is unchanged but the paragraph is new, so a direction taken from the
          // earlier paragraph may no longer fit. Nothing is written if both paragraphs have the
          // same direction; if the new one has none, \ltrch cancels the one in force.
          const bool sameKnown = FDirectionPara >= 0 && ParaBiDiMode(FDirectionPara) == paraMode;
          if (!sameKnown && font->BiDiMode() == rvbdUnspecified) {
            if (paraMode != rvbdUnspecified)
              WriteDirectionWord(paraMode);
            else if (FDirectionPara >= 0)
              Write("\\ltrch ");
            FDirectionPara = item->ParaNo;
          }
        }
        WriteItemBody(i, *text, textStyle, codes.Contains(rvteoRTFCode), DocType);
      }
    }
    if (!written && textStyle < 0) {
      // An item without a text style is written in a left-to-right paragraph, and the
      // right-to-left setting is restored afterwards. The item may have left other character
      // formatting behind, so the next text states its style in full.
      const bool rtl = F.LastParaStyle >= 0 && ParaBiDiMode(F.LastParaStyle) == rvbdRightToLeft;
      if (rtl) Write("\\ltrpar");
      WriteItemBody(i, TRVUnicodeString(), -1, false, DocType);
      if (rtl) Write("\\rtlpar");
      F.LastTextStyle = -1;
    }
  }

  bool FPrevParaHadMarker = false;

 private:
  TStream& FStream;
  TRVRTFFormatState& F;
  TCustomRVData* FData;
  bool FSelectionOnly;
  // The partially selected item that is the selection: it writes its selected part.
  TCustomRVItemInfo* FSelectedItem;
  std::string FFieldText;
  UnicodeString FFieldFile, FFieldLocation, FFieldExtras;
  // Paragraph style whose direction word is in force for the current text style, or -1.
  Integer FDirectionPara = -1;
  // The code page of each text style, -1 until looked up.
  std::vector<Int64> FCodePages;
};

// Uses the character set of the first text style, or 0 when there are no styles.
Word RTFDefaultLanguage(TRVStyle* Style) {
  TFontInfos* texts = Style->TextStyles();
  return texts->Count() > 0 ? RVCharsetToLanguage(texts->GetItem(0)->Charset()) : 0;
}

// The order matters: the font and colour tables come before the style sheet, the list table and
// the header and footer groups, which may refer to their entries.
void WriteRTFHeader(TStream& Stream, TRVRTFFormatState& F, TColor Color, const TRVRTFHeadersFooters& HF,
                    const TRVIntegerList* StyleTemplateToFont) {
  TCustomRVData* data = F.RVData;
  const bool dup = F.DuplicateUnicode();
  const Word lang = RTFDefaultLanguage(F.Style);
  std::string s = RTFNum("{\\rtf1\\fbidis\\ansi\\ansicpg", static_cast<Integer>(F.CodePage())) +
                  RTFNum("\\uc", dup ? 1 : 0) + "\\deff0" + RTFNum("\\deflang", lang) + RTFNum("\\deflangfe", lang);
  const TRVBiDiMode mode = data->GetBiDiMode();
  if (mode == rvbdLeftToRight) s += "\\ltrdoc";
  if (mode == rvbdRightToLeft) s += "\\rtldoc";
  if (RVGetFirstEndnoteInRVData(data, true))
    s += "\\fet2{\\*\\aftnsep\\pard\\plain\\chftnsep }{\\*\\aftnsepc\\pard\\plain\\chftnsepc}";
  if (RVGetFirstFootnoteInRVData(data, true))
    s += "\\fet2{\\*\\ftnsep\\pard\\plain\\chftnsep }{\\*\\ftnsepc\\pard\\plain\\chftnsepc}";
  Stream.WriteString(s);
  if (F.Options.Contains(rvrtfSaveDocParameters)) {
    if (TRVDocParameters* params = data->GetDocParameters(false))
      params->SaveToRTF(Stream, dup);
    else {
      Stream.WriteString("\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440");
      Stream.WriteString(kRTFEOL);
    }
  }
  RVWriteRTFFontTable(Stream, F.Tables(), dup);
  RVWriteRTFColorTable(Stream, F.Tables());
  if (F.UseStyleTemplates)
    RVWriteRTFStyleTemplateSheet(Stream, F, StyleTemplateToFont);
  else if (F.Options.Contains(rvrtfSaveStyleSheet))
    RVWriteRTFClassicStyleSheet(Stream, F);
  RVSaveRTFListTable97(Stream, F, HF, F.SavingData->ListOverrideOffsetsList1);
  // The second list starts as a copy of the first, taken before any header, footer or body content
  // is written.
  F.SavingData->ListOverrideOffsetsList2->Assign(*F.SavingData->ListOverrideOffsetsList1);
  const std::pair<TCustomRVData*, const char*> groups[] = {
      {HF.Header, "{\\header "},           {HF.Footer, "{\\footer "},           {HF.FirstPageHeader, "{\\headerf "},
      {HF.FirstPageFooter, "{\\footerf "}, {HF.EvenPagesHeader, "{\\headerl "}, {HF.EvenPagesFooter, "{\\footerl "}};
  for (const auto& [doc, word] : groups) {
    if (!doc) continue;
    Stream.WriteString(word);
    // CompleteDocument is false, so the nested run writes only its items, using the tables in the
    // shared record. It leaves out the final \par, which is added with the closing brace.
    doc->SaveRTFToStream(Stream, false, F.Level, clNone, nullptr, F.SavingData, rvrtfdtHeaderFooter, false, false,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    Stream.WriteString("\\par}");
  }
  // Neither the window colour nor clNone produces a background. Other colours become a filled
  // shape whose fillColor is the decimal value with red in the lowest byte, so pure red is 255.
  if (Color != clWindow && Color != clNone) {
    Stream.WriteString(
        "\\viewbksp1{\\*\\background {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright0\\shpbottom0\\shpfhdr0"
        "\\shpbxmargin\\shpbxignore\\shpbymargin\\shpbyignore\\shpwr0\\shpwrk0\\shpfblwtxt1\\shpz0"
        "{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}"
        "{\\sp{\\sn fillColor}{\\sv " +
        std::to_string(ColorToRGB(Color)) +
        "}}{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn lineWidth}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}"
        "{\\sp{\\sn bWMode}{\\sv 9}}{\\sp{\\sn fBackground}{\\sv 1}}{\\sp{\\sn fLayoutInCell}{\\sv 1}}}}}" +
        kRTFEOL);
  }
  Stream.WriteString(F.ExtraCode(rv_rtfs_Doc, nullptr, -1, -1, false) + kRTFEOL);
}

// A memory stream is grown once for about what the range will take, rather than in many steps
// that copy what it holds.
void ReserveRTFOutput(TStream& Stream, TCustomRVData* RVData, Integer StartItem, Integer EndItem) {
  auto* ms = dynamic_cast<TMemoryStream*>(&Stream);
  if (!ms) return;
  Int64 chars = 0;
  for (Integer i = StartItem; i <= EndItem; ++i) chars += static_cast<Int64>(RVData->GetItem(i)->ItemText.size());
  // Allows an eighth more than the text, 40 bytes per item and 4096 for the header. At position 0,
  // 10 items with 8000 characters give 8000 + 1000 + 400 + 4096 = 13496. A low estimate does no
  // harm, since the stream can still grow.
  const Int64 estimate = ms->Position() + chars + chars / 8 + Int64(EndItem - StartItem + 1) * 40 + 4096;
  if (ms->Capacity() < estimate) ms->SetCapacity(estimate);
}

bool RangeReachesDocumentEnd(TCustomRVData* RVData, Integer EndItem, Integer EndOffs) {
  return EndItem == RVData->ItemCount() - 1 && EndOffs >= RVData->GetOffsAfterItem(EndItem);
}

}  // namespace

bool RVSaveRTFToStream(TCustomRVData* RVData, TStream& Stream, bool SelectionOnly, Integer Level, TColor Color,
                       IRVBackgroundInfo* Background, TRVRTFSavingData* SavingData, Integer DocType,
                       bool CompleteDocument, bool HiddenParent, const TRVRTFHeadersFooters& HeadersFooters) {
  TRVRTFSavingData ownData;
  if (!SavingData) SavingData = &ownData;
  // Both conditions are needed: notes and headers may run at level 0 too, but with
  // CompleteDocument false, and must not write a second header.
  const bool top = Level == 0 && CompleteDocument;
  std::unique_ptr<TRVRTFExportTables> tables;
  bool progress = false;
  bool result = true;
  try {
    if (!SelectionOnly) {
      RVData->DoBeforeSaving();
    } else {
      // A cell being edited holds its items in its editor's document.
      TCustomRVData* chosen = RVData->GetChosenRVData();
      if (chosen) chosen = chosen->GetRVData();
      // The editor's document takes over the whole run with CompleteDocument true, so at level 0
      // it writes its own header and tables. This happens before any tables are created here.
      if (chosen && chosen != RVData)
        return chosen->SaveRTFToStream(Stream, true, Level, Color, Background, SavingData, DocType, true, HiddenParent,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    Integer startItem = -1, endItem = -1, startOffs = 0, endOffs = 0;
    TRVMultiDrawItemPart *firstPart = nullptr, *lastPart = nullptr;
    TCustomRVItemInfo* selectedItem = nullptr;
    RVData->GetRVFSaveRange(RVData->GetRVFSaveScope(SelectionOnly), startItem, endItem, startOffs, endOffs, firstPart,
                            lastPart, selectedItem);
    // A partially selected item (cells of a table) is the selection alone: its paragraph is
    // written around what it writes of itself.
    if (selectedItem) {
      const Integer itemNo = RVData->GetItemNo(selectedItem);
      if (itemNo < 0) return true;
      startItem = endItem = itemNo;
      startOffs = RVData->GetOffsBeforeItem(itemNo);
      endOffs = RVData->GetOffsAfterItem(itemNo);
    }
    const bool hasRange = startItem >= 0 && endItem >= startItem && endItem < RVData->ItemCount();
    // A whole document without items is still a document: header, tables and the closing brace.
    const bool emptyWhole = !SelectionOnly && top && RVData->ItemCount() == 0;
    // With nothing to write, the run succeeds and leaves the stream untouched.
    if (!hasRange && !emptyWhole) return true;
    TRVStyle* style = RVData->GetRVStyle();
    if (!style) return false;

    TRVRTFFormatState F;
    F.RVData = RVData;
    F.Style = style;
    F.SavingData = SavingData;
    F.Options = RVData->GetRTFOptions();
    TRVDataRootProperties* props = RVData->GetRootProperties();
    F.UseStyleTemplates = props && props->UseStyleTemplates;
    F.Level = Level;
    F.HiddenParent = HiddenParent;
    F.Events = RVData->GetRootEvents();

    Integer progressValue = 0;
    if (top) {
      // Only the top-level run creates tables. Nested runs find them in the record they are given.
      tables = std::make_unique<TRVRTFExportTables>(*SavingData);
      SavingData->WordCache->Style = style;
      if (hasRange) {
        ReserveRTFOutput(Stream, RVData, startItem, endItem);
        progress = RVData->SaveProgressInit(progressValue, endItem - startItem, rvloRTFWrite);
      }
    }
    RVData->State.Include(rvstRTFSkipPar);
    TRVRTFBodyWriter body(Stream, F, SelectionOnly, selectedItem);
    if (top) {
      std::unique_ptr<TRVIntegerList> styleTemplateToFont;
      // Has to run before the header and body are written, since both look up fonts and colours in
      // these tables.
      RVFillRTFExportTables(RVData, *SavingData, Color, HeadersFooters, styleTemplateToFont);
      WriteRTFHeader(Stream, F, Color, HeadersFooters, styleTemplateToFont.get());
    }
    if (hasRange) {
      const Integer paraStart = RVData->GetFirstParaItem(startItem);
      TCustomRVItemInfo* first = RVData->GetItem(paraStart);
      if (first->StyleNo == kRTFListMarkerStyle) {
        body.FPrevParaHadMarker = true;
        // The marker is the first item of its paragraph and lies before the selected range, so the
        // loop below would not reach it. Its paragraph formatting is flushed first because the
        // marker writes directly to the stream.
        if (SelectionOnly && paraStart != startItem) {
          // The selection begins inside a list paragraph: its formatting and marker come first.
          auto* marker = static_cast<TRVMarkerItemInfo*>(first);
          RVAppendRTFParaFormatting(body.Out, F, first->ParaNo, false, marker->ListNo, marker->Level);
          body.Flush();
          first->SaveRTF(Stream, RVData, paraStart, Level, SavingData, DocType, HiddenParent);
          RVData->State.Exclude(rvstRTFSkipPar);
        }
      }
      for (Integer i = startItem; i <= endItem; ++i) {
        body.WriteItem(i, startItem, startOffs, endItem, endOffs, DocType);
        body.FlushIfLarge();
        if (progress) RVData->SaveProgressRun(progressValue, i - startItem, endItem - startItem, rvloRTFWrite);
      }
    }
    body.WriteBookmark(RVData->NotAddedCP);
    // The field must be closed and the buffer flushed before the closing text below, which goes
    // directly to the stream.
    body.CloseField();
    body.Flush();
    if (top) {
      // Three paragraphs produce two breaks in the loop, and the third is ended here. A selection
      // gets this \par only when it reaches the end of the document.
      if (hasRange && (!SelectionOnly || RangeReachesDocumentEnd(RVData, endItem, endOffs)))
        Stream.WriteString("\\par");
      Stream.WriteString("}");
    }
  } catch (...) {
    result = false;
  }
  // Reached after success and after an exception alike, so the caller's record keeps no pointers
  // to freed tables.
  tables.reset();
  if (progress) {
    // Has its own handler because an exception here would otherwise leave the function instead of
    // turning the result to false.
    try {
      RVData->SaveProgressDone(rvloRTFWrite);
    } catch (...) {
      result = false;
    }
  }
  return result;
}

namespace {
// A note's, sidenote's or text box's document, written as the body of its group.
TRVAnsiString NoteDocumentRTF(TCustomRVData* Document, Integer DocType, TRVRTFSavingData* SavingData) {
  // A missing document gives an empty body. The level is 0 but CompleteDocument is false, so no
  // header is written and the caller's tables are used.
  if (!Document) return {};
  TRVMemoryStream ms;
  Document->SaveRTFToStream(ms, false, 0, clNone, nullptr, SavingData, DocType, false, false, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr);
  return ms.Bytes();
}
}  // namespace

void RVInstallRTFWriter() {
  RVWritingHooks().SaveRTFToStream = RVSaveRTFToStream;
  RVNoteDocumentRTFHook = NoteDocumentRTF;
}

namespace {
// Wherever this unit is part of the program, documents can write RTF.
[[maybe_unused]] const bool GRTFWriterInstalled = [] {
  RVInstallRTFWriter();
  return true;
}();
}  // namespace
