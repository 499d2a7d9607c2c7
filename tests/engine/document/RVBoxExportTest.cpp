/*
 * Compares the text that the box export functions give for a text box with the expected RTF, VML
 * and DrawingML, mostly as fragments. Each test starts from default box properties, position and
 * units converter, changes some through the setters and passes all three to an RVGetBox function.
 * The numbers expected follow from pixel values through the ratios noted at the fixture, and
 * shares are given in thousandths of a percent. The last test joins many generated runs into one
 * document and has the external program xmllint check that it is well-formed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Graphics.h"
#include "RVBoxExport.h"

namespace {

// The sheet's conversions: pixels at 96 per inch (1 pixel = 15 twips = 9525 EMU = 0.75 pt).
struct BoxExport : ::testing::Test {
  TRVStyleUnitsConverter units;
  TRVBoxProperties box;
  TRVBoxPosition pos;
};

TEST_F(BoxExport, DefaultBoxAsRTFShape) {
  // The default box is 100 by 100 pixels, so its right and bottom edges are at 100 * 15 = 1500
  // twips. The paddings are 10 pixels at the sides (95250 EMU) and 5 at the top and bottom
  // (47625), and the frame is one pixel wide (9525). The whole string is compared, so a change in
  // the order of the properties fails here too.
  const TRVAnsiString expected =
      "{\\shp{\\*\\shpinst\\shpleft0\\shpright1500\\shptop0\\shpbottom1500\\shpfhdr0\\shpbxcolumn\\shpbxignore"
      "\\shpbypara\\shpbyignore\\shpwr3\\shpfblwtxt0"
      "{\\sp{\\sn shapeType}{\\sv 202}}"
      "{\\sp{\\sn dxTextLeft}{\\sv 95250}}{\\sp{\\sn dyTextTop}{\\sv 47625}}"
      "{\\sp{\\sn dxTextRight}{\\sv 95250}}{\\sp{\\sn dyTextBottom}{\\sv 47625}}"
      "{\\sp{\\sn fFitShapeToText}{\\sv 1}}"
      "{\\sp{\\sn fLayoutInCell}{\\sv 1}}{\\sp{\\sn fBehindDocument}{\\sv 0}}"
      "{\\sp{\\sn posrelh}{\\sv 3}}{\\sp{\\sn posrelv}{\\sv 3}}{\\sp{\\sn posh}{\\sv 0}}{\\sp{\\sn posv}{\\sv 0}}"
      "{\\sp{\\sn fFilled}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 16777215}}"
      "{\\sp{\\sn fLine}{\\sv 1}}{\\sp{\\sn lineStyle}{\\sv 0}}{\\sp{\\sn lineColor}{\\sv 0}}"
      "{\\sp{\\sn lineWidth}{\\sv 9525}}"
      "{\\shptxt\\pard Text\\par}}{\\shprslt}}";
  EXPECT_EQ(RVGetBoxRTFShape(box, pos, units, false, "\\pard Text"), expected);
}

TEST_F(BoxExport, RTFShapeOfAPlacedBox) {
  // Behind the text, at the page, a right-aligned half-page width, fixed height, no fill, a
  // double red frame; in a header.
  pos.SetPositionInText(rvpitBelowText);
  pos.SetHorizontalAnchor(rvhanPage);
  pos.SetHorizontalPositionKind(rvfpkAlignment);
  pos.SetHorizontalAlignment(rvfphalRight);
  pos.SetVerticalAnchor(rvvanMainTextArea);
  pos.SetVerticalOffset(20);
  // Comes out as fLayoutInCell 0 in the shape below.
  pos.SetRelativeToCell(false);
  box.SetWidthType(rvbwtRelPage);
  box.SetWidth(50050);  // 500.5 tenths: the half goes to the even neighbour
  box.SetHeightType(rvbhtAbsolute);
  box.SetHeight(40);
  box.Background()->SetColor(clNone);
  box.Border()->SetStyle(rvbDouble);
  box.Border()->SetColor(clRed);
  const TRVAnsiString s = RVGetBoxRTFShape(box, pos, units, true, "");
  // rfind with position 0 can match only at the start, so a result of 0 means that the shape
  // begins with this text. The offset of 20 pixels gives a top of 300 twips, and the height of 40
  // adds 600 for a bottom of 900. There is no shpright, since the width is a share of the page and
  // not a length.
  EXPECT_EQ(s.rfind("{\\shp{\\*\\shpinst\\shpleft0\\shptop300\\shpbottom900\\shpfhdr1\\shpbxpage\\shpbxignore\\shpbymargin"
            "\\shpbyignore\\shpwr3\\shpfblwtxt1{\\sp{\\sn shapeType}",
                    0),
            0u);
  // pctHoriz counts tenths of a percent: 50050 thousandths become 500. Red is 255 because the red
  // part sits in the lowest byte of the colour. The double frame is written with its overall
  // width, 3 pixels or 28575 EMU, not the width of one line.
  EXPECT_NE(s.find("{\\sp{\\sn sizerelh}{\\sv 1}}{\\sp{\\sn pctHoriz}{\\sv 500}}{\\sp{\\sn fLayoutInCell}{\\sv 0}}"
                   "{\\sp{\\sn fBehindDocument}{\\sv 1}}{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 0}}"
                   "{\\sp{\\sn posh}{\\sv 3}}{\\sp{\\sn posv}{\\sv 0}}{\\sp{\\sn fFilled}{\\sv 0}}"
                   "{\\sp{\\sn fLine}{\\sv 1}}{\\sp{\\sn lineStyle}{\\sv 1}}{\\sp{\\sn lineColor}{\\sv 255}}"
                   "{\\sp{\\sn lineWidth}{\\sv 28575}}{\\shptxt\\par}}{\\shprslt}}"),
            std::string::npos)
      << s;
  // The height is fixed, so the shape must not be told to grow with its text.
  EXPECT_EQ(s.find("fFitShapeToText"), std::string::npos);

  // Percentages: relative to the character nothing horizontal; below the paragraph a vertical one.
  pos.SetHorizontalPositionKind(rvfpkPercentPosition);
  pos.SetHorizontalAnchor(rvhanCharacter);
  pos.SetVerticalPositionKind(rvfpkPercentPosition);
  pos.SetVerticalAnchor(rvvanTopMargin);
  // 12.345 percent is 123.45 tenths, written as 123.
  pos.SetVerticalOffset(12345);
  box.Border()->SetStyle(rvbNone);
  box.SetHeightType(rvbhtRelBottomMargin);
  // 2 percent of the bottom margin, written as 20 tenths in pctVert.
  box.SetHeight(2000);
  const TRVAnsiString p = RVGetBoxRTFShape(box, pos, units, false, "");
  EXPECT_NE(p.find("{\\sp{\\sn sizerelv}{\\sv 3}}{\\sp{\\sn pctVert}{\\sv 20}}"), std::string::npos) << p;
  EXPECT_NE(p.find("{\\sp{\\sn posrelv}{\\sv 4}}{\\sp{\\sn pctVertPos}{\\sv 123}}{\\sp{\\sn fFilled}"),
            std::string::npos)
      << p;
  // A share has no meaning relative to a character, so neither posh nor a horizontal percentage is
  // expected; the vertical one is still written.
  EXPECT_EQ(p.find("posh"), std::string::npos);
  EXPECT_NE(p.find("{\\sp{\\sn fLine}{\\sv 0}}"), std::string::npos);
  // The shape's own keyword names the page for the top margin, while posrelv above gives the exact
  // reference.
  EXPECT_NE(p.find("\\shpbypage"), std::string::npos);
}

TEST_F(BoxExport, VMLStyleOfABoxBehindTheText) {
  const TRVAnsiString above = RVGetBoxOOXMLVML(box, pos, units, 3, "");
  // Lengths are in points here: 100 pixels are 75pt, the side paddings of 10 are 7.5pt and the
  // frame of 1 is 0.75pt. The fit-shape-to-text style appears because the default height follows
  // the content.
  EXPECT_NE(above.find("<v:shape id=\"TextBox 3\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:0pt;"
                       "margin-top:0pt;width:75pt;height:75pt;z-index:251659264;visibility:visible;"
                       "mso-wrap-style:square;mso-width-percent:0;mso-height-percent:0;mso-wrap-distance-left:9pt;"
                       "mso-wrap-distance-top:3.75pt;mso-wrap-distance-right:9pt;mso-wrap-distance-bottom:3.75pt;"
                       "mso-position-horizontal:absolute;mso-position-horizontal-relative:char;"
                       "mso-position-vertical:absolute;mso-position-vertical-relative:line;v-text-anchor:top\" "
                       "fillcolor=\"#FFFFFF\" strokecolor=\"#000000\" strokeweight=\"0.75pt\">"
                       "<v:textbox style=\"mso-fit-shape-to-text:t\" inset=\"7.5pt,3.75pt,7.5pt,3.75pt\">"),
            std::string::npos)
      << above;
  pos.SetPositionInText(rvpitBelowText);
  const TRVAnsiString below = RVGetBoxOOXMLVML(box, pos, units, 3, "");
  // The place behind the text is expressed by the sign alone: the same z-index number, negated.
  EXPECT_NE(below.find(";z-index:-251659264;"), std::string::npos);

  // Relative size and percentage positions, a centred content, a triple frame, no fill.
  box.SetWidthType(rvbwtRelInnerMargin);
  // The shares turn into tenths of a percent: 25000 gives 250, the height's 10000 gives 100 and
  // the offset's 5000 gives 50.
  box.SetWidth(25000);
  box.SetHeightType(rvbhtRelTopMargin);
  box.SetHeight(10000);
  box.SetVAlign(tlCenter);
  box.Background()->SetColor(clNone);
  box.Border()->SetStyle(rvbTriple);
  pos.SetHorizontalAnchor(rvhanOuterMargin);
  pos.SetHorizontalPositionKind(rvfpkPercentPosition);
  pos.SetHorizontalOffset(5000);
  pos.SetVerticalAnchor(rvvanParagraph);
  pos.SetVerticalPositionKind(rvfpkPercentPosition);
  pos.SetRelativeToCell(false);
  const TRVAnsiString rel = RVGetBoxOOXMLVML(box, pos, units, 4, "");
  EXPECT_NE(rel.find("mso-width-percent:250;mso-height-percent:100;mso-width-relative:inner-margin-area;"
                     "mso-height-relative:top-margin-area;mso-wrap-distance-left:9pt;"),
            std::string::npos)
      << rel;
  // Vertically no percentage is written for a paragraph anchor; the position stays absolute,
  // relative to the text. The triple frame is 5 pixels over all, hence 3.75pt. The textbox tag
  // goes straight to its inset, without the fit style, as the height is now relative.
  EXPECT_NE(rel.find("mso-left-percent:50;mso-position-horizontal-relative:outer-margin-area;"
                     "mso-position-vertical:absolute;mso-position-vertical-relative:text;v-text-anchor:middle\" "
                     "o:allowincell=\"f\" filled=\"f\" strokecolor=\"#000000\" strokeweight=\"3.75pt\">"
                     "<v:stroke linestyle=\"thickBetweenThin\"/><v:textbox inset="),
            std::string::npos)
      << rel;
}

// Values cast in past their types (not through the checked setters) are written as the first of
// their tables, never read past them.
TEST_F(BoxExport, ValuesOutsideTheirTypesStayInsideTheTables) {
  // The casts go past the last enumerator and below the first one, so both ends of a table lookup
  // are tried.
  pos.SetHorizontalAnchor(TRVHorizontalAnchor(40));
  pos.SetVerticalAnchor(TRVVerticalAnchor(-3));
  pos.SetHorizontalPositionKind(rvfpkAlignment);
  pos.SetHorizontalAlignment(TRVFloatHorizontalAlignment(9));
  box.SetWidthType(TRVBoxWidthType(70));
  box.SetHeightType(TRVBoxHeightType(-1));
  // The first horizontal anchor is the character, written as 3 in RTF, and the first alignment is
  // left. The vertical anchor and the size types are not compared; for them the test asks only
  // that the calls get through.
  EXPECT_NE(RVGetBoxRTFShape(box, pos, units, false, "").find("{\\sp{\\sn posrelh}{\\sv 3}}"), std::string::npos);
  EXPECT_NE(RVGetBoxOOXMLRun(box, pos, units, 1, false, "").find("<wp:positionH relativeFrom=\"character\">"
                                                                 "<wp:align>left</wp:align>"),
            std::string::npos);
}

// ---- DocX anchors, well-formed as a document body

bool HaveXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// Whether xmllint takes the runs inside a document that declares the namespaces it uses.
bool WellFormed(const TRVAnsiString& runs, std::string& errors) {
  // The runs are put into a paragraph because they are fragments without a root of their own. No
  // schema is given to xmllint, so the prefixes only need to be bound to some name, and the order
  // or meaning of the elements is not checked.
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<w:document xmlns:w=\"urn:test:w\" xmlns:wp=\"urn:test:wp\" xmlns:wp14=\"urn:test:wp14\" "
      "xmlns:mc=\"urn:test:mc\" xmlns:wps=\"urn:test:wps\" xmlns:v=\"urn:test:v\" xmlns:o=\"urn:test:o\">"
      "<w:body><w:p>" +
      runs + "</w:p></w:body></w:document>";
  char path[] = "/tmp/boxanchorXXXXXX";
  // mkstemp creates the file and leaves it open; only the name is needed, so the descriptor is
  // closed at once and the text is written through a stream.
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  close(fd);
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before xmllint reads it.
  std::ofstream(path, std::ios::binary) << doc;
  const std::string errPath = std::string(path) + ".err";
  const int rc = std::system(("xmllint --noout " + std::string(path) + " 2>" + errPath).c_str());
  std::ifstream err(errPath);
  // Replaces what the caller's string held, so messages of an earlier check do not linger.
  errors.assign(std::istreambuf_iterator<char>(err), {});
  std::remove(path);
  std::remove(errPath.c_str());
  return rc == 0;
}

TEST_F(BoxExport, DocXAnchorAtAPagePosition) {
  pos.SetHorizontalAnchor(rvhanPage);
  pos.SetVerticalAnchor(rvvanPage);
  // Becomes 100 * 9525 = 952500 EMU in posOffset; the vertical 50 becomes 476250.
  pos.SetHorizontalOffset(100);
  pos.SetVerticalOffset(50);
  const TRVAnsiString drawing = RVGetBoxOOXMLDrawing(box, pos, units, 7, "<w:p/>");
  EXPECT_EQ(drawing.rfind("<w:drawing><wp:anchor distT=\"45720\" distB=\"45720\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" "
            "relativeHeight=\"251659264\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
            "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"page\"><wp:posOffset>952500</wp:posOffset>"
            "</wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>476250</wp:posOffset></wp:positionV>"
            "<wp:extent",
                          0),
            0u);
  // The number passed to the call, 7, has to appear both as the id and in the name.
  EXPECT_NE(drawing.find("<wp:extent cx=\"952500\" cy=\"952500\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
                         "<wp:wrapNone/><wp:docPr id=\"7\" name=\"TextBox 7\"/>"),
            std::string::npos);
  // The insets are the same 10 and 5 pixels as in the other formats, and spAutoFit stands for the
  // height that follows the content.
  EXPECT_NE(drawing.find("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"FFFFFF\"/>"
                         "</a:solidFill><a:ln w=\"9525\" cmpd=\"sng\"><a:solidFill><a:srgbClr val=\"000000\"/>"
                         "</a:solidFill><a:miter lim=\"800000\"/><a:headEnd/><a:tailEnd/></a:ln></wps:spPr>"
                         "<wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx><wps:bodyPr rot=\"0\" "
                         "vert=\"horz\" wrap=\"square\" lIns=\"95250\" tIns=\"47625\" rIns=\"95250\" bIns=\"47625\" "
                         "anchor=\"t\" anchorCtr=\"0\"><a:spAutoFit/></wps:bodyPr>"),
            std::string::npos)
      << drawing;

  // Percentages: the page gets the wp14 offset with a zero fallback; the character a zero offset.
  pos.SetHorizontalPositionKind(rvfpkPercentPosition);
  // Written unchanged as 33000: this format takes thousandths of a percent, where RTF and VML take
  // tenths.
  pos.SetHorizontalOffset(33000);
  EXPECT_NE(RVGetBoxOOXMLDrawing(box, pos, units, 7, "")
                .find("<mc:AlternateContent><mc:Choice Requires=\"wp14\"><wp:positionH relativeFrom=\"page\">"
                      "<wp14:pctPosHOffset>33000</wp14:pctPosHOffset></wp:positionH></mc:Choice><mc:Fallback>"
                      "<wp:positionH relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset></wp:positionH>"
                      "</mc:Fallback></mc:AlternateContent><wp:positionV"),
            std::string::npos);
  pos.SetHorizontalAnchor(rvhanCharacter);
  const TRVAnsiString atChar = RVGetBoxOOXMLDrawing(box, pos, units, 7, "");
  EXPECT_NE(atChar.find("<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"character\"><wp:posOffset>0"
                        "</wp:posOffset></wp:positionH><wp:positionV"),
            std::string::npos);
  // With the character as reference the offset is a plain zero, so no wp14 alternative may remain.
  EXPECT_EQ(atChar.find("wp14:pct"), std::string::npos);
}

// Each way of giving the place (alignment, length, share) at each page reference, over and under
// the text, with each size type, gives a well-formed run.
TEST_F(BoxExport, DocXRunsAreWellFormed) {
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not installed (libxml2-utils; scripts/setup installs it)";
  Integer d = 0;
  TRVAnsiString runs;
  // Walks the enumerations by number, so it relies on their values being consecutive from the
  // first name to the last. A kind added after rvfpkPercentPosition would not be covered until the
  // bound is moved.
  for (Integer kind = rvfpkAlignment; kind <= rvfpkPercentPosition; ++kind)
    for (Integer anchor = rvhanCharacter; anchor <= rvhanOuterMargin; ++anchor)
      for (bool below : {false, true}) {
        TRVBoxProperties b;
        TRVBoxPosition p;
        p.SetHorizontalPositionKind(TRVFloatPositionKind(kind));
        p.SetVerticalPositionKind(TRVFloatPositionKind(kind));
        p.SetHorizontalAnchor(TRVHorizontalAnchor(anchor));
        // The anchor number also picks the other settings. The remainder by the last value plus
        // one wraps it into the range of a shorter enumeration, so the cast stays valid and the
        // values are cycled through without more loops.
        p.SetVerticalAnchor(TRVVerticalAnchor(anchor % (rvvanBottomMargin + 1)));
        p.SetHorizontalAlignment(TRVFloatHorizontalAlignment(anchor % 3));
        p.SetVerticalAlignment(TRVFloatVerticalAlignment(anchor % 3));
        p.SetPositionInText(below ? rvpitBelowText : rvpitAboveText);
        b.SetWidthType(TRVBoxWidthType(anchor));
        b.SetHeightType(TRVBoxHeightType(anchor % (rvbhtAuto + 1)));
        b.Border()->SetStyle(TRVBorderStyle(anchor % (rvbThickOutside + 1)));
        // Removes the fill for boxes under the text, so both the filled and the unfilled form are
        // produced.
        if (below) b.Background()->SetColor(clNone);
        const TRVAnsiString run =
            RVGetBoxOOXMLRun(b, p, units, ++d, below, "<w:p><w:r><w:t>a &amp; b</w:t></w:r></w:p>");
        runs += run;
        // The comparison inside gives a bool that must equal below: the hidden-run prefix has to
        // open the run when the flag is passed and must not open it otherwise.
        EXPECT_EQ(run.find("<w:r><w:rPr><w:vanish/></w:rPr><mc:AlternateContent>") == 0, below);
        EXPECT_NE(run.find(below ? "behindDoc=\"1\"" : "behindDoc=\"0\""), std::string::npos);
      }
  std::string errors;
  // All the runs are checked in one call, which starts xmllint once instead of once per
  // combination.
  EXPECT_TRUE(WellFormed(runs, errors)) << errors;
  EXPECT_FALSE(WellFormed("<w:r><wp:anchor></w:r>", errors));  // the check itself sees a broken run
}

}  // namespace
