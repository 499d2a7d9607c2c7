// Reading RTF footnotes and endnotes: the reference mark becomes a note item with its own
// document, a note without a mark takes the preceding character as its custom mark (a surrogate
// pair whole), "\ftnalt" makes an endnote, and IgnoreNotes drops the notes; tables before and at
// the end of notes keep the text after them.
#include <gtest/gtest.h>

#include <string>

#include "Classes.h"
#include "RVItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVRTFImport.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

class TNoteRoot : public TTestFormattedData {
 public:
  explicit TNoteRoot(TRVStyle* style) : TTestFormattedData(style) { Flags = {rvflRoot}; }
};

TRVRTFErrorCode ReadNoteRTF(TCustomRVData& doc, const std::string& rtf, bool ignoreNotes = false) {
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  props.SetIgnoreNotes(ignoreNotes);
  TMemoryStream ms;
  ms.WriteString(rtf);
  ms.SetPosition(0);
  return props.ReadFromStream(ms, &doc, false);
}

// All item texts of a document, joined (notes and references count as their class name).
std::u16string NoteTestItemTexts(TCustomRVData& doc) {
  std::u16string r;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (dynamic_cast<TRVNoteReferenceItemInfo*>(doc.GetItem(i)))
      r += u"<ref>";
    else if (doc.GetItemStyle(i) >= 0)
      r += doc.GetItemTextW(i);
  }
  return r;
}

TEST(RTFImportNotes, FootnoteWithReferenceMarkHoldsItsText) {
  TRVStyle style;
  TNoteRoot doc(&style);
  ASSERT_EQ(ReadNoteRTF(doc, "{\\rtf1 a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n}\\par}"), rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(doc.GetItemTextW(0), u"a");
  auto* note = dynamic_cast<TRVFootnoteItemInfo*>(doc.GetItem(1));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->HasCustomMark());
  EXPECT_EQ(NoteTestItemTexts(*note->Document()), u"<ref> n");
}

TEST(RTFImportNotes, NoteWithoutMarkTakesThePrecedingCharacter) {
  struct {
    const char* rtf;
    std::u16string before, mark;
  } cases[] = {
      {"{\\rtf1 ab{\\footnote n}\\par}", u"a", u"b"},
      // U+1F600 as a surrogate pair: both halves move together.
      {"{\\rtf1\\uc0 \\u97\\u-10179\\u-8704{\\footnote n}\\par}", u"a", u"\xD83D\xDE00"},
  };
  for (const auto& c : cases) {
    TRVStyle style;
    TNoteRoot doc(&style);
    ASSERT_EQ(ReadNoteRTF(doc, c.rtf), rtf_ec_OK) << c.rtf;
    ASSERT_EQ(doc.ItemCount(), 2) << c.rtf;
    EXPECT_EQ(doc.GetItemTextW(0), c.before) << c.rtf;
    auto* note = dynamic_cast<TRVFootnoteItemInfo*>(doc.GetItem(1));
    ASSERT_NE(note, nullptr) << c.rtf;
    EXPECT_EQ(note->FormatString, c.mark) << c.rtf;
    if (c.mark.size() == 1) {
      EXPECT_TRUE(note->HasCustomMark()) << c.rtf;
    }
    EXPECT_EQ(NoteTestItemTexts(*note->Document()), u"n") << c.rtf;
  }
}

TEST(RTFImportNotes, FtnaltMakesAnEndnoteAndTheMainTextGoesOn) {
  TRVStyle style;
  TNoteRoot doc(&style);
  ASSERT_EQ(ReadNoteRTF(doc, "{\\rtf1 a{\\super\\chftn}{\\footnote\\ftnalt\\pard{\\super\\chftn} e} z\\par}"),
            rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 3);
  auto* note = dynamic_cast<TRVEndnoteItemInfo*>(doc.GetItem(1));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->SeqName, u"@endnote@");
  EXPECT_EQ(NoteTestItemTexts(*note->Document()), u"<ref> e");
  EXPECT_EQ(doc.GetItemTextW(2), u" z");
}

TEST(RTFImportNotes, NotesAndTablesNestEitherWay) {
  const char* const inputs[] = {
      "{\\rtf1\\trowd\\cellx1000\\pard\\intbl a{\\footnote n}\\cell\\row\\pard z\\par}",
      "{\\rtf1 a{\\footnote\\pard\\trowd\\cellx1000\\pard\\intbl c\\cell\\row\\pard e}z\\par}",
      // The note's group is cut short by the end of the file.
      "{\\rtf1 a{\\footnote\\pard\\trowd\\cellx1000\\pard\\intbl c\\cell",
  };
  for (const char* rtf : inputs) {
    TRVStyle style;
    TNoteRoot doc(&style);
    ReadNoteRTF(doc, rtf);
    EXPECT_GT(doc.ItemCount(), 0) << rtf;
  }
}

// The first footnote of a document with its text.
std::u16string FirstNoteText(TCustomRVData& doc) {
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(doc.GetItem(i))) return NoteTestItemTexts(*note->Document());
  return u"<none>";
}

TEST(RTFImportNotes, AReferenceInAnotherDocumentIsNotTakenByTheNote) {
  {
    // The reference stays in the cell (whose row has been moved into the table); the note after
    // the table takes the preceding character and keeps its text.
    TRVStyle style;
    TNoteRoot doc(&style);
    ASSERT_EQ(ReadNoteRTF(doc, "{\\rtf1\\trowd\\cellx1000\\pard\\intbl a{\\super\\chftn}\\cell\\row\\pard "
                               "xy{\\footnote n}\\par}"),
              rtf_ec_OK);
    ASSERT_EQ(doc.ItemCount(), 3);
    auto* table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(NoteTestItemTexts(*table->Cells(0, 0)), u"a<ref>");
    EXPECT_EQ(doc.GetItemTextW(1), u"x");
    auto* note = dynamic_cast<TRVFootnoteItemInfo*>(doc.GetItem(2));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->FormatString, u"y");
    EXPECT_EQ(NoteTestItemTexts(*note->Document()), u"n");
  }
  {
    // A reference of the main text before a table: the note inside the cell is the cell's own.
    TRVStyle style;
    TNoteRoot doc(&style);
    ASSERT_EQ(ReadNoteRTF(doc, "{\\rtf1 a{\\super\\chftn}\\par\\trowd\\cellx1000\\pard\\intbl b{\\footnote n}"
                               "\\cell\\row\\pard z\\par}"),
              rtf_ec_OK);
    ASSERT_EQ(doc.ItemCount(), 4);
    EXPECT_NE(dynamic_cast<TRVNoteReferenceItemInfo*>(doc.GetItem(1)), nullptr);
    auto* table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(2));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(FirstNoteText(*table->Cells(0, 0)), u"n");
    EXPECT_EQ(doc.GetItemTextW(3), u"z");
  }
}

TEST(RTFImportNotes, IgnoreNotesDropsTheNotesAndTheirText) {
  TRVStyle style;
  TNoteRoot doc(&style);
  ASSERT_EQ(ReadNoteRTF(doc, "{\\rtf1 a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n}b\\par}", true),
            rtf_ec_OK);
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    EXPECT_EQ(dynamic_cast<TCustomRVNoteItemInfo*>(doc.GetItem(i)), nullptr);
  EXPECT_EQ(NoteTestItemTexts(doc).find(u"n"), std::u16string::npos);
}

// A marker as its list level shows it ("#none" without a list style), a hyperlink's text marked,
// another item that is not text by its class; empty for text.
std::string NoteTestMarkerOrLink(TCustomRVData& doc, Integer i) {
  TCustomRVItemInfo* item = doc.GetItem(i);
  if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
    TRVListLevel* level = marker->ListNo >= 0 ? marker->GetLevelInfo(doc.GetRVStyle()) : nullptr;
    if (!level) return "#none";
    return std::string(level->ListType() == rvlstDecimal ? "#decimal:" : "#bullet:") +
           UnicodeToUTF8(level->FormatString());
  }
  if (item->GetBoolValueEx(rvbpJump, doc.GetRVStyle())) return "link(" + UnicodeToUTF8(doc.GetItemTextW(i)) + ")";
  if (doc.GetItemStyle(i) < 0) return "<" + UnicodeToUTF8(item->ClassName()) + ">";
  return {};
}

// A document as text: text items as they are, tables and notes with their documents in brackets,
// markers and links as NoteTestMarkerOrLink shows them.
std::string NoteTestOutline(TCustomRVData& doc) {
  std::string r;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (!r.empty()) r += " ";
    TCustomRVItemInfo* item = doc.GetItem(i);
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(item)) {
      r += "table[";
      for (Integer row = 0; row < t->RowCount(); ++row)
        for (Integer col = 0; col < t->ColCount(); ++col)
          if (TRVTableCellData* cell = t->Cells(row, col)) r += NoteTestOutline(*cell);
      r += "]";
    } else if (auto* n = dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
      r += std::string(dynamic_cast<TRVEndnoteItemInfo*>(n) ? "endnote" : "footnote") + "[" +
           NoteTestOutline(*n->Document()) + "]";
    } else if (std::string special = NoteTestMarkerOrLink(doc, i); !special.empty()) {
      r += special;
    } else {
      r += UnicodeToUTF8(doc.GetItemTextW(i));
    }
  }
  return r;
}

// A note that ends with a table, or whose mark follows a table, keeps the table where it stood
// and the text after it (the table was left open: the rest of the document went into it).
TEST(RTFImportNotes, TablesBeforeAndInsideNotesKeepTheTextAfterThem) {
  struct {
    const char* Rtf;
    const char* Outline;
  } cases[] = {
      {"{\\rtf1 a\\chftn{\\footnote \\pard\\intbl\\trowd\\cellx1000 x\\cell\\row}b\\par c\\par}",
       "a footnote[table[x]] b c"},
      {"{\\rtf1 a\\chftn{\\footnote\\ftnalt \\pard\\intbl\\trowd\\cellx1000 x\\cell\\row}b\\par}",
       "a endnote[table[x]] b"},
      {"{\\rtf1 \\pard\\intbl\\trowd\\cellx1000 x\\cell\\row\\pard\\chftn{\\footnote n}b\\par}",
       "table[x] footnote[n] b"},
      {"{\\rtf1 \\pard\\intbl\\trowd\\cellx1000 x\\cell\\row\\pard{\\footnote n}b\\par}", "table[x] footnote[n] b"},
  };
  for (const auto& c : cases) {
    TRVStyle style;
    TNoteRoot doc(&style);
    ASSERT_EQ(ReadNoteRTF(doc, c.Rtf), rtf_ec_OK) << c.Rtf;
    EXPECT_EQ(NoteTestOutline(doc), c.Outline) << c.Rtf;
  }
}

// \ftnalt after the note's text began turns the footnote into an endnote that keeps what was
// read: the list numbering pending in its paragraph, a table, hyperlink or field still open in it,
// and the note reference inside it, which names the endnote as its owner.
TEST(RTFImportNotes, LateFtnaltKeepsTheNotesContentAndOpenParts) {
  struct {
    const char* Rtf;
    const char* Outline;
  } cases[] = {
      // Without a font table the numbering makes no list; the marker was pending all the same.
      {"{\\rtf1 a{\\footnote\\pard{\\*\\pn\\pnlvlblt{\\pntxtb x}}{f}\\ftnalt\\par}}", "a endnote[#none f #none ]"},
      {"{\\rtf1 a{\\footnote{\\pn\\pnlvlbody\\pndec}{f}\\ftnalt\\par}b\\par}", "a endnote[#none f #none ] b"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}a{\\footnote\\pard{\\*\\pn\\pnlvlblt{\\pntxtb x}}{f}\\ftnalt\\par}}",
       "a endnote[#bullet:x f #none ]"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}a{\\footnote{\\pn\\pnlvlbody\\pndec}{f}\\ftnalt\\par}b\\par}",
       "a endnote[#decimal:%s f #none ] b"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}a{\\footnote\\ftnalt{\\pn\\pnlvlbody\\pndec}{f}\\par}b\\par}",
       "a endnote[#decimal:%s f #none ] b"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}a{\\footnote\\pard{\\pn\\pnlvlbody\\pndec}one\\par two\\ftnalt\\par three"
       "\\par}b\\par}",
       "a endnote[#decimal:%s one #decimal:%s two #decimal:%s three #none ] b"},
      {"{\\rtf1 a{\\footnote\\pard\\trowd\\cellx1000\\pard\\intbl c\\ftnalt\\cell\\row\\pard e}z\\par}",
       "a endnote[table[c] e] z"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}a{\\footnote\\pard\\trowd\\cellx1000\\pard\\intbl{\\pn\\pnlvlbody\\pndec}c"
       "\\ftnalt\\cell\\row\\pard e}z\\par}",
       "a endnote[table[#decimal:%s c] e] z"},
      {"{\\rtf1 a{\\footnote n{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt l\\ftnalt k}}m}z\\par}",
       "a endnote[n link(lk) m] z"},
      {"{\\rtf1 a{\\footnote n{\\field{\\*\\fldinst TIME}{\\fldrslt 1\\ftnalt 2}}m}z\\par}", "a endnote[n12m] z"},
      {"{\\rtf1 a{\\footnote n{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\ftnalt m}z\\par}",
       "a endnote[n <TRVPageNumberItemInfo> m] z"},
      {"{\\rtf1 a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} e\\ftnalt f}z\\par}",
       "a endnote[<TRVNoteReferenceItemInfo>  ef] z"},
  };
  for (const auto& c : cases) {
    TRVStyle style;
    TNoteRoot doc(&style);
    ASSERT_EQ(ReadNoteRTF(doc, c.Rtf), rtf_ec_OK) << c.Rtf;
    EXPECT_EQ(NoteTestOutline(doc), c.Outline) << c.Rtf;
    for (Integer i = 0; i < doc.ItemCount(); ++i)
      if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(doc.GetItem(i))) {
        TCustomRVData* d = note->Document();
        for (Integer j = 0; j < d->ItemCount(); ++j)
          if (auto* ref = dynamic_cast<TRVNoteReferenceItemInfo*>(d->GetItem(j))) {
            EXPECT_EQ(ref->GetOwnerNote(), note) << c.Rtf;
          }
      }
  }
}

}  // namespace
