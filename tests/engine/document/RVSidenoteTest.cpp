// Sidenotes and text boxes: numbering by kind, box values as extra properties and RVF lines, RVF
// round trips in both forms, text, RTF and DocX pieces, the text box's anchor mark.
#include <gtest/gtest.h>

#include "Graphics.h"
#include "ListTestKinds.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVSidenote.h"

namespace {

// Cuts the stream's bytes at each CR LF. An empty line in the middle is kept as an empty string,
// but a CR LF at the very end adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b". An empty stream
// gives no lines.
std::vector<std::string> Lines(TRVMemoryStream& ms) {
  std::string s(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
  std::vector<std::string> r;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find("\r\n", start);
    // A last line with no CR LF runs to the end of the data. The step of two below then puts start
    // past the size, which ends the loop.
    if (end == std::string::npos) end = s.size();
    r.push_back(s.substr(start, end - start));
    start = end + 2;
  }
  return r;
}

// Each test starts from a root document whose item 0 is the text "Text", so the first note a test
// adds is item 1. The style and the properties are declared before the document because it points
// at both, and members are destroyed in reverse order.
class RVSidenoteTest : public testing::Test {
 protected:
  RVSidenoteTest() {
    props.RVFOptions = {};
    doc.RootProps = &props;
    doc.FFlags = {rvflRoot};
    doc.AddNL(u"Text", 0, 0);
  }
  // Builds a note of class T, fills its inner document if there is content, and hands it to d. The
  // returned pointer does not own the note, so it is good only while d keeps the item.
  template <class T>
  T* Add(TCustomRVData& d, const std::u16string& content = u"", Integer textStyle = 0) {
    auto note = std::make_unique<T>(&d, textStyle, 1, false);
    T* raw = note.get();
    // A paragraph number of -1 keeps the note in the paragraph of the item before it.
    raw->ParaNo = -1;
    if (!content.empty()) raw->Document()->AddNL(content, 0, 0);
    d.AddItem(u"", std::move(note));
    return raw;
  }
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TMarkerRootData doc{&style};
};

// Both kinds sit in one sequence list but count by sequence name. The list holds a, box, b at
// indexes 0, 1, 2, while the sidenotes count 1 and 2 and the box counts 1 under its own name.
TEST_F(RVSidenoteTest, KindsAreNumberedApart) {
  TRVSidenoteItemInfo* a = Add<TRVSidenoteItemInfo>(doc);
  TRVTextBoxItemInfo* box = Add<TRVTextBoxItemInfo>(doc, u"", 3);
  TRVSidenoteItemInfo* b = Add<TRVSidenoteItemInfo>(doc);
  EXPECT_EQ(a->StyleNo, -206);
  EXPECT_EQ(a->SeqName, u"@Sidenote@");
  EXPECT_EQ(box->StyleNo, -207);
  EXPECT_EQ(box->SeqName, u"@TextBox@");
  // Sidenotes count in the sheet's sidenote numbering; the text box is counted apart and shows "?".
  EXPECT_EQ(a->Text(), u"a");
  EXPECT_EQ(b->Text(), u"b");
  EXPECT_EQ(box->Counter, 1);
  EXPECT_EQ(box->NoteText(), u"?");
  EXPECT_EQ(b->NoteText(), u"b");
  style.SetSidenoteNumbering(rvseqUpperRoman);
  // The count from index 0 over all names builds the texts again under the new numbering, so the
  // count of b stays 2 and its text goes from "b" to "II".
  doc.Seqs->RecalcCounters(0, &style, true);
  EXPECT_EQ(b->Text(), u"II");
  EXPECT_EQ(box->NoteText(), u"?");

  // A text box has no text style of its own, whatever it was made with.
  EXPECT_EQ(box->AssociatedTextStyleNo(), -1);
  box->SetAssociatedTextStyleNoProp(2);
  EXPECT_EQ(box->AssociatedTextStyleNo(), -1);
  EXPECT_EQ(a->AssociatedTextStyleNo(), 0);
  EXPECT_TRUE(box->GetBoolValue(rvbpDocXOnlyBeforeAfter));
  EXPECT_TRUE(box->GetBoolValue(rvbpPlaceholder));
  EXPECT_FALSE(a->GetBoolValue(rvbpPlaceholder));
  EXPECT_TRUE(box->GetBoolValue(rvbpIsNote));

  // Anchors name the index in the sequence list; the finding routines take text boxes too.
  EXPECT_EQ(a->GetHTMLAnchorName(), "_sidenote0");
  // The box takes index 1 of the shared list, so the second sidenote is number 2 in its text but 2
  // by index for a different reason: the index starts at 0 and counts the box too.
  EXPECT_EQ(b->GetHTMLAnchorName(), "_sidenote2");
  EXPECT_EQ(RVGetFirstSidenoteInRVData(&doc, false), a);
  EXPECT_EQ(RVGetNextSidenoteInRVData(&doc, a, false), box);
  box->Hidden = true;
  // With false as the last argument a hidden item is passed over, so the search from a now goes
  // beyond the box to b.
  EXPECT_EQ(RVGetNextSidenoteInRVData(&doc, a, false), b);
  EXPECT_EQ(RVGetNextSidenoteInRVData(&doc, b, true), nullptr);
}

// Values go in through the generic property calls, by number or by name, and are read back through
// the typed box objects, which shows that both reach the same storage.
TEST_F(RVSidenoteTest, BoxValuesAsExtraProperties) {
  TRVSidenoteItemInfo* note = Add<TRVSidenoteItemInfo>(doc);
  EXPECT_TRUE(note->SetExtraIntPropertyEx(rveipcBoxWidth, 300));
  EXPECT_TRUE(note->SetExtraIntPropertyEx(rveipcBoxHAnchor, rvhanPage));
  // A value outside the anchor's range is refused and changes nothing, so the vertical anchor
  // checked below is still rvvanLine.
  EXPECT_FALSE(note->SetExtraIntPropertyEx(rveipcBoxVAnchor, 17));
  EXPECT_TRUE(note->SetExtraStrPropertyEx(rvespcSeqFormatString, u"<%s>"));
  Integer v = 0;
  EXPECT_TRUE(note->GetExtraIntPropertyEx(rveipcBoxWidth, v));
  EXPECT_EQ(v, 300);
  EXPECT_EQ(note->BoxPosition()->HorizontalAnchor(), rvhanPage);
  EXPECT_EQ(note->BoxPosition()->VerticalAnchor(), rvvanLine);
  // A new fill colour needs only a repaint, while the border width and the offset can move things
  // and need a reformat.
  EXPECT_EQ(note->GetExtraIntPropertyReformat(rveipcBoxColor), rvrfSRVRepaint);
  EXPECT_EQ(note->GetExtraIntPropertyReformat(rveipcBoxBorderWidth), rvrfSRVReformat);
  EXPECT_EQ(note->GetExtraIntPropertyReformat(rveipcBoxVOffset), rvrfSRVReformat);
  // A property number that is not one of the box's gets the answer a plain sequence item gives.
  EXPECT_EQ(note->GetExtraIntPropertyReformat(300), TRVSeqItemInfo(nullptr).GetExtraIntPropertyReformat(300));
  EXPECT_TRUE(note->SetExtraCustomProperty("boxposintext", u"1"));
  EXPECT_TRUE(note->IsBelowText());
  // The same format string can be set by name. This replaces the "<%s>" set by number above.
  EXPECT_TRUE(note->SetExtraCustomProperty("format", u"[%s]"));
  EXPECT_EQ(note->FormatString, u"[%s]");
  EXPECT_FALSE(note->IsFixedHeight());
  note->BoxProperties()->SetHeightType(rvbhtAbsolute);
  EXPECT_TRUE(note->IsFixedHeight());

  // The units of the box change with the sheet's; shares stay.
  note->BoxPosition()->SetVerticalOffset(10);
  note->ConvertToDifferentUnits(&style, rvstuPixels, rvstuTwips, false);
  // A pixel at 96 per inch is 1440 / 96 = 15 twips, so the width of 300 becomes 4500 and the
  // offset of 10 becomes 150.
  EXPECT_EQ(note->BoxProperties()->Width(), 4500);
  EXPECT_EQ(note->BoxPosition()->VerticalOffset(), 150);

  // The document's colour is the box's fill, or the main document's for a clear box.
  note->BoxProperties()->Background()->SetColor(clYellow);
  EXPECT_EQ(note->GetSubDocColor(), clYellow);
  EXPECT_EQ(note->Document()->GetColor(), clYellow);
  note->BoxProperties()->Background()->SetColor(clNone);
  EXPECT_EQ(note->GetSubDocColor(), doc.GetColor());
}

// A box value adds a line only when it differs from its default. Three changed values therefore
// raise the count in the header from 9 to 12, and the lines with the header itself from 10 to 13.
TEST_F(RVSidenoteTest, BoxLinesAmongTheNotesLines) {
  TRVSidenoteItemInfo* note = Add<TRVSidenoteItemInfo>(doc);
  TRVMemoryStream plain;
  note->SaveRVF(plain, &doc, 1, 0, u"", nullptr, false, nullptr);
  const std::vector<std::string> before = Lines(plain);
  EXPECT_EQ(before[0].substr(0, 7), "-206 9 ");  // the note's eight lines and the label's spacing line
  ASSERT_EQ(before.size(), 10u);

  note->BoxPosition()->SetHorizontalAnchor(rvhanPage);
  note->FormatString = u"(%s)";
  note->BoxProperties()->Background()->SetColor(clNone);
  TRVMemoryStream changed;
  note->SaveRVF(changed, &doc, 1, 0, u"", nullptr, false, nullptr);
  const std::vector<std::string> after = Lines(changed);
  EXPECT_EQ(after[0].substr(0, 8), "-206 12 ");
  ASSERT_EQ(after.size(), 13u);
  // The note's "format", the box's, then the position's lines, before the document.
  EXPECT_EQ(after[8], before[8]);
  EXPECT_EQ(after[9], "format=(%s)");
  // This is clNone, 0x1FFFFFFF, in decimal. A clear fill has to be written because it is not the
  // default.
  EXPECT_EQ(after[10], "boxcolor=536870911");
  EXPECT_EQ(after[11], "boxhanchor=1");
  // The last line of the unchanged note is still last, so the new lines went in before it and
  // altered nothing around them.
  EXPECT_EQ(after[12], before[9]);
}

// The document holds "Text", the sidenote, "between" and the text box, so the two boxes are read
// back as items 1 and 3. The same content goes through the text form and the binary form.
TEST_F(RVSidenoteTest, SidenoteAndTextBoxRoundTripThroughRVF) {
  TRVSidenoteItemInfo* note = Add<TRVSidenoteItemInfo>(doc, u"beside");
  note->BoxProperties()->SetWidthType(rvbwtRelMainTextArea);
  note->BoxProperties()->SetWidth(40000);
  note->BoxProperties()->Border()->SetStyle(rvbThickInside);
  note->BoxPosition()->SetVerticalAnchor(rvvanBottomMargin);
  note->BoxPosition()->SetVerticalPositionKind(rvfpkAlignment);
  note->BoxPosition()->SetVerticalAlignment(rvfpvalBottom);
  doc.AddNL(u"between", 0, -1);
  TRVTextBoxItemInfo* box = Add<TRVTextBoxItemInfo>(doc, u"boxed");
  box->BoxPosition()->SetPositionInText(rvpitBelowText);
  box->BoxPosition()->SetRelativeToCell(false);
  box->BoxProperties()->SetVAlign(tlCenter);
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    if (binary)
      props.RVFOptions.Include(rvfoSaveBinary);
    else
      props.RVFOptions.Exclude(rvfoSaveBinary);
    TRVMemoryStream ms;
    ASSERT_TRUE(doc.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true));
    TMarkerRootData copy(&style);
    copy.RootProps = &props;
    copy.FFlags = {rvflRoot};
    // Saving leaves the stream's position at its end, so it is moved back before loading.
    ms.SetPosition(0);
    TColor color = clNone;
    ASSERT_TRUE(copy.LoadRVFFromStream(ms, color, nullptr, nullptr));
    // The count is asserted first because the lines below fetch items by index.
    ASSERT_EQ(copy.ItemCount(), 4);
    auto* readNote = dynamic_cast<TRVSidenoteItemInfo*>(copy.GetItem(1));
    auto* readBox = dynamic_cast<TRVTextBoxItemInfo*>(copy.GetItem(3));
    ASSERT_NE(readNote, nullptr);
    ASSERT_NE(readBox, nullptr);
    // dynamic_cast accepts derived classes as well, so the exact class is compared too.
    EXPECT_EQ(readNote->ClassType(), TRVSidenoteItemInfo::StaticClass());
    // The sidenote is the first of its name in the copy, so it is numbered "a" again.
    EXPECT_EQ(readNote->Text(), u"a");
    EXPECT_EQ(readNote->BoxProperties()->WidthType(), rvbwtRelMainTextArea);
    EXPECT_EQ(readNote->BoxProperties()->Width(), 40000);
    EXPECT_EQ(readNote->BoxProperties()->Border()->Style(), rvbThickInside);
    EXPECT_EQ(readNote->BoxPosition()->VerticalAnchor(), rvvanBottomMargin);
    EXPECT_EQ(readNote->BoxPosition()->VerticalAlignment(), rvfpvalBottom);
    EXPECT_EQ(readNote->BoxPosition()->VerticalPositionKind(), rvfpkAlignment);
    EXPECT_EQ(readNote->Document()->GetItemTextW(0), u"beside");
    EXPECT_TRUE(readBox->IsBelowText());
    EXPECT_FALSE(readBox->BoxPosition()->RelativeToCell());
    EXPECT_EQ(readBox->BoxProperties()->VAlign(), tlCenter);
    EXPECT_EQ(readBox->Document()->GetItemTextW(0), u"boxed");
    EXPECT_EQ(readBox->NoteText(), u"?");
    // Written again, the copy gives the same bytes.
    TRVMemoryStream again;
    ASSERT_TRUE(copy.SaveRVFToStream(again, false, clNone, nullptr, nullptr, true));
    // Equal bytes also cover values that have no check of their own above.
    EXPECT_EQ(StreamBytes(again), StreamBytes(ms));
  }
}

TEST_F(RVSidenoteTest, AssignCopiesTheBoxAndTheDocument) {
  TRVSidenoteItemInfo* src = Add<TRVSidenoteItemInfo>(doc, u"content");
  src->BoxProperties()->SetHeight(77);
  src->BoxPosition()->SetHorizontalOffset(-4);
  // The target is of the other kind and is never added to the document. The box values and the
  // content are copied all the same.
  TRVTextBoxItemInfo copy(&doc);
  copy.Assign(src);
  EXPECT_EQ(copy.BoxProperties()->Height(), 77);
  EXPECT_EQ(copy.BoxPosition()->HorizontalOffset(), -4);
  EXPECT_EQ(copy.Document()->GetItemTextW(0), u"content");
}

TEST_F(RVSidenoteTest, AsTextBracketsTheContent) {
  TRVSidenoteItemInfo* note = Add<TRVSidenoteItemInfo>(doc, u"aside");
  TRVTextBoxItemInfo* box = Add<TRVTextBoxItemInfo>(doc, u"boxed");
  // The hook is shared by the whole program, so it is cleared at the end. The checks between are
  // EXPECT and not ASSERT, because a failed ASSERT would leave the test with the hook still set.
  RVNoteDocumentTextHook = [](TCustomRVData* d, TRVTextSavingData*) { return d->GetItemTextW(0); };
  // The sidenote's text starts with a space before the bracket and the text box's does not.
  // Neither shows a number.
  EXPECT_EQ(note->AsText(&doc, 1, u"", nullptr), u" [aside]");
  EXPECT_EQ(box->AsText(&doc, 2, u"", nullptr), u"[boxed]");
  RVNoteDocumentTextHook = nullptr;
}

TEST_F(RVSidenoteTest, RTFBookmarksTheSidenoteNumberAroundItsField) {
  // The text box comes first only to take index 0 of the sequence list. The bookmark is then
  // _sidenote1 while the sidenote's number is still "a", so the two cannot be confused.
  Add<TRVTextBoxItemInfo>(doc);
  TRVSidenoteItemInfo* note = Add<TRVSidenoteItemInfo>(doc);
  // "{DOC}" takes the place of the content already turned into RTF, which is put unchanged into
  // the shape's text.
  const TRVAnsiString rtf = note->GetRTFCode(&doc, rvrtfdtMain, false, "{DOC}");
  // Four backslashes here are two in the RTF, which stand for the single backslash of a field
  // switch.
  const TRVAnsiString head = "{\\*\\bkmkstart _sidenote1}{\\field{\\*\\fldinst {SEQ @Sidenote@ \\\\* alphabetic "
                             "\\\\* MERGEFORMAT }}{\\fldrslt {a}}}{\\*\\bkmkend _sidenote1}{\\shp{\\*\\shpinst";
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with head.
  EXPECT_EQ(rtf.rfind(head, 0), 0u) << rtf;
  EXPECT_NE(rtf.find("{\\shptxt{DOC}\\par}}{\\shprslt}}"), std::string::npos);
  EXPECT_NE(note->GetRTFCode(&doc, rvrtfdtHeaderFooter, false, "").find("\\shpfhdr1"), std::string::npos);
  // Inside a note or another sidenote nothing at all is written, not even the number's field.
  EXPECT_EQ(note->GetRTFCode(&doc, rvrtfdtNote, false, "{DOC}"), "");
  EXPECT_EQ(note->GetRTFCode(&doc, rvrtfdtSidenote, false, "{DOC}"), "");

  // A text box writes only its shape.
  auto* box = static_cast<TRVTextBoxItemInfo*>(doc.GetItem(1));
  EXPECT_EQ(box->GetRTFCode(&doc, rvrtfdtMain, false, "").rfind("{\\shp{\\*\\shpinst\\shpleft0", 0), 0u);

  // A note reference inside the sidenote points at the same bookmark.
  auto ref = std::make_unique<TRVNoteReferenceItemInfo>(note->Document(), 0);
  // The raw pointer is taken before the sidenote's inner document becomes the owner of the
  // reference.
  TRVNoteReferenceItemInfo* raw = ref.get();
  note->Document()->AddItem(u"", std::move(ref));
  EXPECT_EQ(raw->GetRTFCode(note->Document(), rvrtfdtSidenote, false),
            "{\\field{\\*\\fldinst REF _sidenote1}{\\fldrslt a}}");
}

// The text before the run opens the bookmark and the field, and the text after it closes the
// field, then the bookmark, and adds the box. The two calls need the same bookmark id, here 5, or
// the start and end would not pair.
TEST_F(RVSidenoteTest, DocXPieces) {
  TRVSidenoteItemInfo* note = Add<TRVSidenoteItemInfo>(doc);
  TRVTextBoxItemInfo* box = Add<TRVTextBoxItemInfo>(doc);
  EXPECT_EQ(note->GetOOXMLBeforeRun(5),
            "<w:bookmarkStart w:id=\"5\" w:name=\"_sidenote0\"/>"
            "<w:fldSimple w:instr=\" SEQ @Sidenote@ \\* alphabetic \\* MERGEFORMAT \">");
  const TRVAnsiString after = note->GetOOXMLAfterRun(5, 2, false, "<w:p/>");
  EXPECT_EQ(after.rfind("</w:fldSimple><w:bookmarkEnd w:id=\"5\"/><w:r><mc:AlternateContent>"
                        "<mc:Choice Requires=\"wps\"><w:drawing>",
                        0),
            0u)
      << after;
  // The second argument numbers the drawing and is separate from the bookmark id.
  EXPECT_NE(after.find("<wp:docPr id=\"2\" name=\"TextBox 2\"/>"), std::string::npos);
  // The box is written twice, as a drawing and as a VML picture for readers that cannot use the
  // first.
  EXPECT_NE(after.find("</mc:Choice><mc:Fallback><w:pict>"), std::string::npos);
  EXPECT_NE(after.find("<w:txbxContent><w:p/></w:txbxContent></v:textbox>"), std::string::npos);

  // A text box: no bookmark, no field, no run text.
  EXPECT_EQ(box->GetOOXMLBeforeRun(6), "");
  EXPECT_EQ(box->GetOOXMLAfterRun(6, 3, false, "").rfind("<w:r><mc:AlternateContent>", 0), 0u);
  TRVMemoryStream run;
  box->SaveOOXML(run, &doc, 2, nullptr, false);
  EXPECT_EQ(run.Size(), 0);
  // Hidden by itself or by its parent, the run hides the box.
  note->Hidden = true;
  EXPECT_NE(note->GetOOXMLAfterRun(5, 2, false, "").find("<w:r><w:rPr><w:vanish/></w:rPr><mc:Alternate"),
            std::string::npos);
  // The box itself is not hidden here. The third argument alone, for a hidden parent, is enough.
  EXPECT_NE(box->GetOOXMLAfterRun(6, 3, true, "").find("<w:r><w:rPr><w:vanish/></w:rPr>"), std::string::npos);
  // Written only in the main part, headers and footers, never inside another box.
  EXPECT_TRUE(note->CanSaveOOXML(false, rvdocxpMain));
  EXPECT_TRUE(box->CanSaveOOXML(false, rvdocxpFooterEven));
  // The first argument tells that the item is already inside a box, which rules it out even in the
  // main part.
  EXPECT_FALSE(box->CanSaveOOXML(true, rvdocxpMain));
  EXPECT_FALSE(note->CanSaveOOXML(false, rvdocxpFootnotes));
}

TEST_F(RVSidenoteTest, TextBoxAnchorMark) {
  TRVTextBoxItemInfo* box = Add<TRVTextBoxItemInfo>(doc);
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(30, 30);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect(0, 0, 30, 30));
  // With no special-character colour set, the mark falls back to the floating line colour, red.
  style.SetSpecialCharactersColor(clNone);
  style.SetFloatingLineColor(clRed);
  box->Paint(15, 15, bmp.Canvas(), {}, nullptr, &doc, false);
  // Colours hold blue in the high byte and red in the low one, so red reads as 0x0000FF and blue
  // as 0xFF0000.
  auto px = [&](Integer x, Integer y) { return ColorToRGB(bmp.Canvas()->GetPixel(x, y)); };
  EXPECT_EQ(px(15, 12), 0x0000FFu);  // the line
  EXPECT_EQ(px(15, 19), 0x0000FFu);
  EXPECT_EQ(px(12, 12), 0x0000FFu);  // the square left of it
  // Just below the square and, next, just right of the line, the white background must be
  // untouched.
  EXPECT_EQ(px(12, 17), 0xFFFFFFu);
  EXPECT_EQ(px(17, 12), 0xFFFFFFu);
  // The current item's colour wins; the special-character colour comes before the line colour.
  style.SetCurrentItemColor(clLime);
  // This mark and the next are painted at x 5 and 25, clear of the red one at 15, so each check
  // reads a fresh part of the bitmap.
  box->Paint(5, 10, bmp.Canvas(), {rvidsCurrent}, nullptr, &doc, false);
  EXPECT_EQ(px(5, 8), 0x00FF00u);
  style.SetSpecialCharactersColor(clBlue);
  // The line colour is still red, so blue here shows which of the two colours comes first.
  box->Paint(25, 10, bmp.Canvas(), {}, nullptr, &doc, false);
  EXPECT_EQ(px(25, 8), 0xFF0000u);
}

}  // namespace
