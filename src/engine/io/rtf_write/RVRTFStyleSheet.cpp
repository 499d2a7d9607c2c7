/*
 * Writes the style sheet and list tables of an RTF export, and the formatting words that precede
 * paragraphs and text in its body. Style sheets and body share the same append functions, told
 * apart by InStyleSheet, and TRVRTFFormatState carries the remembered style numbers, the cached
 * words and the current list between calls. The numbers written in the body have to match those of
 * the sheet: the classic sheet derives them from style positions, the template sheet from a map it
 * fills in the export's tables. That map must be filled before the body asks for template numbers.
 * The list table likewise turns its counts into the first override number of each list.
 */
#include "RVRTFStyleSheet.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "CRVData.h"
#include "Classes.h"
#include "CodePage.h"
#include "RVClasses.h"
#include "RVFontInfo.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVRTFSave.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"

namespace {

const char kRTFLineEnd[] = "\r\n";

std::string SheetNum(const char* Word, Integer Value) { return Word + std::to_string(Value); }

// The same appended to Out: the body writes these words for every run.
void AppendSheetNum(std::string& Out, const char* Word, Integer Value) {
  Out += Word;
  // A 32-bit number takes at most 11 characters with its sign, so the conversion cannot run out of
  // room.
  char buf[16];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  Out.append(buf, end);
}

// "\'hh" with a byte value.
std::string RTFSheetHexByte(Integer Value) {
  // Only the low eight bits count: 10 gives \'0a and 255 gives \'ff.
  static const char kDigits[] = "0123456789abcdef";
  std::string s = "\\'";
  s += kDigits[(Value >> 4) & 15];
  s += kDigits[Value & 15];
  return s;
}

// A style number past the sheet counts as 0, so that nothing points at a style that is not there.
Integer RTFSheetParaNo(TRVStyle* Style, Integer ParaNo) {
  // Negative numbers become 0 too. An empty sheet also gives 0, so callers check the count before
  // they fetch the style.
  const Integer count = Style->ParaStyles()->Count();
  return ParaNo >= 0 && ParaNo < count ? ParaNo : 0;
}

Integer RTFSheetTextStyleNo(TRVStyle* Style, Integer StyleNo) {
  const Integer count = Style->TextStyles()->Count();
  return StyleNo >= 0 && StyleNo < count ? StyleNo : 0;
}

// The RTF style number of a style template by its id (CharStyle: the linked character style of a
// paragraph-and-text template), remembered for the next run or paragraph of the same template.
Integer TemplateStyleNumber(TRVRTFFormatState& State, Integer TemplateId, bool CharStyle, Integer& LastId,
                            Integer& LastNo) {
  // The remembered pair does not record CharStyle, so paragraphs and text each pass a pair of
  // their own. It holds only while the style sheet map stays unchanged.
  if (TemplateId == LastId) return LastNo;
  Integer number = -1;
  TRVStyleTemplateCollection* templates = State.Style->StyleTemplates();
  TCustomRVRTFTables* tables = State.Tables();
  const Integer index = templates ? templates->FindById(TemplateId) : -1;
  // A character style must not name a paragraph-only template: readers would take the paragraph
  // style's formatting for the run.
  if (index >= 0 && tables && !(CharStyle && templates->GetItem(index)->Kind() == rvstkPara))
    number = tables->GetStyleSheetIndex(index, CharStyle);
  // A result of -1 is remembered as well, which spares repeated searches for a template without a
  // usable style.
  LastId = TemplateId;
  LastNo = number;
  return number;
}

// The style's own RTF words (they depend only on the style and the tables of the export, so a
// style written again takes them from the cache). ParaNo -1: a temporary style, not cached.
const std::string& ParaWordsOf(TRVRTFFormatState& State, const TCustomRVParaInfo* Para, Integer ParaNo,
                               TRVStyleLength MinTabPos, const std::string& ListIndents, Integer ListNo,
                               Integer ListLevel) {
  // The reference returned for a temporary style is good only until the next such call on this
  // thread, so the caller copies the words at once.
  static thread_local std::string uncached;
  // Adding 1 turns "no list" (-1) into 0. Style 2 in list 0 at level 3 gives 2 * 2^32 + 256 + 4.
  // MinTabPos and ListIndents need no place in the key, because the list and level determine them.
  const int64_t key = (int64_t(ParaNo) << 32) ^ (int64_t(ListNo + 1) << 8) ^ int64_t(ListLevel + 1);
  if (ParaNo >= 0) {
    auto it = State.Words().ParaWords.find(key);
    if (it != State.Words().ParaWords.end()) return it->second;
  }
  TRVMemoryStream ms;
  Para->SaveRTFToStream(&ms, State.Tables(), MinTabPos, ListIndents, State.Style);
  if (ParaNo < 0) return uncached = ms.Bytes();
  return State.Words().ParaWords.emplace(key, ms.Bytes()).first->second;
}

void AppendParaFormattingOf(std::string& Out, TRVRTFFormatState& State, const TCustomRVParaInfo* Para, Integer ParaNo,
                            bool InStyleSheet, Integer ListNo, Integer ListLevel) {
  // Appends, in order, the style number, the style's own words with the list indents, the table
  // depth, a pending page break and the extra code of the events. In a style sheet only the words
  // and the extra code are written, and the state's record of the last paragraph stays untouched.
  TRVStyle* style = State.Style;
  if (!InStyleSheet) {
    Integer number = -1;
    if (State.UseStyleTemplates)
      number = TemplateStyleNumber(State, Para->StyleTemplateId(), false, State.LastParaTemplateId,
                                   State.LastParaTemplateStyleNo);
    // Without a template number the style's position serves, as in the classic sheet. That sheet
    // leaves out non-standard styles, so these get no number here either.
    if (number < 0 && State.Options.Contains(rvrtfSaveStyleSheet) && Para->Standard()) number = ParaNo;
    if (number >= 0) AppendSheetNum(Out, "\\s", number);
    State.LastParaStyle = ParaNo;
  }
  std::string listIndents;
  TRVStyleLength minTabPos = 0;
  TRVListLevel* level = ListNo >= 0 ? RVGetListLevelInfo(style, ListNo, ListLevel) : nullptr;
  if (level) {
    // RTF measures \fi from \li, while the marker indent is absolute: a left indent of 720 and a
    // marker indent of 360 give \li720\fi-360. The tab lies FirstIndent beyond the left indent.
    const Integer left = style->GetAsTwips(level->LeftIndent());
    listIndents = SheetNum("\\li", left) + SheetNum("\\fi", style->GetAsTwips(level->MarkerIndent()) - left) +
                  "\\jclisttab" + SheetNum("\\tx", style->GetAsTwips(level->FirstIndent()) + left);
    // This stays in the style's own length units, unlike the twips written above.
    minTabPos = level->FirstIndent() + level->LeftIndent();
  }
  if (!InStyleSheet) {
    // A list number that leads to no level is recorded as no list, and the call below passes -1
    // likewise, so the cached words agree with the indents.
    State.LastListNo = level ? ListNo : -1;
    State.LastListLevel = level ? ListLevel : -1;
  }
  Out += ParaWordsOf(State, Para, ParaNo, minTabPos, listIndents, level ? ListNo : -1, level ? ListLevel : -1);
  if (!InStyleSheet) {
    // Level 1 is a plain table cell; other depths are spelled out, so that 0 gives \itap0, outside
    // tables, and 2 gives \itap2.
    if (State.Level == 1)
      Out += "\\intbl";
    else
      AppendSheetNum(Out, "\\itap", State.Level);
    if (State.SavingData && State.SavingData->SavePageBreakBeforePara) {
      Out += "\\pagebb";
      // The request is used up by the first paragraph written after it; otherwise each later
      // paragraph would start a page as well.
      State.SavingData->SavePageBreakBeforePara = false;
    }
  }
  // A temporary style has no index that could be handed to the events.
  if (ParaNo >= 0)
    Out += State.ExtraCode(rv_rtfs_ParaStyle, const_cast<TCustomRVParaInfo*>(Para), ParaNo, -1, InStyleSheet);
  // The space ends the last control word. Without it, text starting with a digit would be read as
  // part of that word's number.
  Out += ' ';
}

// StyleNo -1: a temporary style of the template style sheet, which writes its own font.
void AppendTextFormattingOf(std::string& Out, TRVRTFFormatState& State, const TCustomRVFontInfo* Font, Integer StyleNo,
                            bool InStyleSheet, bool Inherited) {
  if (!InStyleSheet) {
    Integer number = -1;
    if (State.UseStyleTemplates)
      number = TemplateStyleNumber(State, Font->StyleTemplateId(), true, State.LastTextTemplateId,
                                   State.LastTextTemplateStyleNo);
    // Paragraph and character styles share one range of numbers, with the paragraph styles first:
    // after 3 paragraph styles, text style 2 is \cs5. The classic sheet counts the same way.
    if (number < 0 && State.Options.Contains(rvrtfSaveStyleSheet) && Font->Standard())
      number = StyleNo + State.Style->ParaStyles()->Count();
    if (number >= 0) AppendSheetNum(Out, "\\cs", number);
    State.LastTextStyle = StyleNo;
  }
  const TRVIntegerList* styleToFont = State.SavingData ? State.SavingData->StyleToFont : nullptr;
  if (StyleNo >= 0 && styleToFont && StyleNo < styleToFont->Count())
    AppendSheetNum(Out, "\\f", styleToFont->Get(StyleNo));
  // Inherited output differs for the same style, so it stays out of the cache, as do temporary
  // styles without a number.
  if (StyleNo >= 0 && !Inherited) {
    std::vector<std::optional<std::string>>& cache = State.Words().TextWords;
    if (StyleNo >= static_cast<Integer>(cache.size())) cache.resize(static_cast<size_t>(StyleNo) + 1);
    // An unset optional means "not produced yet", which keeps a style with no words at all from
    // being produced again for every run.
    std::optional<std::string>& words = cache[static_cast<size_t>(StyleNo)];
    if (!words) {
      TRVMemoryStream ms;
      Font->SaveRTFToStream(&ms, styleToFont, State.Tables(), State.Style, false);
      words = ms.Bytes();
    }
    Out += *words;
  } else {
    TRVMemoryStream ms;
    Font->SaveRTFToStream(&ms, styleToFont, State.Tables(), State.Style, Inherited);
    Out += ms.Bytes();
  }
  // Being inside something hidden depends on the place, not on the style, so the word is added
  // outside the cache and left out of style sheets.
  if (!InStyleSheet && State.HiddenParent && !Font->Options().Contains(rvteoHidden)) Out += "\\v ";
  if (StyleNo >= 0)
    Out += State.ExtraCode(rv_rtfs_TextStyle, const_cast<TCustomRVFontInfo*>(Font), StyleNo, -1, InStyleSheet);
  Out += ' ';
}

void WriteParaFormattingOf(TStream& Stream, TRVRTFFormatState& State, const TCustomRVParaInfo* Para, Integer ParaNo,
                           bool InStyleSheet, Integer ListNo, Integer ListLevel) {
  std::string s;
  AppendParaFormattingOf(s, State, Para, ParaNo, InStyleSheet, ListNo, ListLevel);
  Stream.WriteString(s);
}

void WriteTextFormattingOf(TStream& Stream, TRVRTFFormatState& State, const TCustomRVFontInfo* Font, Integer StyleNo,
                           bool InStyleSheet, bool Inherited) {
  std::string s;
  AppendTextFormattingOf(s, State, Font, StyleNo, InStyleSheet, Inherited);
  Stream.WriteString(s);
}

}  // namespace

Cardinal TRVRTFFormatState::CodePage() const {
  // Without a style, or when its default code page is 0, the system's ANSI code page is used.
  const Cardinal cp = Style ? Style->DefCodePage() : 0;
  return cp == 0 ? GetACP() : cp;
}

TRVAnsiString TRVRTFFormatState::ExtraCode(TRVRTFSaveArea Area, TObject* Obj, Integer Index1, Integer Index2,
                                           bool InStyleSheet) const {
  return Events ? Events->GetExtraRTFCode(Area, Obj, Index1, Index2, InStyleSheet) : TRVAnsiString();
}

void RVAppendRTFParaFormatting(std::string& Out, TRVRTFFormatState& State, Integer ParaNo, bool InStyleSheet,
                               Integer ListNo, Integer ListLevel) {
  // A sheet without paragraph styles has no formatting to give.
  if (State.Style->ParaStyles()->Count() == 0) return;
  // Falling back to style 0 needs at least one style, hence the count check above.
  ParaNo = RTFSheetParaNo(State.Style, ParaNo);
  AppendParaFormattingOf(Out, State, State.Style->ParaStyles()->GetItem(ParaNo), ParaNo, InStyleSheet, ListNo,
                         ListLevel);
}

void RVAppendRTFTextFormatting(std::string& Out, TRVRTFFormatState& State, Integer StyleNo) {
  // The same guard as for paragraphs: the fallback to style 0 needs a style to exist.
  if (State.Style->TextStyles()->Count() == 0) return;
  StyleNo = RTFSheetTextStyleNo(State.Style, StyleNo);
  AppendTextFormattingOf(Out, State, State.Style->TextStyles()->GetItem(StyleNo), StyleNo, false, false);
}

// ---------------------------------------------------------------------------------------------
// Style sheets

void RVWriteRTFClassicStyleSheet(TStream& Stream, TRVRTFFormatState& State) {
  // Each standard style keeps its position as its number, so skipped styles leave gaps. With
  // paragraph styles 0, 1 and 2, of which 1 is not standard, \s0 and \s2 are written, and text
  // style 0 is still \cs3.
  TRVStyle* style = State.Style;
  const Cardinal cp = State.CodePage();
  const bool dup = State.DuplicateUnicode();
  Stream.WriteString("{\\stylesheet");
  TParaInfos* paras = style->ParaStyles();
  for (Integer i = 0; i < paras->Count(); ++i) {
    TParaInfo* para = paras->GetItem(i);
    if (!para->Standard()) continue;
    Stream.WriteString(SheetNum("{\\s", i));
    WriteParaFormattingOf(Stream, State, para, i, true, -1, -1);
    // The semicolon ends the style name in RTF.
    Stream.WriteString(RVMakeRTFUnicodeStr(para->StyleName(), cp, dup) + ";}");
  }
  TFontInfos* texts = style->TextStyles();
  for (Integer i = 0; i < texts->Count(); ++i) {
    TFontInfo* text = texts->GetItem(i);
    if (!text->Standard()) continue;
    Stream.WriteString(SheetNum("{\\*\\cs", i + paras->Count()));
    WriteTextFormattingOf(Stream, State, text, i, true, false);
    Stream.WriteString(RVMakeRTFUnicodeStr(text->StyleName(), cp, dup) + ";}");
  }
  Stream.WriteString("}");
}

namespace {

// Whether the template or one it is based on gives the text a size.
bool TemplateGivesSize(const TRVStyleTemplate* Template) {
  // Climbs through the parents until one gives a size. The chain must end, so a template may not
  // be its own ancestor; a null template gives false.
  for (const TRVStyleTemplate* t = Template; t; t = t->Parent())
    if (t->ValidTextProperties().Contains(rvfiSize)) return true;
  return false;
}

// Readers that build a style on its parent's formatting keep what the parent turns on unless the
// style says otherwise: the words that turn off what the parent has and the template's text lacks.
std::string WordsTurningOffParent(const TRVStyleTemplate* Template, const TCustomRVFontInfo& Text) {
  if (!Template->Parent()) return {};
  // The parent's look is built on a fresh font and compared with that of the template. A bold and
  // italic parent of a template that is only italic yields \b0.
  TFontInfo parent(nullptr);
  TRVStyleTemplate::ApplyToTextStyle(Template->Parent(), &parent, nullptr);
  std::string s;
  const std::pair<TFontStyle, const char*> styles[] = {
      {fsBold, "\\b0"}, {fsItalic, "\\i0"}, {fsUnderline, "\\ulnone"}, {fsStrikeOut, "\\strike0"}};
  for (const auto& [style, word] : styles)
    if (parent.Style().Contains(style) && !Text.Style().Contains(style)) s += word;
  if (parent.StyleEx().Contains(rvfsAllCaps) && !Text.StyleEx().Contains(rvfsAllCaps)) s += "\\caps0";
  if (parent.SubSuperScriptType() != rvsssNormal && Text.SubSuperScriptType() == rvsssNormal) s += "\\nosupersub";
  if (parent.Options().Contains(rvteoHidden) && !Text.Options().Contains(rvteoHidden)) s += "\\v0";
  return s;
}

}  // namespace

void RVWriteRTFStyleTemplateSheet(TStream& Stream, TRVRTFFormatState& State,
                                  const TRVIntegerList* StyleTemplateToFont) {
  // Works in two passes that must count alike: the first records which template each style number
  // stands for, the second writes the styles. A paragraph template, a paragraph-and-text template
  // and a text template give the map 0, -1, 1, 1, 2, where -1 is the default paragraph font, and
  // styles 0 to 4 are written in that order.
  TRVStyle* style = State.Style;
  TRVStyleTemplateCollection* templates = style->StyleTemplates();
  TCustomRVRTFTables* tables = State.Tables();
  const Integer count = templates ? templates->Count() : 0;
  if (tables) {
    // The map is complete before anything is written, because a template may name a parent or a
    // next style that comes later. Entries left from an earlier sheet would shift every number.
    tables->ClearStyleSheetMap();
    bool defaultFont = false;
    for (Integer i = 0; i < count; ++i) {
      const TRVStyleTemplateKind kind = templates->GetItem(i)->Kind();
      // The default paragraph font takes its number just before the first template that has a
      // character style; a sheet of paragraph-only templates has none. The writing loop repeats
      // this test.
      if (!defaultFont && kind != rvstkPara) {
        tables->AddStyleSheetMap(-1);
        defaultFont = true;
      }
      tables->AddStyleSheetMap(i);
      if (kind == rvstkParaText) tables->AddStyleSheetMap(i);
    }
  }
  // Gives -1 without tables or without a template, and the callers then leave the reference out.
  const auto sheetIndex = [&](const TRVStyleTemplate* t, bool CharStyle) {
    return tables && t ? tables->GetStyleSheetIndex(t->Index(), CharStyle) : -1;
  };
  const auto fontOf = [&](Integer i) {
    const Integer font = StyleTemplateToFont && i < StyleTemplateToFont->Count() ? StyleTemplateToFont->Get(i) : -1;
    return font >= 0 ? SheetNum("\\f", font) : std::string();
  };
  const Cardinal cp = State.CodePage();
  const bool dup = State.DuplicateUnicode();
  Stream.WriteString("{\\stylesheet");
  Integer number = 0, defaultFontNumber = -1;
  for (Integer i = 0; i < count; ++i) {
    TRVStyleTemplate* t = templates->GetItem(i);
    const TRVStyleTemplateKind kind = t->Kind();
    if (defaultFontNumber < 0 && kind != rvstkPara) {
      Stream.WriteString(SheetNum("{\\*\\cs", number) +
                         " \\additive \\ssemihidden \\sunhideused Default Paragraph Font;}");
      defaultFontNumber = number++;
    }
    if (kind == rvstkText) {
      Stream.WriteString(SheetNum("{\\*\\cs", number) + " \\additive");
    } else {
      Stream.WriteString(SheetNum("{\\s", number));
      // The template is applied to a temporary paragraph, passed with number -1 to keep its words
      // out of the cache of real styles.
      TParaInfo para(nullptr);
      TRVStyleTemplate::ApplyToParaStyle(t, &para);
      WriteParaFormattingOf(Stream, State, &para, -1, true, -1, -1);
    }
    std::string s;
    // A text template has to be based on a character style, so it asks for the character number of
    // its parent.
    const Integer parent = sheetIndex(t->Parent(), kind == rvstkText);
    if (parent >= 0) s += SheetNum("\\sbasedon", parent);
    // A style without \snext is followed by itself, so naming itself would add nothing.
    if (t->Next() && t->Next() != t) {
      const Integer next = sheetIndex(t->Next(), false);
      if (next >= 0) s += SheetNum("\\snext", next);
    }
    // The linked character style is written right after this one and therefore gets the next
    // number.
    if (kind == rvstkParaText) s += SheetNum("\\slink", number + 1);
    s += fontOf(i);
    Stream.WriteString(s);
    TFontInfo text(nullptr);
    TRVStyleTemplate::ApplyToTextStyle(t, &text, nullptr);
    // Only a character style can be marked as inheriting here; a paragraph style writes its text
    // formatting in full.
    const bool sizeOmitted = kind == rvstkText && !TemplateGivesSize(t);
    const std::string turnedOff = WordsTurningOffParent(t, text);
    Stream.WriteString(turnedOff);
    WriteTextFormattingOf(Stream, State, &text, -1, true, sizeOmitted);
    Stream.WriteString(State.ExtraCode(rv_rtfs_StyleTemplate, t, i, -1, true) +
                       RVMakeRTFUnicodeStr(t->Name(), cp, dup) + ";}");
    ++number;
    // Only the paragraph-and-text kind goes on to a second style, matching its two entries in the
    // map.
    if (kind != rvstkParaText) continue;
    // The character style linked to the paragraph template, so that word processors can apply
    // the template's character formatting to runs.
    s = SheetNum("{\\*\\cs", number) + " \\additive" + SheetNum("\\slink", number - 1);
    if (TRVStyleTemplate* p = t->Parent()) {
      // A parent that is the Normal template is replaced by the default paragraph font. Its number
      // is known here, since this kind of template has already caused that style to be written.
      const Integer basedOn = p == templates->NormalStyleTemplate() ? defaultFontNumber : sheetIndex(p, true);
      if (basedOn >= 0) s += SheetNum("\\sbasedon", basedOn);
    }
    s += fontOf(i);
    Stream.WriteString(s + turnedOff);
    WriteTextFormattingOf(Stream, State, &text, -1, true, !TemplateGivesSize(t));
    // A template named Quote gets the character style "Quote Text", adjusted if that name is
    // taken.
    Stream.WriteString(State.ExtraCode(rv_rtfs_StyleTemplateText, t, i, -1, true) +
                       RVMakeRTFUnicodeStr(templates->MakeNameUnique(t->Name() + u" Text"), cp, dup) + ";}");
    ++number;
  }
  Stream.WriteString("}");
}

// ---------------------------------------------------------------------------------------------
// The list table

namespace {

Integer LevelNumberFormat(TRVListType Type) {
  // These are the \levelnfc values of RTF: 0 for decimal, 1 and 2 for Roman, 3 and 4 for letters,
  // 23 for a bullet. Types without a number format of their own are written as bullets.
  switch (Type) {
    case rvlstDecimal:
    case rvlstImageListCounter:
      return 0;
    case rvlstUpperRoman:
      return 1;
    case rvlstLowerRoman:
      return 2;
    case rvlstUpperAlpha:
      return 3;
    case rvlstLowerAlpha:
      return 4;
    default:
      return 23;
  }
}

Integer LevelAlignment(TRVMarkerAlignment Alignment) {
  // The values are those of \leveljc: 0 left, 1 centred, 2 right.
  switch (Alignment) {
    case rvmaCenter:
      return 1;
    case rvmaRight:
      return 2;
    default:
      return 0;
  }
}

// The level text's length is one byte: longer texts are cut.
constexpr size_t kMaxLevelTextLength = 255;

UnicodeString RTFSheetAnsiAsUnicode(const std::string& s) {
  UnicodeString u(s.size(), u'\0');
  // Each byte becomes one character without any code page, so that Format can work on finished RTF
  // text. The unsigned cast keeps bytes from 128 up out of the negative range.
  for (size_t i = 0; i < s.size(); ++i) u[i] = static_cast<unsigned char>(s[i]);
  return u;
}

std::string RTFSheetUnicodeAsAnsi(const UnicodeString& u) {
  std::string s(u.size(), '\0');
  // Undoes the widening above; a character beyond 255 would lose its upper byte.
  for (size_t i = 0; i < u.size(); ++i) s[i] = static_cast<char>(u[i]);
  return s;
}

// "{\leveltext...;}{\levelnumbers...;}" of a level.
std::string LevelTextAndNumbers(const TRVListLevel* Level, const TRVRTFFormatState& State) {
  // The level text starts with its length as a hex byte, and the level numbers list the 1-based
  // places of the placeholders in it. The format "%0:s.%1:s." gives the text \'04\'00.\'01. and
  // the numbers \'01\'03.
  const Cardinal cp = State.CodePage();
  const bool dup = State.DuplicateUnicode();
  std::string text, numbers;
  const TRVListType type = Level->ListType();
  if (type == rvlstBullet || type == rvlstUnicodeBullet) {
    UnicodeString bullet = type == rvlstBullet ? Level->FormatString() : Level->FormatStringW();
    if (bullet.size() > kMaxLevelTextLength) bullet.resize(kMaxLevelTextLength);
    text = RTFSheetHexByte(static_cast<Integer>(bullet.size())) +
           RVMakeRTFUnicodeStrEx(bullet, cp, dup, false, false, false);
  } else if (Level->HasNumbering()) {
    // The numbers of levels 0 to 8 are placeholders: in RTF the bytes 0 to 8, in the plain text
    // the characters 1 to 9, whose positions the level numbers list.
    const std::vector<TVarRec> rtfArgs{"\\'00", "\\'01", "\\'02", "\\'03", "\\'04", "\\'05",
                                       "\\'06", "\\'07", "\\'08", "?",     "?",     "?"};
    std::vector<TVarRec> plainArgs;
    for (Char c = 1; c <= 9; ++c) plainArgs.emplace_back(UnicodeString(1, c));
    // Arguments 9 to 11 exist in both lists, so a format that refers to them still finds a value.
    for (int i = 0; i < 3; ++i) plainArgs.emplace_back(u"?");
    UnicodeString format = Level->FormatString();
    if (format.size() > kMaxLevelTextLength) format.resize(kMaxLevelTextLength);
    UnicodeString plain = Format(format, plainArgs);
    // A width in the format can make the text longer than its format.
    while (plain.size() > kMaxLevelTextLength && !format.empty()) {
      // The format is shortened rather than the result, because the RTF text is made from the same
      // format and both must keep the same length.
      format.pop_back();
      plain = Format(format, plainArgs);
    }
    // The format is converted before the placeholders go in; otherwise their backslashes would be
    // escaped as ordinary text.
    const UnicodeString rtfFormat = RTFSheetAnsiAsUnicode(RVMakeRTFUnicodeStrEx(format, cp, dup, true, false, false));
    // The length comes from the plain form, where a placeholder is one character; in the RTF form
    // it takes four.
    text = RTFSheetHexByte(static_cast<Integer>(plain.size())) + RTFSheetUnicodeAsAnsi(Format(rtfFormat, rtfArgs));
    for (size_t i = 0; i < plain.size(); ++i)
      if (plain[i] <= 9) numbers += RTFSheetHexByte(static_cast<Integer>(i + 1));
  } else {
    // A length of zero: the level shows no text.
    text = "\\'00";
  }
  return "{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}";
}

bool MarkerRestartsForRTF(TRVMarkerItemInfo* Marker, TRVStyle* Style) {
  // Only a marker that restarts a counted level needs an override of its own; image list counters
  // are left out although they count.
  if (!Marker || !Marker->Reset || Marker->ListNo < 0 || Marker->Level < 0) return false;
  TRVListLevel* level = RVGetListLevelInfo(Style, Marker->ListNo, Marker->Level);
  return level && level->HasNumbering() && level->ListType() != rvlstImageListCounter;
}

}  // namespace

void RVSaveRTFListTable97(TStream& Stream, TRVRTFFormatState& State, const TRVRTFHeadersFooters& HeadersFooters,
                          TRVIntegerList* Counts) {
  // On entry Counts holds the number of overrides of each list: one for the list itself and one
  // for each restarting marker. On return it holds the first \ls number of each list, so the
  // counts must agree with the overrides written here.
  TRVStyle* style = State.Style;
  TRVListInfos* lists = style->ListStyles();
  // Without lists neither table is written, and Counts is left as it came.
  if (lists->Count() == 0) {
    Stream.WriteString(kRTFLineEnd);
    return;
  }
  // Identifiers are fresh for every export; a list identifier never equals a template identifier.
  std::unordered_set<Integer> templateIds, listIds;
  std::vector<Integer> listIdOf;
  Stream.WriteString("{\\*\\listtable");
  for (Integer l = 0; l < lists->Count(); ++l) {
    TRVListInfo* list = lists->GetItem(l);
    TRVListLevelCollection* levels = list->Levels();
    Integer templateId;
    do templateId = Random(2147483647);
    while (listIds.count(templateId));
    templateIds.insert(templateId);
    std::string s = SheetNum("{\\list\\listtemplateid", templateId);
    if (levels->Count() == 1) s += "\\listsimple1";
    s += State.ExtraCode(rv_rtfs_ListStyle, list, l, -1, false);
    s += kRTFLineEnd;
    Stream.WriteString(s);
    // RTF lists have one level or nine, so a list of 3 levels is written with 9, its third level
    // repeated for the rest.
    const Integer levelCount = levels->Count() == 0 ? 0 : levels->Count() > 1 ? 9 : 1;
    for (Integer i = 0; i < levelCount; ++i) {
      TRVListLevel* level = levels->GetItem(std::min(i, levels->Count() - 1));
      const Integer nfc = LevelNumberFormat(level->ListType());
      const Integer left = style->GetAsTwips(level->LeftIndent());
      s = SheetNum("{\\listlevel\\levelnfc", nfc) + SheetNum("\\leveljc", LevelAlignment(level->MarkerAlignment())) +
          SheetNum("\\li", left) + SheetNum("\\fi", style->GetAsTwips(level->MarkerIndent()) - left) + "\\jclisttab" +
          SheetNum("\\tx", style->GetAsTwips(level->FirstIndent()) + left);
      // A bullet has no number to start from.
      if (nfc != 23) s += SheetNum("\\levelstartat", level->StartFrom());
      if (level->Options().Contains(rvloLegalStyleNumbering)) s += "\\levellegal1";
      // RTF restarts a level after a higher one by default, so only the opposite is written.
      if (!level->Options().Contains(rvloLevelReset)) s += "\\levelnorestart1";
      s += LevelTextAndNumbers(level, State);
      Stream.WriteString(s);
      if (level->UsesFont()) RVWriteRTFFontProps(&Stream, level->Font(), State.Tables(), style);
      Stream.WriteString(State.ExtraCode(rv_rtfs_ListStyle, list, l, i, false) + "}" + kRTFLineEnd);
    }
    Integer listId;
    do listId = Random(2147483647);
    while (templateIds.count(listId));
    listIds.insert(listId);
    // Kept by list position, because each override below has to repeat the identifier of its list.
    listIdOf.push_back(listId);
    Stream.WriteString(SheetNum("\\listid", listId) + "}" + kRTFLineEnd);
  }
  Stream.WriteString(std::string("}") + kRTFLineEnd + "{\\*\\listoverridetable" + kRTFLineEnd);
  // A list without a count has just its plain override.
  const auto countOf = [&](Integer l) { return Counts && l < Counts->Count() ? Counts->Get(l) : 1; };
  Integer number = 1;
  for (Integer l = 0; l < lists->Count(); ++l) {
    // The first override of each list changes nothing; markers that do not restart the numbering
    // can refer to it.
    std::string s = SheetNum("{\\listoverride\\listid", listIdOf[l]) + "\\listoverridecount0" +
                    SheetNum("\\ls", number++) + "}" + kRTFLineEnd;
    if (countOf(l) > 1) {
      // One override for each marker that restarts the list, in the order in which the markers
      // are written: headers and footers first, then the document.
      for (TCustomRVData* doc : {HeadersFooters.Header, HeadersFooters.Footer, HeadersFooters.FirstPageHeader,
                                 HeadersFooters.FirstPageFooter, HeadersFooters.EvenPagesHeader,
                                 HeadersFooters.EvenPagesFooter, State.RVData}) {
        TRVMarkerList* markers = doc ? doc->GetMarkers(false) : nullptr;
        for (Integer m = 0; markers && m < markers->Count(); ++m) {
          TRVMarkerItemInfo* marker = markers->GetMarker(m);
          if (marker->ListNo != l || !MarkerRestartsForRTF(marker, style)) continue;
          // An override lists its levels from 0 up, so a restart at level 2 needs a count of 3:
          // two empty entries and then the one with the start value.
          s += SheetNum("{\\listoverride\\listid", listIdOf[l]) + SheetNum("\\listoverridecount", marker->Level + 1);
          for (Integer k = 0; k < marker->Level; ++k) s += "{\\lfolevel}";
          s += SheetNum("{\\lfolevel\\listoverridestartat\\levelstartat", marker->StartFrom) + "}" +
               SheetNum("\\ls", number++) + "}" + kRTFLineEnd;
        }
      }
    }
    Stream.WriteString(s);
  }
  Stream.WriteString(std::string("}") + kRTFLineEnd);
  if (Counts) {
    // Done last, because the loop above still reads Counts as counts. Counts of 1, 3 and 2 become
    // 1, 2 and 5, the same numbers that the overrides received.
    Integer offset = 1;
    for (Integer l = 0; l < Counts->Count(); ++l) {
      const Integer count = Counts->Get(l);
      Counts->Put(l, offset);
      offset += count;
    }
  }
}
