// Reading RTF lists: list tables and old-style paragraph numbering become list styles and
// marker items (only where styles may be added), level texts become safe formats, overrides
// restart their first marker only, and a second load reuses the styles of the first; the
// hyperlink and merge fields around runs, bookmarks as checkpoints, picture sizes, sequences,
// page fields, headers and footers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Classes.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "IniFiles.h"
#include "Picture.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVFieldItems.h"
#include "RVGraphicItem.h"
#include "RVSeqItem.h"
#include "RVItem.h"
#include "RVListInfo.h"
#include "RVRTFImport.h"
#include "RVMarker.h"
#include "RVRTFProps.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "MarkerNumberingScan.h"
#include "RVNote.h"
#include "ToolOutput.h"
#include "VazeVeda.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

// A root that numbers its markers, as a viewer's document does.
class TListRoot : public TListFormattedData {
 public:
  explicit TListRoot(TRVStyle* style) : TListFormattedData(style) { Flags = {rvflRoot}; }
};

TRVRTFErrorCode ReadListRTF(TCustomRVData& doc, const std::string& rtf, TRVReaderStyleMode mode = rvrsAddIfNeeded) {
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(mode);
  props.SetParaStyleMode(mode);
  TMemoryStream ms;
  ms.WriteString(rtf);
  ms.SetPosition(0);
  return props.ReadFromStream(ms, &doc, false);
}

std::vector<TRVMarkerItemInfo*> Markers(TCustomRVData& doc) {
  std::vector<TRVMarkerItemInfo*> r;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(i))) r.push_back(m);
  return r;
}

const char* const kFontTable = "{\\fonttbl{\\f0 Arial;}}";

// A list of one decimal level whose level text is given as RTF.
std::string OneLevelList(Integer id, const std::string& levelText) {
  return "{\\list\\listtemplateid" + std::to_string(id) +
         "{\\listlevel\\levelnfc0\\levelstartat1\\fi-360\\li720\\tx720{\\leveltext" + levelText +
         ";}{\\levelnumbers\\'01;}}\\listid" + std::to_string(id) + "}";
}

std::string TwoIdenticalLists() {
  return std::string("{\\rtf1") + kFontTable + "{\\*\\listtable" + OneLevelList(1, "\\'02\\'00.") +
         OneLevelList(2, "\\'02\\'00.") +
         "}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
         "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
         "\\pard\\ls1\\fi-360\\li720\\fs24 one\\par\\pard\\ls2\\fi-360\\li720\\fs24 two\\par}";
}

TEST(RTFImportLists, ListTableMapsEachListToItsOwnStyleAndReusesThem) {
  TRVStyle style;
  TListRoot doc(&style);
  const Integer before = style.ListStyles()->Count();
  ASSERT_EQ(ReadListRTF(doc, TwoIdenticalLists()), rtf_ec_OK);
  ASSERT_EQ(style.ListStyles()->Count(), before + 2);
  auto m = Markers(doc);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0]->ListNo, before);
  EXPECT_EQ(m[1]->ListNo, before + 1);
  EXPECT_EQ(m[0]->Level, 0);
  TRVListLevel* lv = (*(*style.ListStyles())[before]->Levels())[0];
  EXPECT_EQ(lv->ListType(), rvlstDecimal);
  EXPECT_EQ(lv->FormatString(), u"%s.");
  EXPECT_FALSE((*style.ListStyles())[before]->Standard());
  // The marker's paragraph and its text share one paragraph style.
  EXPECT_EQ(doc.GetItem(0)->ParaNo, doc.GetItem(1)->ParaNo);
  EXPECT_EQ(doc.GetItemTextW(1), u"one");

  // A second load into a style sheet that holds both: nothing new, both styles used again.
  TListRoot doc2(&style);
  ASSERT_EQ(ReadListRTF(doc2, TwoIdenticalLists()), rtf_ec_OK);
  EXPECT_EQ(style.ListStyles()->Count(), before + 2);
  auto m2 = Markers(doc2);
  ASSERT_EQ(m2.size(), 2u);
  EXPECT_EQ(m2[0]->ListNo, before);
  EXPECT_EQ(m2[1]->ListNo, before + 1);
}

TEST(RTFImportLists, LevelTextsBecomeSafeFormats) {
  struct TCase {
    const char* LevelText;
    const char16_t* Format;
  };
  const TCase cases[] = {
      {"\\'03\\'00.\\'01", u"%s.%1:s"},
      {"\\'02\\'00%", u"%s%%"},
      {"\\'01\\u8226 ?", u"\u2022"},
  };
  for (const TCase& c : cases) {
    TRVStyle style;
    TListRoot doc(&style);
    const Integer before = style.ListStyles()->Count();
    const std::string rtf = std::string("{\\rtf1") + kFontTable + "{\\*\\listtable" + OneLevelList(7, c.LevelText) +
                            "}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
                            "\\pard\\ls1\\fi-360\\li720 x\\par}";
    ASSERT_EQ(ReadListRTF(doc, rtf), rtf_ec_OK) << c.LevelText;
    ASSERT_EQ(style.ListStyles()->Count(), before + 1) << c.LevelText;
    EXPECT_EQ((*(*style.ListStyles())[before]->Levels())[0]->FormatString(), c.Format) << c.LevelText;
  }
}

TEST(RTFImportLists, OverrideRestartsOnlyItsFirstMarker) {
  TRVStyle style;
  TListRoot doc(&style);
  const std::string rtf = std::string("{\\rtf1") + kFontTable + "{\\*\\listtable" + OneLevelList(3, "\\'02\\'00.") +
                          "}{\\*\\listoverridetable{\\listoverride\\listid3\\listoverridecount1"
                          "{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls1}}"
                          "\\pard\\ls1\\fi-360\\li720 a\\par\\pard\\ls1\\fi-360\\li720 b\\par}";
  ASSERT_EQ(ReadListRTF(doc, rtf), rtf_ec_OK);
  auto m = Markers(doc);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_TRUE(m[0]->Reset);
  EXPECT_EQ(m[0]->StartFrom, 5);
  EXPECT_FALSE(m[1]->Reset);
  EXPECT_EQ(m[1]->StartFrom, 1);
  // The numbers the loaded document shows.
  EXPECT_EQ(m[0]->Counter, 5);
  EXPECT_EQ(m[1]->Counter, 6);
  EXPECT_EQ(m[1]->DisplayString, u"6.");
}

TEST(RTFImportLists, OldStyleNumberingRunsShareAStyleAndRestartAfterAPlainParagraph) {
  TRVStyle style;
  TListRoot doc(&style);
  const Integer before = style.ListStyles()->Count();
  const std::string para = "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxta .}}"
                           "\\fi-360\\li720 ";
  const std::string rtf = std::string("{\\rtf1") + kFontTable + "\\pard plain\\par" + para + "a\\par" + para +
                          "b\\par\\pard plain\\par" + para + "c\\par}";
  ASSERT_EQ(ReadListRTF(doc, rtf), rtf_ec_OK);
  auto m = Markers(doc);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m[0]->Reset);
  EXPECT_FALSE(m[1]->Reset);
  EXPECT_TRUE(m[2]->Reset);
  EXPECT_EQ(m[0]->ListNo, before);
  EXPECT_EQ(m[1]->ListNo, before);
  EXPECT_EQ(m[2]->ListNo, before);
  EXPECT_EQ(m[0]->Counter, 1);
  EXPECT_EQ(m[1]->Counter, 2);
  EXPECT_EQ(m[2]->Counter, 1);
  EXPECT_EQ(m[1]->DisplayString, u"2.");
  EXPECT_EQ(style.ListStyles()->Count(), before + 1);
  TRVListLevel* lv = (*(*style.ListStyles())[before]->Levels())[0];
  EXPECT_EQ(lv->ListType(), rvlstDecimal);
  EXPECT_EQ(lv->FormatString(), u"%s.");
}

TEST(RTFImportLists, BadReferencesAndClosestModeGiveNoMarkers) {
  struct TCase {
    std::string Rtf;
    TRVReaderStyleMode Mode;
  };
  const std::string list = std::string("{\\rtf1") + kFontTable + "{\\*\\listtable" + OneLevelList(1, "\\'02\\'00.") +
                           "}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
                           "{\\listoverride\\listid99\\listoverridecount0\\ls2}}";
  const TCase cases[] = {
      {list + "\\pard\\ls1\\fi-360\\li720 a\\par}", rvrsUseClosest},
      {list + "\\pard\\ls2\\fi-360\\li720 a\\par}", rvrsAddIfNeeded},
      {list + "\\pard\\ls1\\ilvl40\\fi-360\\li720 a\\par}", rvrsAddIfNeeded},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TRVStyle style;
    TListRoot doc(&style);
    const Integer before = style.ListStyles()->Count();
    ASSERT_EQ(ReadListRTF(doc, cases[i].Rtf, cases[i].Mode), rtf_ec_OK) << i;
    if (i < 2) {
      EXPECT_TRUE(Markers(doc).empty()) << i;
      if (i == 0) {
        EXPECT_EQ(style.ListStyles()->Count(), before);
      }
    } else {
      // A level beyond the nine a list may have reads as the deepest one.
      auto m = Markers(doc);
      ASSERT_EQ(m.size(), 1u);
      EXPECT_EQ(m[0]->Level, 8);
    }
  }
}

// The root events of an application that records what the hyperlink and merge-field hooks get.
class TLinkEvents : public TRVDataRootEvents {
 public:
  TLinkEvents() : TRVDataRootEvents(nullptr) {}
  void ReadHyperlink(TPersistent*, UnicodeString& Target, UnicodeString& Extras, TRVLoadFormat, Integer& StyleNo,
                     TRVTag&, TRVUnicodeString& ItemName) override {
    Links.push_back({Target, Extras, ItemName});
    if (AnswerStyleNo) StyleNo = *AnswerStyleNo;
  }
  const Integer* AnswerStyleNo = nullptr;
  bool IsOnReadMergeFieldAssigned() override { return true; }
  void ReadMergeField(TPersistent*, const UnicodeString& FieldName, const UnicodeString&, TRVLoadFormat, Integer&,
                      TRVTag&, TRVUnicodeString& ItemName) override {
    Fields.push_back({FieldName, UnicodeString(), ItemName});
  }
  struct TCall {
    UnicodeString Name, Extras, Text;
  };
  std::vector<TCall> Links, Fields;
};

TEST(RTFImportLinks, HyperlinkFieldsGiveTargetsAndTips) {
  struct TCase {
    std::string Instruction;
    bool PercentEncoded;
    const char16_t* Target;
    const char16_t* Hint;
  };
  const TCase cases[] = {
      {"HYPERLINK \"http://a.b/x%20y\" \\\\o \"tip\"", false, u"http://a.b/x y", u"tip"},
      {"HYPERLINK \"http://a.b/x%20y\" \\\\o \"tip\"", true, u"http://a.b/x%20y", u"tip"},
      {"HYPERLINK \\\\l \"sec\"", false, u"#sec", u""},
      {"REF bm \\\\h", false, u"#bm", u""},
      {"PAGEREF bm", false, u"#bm", u""},
  };
  for (const TCase& c : cases) {
    TRVStyle style;
    TListRoot doc(&style);
    TLinkEvents events;
    doc.RootEvents = &events;
    if (c.PercentEncoded) doc.Options = doc.Options + rvoPercentEncodedURL;
    const std::string rtf = "{\\rtf1 a{\\field{\\*\\fldinst " + c.Instruction + "}{\\fldrslt link}} b}";
    ASSERT_EQ(ReadListRTF(doc, rtf, rvrsUseClosest), rtf_ec_OK) << c.Instruction;
    ASSERT_EQ(events.Links.size(), 1u) << c.Instruction;
    EXPECT_EQ(events.Links[0].Name, c.Target) << c.Instruction;
    EXPECT_EQ(events.Links[0].Text, u"link");
    ASSERT_EQ(doc.ItemCount(), 3) << c.Instruction;
    EXPECT_EQ(doc.GetItem(1)->Hint(), c.Hint) << c.Instruction;
    // Under the closest mode a link run only gets a hypertext style.
    EXPECT_TRUE((*style.TextStyles())[doc.GetItem(1)->StyleNo]->Jump()) << c.Instruction;
    EXPECT_FALSE((*style.TextStyles())[doc.GetItem(0)->StyleNo]->Jump()) << c.Instruction;
  }
}

TEST(RTFImportLinks, ClosestModeWithoutAHypertextStyleGivesStyleZero) {
  TRVStyle style;
  for (Integer i = 0; i < style.TextStyles()->Count(); ++i) (*style.TextStyles())[i]->SetJump(false);
  const Integer count = style.TextStyles()->Count();
  TListRoot doc(&style);
  ASSERT_EQ(ReadListRTF(doc, "{\\rtf1 {\\b a}{\\field{\\*\\fldinst HYPERLINK \"http://a.b/\"}{\\fldrslt {\\b link}}}}",
                        rvrsUseClosest),
            rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(doc.GetItemStyle(1), 0);
  EXPECT_EQ(style.TextStyles()->Count(), count);
}

TEST(RTFImportLinks, ALabelInALinkKeepsItsKind) {
  // A handler answering a text style for every link: runs take it, a sequence stays a sequence.
  TRVStyle style;
  TListRoot doc(&style);
  TLinkEvents events;
  const Integer zero = 0;
  events.AnswerStyleNo = &zero;
  doc.RootEvents = &events;
  ASSERT_EQ(ReadListRTF(doc, "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://a.b/\"}{\\fldrslt x"
                             "{\\field{\\*\\fldinst SEQ Figure}{\\fldrslt 1}}}}}"),
            rtf_ec_OK);
  ASSERT_EQ(events.Links.size(), 2u);
  ASSERT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(doc.GetItemStyle(0), 0);
  auto* seq = dynamic_cast<TRVSeqItemInfo*>(doc.GetItem(1));
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->StyleNo, -202);
}

TEST(RTFImportLinks, RelativeLinksTakeTheBase) {
  EXPECT_EQ(RVRTFMakeLinkAbsolute(u"pic/a.html", u"/docs/"), u"/docs/pic/a.html");
  EXPECT_EQ(RVRTFMakeLinkAbsolute(u"/x", u"http://h.org/a/"), u"http://h.org/x");
  for (const char16_t* kept : {u"", u"#top", u"//srv/share", u"\\\\srv\\share", u"http://x.org/", u"c:\\a.txt"})
    EXPECT_EQ(RVRTFMakeLinkAbsolute(kept, u"/docs/"), kept);
}

TEST(RTFImportLinks, MergeFieldsNameTheirRuns) {
  TRVStyle style;
  TListRoot doc(&style);
  TLinkEvents events;
  doc.RootEvents = &events;
  ASSERT_EQ(ReadListRTF(doc, "{\\rtf1 {\\field{\\*\\fldinst MERGEFIELD Name}{\\fldrslt <<Name>>}} x}"), rtf_ec_OK);
  ASSERT_EQ(events.Fields.size(), 1u);
  EXPECT_EQ(events.Fields[0].Name, u"Name");
  EXPECT_EQ(events.Fields[0].Text, u"<<Name>>");
  EXPECT_TRUE(events.Links.empty());
}

TEST(RTFImportBookmarks, StartsBecomeCheckpointsOfTheNextItem) {
  struct TCase {
    const char* Rtf;
    bool Ignore;
    const char16_t* Name;  // nullptr: no checkpoint
  };
  const TCase cases[] = {
      {"{\\rtf1 a\\par{\\*\\bkmkstart b1}x\\par}", false, u"b1"},
      {"{\\rtf1 a\\par{\\*\\bkmkstart b1}{\\*\\bkmkstart b2}x\\par}", false, u"b2"},
      {"{\\rtf1 a\\par{\\*\\bkmkstart b1}x\\par}", true, nullptr},
  };
  for (const TCase& c : cases) {
    TRVStyle style;
    TListRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    props.SetIgnoreBookmarks(c.Ignore);
    TMemoryStream ms;
    ms.WriteString(c.Rtf);
    ms.SetPosition(0);
    ASSERT_EQ(props.ReadFromStream(ms, &doc, false), rtf_ec_OK) << c.Rtf;
    ASSERT_EQ(doc.ItemCount(), 2) << c.Rtf;
    EXPECT_EQ(doc.GetItem(0)->Checkpoint(), nullptr);
    TRVCPInfo* cp = doc.GetItem(1)->Checkpoint();
    if (!c.Name) {
      EXPECT_EQ(cp, nullptr) << c.Rtf;
      continue;
    }
    ASSERT_NE(cp, nullptr) << c.Rtf;
    EXPECT_EQ(cp->Name, c.Name);
    EXPECT_EQ(doc.FindCheckpointByName(c.Name), cp);
  }
}

// A Width x Height RGB PNG, built from the format's chunks, as RTF hex.
std::string PngHex(uint32_t Width, uint32_t Height) {
  auto be32 = [](std::string& s, uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8) s += char((v >> sh) & 0xFF);
  };
  std::string png = "\x89PNG\r\n\x1a\n";
  auto chunk = [&](const char* type, const std::string& data) {
    be32(png, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  std::string ihdr;
  be32(ihdr, Width);
  be32(ihdr, Height);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  chunk("IHDR", ihdr);
  std::string raw;
  for (uint32_t y = 0; y < Height; ++y) raw += std::string(1 + 3 * Width, '\x40');
  for (uint32_t y = 0; y < Height; ++y) raw[y * (1 + 3 * Width)] = 0;
  uLongf len = compressBound(uLong(raw.size()));
  std::string z(len, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  z.resize(len);
  chunk("IDAT", z);
  chunk("IEND", "");
  static const char* const digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : png) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

TEST(RTFImportPictures, SizesFollowGoalsAndScales) {
  struct TCase {
    std::string Keywords;
    Integer Width, Height;  // ImageWidth, ImageHeight (0: natural size)
  };
  const TCase cases[] = {
      {"", 0, 0},
      {"\\picscalex200", 8, 2},
      {"\\picwgoal1440\\pichgoal720", 96, 48},
      {"\\picscalex0\\picscaley-5\\picwgoal1440\\pichgoal720", 96, 48},
  };
  for (const TCase& c : cases) {
    TRVStyle style;
    TListRoot doc(&style);
    const std::string rtf = "{\\rtf1 a{\\pict\\pngblip\\picw4\\pich2" + c.Keywords + " " + PngHex(4, 2) + "}}";
    ASSERT_EQ(ReadListRTF(doc, rtf), rtf_ec_OK) << c.Keywords;
    ASSERT_EQ(doc.ItemCount(), 2) << c.Keywords;
    auto* pic = dynamic_cast<TRVGraphicItemInfo*>(doc.GetItem(1));
    ASSERT_NE(pic, nullptr) << c.Keywords;
    ASSERT_NE(pic->Image(), nullptr);
    EXPECT_EQ(pic->Image()->GetWidth(), 4);
    EXPECT_EQ(pic->ImageWidth, c.Width) << c.Keywords;
    EXPECT_EQ(pic->ImageHeight, c.Height) << c.Keywords;
  }
}

TEST(RTFImportPictures, IgnoredPicturesAndBorders) {
  const std::string pict = "{\\pict\\pngblip\\picw4\\pich2 " + PngHex(4, 2) + "}";
  {
    TRVStyle style;
    TListRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    props.SetIgnorePictures(true);
    TMemoryStream ms;
    ms.WriteString("{\\rtf1 a" + pict + "b}");
    ms.SetPosition(0);
    ASSERT_EQ(props.ReadFromStream(ms, &doc, false), rtf_ec_OK);
    for (Integer i = 0; i < doc.ItemCount(); ++i) EXPECT_EQ(dynamic_cast<TRVGraphicItemInfo*>(doc.GetItem(i)), nullptr);
  }
  {
    TRVStyle style;
    TListRoot doc(&style);
    ASSERT_EQ(ReadListRTF(doc, "{\\rtf1 a{\\chbrdr\\brdrs\\brdrw30\\brsp40" + pict + "}}"), rtf_ec_OK);
    ASSERT_EQ(doc.ItemCount(), 2);
    Integer width = 0, spacing = 0;
    EXPECT_TRUE(doc.GetItem(1)->GetExtraIntProperty(rvepBorderWidth, width));
    EXPECT_EQ(width, 2);
    EXPECT_TRUE(doc.GetItem(1)->GetExtraIntProperty(rvepSpacing, spacing));
    EXPECT_EQ(spacing, 3);
  }
}

TEST(RTFImportPictures, PicturesWithoutDataAndPicturesInLinks) {
  {
    // A drawing shape's picture without data is dropped; any other shows the invalid picture.
    TRVStyle style;
    TListRoot doc(&style);
    ASSERT_EQ(ReadListRTF(doc, "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picw4\\pich2}}b{\\pict\\pngblip\\picw4\\pich2}c}"),
              rtf_ec_OK);
    std::vector<TRVGraphicItemInfo*> pictures;
    for (Integer i = 0; i < doc.ItemCount(); ++i)
      if (auto* pic = dynamic_cast<TRVGraphicItemInfo*>(doc.GetItem(i))) pictures.push_back(pic);
    ASSERT_EQ(pictures.size(), 1u);
    ASSERT_NE(pictures[0]->Image(), nullptr);
    ASSERT_NE(style.InvalidPicture(), nullptr);
    ASSERT_NE(style.InvalidPicture()->Graphic(), nullptr);
    EXPECT_NE(pictures[0]->Image(), style.InvalidPicture()->Graphic());
    EXPECT_EQ(pictures[0]->Image()->ClassType(), style.InvalidPicture()->Graphic()->ClassType());
  }
  const std::string linked =
      "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"http://a.b/\"}{\\fldrslt {\\pict\\pngblip\\picw4\\pich2 " +
      PngHex(4, 2) + "}}}}";
  {
    // The link handler makes the picture a hot picture.
    TRVStyle style;
    TListRoot doc(&style);
    TLinkEvents events;
    const Integer hot = -10;  // a hot picture
    events.AnswerStyleNo = &hot;
    doc.RootEvents = &events;
    ASSERT_EQ(ReadListRTF(doc, linked), rtf_ec_OK);
    ASSERT_EQ(events.Links.size(), 1u);
    EXPECT_EQ(events.Links[0].Name, u"http://a.b/");
    ASSERT_EQ(doc.ItemCount(), 2);
    EXPECT_EQ(doc.GetItemStyle(1), -10);
    EXPECT_NE(dynamic_cast<TRVHotGraphicItemInfo*>(doc.GetItem(1)), nullptr);
  }
  {
    // A handler answering a kind that is not a picture fails the read.
    TRVStyle style;
    TListRoot doc(&style);
    TLinkEvents events;
    const Integer text = 0;
    events.AnswerStyleNo = &text;
    doc.RootEvents = &events;
    EXPECT_NE(ReadListRTF(doc, linked), rtf_ec_OK);
    for (Integer i = 0; i < doc.ItemCount(); ++i) EXPECT_GE(doc.GetItemStyle(i), 0);
  }
}

TEST(RTFImportFields, SequencesAndPageFields) {
  TRVStyle style;
  TListRoot doc(&style);
  const std::string rtf =
      "{\\rtf1 a{\\field{\\*\\fldinst SEQ Figure \\\\* ALPHABETIC}{\\fldrslt A}}"
      "{\\field{\\*\\fldinst SEQ @footnote@}{\\fldrslt 1}}"
      "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}"
      "{\\field{\\*\\fldinst DOCPROPERTY Pages}{\\fldrslt 1}}}";
  ASSERT_EQ(ReadListRTF(doc, rtf), rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 6);
  auto* figure = dynamic_cast<TRVSeqItemInfo*>(doc.GetItem(1));
  auto* note = dynamic_cast<TRVSeqItemInfo*>(doc.GetItem(2));
  ASSERT_NE(figure, nullptr);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(figure->SeqName, u"Figure");
  EXPECT_EQ(note->SeqName, u"_@footnote@");
  EXPECT_NE(dynamic_cast<TRVPageNumberItemInfo*>(doc.GetItem(3)), nullptr);
  EXPECT_NE(dynamic_cast<TRVPageCountItemInfo*>(doc.GetItem(4)), nullptr);
  auto* pages = dynamic_cast<TRVPageCountItemInfo*>(doc.GetItem(5));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->NumberType, rvpntDecimal);

  // Each ignore option drops exactly its items.
  for (bool ignoreSequences : {true, false}) {
    TRVStyle style2;
    TListRoot doc2(&style2);
    TRVRTFReaderProperties props(&doc2);
    props.SetIgnoreSequences(ignoreSequences);
    props.SetIgnoreFields(!ignoreSequences);
    TMemoryStream ms;
    ms.WriteString(rtf);
    ms.SetPosition(0);
    ASSERT_EQ(props.ReadFromStream(ms, &doc2, false), rtf_ec_OK);
    Integer seqs = 0, fields = 0;
    for (Integer i = 0; i < doc2.ItemCount(); ++i) {
      seqs += dynamic_cast<TRVSeqItemInfo*>(doc2.GetItem(i)) != nullptr;
      fields += dynamic_cast<TRVPageNumberItemInfo*>(doc2.GetItem(i)) != nullptr ||
                dynamic_cast<TRVPageCountItemInfo*>(doc2.GetItem(i)) != nullptr;
    }
    EXPECT_EQ(seqs, ignoreSequences ? 0 : 2);
    EXPECT_EQ(fields, ignoreSequences ? 3 : 0);
  }
}

TEST(RTFImportHeaders, HeaderAndFooterGoIntoTheRootsDocuments) {
  RVEnsureGuiApplication();
  TRVStyle style;
  TForm form;
  RUrozEzad* main = new RUrozEzad(&form);
  RUrozEzad* header = new RUrozEzad(&form);
  RUrozEzad* footer = new RUrozEzad(&form);
  for (RUrozEzad* v : {main, header, footer}) v->SetStyle(&style);
  TRVDataRootProperties* root = main->RVData->GetRootProperties();
  root->SetHeader(header->RVData, rvhftNormal);
  root->SetFooter(footer->RVData, rvhftNormal);
  TRVRTFReaderProperties props(main->RVData);
  TMemoryStream ms;
  // Text of the main text pending when a header starts stays in the main text.
  ms.WriteString("{\\rtf1\\headery1440\\footery720 lead{\\header h}{\\footer f}\\par\\pard body\\par}");
  ms.SetPosition(0);
  ASSERT_EQ(props.ReadFromStream(ms, main->RVData, false), rtf_ec_OK);
  ASSERT_EQ(main->RVData->ItemCount(), 2);
  EXPECT_EQ(main->RVData->GetItemTextW(0), u"lead");
  EXPECT_EQ(main->RVData->GetItemTextW(1), u"body");
  ASSERT_EQ(header->RVData->ItemCount(), 1);
  EXPECT_EQ(header->RVData->GetItemTextW(0), u"h");
  ASSERT_EQ(footer->RVData->ItemCount(), 1);
  EXPECT_EQ(footer->RVData->GetItemTextW(0), u"f");
  EXPECT_EQ(props.HeaderYMM, 25);
  EXPECT_EQ(props.FooterYMM, 13);
  root->SetHeader(nullptr, rvhftNormal);
  root->SetFooter(nullptr, rvhftNormal);
}

TEST(RTFImportHeaders, FirstPageHeaderAndListsOfTheHeadersOwnStyleSheet) {
  RVEnsureGuiApplication();
  TRVStyle style, headerStyle;
  TForm form;
  RUrozEzad* main = new RUrozEzad(&form);
  RUrozEzad* header = new RUrozEzad(&form);
  RUrozEzad* first = new RUrozEzad(&form);
  main->SetStyle(&style);
  first->SetStyle(&style);
  header->SetStyle(&headerStyle);
  TRVDataRootProperties* root = main->RVData->GetRootProperties();
  root->SetHeader(header->RVData, rvhftNormal);
  root->SetHeader(first->RVData, rvhftFirstPage);
  const Integer mainLists = style.ListStyles()->Count(), headerLists = headerStyle.ListStyles()->Count();
  // The same RTF list numbers the header and the body; the even-page footer has no document.
  const std::string rtf = std::string("{\\rtf1") + kFontTable + "{\\*\\listtable" + OneLevelList(1, "\\'02\\'00.") +
                          "}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
                          "{\\header\\pard\\ls1\\fi-360\\li720 h1\\par\\pard\\ls1\\fi-360\\li720 h2\\par}"
                          "{\\headerf first}{\\footerl even}"
                          "\\pard\\ls1\\fi-360\\li720 body\\par}";
  TRVRTFReaderProperties props(main->RVData);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  TMemoryStream ms;
  ms.WriteString(rtf);
  ms.SetPosition(0);
  ASSERT_EQ(props.ReadFromStream(ms, main->RVData, false), rtf_ec_OK);
  ASSERT_EQ(first->RVData->ItemCount(), 1);
  EXPECT_EQ(first->RVData->GetItemTextW(0), u"first");
  auto hm = Markers(*header->RVData);
  ASSERT_EQ(hm.size(), 2u);
  EXPECT_EQ(headerStyle.ListStyles()->Count(), headerLists + 1);
  EXPECT_EQ(hm[0]->ListNo, headerLists);
  EXPECT_EQ(hm[1]->ListNo, headerLists);
  EXPECT_EQ(hm[1]->Counter, 2);
  auto bm = Markers(*main->RVData);
  ASSERT_EQ(bm.size(), 1u);
  EXPECT_EQ(style.ListStyles()->Count(), mainLists + 1);
  EXPECT_EQ(bm[0]->ListNo, mainLists);
  EXPECT_EQ(bm[0]->Counter, 1);
  std::u16string bodyText;
  for (Integer i = 0; i < main->RVData->ItemCount(); ++i)
    if (main->RVData->GetItemStyle(i) >= 0) bodyText += main->RVData->GetItemTextW(i);
  EXPECT_EQ(bodyText, u"body");
  root->SetHeader(nullptr, rvhftNormal);
  root->SetHeader(nullptr, rvhftFirstPage);
}


// ---- property test: random list tables and old-style numbering, written as RTF by a generator
// of this test from a fixed seed: lists of one to three levels with their types and starts, an
// override per list that may restart its first level, paragraphs of any list and level (never
// deeper than one below the list's last level) between plain ones, and runs of old-style numbered
// paragraphs. Loaded with styles added as needed, every marker shows the number the RTF asks
// for, and a second load into the same style sheet adds no list style.

// RTF level number types and their numbers as text (numbers stay below 27).
enum TGenListType { glDecimal, glUpperRoman, glLowerRoman, glUpperLetter, glLowerLetter, glBullet };
const int kGenNfc[] = {0, 1, 2, 3, 4, 23};
const char* const kGenPn[] = {"\\pndec", "\\pnucrm", "\\pnlcrm", "\\pnucltr", "\\pnlcltr"};

std::u16string GenNumberText(TGenListType Type, int N) {
  static const char* const romans[] = {"",   "i",   "ii",   "iii", "iv", "v",   "vi",   "vii",  "viii",
                                       "ix", "x",   "xi",   "xii", "xiii", "xiv", "xv",  "xvi",  "xvii",
                                       "xviii", "xix", "xx", "xxi", "xxii", "xxiii", "xxiv", "xxv", "xxvi"};
  std::string s;
  switch (Type) {
    case glUpperRoman:
    case glLowerRoman:
      s = romans[N];
      if (Type == glUpperRoman)
        for (char& c : s) c = char(c - 'a' + 'A');
      break;
    case glUpperLetter: s = std::string(1, char('A' + N - 1)); break;
    case glLowerLetter: s = std::string(1, char('a' + N - 1)); break;
    default: s = std::to_string(N);
  }
  return std::u16string(s.begin(), s.end());
}

struct TGenList {
  std::vector<TGenListType> Types;
  std::vector<int> Starts;
  int OverrideStart = 0;  // 0: the override restarts nothing
};

struct TGenListDoc {
  std::string Rtf;
  std::vector<std::u16string> MarkerTexts;  // in document order
};

TGenListDoc GenerateListDocument(std::mt19937& rng) {
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  std::vector<TGenList> lists(1 + pick(3));
  std::string table = "{\\*\\listtable", overrides = "{\\*\\listoverridetable";
  for (size_t l = 0; l < lists.size(); ++l) {
    TGenList& list = lists[l];
    const int levels = 1 + pick(3);
    const std::string id = std::to_string(l + 1);
    table += "{\\list\\listtemplateid" + id;
    for (int k = 0; k < levels; ++k) {
      list.Types.push_back(static_cast<TGenListType>(pick(6)));
      list.Starts.push_back(1 + pick(5));
      std::string text;
      int length = 0;
      if (list.Types[k] == glBullet) {
        text = "\\u8226 ?";
        length = 1;
      } else {
        // The numbers of every numbered level up to this one, each followed by a full stop (the
        // number of a bulleted level has no agreed text).
        for (int j = 0; j <= k; ++j) {
          if (list.Types[j] == glBullet) continue;
          text += "\\'0" + std::to_string(j) + ".";
          length += 2;
        }
      }
      char lengthByte[8];
      snprintf(lengthByte, sizeof lengthByte, "\\'%02x", length);
      table += "{\\listlevel\\levelnfc" + std::to_string(kGenNfc[list.Types[k]]) + "\\levelstartat" +
               std::to_string(list.Starts[k]) + "\\fi-360\\li" + std::to_string(720 * (k + 1)) + "{\\leveltext" +
               lengthByte + text + ";}{\\levelnumbers;}}";
    }
    table += "\\listid" + id + "}";
    if (pick(2)) list.OverrideStart = 5 + pick(10);
    overrides += "{\\listoverride\\listid" + id +
                 (list.OverrideStart ? "\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat" +
                                           std::to_string(list.OverrideStart) + "}"
                                     : std::string("\\listoverridecount0")) +
                 "\\ls" + id + "}";
  }
  TGenListDoc doc;
  doc.Rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}" + table + "}" + overrides + "}";
  // The numbering state the file asks for: per list the counter of each level (0: not counting
  // since the level above moved), and the open old-style run.
  std::vector<std::vector<int>> counters(lists.size());
  for (size_t l = 0; l < lists.size(); ++l) counters[l].assign(lists[l].Types.size(), 0);
  std::vector<int> lastLevel(lists.size(), -1);
  bool inRun = false;
  int runCounter = 0;
  TGenListType runType = glDecimal;
  const int paras = 10 + pick(15);
  for (int p = 0; p < paras; ++p) {
    const int kind = pick(5);  // 0 plain, 1-2 old style, 3-4 list table
    const std::string text = "p" + std::to_string(p);
    if (kind == 1 || kind == 2) {
      if (!inRun) {
        inRun = true;
        runType = static_cast<TGenListType>(pick(5));
        runCounter = 1 + pick(5);
      } else {
        ++runCounter;
      }
      // Only the run's first paragraph's type and start count; later ones repeat them.
      doc.Rtf += "\\pard{\\*\\pn\\pnlvlbody" + std::string(kGenPn[runType]) + "\\pnstart" +
                 std::to_string(runCounter) + "\\pnindent300{\\pntxta .}}\\fi-300\\li300 " + text + "\\par";
      doc.MarkerTexts.push_back(GenNumberText(runType, runCounter) + u".");
      continue;
    }
    inRun = false;
    if (kind == 0) {
      doc.Rtf += "\\pard " + text + "\\par";
      continue;
    }
    const int l = pick(int(lists.size()));
    const TGenList& list = lists[l];
    const int level = std::min(pick(int(list.Types.size())), lastLevel[l] + 1);
    std::vector<int>& c = counters[l];
    if (lastLevel[l] < 0 && list.OverrideStart)
      c[level] = list.OverrideStart;  // the override's restart: the list's first paragraph
    else
      c[level] = c[level] ? c[level] + 1 : list.Starts[level];
    for (size_t k = level + 1; k < c.size(); ++k) c[k] = 0;
    lastLevel[l] = level;
    std::u16string shown;
    if (list.Types[level] == glBullet) {
      shown = u"\u2022";
    } else {
      for (int j = 0; j <= level; ++j)
        if (list.Types[j] != glBullet) shown += GenNumberText(list.Types[j], c[j]) + u".";
    }
    doc.MarkerTexts.push_back(shown);
    doc.Rtf += "\\pard\\ls" + std::to_string(l + 1) + "\\ilvl" + std::to_string(level) + "\\fi-360\\li" +
               std::to_string(720 * (level + 1)) + " " + text + "\\par";
  }
  doc.Rtf += "}";
  return doc;
}

std::vector<std::u16string> LoadedMarkerTexts(TRVStyle& style, const std::string& rtf, TRVRTFErrorCode& ec) {
  TListRoot doc(&style);
  ec = ReadListRTF(doc, rtf);
  std::vector<std::u16string> texts;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(i))) texts.push_back(m->GetMarkerText(&style));
  return texts;
}

TEST(RTFImportListProperty, MarkersShowTheNumbersTheFileAsksFor) {
  std::mt19937 rng(79122);
  for (int round = 0; round < 40; ++round) {
    const TGenListDoc doc = GenerateListDocument(rng);
    SCOPED_TRACE(doc.Rtf);
    TRVStyle style;
    TRVRTFErrorCode ec = rtf_ec_Assertion;
    EXPECT_EQ(LoadedMarkerTexts(style, doc.Rtf, ec), doc.MarkerTexts);
    EXPECT_EQ(ec, rtf_ec_OK);
    const Integer lists = style.ListStyles()->Count();
    EXPECT_EQ(LoadedMarkerTexts(style, doc.Rtf, ec), doc.MarkerTexts);
    EXPECT_EQ(style.ListStyles()->Count(), lists);
    if (HasFailure()) break;
  }
}


// The import fuzzer's seeds of lists, notes, fields, pictures and links, whole and cut short
// anywhere, load into a root with header and footer documents: every marker refers to a list
// style or none, and every item to the styles there are.
TEST(RTFImportSeeds, SeedsAndTheirPrefixesLoadIntoARootWithHeaderAndFooter) {
  for (const char* file : {"lists.rtf", "notes_links_pictures.rtf", "fields_notes.rtf"}) {
    const std::string bytes = ReadFileBytes(std::string(TEST_DATA_DIR "/rtf/") + file);
    ASSERT_FALSE(bytes.empty()) << file;
    for (size_t cut = bytes.size(); cut > 0; cut = cut > 13 ? cut - 13 : 0) {
      TRVStyle style;
      TRVDataRootProperties props(nullptr);
      TListRoot doc(&style), header(&style), footer(&style), first(&style);
      for (TListRoot* d : {&doc, &header, &footer, &first}) d->RootProps = &props;
      props.SetHeader(&header, rvhftNormal);
      props.SetHeader(&first, rvhftFirstPage);
      props.SetFooter(&footer, rvhftNormal);
      const TRVRTFErrorCode ec = ReadListRTF(doc, bytes.substr(0, cut));
      if (cut == bytes.size()) {
        EXPECT_EQ(ec, rtf_ec_OK) << file;
        EXPECT_GT(doc.ItemCount(), 3) << file;
      }
      for (TListRoot* d : {&doc, &header, &footer, &first})
        for (Integer i = 0; i < d->ItemCount(); ++i) {
          TCustomRVItemInfo* item = d->GetItem(i);
          ASSERT_LT(item->StyleNo, style.TextStyles()->Count()) << file << " " << cut;
          ASSERT_GE(item->ParaNo, 0);
          ASSERT_LT(item->ParaNo, style.ParaStyles()->Count()) << file << " " << cut;
          if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            ASSERT_GE(m->ListNo, -1);
            ASSERT_LT(m->ListNo, style.ListStyles()->Count()) << file << " " << cut;
          }
        }
      props.SetHeader(nullptr, rvhftNormal);
      props.SetHeader(nullptr, rvhftFirstPage);
      props.SetFooter(nullptr, rvhftNormal);
    }
  }
}

// A list that gains levels while the file is read (here a table's last cell gives its list the
// levels of the list of the cell before it): the paragraphs read before show the numbers the list
// gives once the read is over, those the document shows after any recount or saved and read back,
// not those its fewer levels gave when they were read ("1." for the last one).
TEST(RTFImportLists, ParagraphsReadBeforeTheirListGainsLevelsShowItsFinalNumbers) {
  const std::string rtf =
      std::string("{\\rtf1") + kFontTable + "{\\*\\listtable" + OneLevelList(1, "\\'02\\'00.") +
      "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers;}}"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers;}}"
      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'06\\'00.\\'01.\\'02.;}{\\levelnumbers;}}\\listid2}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\ls2\\ilvl0 a\\cell\\pard\\intbl\\ls1\\ilvl0 b\\cell\\row"
      "\\pard\\ls1\\ilvl0 c\\par\\pard\\ls1\\ilvl2 d\\par}";
  TRVStyle style;
  TListRoot doc(&style);
  ASSERT_EQ(ReadListRTF(doc, rtf), rtf_ec_OK);
  TRVMarkerList* list = doc.GetMarkers(false);
  ASSERT_NE(list, nullptr);
  auto texts = [list] {
    std::vector<std::u16string> r;
    for (Integer k = 0; k < list->Count(); ++k) r.push_back(list->GetMarker(k)->DisplayString);
    return r;
  };
  const std::vector<std::u16string> read = texts();
  EXPECT_EQ(read, (std::vector<std::u16string>{u"1.", u"1.", u"2.", u"2."}));
  list->RecalcCounters(0, &style, true);
  list->RecalcDisplayStrings(&style);
  EXPECT_EQ(texts(), read);
}

// ---- property test: many lists of the list table, near twins among them (the same levels under
// another id) and lists and overrides whose ids and numbers repeat, numbering paragraphs of the
// body, of table cells and of footnotes, with bookmarks of repeating names. Loaded with styles
// added as needed (with and without style templates): every paragraph is numbered by the first
// list of its override's id, each RTF list by a list style of its own, and every marker shows what
// plain scans of the markers count; the bookmarks are the document's checkpoints in order. The
// closest styles give the same checkpoints and no markers. What the viewer saves as RVF reads
// back into another viewer with the same numbers, and read again into the middle of that
// document it adds no list style (each list finds its twin) and the numbers stay those of the
// plain scans.

struct TManyListsDoc {
  std::string Rtf;
  std::vector<int> ListOfMarker;  // the RTF list of each marker of the body and cells, in order
  std::vector<std::u16string> Bookmarks;
};

TManyListsDoc GenerateManyListsDocument(std::mt19937& rng) {
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  const int lists = 30 + pick(40);
  std::vector<int> ids, levels;
  TManyListsDoc doc;
  doc.Rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\listtable";
  for (int r = 0; r < lists; ++r) {
    ids.push_back(1 + pick(lists + lists / 4));
    levels.push_back(1 + pick(3));
    doc.Rtf += "{\\list\\listtemplateid" + std::to_string(r + 1);
    for (int k = 0; k < levels.back(); ++k) {
      char length[16];
      snprintf(length, sizeof length, "\\'%02x", 2 * (k + 1));
      std::string text;
      for (int j = 0; j <= k; ++j) text += "\\'0" + std::to_string(j) + ".";
      doc.Rtf += "{\\listlevel\\levelnfc0\\levelstartat" + std::to_string(1 + pick(2)) +
                 (pick(3) == 0 ? "\\levelnorestart1" : "") + "{\\leveltext" + length + text + ";}{\\levelnumbers;}\\fi-360\\li" +
                 std::to_string(720 * (k + 1)) + "}";
    }
    doc.Rtf += "\\listid" + std::to_string(ids.back()) + "}";
  }
  // An override per list, numbered after it, then some of the same numbers again; the first of a
  // number counts, and it takes the first list of its id.
  doc.Rtf += "}{\\*\\listoverridetable";
  std::vector<std::pair<int, int>> overrides;  // (number, id)
  for (int r = 0; r < lists + lists / 5; ++r) {
    const int number = r < lists ? r + 1 : 1 + pick(lists);
    const int id = r < lists ? ids[size_t(r)] : 1 + pick(lists + lists / 4);
    overrides.emplace_back(number, id);
    const bool restart = pick(6) == 0;
    doc.Rtf += "{\\listoverride\\listid" + std::to_string(id) +
               (restart ? "\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat" + std::to_string(4 + pick(5)) + "}"
                        : std::string("\\listoverridecount0")) +
               "\\ls" + std::to_string(number) + "}";
  }
  doc.Rtf += "}\n";
  auto listOfNumber = [&](int number) {
    for (const auto& [n, id] : overrides)
      if (n == number) {
        for (int r = 0; r < lists; ++r)
          if (ids[size_t(r)] == id) return r;
        return -1;
      }
    return -1;
  };
  // A numbered paragraph: its number (now and then one no override has) and a level, mostly one its
  // list has.
  auto para = [&](const std::string& before, const std::string& text, const std::string& after, bool counted) {
    const int number = 1 + pick(lists + 3);
    const int r = listOfNumber(number);
    const int level = r < 0 || pick(4) == 0 ? pick(3) : pick(levels[size_t(r)]);
    if (r >= 0 && counted) doc.ListOfMarker.push_back(r);
    return before + "\\ls" + std::to_string(number) + "\\ilvl" + std::to_string(level) + "\\fi-360\\li720 " + text + after;
  };
  const int paras = 150 + pick(150);
  for (int p = 0; p < paras; ++p) {
    const int kind = pick(12);
    if (kind == 0) {
      doc.Rtf += "\\pard plain\\par\n";
    } else if (kind == 1) {
      // One call after the other: the generator draws in the order of the file.
      doc.Rtf += "\\trowd\\cellx2000\\cellx4000";
      doc.Rtf += para("\\pard\\intbl", "a", "\\cell", true);
      doc.Rtf += para("\\pard\\intbl", "b", "\\cell", true) + "\\row\n";
    } else if (kind == 2) {
      doc.Rtf += "\\pard x{\\footnote";
      doc.Rtf += para("\\pard", "n", "\\par", false);
      doc.Rtf += para("\\pard", "m", "", false) + "}\\par\n";
    } else {
      std::string text = "t" + std::to_string(p);
      if (pick(3) == 0) {
        const std::string name = "bm" + std::to_string(pick(10));
        doc.Bookmarks.push_back(std::u16string(name.begin(), name.end()));
        text = "{\\*\\bkmkstart " + name + "}" + text;
      }
      doc.Rtf += para("\\pard", text, "\\par\n", true);
    }
  }
  doc.Rtf += "}";
  return doc;
}

// Every marker list of the document (the body's with its cells', each note's) numbered as the
// plain scans say.
void ExpectPlainNumbering(TCustomRVData* Data, TRVStyle& Style, const char* What) {
  std::vector<TRVMarkerList*> all;
  if (TRVMarkerList* body = Data->GetMarkers(false)) all.push_back(body);
  for (Integer i = 0; i < Data->ItemCount(); ++i)
    if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(Data->GetItem(i)))
      if (TRVMarkerList* list = note->Document()->GetMarkers(false)) all.push_back(list);
  for (TRVMarkerList* list : all) {
    const TPlainNumbering plain = PlainNumbering(*list, Style);
    for (Integer k = 0; k < list->Count(); ++k) {
      if (list->GetMarker(k)->ListNo >= 0) {
        ASSERT_EQ(list->GetMarker(k)->Counter, plain.Counters[size_t(k)]) << What << ", marker " << k;
      }
      ASSERT_EQ(list->GetMarker(k)->DisplayString, plain.Texts[size_t(k)]) << What << ", marker " << k;
    }
  }
}

// The names of the checkpoints of the document in their order, which must be the order of the
// items holding them.
std::vector<std::u16string> CheckpointNames(TCustomRVData* Data) {
  std::vector<std::u16string> names, inItems;
  Integer last = -1;
  for (TRVCPInfo* cp = Data->GetFirstCheckpoint(); cp; cp = Data->GetNextCheckpoint(cp)) {
    names.push_back(cp->Name);
    const Integer at = Data->GetCheckpointItemNo(cp);
    EXPECT_GT(at, last) << UnicodeToUTF8(cp->Name);
    last = at;
  }
  for (Integer i = 0; i < Data->ItemCount(); ++i)
    if (TRVCPInfo* cp = Data->GetItem(i)->Checkpoint()) inItems.push_back(cp->Name);
  EXPECT_EQ(names, inItems);
  return names;
}

std::vector<std::u16string> BodyMarkerTexts(TCustomRVData* Data) {
  std::vector<std::u16string> texts;
  if (TRVMarkerList* list = Data->GetMarkers(false))
    for (Integer k = 0; k < list->Count(); ++k) texts.push_back(list->GetMarker(k)->DisplayString);
  return texts;
}

TEST(RTFImportListProperty, ManyListsNumberAsPlainScansAndBookmarksKeepTheirOrder) {
  RVEnsureGuiApplication();
  std::mt19937 rng(31337);
  for (int round = 0; round < 12; ++round) {
    const TManyListsDoc doc = GenerateManyListsDocument(rng);
    for (int mode = 0; mode < 3; ++mode) {  // added as needed, with style templates, closest
      SCOPED_TRACE(testing::Message() << "round " << round << " mode " << mode);
      TRVStyle style;
      RUrozEzad viewer;
      viewer.SetStyle(&style);
      if (mode == 1) viewer.SetUseStyleTemplates(true);
      viewer.RTFReadProperties()->SetTextStyleMode(mode == 2 ? rvrsUseClosest : rvrsAddIfNeeded);
      viewer.RTFReadProperties()->SetParaStyleMode(mode == 2 ? rvrsUseClosest : rvrsAddIfNeeded);
      TBytesStream rtf(doc.Rtf);
      ASSERT_TRUE(viewer.LoadRTFFromStream(rtf));
      TCustomRVData* data = viewer.RVData;
      EXPECT_EQ(CheckpointNames(data), doc.Bookmarks);
      TRVMarkerList* list = data->GetMarkers(false);
      if (mode == 2) {
        EXPECT_TRUE(!list || list->Count() == 0);
        continue;
      }
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(size_t(list->Count()), doc.ListOfMarker.size());
      std::map<int, Integer> styleOfList;
      std::map<Integer, int> listOfStyle;
      for (Integer k = 0; k < list->Count(); ++k) {
        const int r = doc.ListOfMarker[size_t(k)];
        const Integer listNo = list->GetMarker(k)->ListNo;
        EXPECT_EQ(styleOfList.emplace(r, listNo).first->second, listNo) << "marker " << k;
        EXPECT_EQ(listOfStyle.emplace(listNo, r).first->second, r) << "marker " << k;
      }
      ExpectPlainNumbering(data, style, "loaded");
      const std::vector<std::u16string> texts = BodyMarkerTexts(data);

      viewer.SetRVFOptions(viewer.RVFOptions() + TRVFOptions{rvfoSaveTextStyles, rvfoSaveParaStyles});
      TRVMemoryStream rvf;
      ASSERT_TRUE(viewer.SaveRVFToStream(rvf, false));
      TRVStyle readStyle;
      RUrozEzad read;
      read.SetStyle(&readStyle);
      if (mode == 1) read.SetUseStyleTemplates(true);
      rvf.SetPosition(0);
      ASSERT_TRUE(read.LoadRVFFromStream(rvf));
      EXPECT_EQ(BodyMarkerTexts(read.RVData), texts);
      EXPECT_EQ(CheckpointNames(read.RVData), doc.Bookmarks);
      ExpectPlainNumbering(read.RVData, readStyle, "read");

      const Integer lists = readStyle.ListStyles()->Count();
      Integer at = read.RVData->ItemCount() / 2;
      while (at > 0 && !read.RVData->IsParaStart(at)) --at;
      rvf.SetPosition(0);
      TColor color = clNone;
      ASSERT_TRUE(read.RVData->InsertRVFFromStream(rvf, at, color, nullptr, nullptr, false));
      EXPECT_EQ(readStyle.ListStyles()->Count(), lists);
      EXPECT_EQ(BodyMarkerTexts(read.RVData).size(), 2 * texts.size());
      ExpectPlainNumbering(read.RVData, readStyle, "read into the middle");
      if (HasFailure()) return;
    }
  }
}

}  // namespace

namespace {

// ---- List tables looked up by hash

// A list table of N random lists (few values, so that lists of the document often match them)
// with Paras paragraphs taking them at random levels.
std::string RandomListTableRTF(std::mt19937& Rng, int N, int Paras) {
  auto pick = [&Rng](int n) { return int(Rng() % unsigned(n)); };
  auto num = [](int v) { return std::to_string(v); };
  static const char* const kTypes[] = {"0", "4", "23", "2", "255"};
  static const char* const kTexts[] = {"\\'02\\'00.", "\\'03(\\'00)", "\\'01\\u8226 ?", "\\'02\\'00%",
                                       "\\'04\\'00.\\'01.", "\\'00"};
  std::string r = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 arial;}{\\f2 Symbol;}}"
                  "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\listtable";
  for (int i = 1; i <= N; ++i) {
    r += "{\\list\\listtemplateid" + num(i);
    for (int k = 0, levels = 1 + pick(3); k < levels; ++k) {
      r += "{\\listlevel\\levelnfc" + std::string(kTypes[pick(5)]) + "\\leveljc" + num(pick(3)) + "\\levelstartat" +
           num(1 + pick(2));
      if (pick(4) == 0) r += "\\levelnorestart1";
      if (pick(5) == 0) r += "\\levellegal1";
      r += "{\\leveltext" + std::string(kTexts[pick(6)]) + ";}{\\levelnumbers\\'01;}";
      if (pick(2)) r += "\\f" + num(pick(3));
      if (pick(3) == 0) r += "\\fs" + num(16 + 4 * pick(2));
      if (pick(4) == 0) r += "\\cf1";
      if (pick(4) == 0) r += "\\b";
      r += "\\fi-" + num(360 * (1 + pick(2))) + "\\li" + num(720 * (1 + pick(2)));
      if (pick(3) == 0) r += "\\jclisttab\\tx" + num(720 * (1 + pick(2)));
      r += "}";
    }
    r += "\\listid" + num(i) + "}";
  }
  r += "}{\\*\\listoverridetable";
  for (int i = 1; i <= N; ++i) r += "{\\listoverride\\listid" + num(i) + "\\listoverridecount0\\ls" + num(i) + "}";
  r += "}\n";
  for (int p = 0; p < Paras; ++p)
    r += "\\pard\\ls" + num(1 + pick(N)) + "\\ilvl" + num(pick(3)) + "\\fi-360\\li" + num(720 * (1 + pick(2))) +
         " p\\par\n";
  return r + "}";
}

// List styles made by hand, some levels without a font (a comparison that reads the font of
// such a level makes one), some formats written with "%0:s", font names in other letters.
void AddHandMadeLists(TRVStyle& Style, std::mt19937& Rng, int N) {
  auto pick = [&Rng](int n) { return int(Rng() % unsigned(n)); };
  for (int i = 0; i < N; ++i) {
    TRVListInfo* list = Style.ListStyles()->Add();
    for (int k = 0, levels = 1 + pick(2); k < levels; ++k) {
      TRVListLevel* lv = list->Levels()->Add();
      const TRVListType types[] = {rvlstDecimal, rvlstLowerAlpha, rvlstBullet};
      lv->SetListType(types[pick(3)]);
      lv->SetFormatString(pick(2) ? u"%s." : pick(2) ? u"%0:s." : u"(%s)");
      lv->SetMarkerAlignment(TRVMarkerAlignment(pick(3)));
      lv->SetStartFrom(1 + pick(2));
      lv->SetLeftIndent(Style.TwipsToUnits(720 * (1 + pick(2))));
      lv->SetMarkerIndent(Style.TwipsToUnits(360 * pick(2)));
      lv->SetFirstIndent(pick(2) ? 0 : Style.TwipsToUnits(360));
      if (pick(3) == 0) {
        lv->Font()->SetName(pick(2) ? u"ARIAL" : u"Arial");
        lv->Font()->SetSize(pick(2) ? 8 : 10);
      }
    }
  }
}

// Every list style with its levels (whether each has a font included) and every marker.
std::string ListsAndMarkers(TCustomRVData& Doc, TRVStyle& Style) {
  TMemIniFile ini(u"");
  Style.ListStyles()->SaveToINI(&ini, u"Lists");
  std::string r = ini.GetBytes();
  for (Integer i = 0; i < Style.ListStyles()->Count(); ++i) {
    const TRVListLevelCollection* levels = Style.ListStyles()->GetItem(i)->Levels();
    for (Integer k = 0; k < levels->Count(); ++k) r += (*levels)[k]->FontIfAny() ? 'f' : '-';
    r += ' ';
  }
  for (TRVMarkerItemInfo* m : Markers(Doc))
    r += "\n" + std::to_string(m->ListNo) + "/" + std::to_string(m->Level) + " " + UnicodeToUTF8(m->DisplayString);
  return r;
}

// The comparisons that a list table may make one by one before it looks its lists up by hash,
// set for a test.
struct TListScanFactor {
  explicit TListScanFactor(Integer Factor) { RVRTFImportListScanFactor = Factor; }
  ~TListScanFactor() { RVRTFImportListScanFactor = Saved; }
  Integer Saved = RVRTFImportListScanFactor;
};

// Looked up by hash from the first list, or compared one by one with every style of the
// document, list tables take the same styles, make the same ones and give fonts to the same
// levels that had none, read into documents of hand-made lists and of lists read before.
TEST(RTFImportLists, ListsLookedUpByHashTakeWhatComparingEachStyleTakes) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    auto read = [round](Integer Factor) {
      TListScanFactor factor(Factor);
      std::mt19937 rng(unsigned(round) * 7919u + 3u);
      TRVStyle style;
      TListRoot doc(&style);
      const int n = 4 + int(rng() % 40u);
      AddHandMadeLists(style, rng, n / 2);
      EXPECT_EQ(ReadListRTF(doc, RandomListTableRTF(rng, n, n)), rtf_ec_OK);
      AddHandMadeLists(style, rng, n / 2);
      const std::string pasted = RandomListTableRTF(rng, n, n / 2 + 1);
      for (int k = 0; k < 2; ++k) EXPECT_EQ(ReadListRTF(doc, pasted), rtf_ec_OK);
      return ListsAndMarkers(doc, style);
    };
    ASSERT_EQ(read(0), read(1000000));
  }
}

// A level without a font that only a late list of a long table reaches: looked up by hash, the
// comparison with it is made all the same, and the level gets its font as comparing one by one
// gives it.
TEST(RTFImportLists, ALevelWithoutAFontGetsOneWhereTheComparisonReadsIt) {
  TListScanFactor factor(0);
  TRVStyle style;
  TListRoot doc(&style);
  // Decimal, left aligned, 720 twips from the left, the marker at 360, starting at 5: the fifth
  // list of the file below has all that, and another format.
  TRVListLevel* lv = style.ListStyles()->Add()->Levels()->Add();
  lv->SetListType(rvlstDecimal);
  lv->SetFormatString(u"%s)");
  lv->SetStartFrom(5);
  lv->SetLeftIndent(style.TwipsToUnits(720));
  lv->SetMarkerIndent(style.TwipsToUnits(360));
  lv->SetFirstIndent(0);
  std::string rtf = std::string("{\\rtf1") + kFontTable + "{\\*\\listtable";
  for (int i = 1; i <= 8; ++i)
    rtf += "{\\list\\listtemplateid" + std::to_string(i) + "{\\listlevel\\levelnfc0\\leveljc0\\levelstartat" +
           std::to_string(i) + "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid" +
           std::to_string(i) + "}";
  rtf += "}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
         "\\pard\\ls1\\fi-360\\li720 x\\par}";
  ASSERT_EQ(ReadListRTF(doc, rtf), rtf_ec_OK);
  EXPECT_EQ(style.ListStyles()->Count(), 9) << "no list of the file takes the hand-made one";
  EXPECT_NE(lv->FontIfAny(), nullptr);
}

}  // namespace

namespace {

// ---- The markers of notes and headers

// A document that records, whenever the read adds a list style, whether the markers of the
// document being read (Watched) are held.
class THoldWatchingRoot : public TListRoot {
 public:
  using TListRoot::TListRoot;
  void AfterAddStyle(TCustomRVInfo* Style) override {
    if (!Watched || !dynamic_cast<TRVListInfo*>(Style)) return;
    TRVMarkerList* list = Watched();
    if (list) Held.push_back(list->FLockCount > 0);
  }
  std::function<TRVMarkerList*()> Watched;
  std::vector<bool> Held;
};

// Paragraphs of old-style numbering, each of a list of its own (their indents differ): a read
// adds the list of each when its paragraph ends.
std::string OldStyleParagraphs(int N) {
  std::string r;
  for (int i = 0; i < N; ++i)
    r += "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxta .}}\\fi-360\\li" +
         std::to_string(720 + 15 * i) + " p\\par\\pard plain\\par\n";
  return r;
}

// The markers of a footnote are counted once, when the note ends, as the main text's are when
// the read ends: while the note is read its markers are held. They number as plain scans say.
TEST(RTFImportLists, ANotesMarkersAreCountedOnceTheNoteEnds) {
  TRVStyle style;
  THoldWatchingRoot doc(&style);
  doc.Watched = [&doc]() -> TRVMarkerList* {
    for (Integer i = doc.ItemCount() - 1; i >= 0; --i)
      if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(doc.GetItem(i))) return note->Document()->GetMarkers(false);
    return nullptr;
  };
  const std::string rtf = std::string("{\\rtf1") + kFontTable +
                          " a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n\\par\n" + OldStyleParagraphs(6) +
                          "}\\par}";
  ASSERT_EQ(ReadListRTF(doc, rtf), rtf_ec_OK);
  EXPECT_EQ(doc.Held, std::vector<bool>(6, true));
  TCustomRVNoteItemInfo* note = nullptr;
  for (Integer i = 0; i < doc.ItemCount() && !note; ++i) note = dynamic_cast<TCustomRVNoteItemInfo*>(doc.GetItem(i));
  ASSERT_NE(note, nullptr);
  TRVMarkerList* list = note->Document()->GetMarkers(false);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 6);
  EXPECT_EQ(list->FLockCount, 0);
  ExpectPlainNumbering(&doc, style, "note");
}

// The same for the markers of a header, counted once the header ends.
TEST(RTFImportLists, AHeadersMarkersAreCountedOnceTheHeaderEnds) {
  RVEnsureGuiApplication();
  TRVStyle style;
  TForm form;
  RUrozEzad* main = new RUrozEzad(&form);
  RUrozEzad* header = new RUrozEzad(&form);
  for (RUrozEzad* v : {main, header}) v->SetStyle(&style);
  TRVDataRootProperties* root = main->RVData->GetRootProperties();
  root->SetHeader(header->RVData, rvhftNormal);
  std::vector<bool> held;
  header->FOnAddStyle = [&](TObject*, TCustomRVInfo* Style) {
    TRVMarkerList* list = header->RVData->GetMarkers(false);
    if (list && dynamic_cast<TRVListInfo*>(Style)) held.push_back(list->FLockCount > 0);
  };
  TRVRTFReaderProperties props(main->RVData);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  TMemoryStream ms;
  ms.WriteString(std::string("{\\rtf1") + kFontTable + "{\\header " + OldStyleParagraphs(6) + "} body\\par}");
  ms.SetPosition(0);
  ASSERT_EQ(props.ReadFromStream(ms, main->RVData, false), rtf_ec_OK);
  EXPECT_EQ(held, std::vector<bool>(6, true));
  TRVMarkerList* list = header->RVData->GetMarkers(false);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 6);
  EXPECT_EQ(list->FLockCount, 0);
  ExpectPlainNumbering(header->RVData, style, "header");
  root->SetHeader(nullptr, rvhftNormal);
}

}  // namespace
