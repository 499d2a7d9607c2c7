/*
 * Feeds the RVF reader small streams, some written out by hand and some taken from fixture files,
 * and checks the items, styles, checkpoints, warnings and events that come out. The fixture holds
 * one style sheet, one set of root properties and one document over both; a load replaces the
 * document's content, while insert and append keep it. Tests often run several reads on that same
 * document, so later expectations depend on the state the earlier steps left. Towards the end,
 * merging and normalising are tested on documents built directly through the item-adding methods,
 * without a stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "Classes.h"
#include "Graphics.h"
#include "ComponentStream.h"
#include "DocTestKinds.h"
#include "DocTestShape.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVFMisc.h"
#include "RVFReader.h"
#include "RVFontInfo.h"
#include "RVLayoutInfo.h"
#include "RVParaInfo.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"

namespace {

// A text-style collection value as the platform's component writer streams it.
std::string TextStylesBlock(TRVStyle& owner, const std::vector<std::pair<UnicodeString, TColor>>& styles) {
  // The collection is built with the owner's own text style class, so the streamed entries match
  // what a reader using the same class expects.
  TFontInfos coll(owner.GetTextStyleClass(), &owner);
  for (auto& [name, color] : styles) {
    TFontInfo* fi = coll.Add();
    fi->SetStyleName(name);
    fi->SetColor(color);
  }
  TMemoryStream ms;
  {
    // The inner scope destroys the writer before the stream's size is taken: a TWriter buffers its
    // output and hands over the rest when it is flushed or destroyed.
    TWriter writer(ms);
    writer.WriteCollection(&coll);
  }
  std::string bytes(static_cast<size_t>(ms.Size()), '\0');
  std::memcpy(bytes.data(), ms.Memory(), bytes.size());
  return bytes;
}

// Load passes no background target and no layout and drops the colour it gets back, so tests that
// look at those call the document's read method themselves. Both helpers return the reader's
// verdict only; after false the document may still hold the items read before the failure.
class RVFReadTest : public testing::Test {
 protected:
  RVFReadTest() {
    doc.RootProps = &props;
    doc.FFlags = {rvflRoot};
  }
  bool Load(const std::string& bytes) {
    TBytesStream s(bytes);
    TColor color = clNone;
    return doc.LoadRVFFromStream(s, color, nullptr, nullptr);
  }
  bool Insert(const std::string& bytes, Integer index) {
    TBytesStream s(bytes);
    TColor color = clNone;
    return doc.InsertRVFFromStream(s, index, color, nullptr, nullptr, false);
  }
  // The declaration order matters: members are destroyed in reverse, so the document goes first,
  // while the properties and the style sheet it points to still exist, and the kinds outlive them
  // all.
  TTestKinds kinds;
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TTestRVData doc{&style};
};

// Opening record that the hand-written streams start with. It is 10 bytes long with its line end,
// a length the size fields of nested streams rely on further down.
const std::string V = "-8 1 3 2\r\n";

// ---- text records in both forms

TEST_F(RVFReadTest, TextRecordsInBothForms) {
  // A text record reads: style number, count of text lines, paragraph number, options, form, tag.
  // "0 1 0 8 3 0" is style 0, one line, paragraph 0, with the text as hexadecimal UTF-16, low byte
  // first: 48006900 is "Hi". Added to the 8, option 1 continues the previous item, 2 is a page
  // break and 4 a line break. With form 0 the text is raw UTF-16, here "A" followed by the
  // separator U+2029, which does not become text; the explicit length 4 keeps the NUL bytes in the
  // string.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Shape> want;
  } cases[] = {
      {"hex", V + "-9 1 0 0 0 0 13\r\n96\r\n0 1 0 8 3 0\r\n48006900\r\n", {{0, 0, {}, u"Hi"}}},
      {"raw", V + "0 1 0 8 0 0\r\n" + std::string("A\0\x29\x20", 4), {{0, 0, {}, u"A"}}},
      {"three paragraphs", V + "1 3 1 8 3 0\r\n6100\r\n6200\r\n6300\r\n",
       {{1, 1, {}, u"a"}, {1, 1, {}, u"b"}, {1, 1, {}, u"c"}}},
      {"continuing run", V + "0 1 0 8 3 0\r\n6100\r\n2 1 -1 9 3 0\r\n6200\r\n",
       {{0, 0, {}, u"a"}, {2, 0, {rvioSameAsPrev}, u"b"}}},
      {"line break and page break",
       V + "0 1 0 8 3 0\r\n6100\r\n0 1 0 12 3 0\r\n6200\r\n0 1 1 10 3 0\r\n6300\r\n",
       {{0, 0, {}, u"a"}, {0, 0, {rvioBR}, u"b"}, {0, 1, {rvioPageBreakBefore}, u"c"}}},
      {"empty text", V + "0 1 0 8 3 0\r\n\r\n", {{0, 0, {}, u""}}},
      {"NUL replaced in hex stays as written", V + "0 1 0 8 3 0\r\n3F00\r\n", {{0, 0, {}, u"?"}}},
  };
  // One document serves all the cases, so each load also has to clear what the case before it
  // left.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Load(c.bytes));
    ExpectShape(doc, c.want);
  }
}

TEST_F(RVFReadTest, TagsHintsAndStyleNames) {
  style.TextStyles()->GetItem(3)->SetStyleName(u"Head \"1\"");
  // A quote inside a quoted field is doubled, so "a ""b""" is read as a "b". The style may be
  // given by name instead of by number, and the name is looked up in the sheet: it gives 3 here. A
  // word without blanks needs no quotes. 2147483647 is kept as MaxInt and not refused as an
  // unknown style.
  std::string bytes = V + "0 1 0 8 3 \"a \"\"b\"\"\" \"the hint\"\r\n6100\r\n\"Head \"\"1\"\"\" 1 -1 9 3 0\r\n6200\r\n" +
                      "2147483647 1 1 8 3 plain\r\n6300\r\n";
  ASSERT_TRUE(Load(bytes));
  ExpectShape(doc, {{0, 0, {}, u"a"}, {3, 0, {rvioSameAsPrev}, u"b"}, {MaxInt, 1, {}, u"c"}});
  EXPECT_EQ(doc.Items()->At(0)->Tag(), u"a \"b\"");
  EXPECT_EQ(doc.Items()->At(0)->Hint(), u"the hint");
  EXPECT_EQ(doc.Items()->At(2)->Tag(), u"plain");
}

TEST_F(RVFReadTest, UnicodeLinesGiveOneItemPerSeparator) {
  ASSERT_TRUE(Load(ReadRVFFixture("read/unicode_lines.rvf")));
  ExpectShape(doc, {{0, 1, {}, u"ab"}, {0, 1, {}, u"\u0416"}, {0, 1, {}, u"c"}});
}

TEST_F(RVFReadTest, OldVersionTextIsConverted) {
  ASSERT_TRUE(Load(ReadRVFFixture("read/old_version.rvf")));
  ExpectShape(doc, {{0, 0, {}, u"caf\u00e9"}, {0, 0, {}, u"second"}, {0, 0, {rvioSameAsPrev}, u"more"}});
  // The expected shapes leave the Unicode option out although the item carries it, so it needs a
  // check of its own.
  EXPECT_TRUE(doc.Items()->At(0)->HasOption(rvioUnicode));
  EXPECT_EQ(doc.Items()->At(2)->Tag(), u"tag");
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwConvToUnicode));
}

TEST_F(RVFReadTest, Checkpoints) {
  ASSERT_TRUE(Load(ReadRVFFixture("read/checkpoints.rvf")));
  ASSERT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(doc.Items()->At(0)->Checkpoint(), nullptr);
  TRVCPInfo* cp = doc.Items()->At(1)->Checkpoint();
  ASSERT_NE(cp, nullptr);
  EXPECT_EQ(cp->Name, u"first");
  EXPECT_EQ(cp->Tag, u"cp tag");
  EXPECT_TRUE(cp->RaiseEvent);
  EXPECT_FALSE(cp->Persistent);
  EXPECT_EQ(doc.FirstCP, cp);
  // A checkpoint that no item follows has nothing to attach to. It waits in NotAddedCP, outside
  // the item list, but is already part of CPCount, which is why the count stays 2 when the append
  // below gives it an item.
  ASSERT_NE(doc.NotAddedCP, nullptr);
  EXPECT_EQ(doc.NotAddedCP->Name, u"last");
  EXPECT_TRUE(doc.NotAddedCP->Persistent);
  EXPECT_EQ(doc.CPCount, 2);

  // Appending: the pending checkpoint attaches to the first appended item.
  TBytesStream more(V + "0 1 0 8 3 0\r\n4300\r\n");
  TColor color;
  ASSERT_TRUE(doc.AppendRVFFromStream(more, 1, color, nullptr));
  EXPECT_EQ(doc.NotAddedCP, nullptr);
  ASSERT_NE(doc.Items()->At(2)->Checkpoint(), nullptr);
  EXPECT_EQ(doc.Items()->At(2)->Checkpoint()->Name, u"last");
  EXPECT_EQ(doc.CPCount, 2);
  EXPECT_EQ(doc.LastCP, doc.Items()->At(2)->Checkpoint());

  // Inserting in the middle links the new checkpoint between the others.
  ASSERT_TRUE(Insert(V + "-2 1 0 0 0 0\r\nmid\r\n0 1 0 8 3 0\r\n4D00\r\n", 2));
  EXPECT_EQ(doc.CPCount, 3);
  // Checkpoint numbers start at 0 and follow the order of the items: "first" on item 1, "mid" on
  // the inserted item 2, "last" on the item pushed on to 3. Linking the new one at the end of the
  // list would swap the last two.
  EXPECT_EQ(doc.GetCheckpointByNo(1)->Name, u"mid");
  EXPECT_EQ(doc.GetCheckpointByNo(2)->Name, u"last");
}

TEST_F(RVFReadTest, UnknownStylesFailOrBecomeZero) {
  while (style.TextStyles()->Count() > 5) style.DeleteTextStyle(style.TextStyles()->Count() - 1);
  // The sheet is cut to five styles so that the number used by the fixture file has no style
  // behind it.
  ASSERT_EQ(style.TextStyles()->Count(), 5);
  std::string bytes = ReadRVFFixture("read/style7.rvf");
  EXPECT_FALSE(Load(bytes));
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwConvUnknownStyles));
  EXPECT_EQ(doc.ItemCount(), 0);
  // The option decides between failing and repairing. Without it the unknown number ends the read
  // with no items; with it the number becomes 0, for the text style here and for paragraph 9
  // below. The warning is raised either way.
  props.RVFOptions.Include(rvfoConvUnknownStylesToZero);
  EXPECT_TRUE(Load(bytes));
  ExpectShape(doc, {{0, 0, {}, u"A"}});
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwConvUnknownStyles));
  // Paragraph styles likewise.
  EXPECT_TRUE(Load(V + "0 1 9 8 3 0\r\n4100\r\n"));
  ExpectShape(doc, {{0, 0, {}, u"A"}});
}

TEST_F(RVFReadTest, StreamEndingInAMarkerGetsEmptyText) {
  // List markers are not built yet: the stand-in kind carries their number.
  ASSERT_TRUE(Load(ReadRVFFixture("read/marker_last.rvf")));
  // A marker, style -11, may not end a document. The added empty text has style 0, takes the
  // marker's paragraph 1 and continues it, so no new paragraph appears.
  ExpectShape(doc, {{0, 0, {}, u"A"}, {-11, 1, {}, u""}, {0, 1, {rvioSameAsPrev}, u""}});
}

TEST_F(RVFReadTest, AppendAfterFullWidthStartsAParagraph) {
  doc.AddNL(u"x", 0, 1);
  doc.AddBreak();
  // The first record asks for paragraph 1, but the -1 passed to the append leaves the choice to
  // the end of the document. After a break, which fills the whole width, the text cannot continue
  // on the same line, so "A" starts a paragraph with the break's number 0 and "B" continues it.
  TBytesStream s(V + "0 1 1 8 3 0\r\n4100\r\n0 1 -1 9 3 0\r\n4200\r\n");
  TColor color;
  ASSERT_TRUE(doc.AppendRVFFromStream(s, -1, color, nullptr));
  ExpectShape(doc, {{0, 1, {}, u"x"}, {-1, 0, {}, u""}, {0, 0, {}, u"A"}, {0, 0, {rvioSameAsPrev}, u"B"}});
  // Appending with -1 after text continues its paragraph.
  TBytesStream s2(V + "1 1 1 8 3 0\r\n4300\r\n");
  ASSERT_TRUE(doc.AppendRVFFromStream(s2, -1, color, nullptr));
  EXPECT_TRUE(doc.Items()->At(4)->SameAsPrev());
  EXPECT_EQ(doc.Items()->At(4)->ParaNo, 0);
}

TEST_F(RVFReadTest, InsertNormalisesParagraphOfInsertion) {
  doc.AddNL(u"ab", 0, 1);
  doc.AddNL(u"cd", 0, -1);
  // "X" brings no paragraph of its own (-1) and continues the one it lands in, so it takes number
  // 1 from "ab". "cd" still continues the same paragraph after it.
  ASSERT_TRUE(Insert(V + "2 1 -1 9 3 0\r\n5800\r\n", 1));
  ExpectShape(doc, {{0, 1, {}, u"ab"}, {2, 1, {rvioSameAsPrev}, u"X"}, {0, 1, {rvioSameAsPrev}, u"cd"}});
  // A break inserted before a continuing run: the run then starts its own paragraph.
  ASSERT_TRUE(Insert(V + "-1 0 0 0 0 0\r\n", 2));
  ExpectShape(doc, {{0, 1, {}, u"ab"}, {2, 1, {rvioSameAsPrev}, u"X"}, {-1, 0, {}, u""}, {0, 1, {}, u"cd"}});
}

// ---- style blocks

TEST_F(RVFReadTest, TextStylesReplaceOrMerge) {
  std::string block1 = RVRawStrToHex(TextStylesBlock(style, {{u"A", clRed}, {u"B", clBlue}}));
  std::string block2 = RVRawStrToHex(TextStylesBlock(style, {{u"C", clGreen}}));
  // A -9 record carries document data instead of text. Its second field counts the lines that
  // follow, and its last field selects the kind of block: 1 is used for text styles, a name line
  // and then the collection as one hexadecimal line. The two items use the stream's numbers 0 and
  // 1, which only the first block covers.
  std::string bytes = V + "-9 2 0 0 0 0 1\r\nsheet\r\n" + block1 + "\r\n-9 2 0 0 0 0 1\r\nsheet\r\n" + block2 +
                      "\r\n0 1 0 8 3 0\r\n6100\r\n1 1 -1 9 3 0\r\n6200\r\n";
  // Replacing: each block replaces the styles again; numbers are taken as they are.
  TRVStyle sheet1;
  // This document gets a sheet of its own, because replacing would otherwise wipe the styles the
  // merging part below counts on.
  TTestRVData d1(&sheet1);
  d1.RootProps = &props;
  d1.FFlags = {rvflRoot};
  TBytesStream s1(bytes);
  TColor color;
  EXPECT_FALSE(d1.LoadRVFFromStream(s1, color, nullptr, nullptr));  // style 1 is gone with the second block
  EXPECT_EQ(sheet1.TextStyles()->Count(), 1);
  EXPECT_EQ(sheet1.TextStyles()->GetItem(0)->StyleName(), u"C");
  // The item of style 0 was complete before the record that failed, so it stays in the document.
  EXPECT_EQ(d1.ItemCount(), 1);

  // Merging: the second block is ignored, the items follow the map.
  Integer before = style.TextStyles()->Count();
  doc.AddNL(u"keep", 0, 0);
  ASSERT_TRUE(Insert(bytes, 1));
  // Only A and B are added, and C from the second block is not. The stream's 0 and 1 are
  // translated to wherever these two ended up, so the checks go through the sheet by name instead
  // of expecting fixed positions.
  EXPECT_EQ(style.TextStyles()->Count(), before + 2);
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(style.TextStyles()->GetItem(doc.Items()->At(1)->StyleNo)->StyleName(), u"A");
  EXPECT_EQ(style.TextStyles()->GetItem(doc.Items()->At(2)->StyleNo)->StyleName(), u"B");
  EXPECT_EQ(style.TextStyles()->GetItem(doc.Items()->At(2)->StyleNo)->Color(), clBlue);
}

TEST_F(RVFReadTest, TwoReadsWithDifferentSheetsBothMerge) {
  // Each of these streams has a sheet of two styles and one text in style 1, so number 1 means
  // "First" in one and "Second" in the next. A map left over from the previous read would point
  // the new item at the wrong style.
  auto stream = [&](const char16_t* name, TColor color) {
    return V + "-9 2 0 0 0 0 1\r\nsheet\r\n" + RVRawStrToHex(TextStylesBlock(style, {{u"Z", clBlack}, {UnicodeString(name), color}})) +
           "\r\n1 1 0 8 3 0\r\n6100\r\n";
  };
  doc.AddNL(u"keep", 0, 0);
  ASSERT_TRUE(Insert(stream(u"First", clRed), 1));
  ASSERT_TRUE(Insert(stream(u"Second", clLime), 2));
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(style.TextStyles()->GetItem(doc.Items()->At(1)->StyleNo)->StyleName(), u"First");
  EXPECT_EQ(style.TextStyles()->GetItem(doc.Items()->At(2)->StyleNo)->StyleName(), u"Second");
  EXPECT_EQ(style.TextStyles()->GetItem(doc.Items()->At(2)->StyleNo)->Color(), clLime);
  // A failed read releases its maps too: the next read maps with its own block only.
  EXPECT_FALSE(Insert(stream(u"Third", clAqua) + "0 1 -2 8 3 0\r\n", 3));
  // The failed insert had already placed its first item at index 3 before paragraph -2 was
  // refused, so this one goes to index 4. Its stream has no style block, so there is nothing to
  // map and number 1 is used as it stands.
  EXPECT_TRUE(Insert(V + "1 1 0 8 3 0\r\n6200\r\n", 4));
  EXPECT_EQ(doc.Items()->At(4)->StyleNo, 1);
}

TEST_F(RVFReadTest, ParagraphStylesLinkToTemplatesByName) {
  props.UseStyleTemplates = true;
  TRVStyleTemplate* normal = style.StyleTemplates()->Add();
  normal->SetName(u"Normal");
  TRVStyleTemplate* heading = style.StyleTemplates()->Add();
  heading->SetName(u"Heading X");
  heading->ParaStyle()->SetAlignment(rvaRight);
  // Marks alignment as a property this template defines. The paragraph style written below never
  // sets an alignment, so the rvaRight expected after the load can only come from the template.
  heading->SetValidParaProperties({rvpiAlignment});
  // Two paragraph styles: one naming the stream's template 77, one without a template.
  std::string block;
  {
    TParaInfos coll(style.GetParaStyleClass(), &style);
    coll.Add()->SetStyleTemplateId(77);
    coll.Add();
    TMemoryStream ms;
    {
      TWriter writer(ms);
      writer.WriteCollection(&coll);
    }
    block = RVRawStrToHex(ms.Bytes());
  }
  // Id 77 has meaning only inside the stream. The block of kind 11 ties it to the name "Heading
  // X", the name finds the template in this sheet, and the paragraph style ends up with that
  // template's local id.
  std::string bytes = V + "-9 2 0 0 0 0 11\r\nHeading X\r\n77\r\n-9 2 0 0 0 0 2\r\nsheet\r\n" + block +
                      "\r\n0 1 0 8 3 0\r\n4100\r\n";
  ASSERT_TRUE(Load(bytes));
  ASSERT_EQ(style.ParaStyles()->Count(), 2);
  EXPECT_EQ(style.ParaStyles()->GetItem(0)->StyleTemplateId(), heading->Id());
  EXPECT_EQ(style.ParaStyles()->GetItem(0)->Alignment(), rvaRight);
  EXPECT_EQ(style.ParaStyles()->GetItem(1)->StyleTemplateId(), normal->Id());
  // Without templates in use, read styles keep none.
  props.UseStyleTemplates = false;
  ASSERT_TRUE(Load(bytes));
  // -1 stands for no template: the 77 written in the stream is dropped, not kept as a number that
  // means nothing here.
  EXPECT_EQ(style.ParaStyles()->GetItem(0)->StyleTemplateId(), -1);
  // A second names block is refused.
  props.UseStyleTemplates = true;
  EXPECT_FALSE(Load(V + "-9 2 0 0 0 0 11\r\nA\r\n1\r\n-9 2 0 0 0 0 11\r\nB\r\n2\r\n"));
}

TEST_F(RVFReadTest, TemplatesOfANamesBlockAreFoundByTheFirstNameOfTheirId) {
  // The names block names the stream's templates by id: an id given twice is the first name's,
  // the last name's id counts as well, and an id without a name (or a name without a template
  // here) falls back to "Normal".
  props.UseStyleTemplates = true;
  for (const char16_t* name : {u"Normal", u"Heading X", u"Other", u"Last"})
    style.StyleTemplates()->Add()->SetName(name);
  const TRVStyleTemplateCollection* here = style.StyleTemplates();
  struct TCase {
    TRVStyleTemplateId StreamId;
    const char16_t* Want;
  } cases[] = {{77, u"Heading X"}, {9, u"Last"}, {5, u"Normal"}, {12, u"Normal"}};
  std::string block;
  {
    TParaInfos coll(style.GetParaStyleClass(), &style);
    for (const TCase& k : cases) coll.Add()->SetStyleTemplateId(k.StreamId);
    TMemoryStream ms;
    {
      TWriter writer(ms);
      writer.WriteCollection(&coll);
    }
    block = RVRawStrToHex(ms.Bytes());
  }
  // Eight lines make four pairs of name and id. 77 belongs to both "Heading X" and "Other", and
  // the first wins. 5 belongs to "Absent", which this sheet does not have, and 12 is not listed at
  // all, so both become "Normal". 9 comes from the very last line and is still found.
  const std::string bytes = V + "-9 8 0 0 0 0 11\r\nAbsent\r\n5\r\nHeading X\r\n77\r\nOther\r\n77\r\nLast\r\n9\r\n" +
                            "-9 2 0 0 0 0 2\r\nsheet\r\n" + block + "\r\n0 1 0 8 3 0\r\n4100\r\n";
  ASSERT_TRUE(Load(bytes));
  ASSERT_EQ(style.ParaStyles()->Count(), 4);
  for (Integer i = 0; i < 4; ++i)
    EXPECT_EQ(style.ParaStyles()->GetItem(i)->StyleTemplateId(), here->FindItemByName(cases[i].Want)->Id())
        << cases[i].StreamId;
}

// ---- the frame of a sub-document

TEST_F(RVFReadTest, SubDocumentFrame) {
  std::string body = V + "0 1 0 8 3 0\r\n4100\r\n";
  std::string frame(4, '\0');
  // The frame is a 4-byte size followed by that many bytes of document. The body here is 10 + 13 +
  // 6 = 29 bytes.
  uint32_t n = static_cast<uint32_t>(body.size());
  std::memcpy(frame.data(), &n, 4);
  TBytesStream ok(frame + body + "tail");
  doc.ReadRVFSubDoc(ok);
  ExpectShape(doc, {{0, 0, {}, u"A"}});
  // Reading stops at 4 + 29 = 33, right after the framed bytes. "tail" stays unread, so whatever
  // holds the sub-document can go on from there.
  EXPECT_EQ(ok.Position(), static_cast<Int64>(4 + body.size()));
  EXPECT_FALSE(doc.State.Contains(rvstLoadingAsSubDoc));

  // The size now claims 39 bytes where 29 follow.
  n += 10;  // longer than what follows
  std::memcpy(frame.data(), &n, 4);
  TBytesStream tooLong(frame + body);
  EXPECT_THROW(doc.ReadRVFSubDoc(tooLong), EReadError);
  // Here the size is right, 5 bytes for "0 1 0", but the content is not a complete record. A
  // sub-document has no return value to report that with, so it throws as well.
  TBytesStream damaged(std::string("\x05\0\0\0", 4) + "0 1 0");
  EXPECT_THROW(doc.ReadRVFSubDoc(damaged), EReadError);
  // The state flags have to be cleared on the way out of an exception too, or the next ordinary
  // read would be taken for part of an item.
  EXPECT_FALSE(doc.State.Contains(rvstLoadingAsPartOfItem));
}

// ---- layout, properties, parameters, units

TEST_F(RVFReadTest, LayoutPropertiesAndParameters) {
  props.RVFOptions.Include(rvfoLoadLayout);
  TRVLayoutInfo written;
  written.LeftMargin = 7;
  written.MaxTextWidth = 300;
  // The layout record by hand: kind 0, payload 25, six integers and the direction byte.
  std::string rec = std::string("\0\0\0\0\x19\0\0\0\x07\0\0\0", 12) + std::string(16, '\0') +
                    std::string("\x2C\x01\0\0\0", 5);
  std::string bytes = V + "-9 2 0 0 0 0 5\r\nAuthor=Me\r\nTitle=T\x01x\r\n-9 2 0 0 0 0 7\r\nTopMargin=2\r\nZoomPercent=150\r\n" +
                      "-9 2 0 0 0 0 3\r\n\r\n" + RVRawStrToHex(rec) + "\r\n0 1 0 8 3 0\r\n4100\r\n";
  TBytesStream s(bytes);
  TColor color;
  TRVLayoutInfo layout;
  ASSERT_TRUE(doc.LoadRVFFromStream(s, color, nullptr, &layout));
  // The payload is 6 * 4 + 1 = 25 (0x19) bytes. The first integer is the left margin 7, four zero
  // integers follow, and the sixth is 0x012C = 300, stored low byte first.
  EXPECT_TRUE(layout.Loaded);
  EXPECT_EQ(layout.LeftMargin, 7);
  EXPECT_EQ(layout.MaxTextWidth, 300);
  ASSERT_EQ(props.GetDocProperties()->Count(), 2);
  // A property takes one line of the stream, so a line break inside it cannot be written as such:
  // byte 1 stands in its place and is read back as a carriage return.
  EXPECT_EQ(props.GetDocProperties()->Get(1), u"Title=T\rx");
  EXPECT_EQ(props.GetDocParameters()->TopMargin(), 2);
  EXPECT_EQ(props.GetDocParameters()->ZoomPercent(), 150);
  // Appending (no style replacement) leaves them alone.
  TBytesStream again(bytes);
  ASSERT_TRUE(doc.AppendRVFFromStream(again, -1, color, nullptr));
  EXPECT_EQ(props.GetDocProperties()->Count(), 2);
}

// ---- damaged files: error or warning, the items read so far kept, invariants restored

TEST_F(RVFReadTest, DamagedFiles) {
  // Both are switched on for the files whose damage sits in a layout or template block.
  props.RVFOptions.Include(rvfoLoadLayout);
  props.UseStyleTemplates = true;
  // A refused file can still leave items: false together with "A" means the read failed after that
  // item was complete. An empty list means nothing was kept.
  struct Case {
    const char* file;
    bool ok;
    std::vector<const char16_t*> texts;  // the items kept
  } cases[] = {
      {"nul_in_line.rvf", false, {u"A"}},
      {"integer_overflow.rvf", false, {u"A"}},
      {"negative_count.rvf", false, {}},
      {"para_below_minus_one.rvf", false, {}},
      {"binary_block_too_long.rvf", false, {}},
      {"binary_block_negative.rvf", false, {}},
      {"layout_payload_short.rvf", false, {}},
      {"odd_trailing_byte.rvf", false, {}},
      {"end_inside_utf16.rvf", false, {u"A", u"B"}},
      {"end_inside_record.rvf", false, {u"A", u"B"}},
      {"missing_crlf_before_utf16.rvf", false, {}},
      {"option_bits.rvf", true, {u"A", u"B"}},
      {"read_type.rvf", false, {}},
      {"units.rvf", false, {}},
      // A resolution of -96 or 0 says nothing: the document keeps its own.
      {"resolution.rvf", true, {u"A"}},
      {"resolution_zero.rvf", true, {u"A"}},
      {"background_style.rvf", false, {}},
      {"doc_parameters_text.rvf", true, {u"A"}},
      {"bad_hex_text.rvf", false, {u"A", u"", u""}},
      {"odd_utf16_hex.rvf", false, {}},
      {"second_template_block.rvf", false, {}},
      {"not_a_collection.rvf", false, {}},
      {"unknown_kind.rvf", true, {u"A", u"B"}},
  };
  // The files run through one document, so a failed read must also leave it in a state from which
  // the next load starts cleanly.
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    TRVLayoutInfo layout;
    TBytesStream s(ReadRVFFixture(std::string("damaged/") + c.file));
    TColor color = clNone;
    EXPECT_EQ(doc.LoadRVFFromStream(s, color, nullptr, &layout), c.ok);
    ASSERT_EQ(doc.ItemCount(), static_cast<Integer>(c.texts.size()));
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(doc.Items()->At(static_cast<Integer>(i))->ItemText, c.texts[i]);
    // Paragraph invariants: the first item starts a paragraph, options stay in their six bits
    // and never contradict each other.
    for (Integer i = 0; i < doc.ItemCount(); ++i) {
      TCustomRVItemInfo* item = doc.Items()->At(i);
      EXPECT_EQ(item->ItemOptions().Bits() & ~63u, 0u);
      if (i == 0) { EXPECT_FALSE(item->SameAsPrev() || item->BR()); }
      if (item->SameAsPrev()) { EXPECT_FALSE(item->BR() || item->PageBreakBefore()); }
      if (item->StyleNo == -11) { EXPECT_LT(i + 1, doc.ItemCount()); }
    }
  }
  // The two-item file with options 255 and 6: masked, and the contradicting flags settled.
  TBytesStream s(ReadRVFFixture("damaged/option_bits.rvf"));
  TColor color;
  ASSERT_TRUE(doc.LoadRVFFromStream(s, color, nullptr, nullptr));
  // Of the low three bits, 1 continues the previous item, 2 is the page break and 4 the line
  // break, so the file's 6 = 2 + 4 has to come out as 2.
  EXPECT_EQ(doc.Items()->At(1)->ItemOptions().Bits() & 7u, 2u);  // page break wins over the line break
  TBytesStream p(ReadRVFFixture("damaged/doc_parameters_text.rvf"));
  ASSERT_TRUE(doc.LoadRVFFromStream(p, color, nullptr, nullptr));
  EXPECT_EQ(props.GetDocParameters()->TopMargin(), 2);
}

TEST_F(RVFReadTest, ExtraDocumentsNestOnlySoDeep) {
  // A chain of extra documents, each stream holding the next one's as a binary block: the
  // nesting ends at the bound, not with the stack.
  std::vector<std::unique_ptr<TTestRVData>> docs;
  // Four levels beyond the bound, so that a full chain has to be refused.
  const int depth = RVFMaxNestingDepth + 4;
  for (int i = 0; i < depth; ++i) {
    // The list in the properties holds plain pointers. Keeping each document behind its own
    // unique_ptr means its address does not move when the vector grows.
    docs.push_back(std::make_unique<TTestRVData>(&style));
    docs.back()->RootProps = &props;
    docs.back()->FFlags = {rvflRoot};
    props.GetExtraDocumentsList()->AddObject(UnicodeString(u"d") + IntToStr(i), docs.back().get());
  }
  // Builds the stream from the inside out. The innermost one is a single text "A"; each turn wraps
  // the result as the binary block of the next outer level, with its 4-byte size in front, and
  // adds a text after it. With 4 levels the outer stream holds d0, which holds d1, and so on down
  // to d3, which gets the plain text.
  auto nest = [&](int levels) {
    std::string inner = V + "0 1 0 8 3 0\r\n4100\r\n";
    for (int level = levels - 1; level >= 0; --level) {
      std::string size(4, '\0');
      uint32_t n = static_cast<uint32_t>(inner.size());
      std::memcpy(size.data(), &n, 4);
      inner = V + "-9 2 0 0 2 0 8\r\nd" + std::to_string(level) + "\r\n" + size + inner + "0 1 0 8 3 0\r\n4100\r\n";
    }
    return inner;
  };
  EXPECT_TRUE(Load(nest(4)));
  EXPECT_EQ(docs[3]->ItemCount(), 1);
  // The refusal happens deep inside, and each level has to pass it outwards for the outermost read
  // to return false.
  EXPECT_FALSE(Load(nest(depth)));
  // A document never reads into itself while it is being read (d1 holding d0 again).
  std::string size(4, '\0');
  // The block for d0 is complete in itself: its size 0x0A = 10 is exactly the length of V. That
  // leaves the second entry into d0 as the reason for the failure.
  std::string selfRef = V + "-9 2 0 0 2 0 8\r\nd0\r\n" + std::string("\x0A\0\0\0", 4) + V;
  std::string outer = V + "-9 2 0 0 2 0 8\r\nd1\r\n";
  uint32_t n = static_cast<uint32_t>(selfRef.size());
  std::memcpy(size.data(), &n, 4);
  // The nesting is doc, d0, d1, d0. The lambda frames the stream of d0, which in turn contains
  // d1's block with selfRef inside.
  TBytesStream s(V + "-9 2 0 0 2 0 8\r\nd0\r\n" + [&] {
    std::string d0 = outer + size + selfRef;
    std::string sz(4, '\0');
    uint32_t m = static_cast<uint32_t>(d0.size());
    std::memcpy(sz.data(), &m, 4);
    return sz + d0;
  }());
  TColor color;
  EXPECT_FALSE(doc.LoadRVFFromStream(s, color, nullptr, nullptr));
  // The list still points at documents that die with this test's locals, while the properties live
  // on in the fixture until later, so it is dropped first.
  props.SetExtraDocumentsList(nullptr);
}

TEST_F(RVFReadTest, ProgressOfLongReads) {
  struct TEvents : TRVDataRootEvents {
    TEvents() : TRVDataRootEvents(nullptr) {}
    bool IsOnProgressAssigned() override { return true; }
    void DoProgress(TRVLongOperation op, TRVProgressStage stage, Byte) override {
      EXPECT_EQ(op, rvloRVFRead);
      stages.push_back(stage);
    }
    std::vector<TRVProgressStage> stages;
  } events;
  class TEvDoc : public TTestRVData {
   public:
    using TTestRVData::TTestRVData;
    // The document asks this method for its events, so overriding it is enough to route progress
    // to the recorder. The recorder is held by reference and must outlive the document.
    TRVDataRootEvents* GetRootEvents() override { return &Ev; }
    TEvents& Ev;
    TEvDoc(TRVStyle* s, TEvents& e) : TTestRVData(s), Ev(e) {}
  } d(&style, events);
  d.RootProps = &props;
  // Progress is reported only for long reads, so the stream is grown past 1000000 bytes. Each
  // record adds 13 + 400 + 2 = 415 bytes, which takes about 2410 of them.
  std::string big = V;
  while (big.size() <= 1000000) big += "0 1 0 8 3 0\r\n" + std::string(400, '4') + "\r\n";
  TBytesStream s(big);
  TColor color;
  ASSERT_TRUE(d.LoadRVFFromStream(s, color, nullptr, nullptr));
  ASSERT_GE(events.stages.size(), 3u);
  EXPECT_EQ(events.stages.front(), rvpstgStarting);
  EXPECT_EQ(events.stages.back(), rvpstgEnding);
  // A start, an end and at most 100 steps between them, however many records the stream has.
  EXPECT_LE(events.stages.size(), 102u);
  events.stages.clear();
  TBytesStream small(V + "0 1 0 8 3 0\r\n4100\r\n");
  ASSERT_TRUE(d.LoadRVFFromStream(small, color, nullptr, nullptr));
  // A short read stays silent altogether, without even a start and an end.
  EXPECT_TRUE(events.stages.empty());
}

TEST_F(RVFReadTest, Background) {
  struct TBack : IRVFBackgroundTarget {
    void SetStyleOrdinal(Integer v) override { Style = v; }
    void SetImage(std::unique_ptr<TGraphic> v) override {
      ++Images;
      HasImage = v != nullptr;
    }
    // The starting values are ones the reader would not deliver here, so an untouched target can
    // be told from one that was set: Style stays -1 without a call, and HasImage turns false only
    // when a null picture is passed.
    Integer Style = -1, Images = 0;
    bool HasImage = true;
  } back;
  // The last two fields are the background style, 3, and the colour, 255. The line count 0 means
  // that no picture follows, which arrives at the target as a null image.
  std::string bytes = V + "-7 0 -1 0 0 0 3 255\r\n0 1 0 8 3 0\r\n4100\r\n";
  TColor color = clNone;
  TBytesStream s1(bytes);
  ASSERT_TRUE(doc.LoadRVFFromStream(s1, color, &back, nullptr));
  EXPECT_EQ(back.Style, -1);  // not asked for
  props.RVFOptions.Include(rvfoLoadBack);
  TBytesStream s2(bytes);
  ASSERT_TRUE(doc.LoadRVFFromStream(s2, color, &back, nullptr));
  EXPECT_EQ(back.Style, 3);
  EXPECT_EQ(color, TColor(255));
  EXPECT_FALSE(back.HasImage);
  // A picture line that is not hexadecimal fails the read.
  TBytesStream s3(V + "-7 2 0 0 0 0 1 0\r\nTBitmap\r\nXY\r\n");
  EXPECT_FALSE(doc.LoadRVFFromStream(s3, color, &back, nullptr));
}

// ---- merging and normalising

TEST_F(RVFReadTest, MergingNeighbours) {
  TFontInfo* wide = style.TextStyles()->GetItem(2);
  // Gives empty text of this style a width. An empty run is normally swallowed when its neighbours
  // merge, but one that takes up space has to stay.
  wide->SetEmptyWidth(10);
  style.TextStyles()->GetItem(3)->SetProtection({rvprConcateProtect});
  struct Case {
    const char* name;
    std::function<void(TTestRVData&)> build;
    std::vector<const char16_t*> texts;
  } cases[] = {
      {"same style, tag and hint", [](TTestRVData& d) { d.AddNL(u"ab", 0, 0); d.AddNL(u"cd", 0, -1); }, {u"abcd"}},
      {"hints differ",
       [](TTestRVData& d) {
         d.AddNL(u"ab", 0, 0);
         d.AddNL(u"cd", 0, -1);
         d.Items()->At(1)->SetHint(u"h");
       },
       {u"ab", u"cd"}},
      {"tags differ", [](TTestRVData& d) { d.AddNLTag(u"ab", 0, 0, u"t"); d.AddNL(u"cd", 0, -1); }, {u"ab", u"cd"}},
      {"new paragraph", [](TTestRVData& d) { d.AddNL(u"ab", 0, 0); d.AddNL(u"cd", 0, 0); }, {u"ab", u"cd"}},
      {"empty item between",
       [](TTestRVData& d) { d.AddNL(u"ab", 0, 0); d.AddNL(u"", 1, -1); d.AddNL(u"cd", 0, -1); }, {u"abcd"}},
      {"wide empty item stays",
       [](TTestRVData& d) { d.AddNL(u"ab", 0, 0); d.AddNL(u"", 2, -1); d.AddNL(u"cd", 0, -1); },
       {u"ab", u"", u"cd"}},
      {"protected runs stay", [](TTestRVData& d) { d.AddNL(u"ab", 3, 0); d.AddNL(u"cd", 3, -1); }, {u"ab", u"cd"}},
      {"checkpoint on the second run",
       [](TTestRVData& d) {
         d.AddNL(u"ab", 0, 0);
         d.AddNamedCheckpoint(u"cp");
         d.AddNL(u"cd", 0, -1);
       },
       {u"ab", u"cd"}},
      {"empty item with a checkpoint before one with its own",
       [](TTestRVData& d) {
         d.AddNamedCheckpoint(u"one");
         d.AddNL(u"", 0, 0);
         d.AddNamedCheckpoint(u"two");
         d.AddNL(u"cd", 1, -1);
       },
       {u"", u"cd"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTestRVData d(&style);
    c.build(d);
    // Merging may move a checkpoint to another item but may not lose one, so the count is compared
    // before and after.
    Integer cps = d.CPCount;
    d.MassSimpleConcateAll();
    ASSERT_EQ(d.ItemCount(), static_cast<Integer>(c.texts.size()));
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(d.Items()->At(static_cast<Integer>(i))->ItemText, c.texts[i]);
    EXPECT_EQ(d.CPCount, cps);
  }
  // An empty first item gives its checkpoint and paragraph to the run after it.
  TTestRVData d(&style);
  d.AddNamedCheckpoint(u"cp");
  d.AddNL(u"", 0, 1);
  d.AddNL(u"x", 1, -1);
  d.MassSimpleConcateAll();
  ExpectShape(d, {{1, 1, {}, u"x"}});
  ASSERT_NE(d.Items()->At(0)->Checkpoint(), nullptr);
  // The list of checkpoints has to lead to the item that survived, not to the empty one that was
  // removed.
  EXPECT_EQ(d.FirstCP, d.Items()->At(0)->Checkpoint());
}

// Merging a range at once leaves the document as merging its pairs one by one from the end does
// (each merge taking its item out of the list before the next): the same items, texts, paragraph
// properties and checkpoints, on random runs of text (empty, wide, protected, tagged, with hints)
// between breaks.
TEST_F(RVFReadTest, MergingARangeAtOnceEqualsMergingPairByPair) {
  style.TextStyles()->GetItem(2)->SetEmptyWidth(10);
  style.TextStyles()->GetItem(3)->SetProtection({rvprConcateProtect});
  // Two documents built from the same seed have to be identical. The generator's sequence is fixed
  // by the standard, and the draws are reduced with a plain remainder, so a failing seed can be
  // repeated.
  auto build = [](TTestRVData& d, uint32_t seed) {
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return Integer(rng() % 100) < percent; };
    const Integer count = 1 + Integer(rng() % 40);
    for (Integer i = 0; i < count; ++i) {
      if (chance(10)) d.AddNamedCheckpoint(u"cp" + IntToStr(i));
      if (chance(10)) {
        d.AddBreak();
        continue;
      }
      const Integer styleNo = chance(70) ? Integer(rng() % 2) : 2 + Integer(rng() % 2);
      const TRVUnicodeString text = chance(35) ? u"" : TRVUnicodeString(1 + rng() % 3, char16_t(u'a' + i % 26));
      // The first item always gets a paragraph number, since there is nothing before it to
      // continue.
      const Integer paraNo = i == 0 || chance(20) ? Integer(rng() % 2) : -1;
      if (chance(10))
        d.AddNLTag(text, styleNo, paraNo, u"t");
      else
        d.AddNL(text, styleNo, paraNo);
      if (chance(5)) d.Items()->Last()->SetHint(u"h");
    }
  };
  // Turns a document into one string for comparison: the saved stream, then each checkpoint with
  // the index of its item, then the linked list in its own order, then the count. "unlinked" shows
  // up when a checkpoint does not point back at the item carrying it.
  auto state = [](TTestRVData& d) {
    TMemoryStream ms;
    EXPECT_TRUE(d.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true));
    std::string out = ms.Bytes();
    for (Integer i = 0; i < d.ItemCount(); ++i)
      if (TRVCPInfo* cp = d.Items()->At(i)->Checkpoint())
        out += "|cp " + UnicodeToUTF8(cp->Name) + " at " + std::to_string(i) + (cp->ItemInfo == d.Items()->At(i) ? "" : " unlinked");
    for (TRVCPInfo* cp = d.FirstCP; cp; cp = cp->Next) out += "|list " + UnicodeToUTF8(cp->Name);
    return out + "|count " + std::to_string(d.CPCount);
  };
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    TTestRVData merged(&style), reference(&style);
    build(merged, seed);
    build(reference, seed);
    // The whole document, or a part of it (a load appends from the item before its first one).
    const Integer n = merged.ItemCount();
    // The range is cut at one end for some seeds. With 10 items, seed 9 gives first = 9 % 10 - 1 =
    // 8, seed 5 gives last = 9 - 2 = 7, and seed 30 gives first = -1, which lies before the first
    // item and has to act like 0.
    const Integer first = seed % 3 == 0 ? Integer(seed % n) - 1 : 0, last = seed % 5 == 0 ? n - 1 - Integer(seed % 3) : n - 1;
    merged.MassSimpleConcateRange(first, last);
    // Going from the end towards the front keeps the indices still to be visited valid, because a
    // merge removes only the later item of its pair.
    for (Integer i = std::min(last, n - 1); i > std::max<Integer>(first, 0); --i)
      if (reference.CanConcateWithNext(i - 1, nullptr, true, false, nullptr)) reference.ConcateWithNext(i - 1, nullptr, nullptr);
    ASSERT_EQ(state(merged), state(reference));
  }
}

TEST_F(RVFReadTest, NormalizeDocument) {
  // Adds the marker exactly as given, without the empty text it needs after it, so that
  // NormalizeDocument has something to complete.
  auto marker = [&](TTestRVData& d) {
    auto m = RVCreateItemByStyleNo(-11, &d);
    m->ParaNo = 1;
    d.AddItemAsIs(u"", std::move(m));
  };
  {
    TTestRVData d(&style);
    d.AddNL(u"a", 0, 0);
    // The first item cannot continue anything, so normalising has to clear this flag. "c" keeps
    // its own, and its different style keeps it from merging into "ab".
    d.Items()->At(0)->SetSameAsPrev(true);
    d.AddNL(u"b", 0, -1);
    d.AddNL(u"c", 1, -1);
    d.NormalizeDocument(0, true);
    ExpectShape(d, {{0, 0, {}, u"ab"}, {1, 0, {rvioSameAsPrev}, u"c"}});
  }
  {
    TTestRVData d(&style);
    marker(d);
    marker(d);
    d.NormalizeDocument(0, false);
    // Each marker gets its own empty text, also the one in the middle: the following marker starts
    // a new paragraph and does not count as content for the one before.
    ExpectShape(d, {{-11, 1, {}, u""}, {0, 1, {rvioSameAsPrev}, u""}, {-11, 1, {}, u""}, {0, 1, {rvioSameAsPrev}, u""}});
  }
  {
    // A break after a marker keeps its own paragraph: an empty text completes the marker's.
    TTestRVData d(&style);
    marker(d);
    auto brk = RVCreateItemByStyleNo(-1, &d);
    brk->ParaNo = 0;
    d.AddItemAsIs(u"", std::move(brk));
    d.NormalizeDocument(0, false);
    ExpectShape(d, {{-11, 1, {}, u""}, {0, 1, {rvioSameAsPrev}, u""}, {-1, 0, {}, u""}});
  }
  {
    // An empty line start hands its break and checkpoint to the next run.
    TTestRVData d(&style);
    d.AddNL(u"a", 0, 0);
    d.AddNamedCheckpoint(u"cp");
    d.AddNL(u"", 0, 0);
    d.Items()->At(1)->SetBR(true);
    d.AddNL(u"b", 1, -1);
    d.NormalizeDocument(0, false);
    ExpectShape(d, {{0, 0, {}, u"a"}, {1, 0, {rvioBR}, u"b"}});
    ASSERT_NE(d.Items()->At(1)->Checkpoint(), nullptr);
    // The checkpoint has moved to "b" and was not copied, so there is still just one.
    EXPECT_EQ(d.CPCount, 1);
  }
}

TEST_F(RVFReadTest, LoadRTFWithoutReaderProperties) {
  doc.AddNL(u"x", 0, 0);
  TBytesStream s("{\\rtf1 hi}");
  EXPECT_EQ(doc.LoadRTFFromStream(s), rtf_ec_Assertion);
  // The file does not exist, yet the result is the same as for the stream: the missing reader
  // properties are reported before any trouble with the file, and the document keeps its one item.
  EXPECT_EQ(doc.LoadRTF(u"/nonexistent.rtf"), rtf_ec_Assertion);
  EXPECT_EQ(doc.ItemCount(), 1);
}

}  // namespace
