// The RTF keyword table against the keyword lists as they are written down for RTF reading
// (bare: the parameter or 0; =N: the parameter or N; :N always N; (C) a character property), its
// order, and the lookup at its ends.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "RVRTFKeywords.h"

namespace {

// What the table must hold for one word. The first test compares Kind with Kwd, Value with
// DefValue, Fixed with UseDef, and CharMark with the choice between rtf_af_CharProp and
// rtf_af_None in AffectTo.
struct TExpectedKeyword {
  TRVRTFKeywordType Kind;
  Integer Value;
  bool Fixed;
  bool CharMark;
  Integer Idx;  // for characters and wide characters; -1 unchecked
};

// Property groups in the notation above; a group marked (C) has every keyword marked.
struct TPropGroup {
  bool CharMark;
  const char* List;
};
// AddPropGroup reads these lists by looking for backslashes, so commas, semicolons and line breaks
// mean nothing to it. Commas merely show which keywords set the same property. A new keyword must
// consist of letters and digits and go into one group, since a second listing fails the test.
const TPropGroup kPropGroups[] = {
    {true, R"(\protect=1; \b=1; \i=1; \strike=1; \ul=1, \ulnone:0; \uld=3, \uldash=5, \uldashd=9,
      \uldashdd=11, \uldb=2, \ulldash=7, \ulth=1, \ulthd=4, \ulthdash=6, \ulthdashd=10, \ulthdashdd=12,
      \ulthldash=8; \ulc; \ltrch:1, \rtlch:2; \charscalex=100; \expndtw; \sub:1, \super:2, \nosupersub:0;
      \up=6; \dn=6; \caps=1; \fs=24; \cf; \chcbpat; \highlight; \lang; \plain; \f; \af; \uc=1; \v=1;
      \fcharset)"},
    {false, R"(\deflang; \ansicpg; \deff; \u)"},
    {false, R"(\sl=240; \slmult=1; \pagebb=1; \li; \ri; \fi; \qc:2, \ql:0, \qr:1, \qj:3, \qd:4; \ltrpar:1,
      \rtlpar:2; \pard; \sb; \sa; \cbpat; \cfpat; \shading; \outlinelevel=-1; \keep:1; \keepn:1;
      \nowidctlpar:2, \widctlpar:1; \intbl; \itap=1; \ls=1; \ilvl=1; \absnoovrlp)"},
    {false, R"(\tx; \tqr:1, \tqc:2, \tqdec:3; \tldot:1, \tlmdot:2, \tlhyph:3, \tlul:4, \tlth:4, \tleq:5;
      \jclisttab)"},
    {false, R"(\chbrdr:0; \brdrnone:0, \brdrs:1, \brdrth:2, \brdrsh:3, \brdrdb:4, \brdrdot:5, \brdrdash:6,
      \brdrhair:7, \brdrdashsm:8, \brdrdashd:9, \brdrdashdd:10, \brdrtriple:11, \brdrtnthsg:12,
      \brdrthtnsg:13, \brdrtnthtnsg:14, \brdrtnthmg:15, \brdrthtnmg:16, \brdrtnthtnmg:17, \brdrtnthlg:18,
      \brdrthtnlg:19, \brdrtnthtnlg:20, \brdrwavy:21, \brdrwavydb:22, \brdrdashdotstr:23, \brdremboss:24,
      \brdrengrave:25, \brdrinset:26, \brdroutset:27; \brdrl:0, \brdrt:1, \brdrr:2, \brdrb:3, \box:4;
      \brdrw=1; \brdrcf; \brsp; \trbrdrl:0, \trbrdrt:1, \trbrdrr:2, \trbrdrb:3; \trbrdrh:0, \trbrdrv:0;
      \clbrdrl:0, \clbrdrt:1, \clbrdrr:2, \clbrdrb:3)"},
    {false, R"(\sectd; \cols=1; \pgnx; \pgny; \headery=720; \footery=720; \widowctrl=1; \titlepg=1;
      \paperw=12240; \paperh=15840; \margl=1800; \margr=1800; \margt=1440; \margb=1440; \pgnstart=1;
      \sbknone:0, \sbkcol:1, \sbkeven:2, \sbkodd:3, \sbkpage:4; \pgndec:0, \pgnucrm:1, \pgnlcrm:2,
      \pgnucltr:3, \pgnlcltr:4; \facingp:1; \margmirror:1; \landscape:1; \viewscale=100; \viewzk; \page;
      \spltpgpar=1; \ftnalt; \chftn; \ftnrstcont:0, \ftnrestart:0, \ftnrstpg:1)"},
    {false, R"(\red; \green; \blue; \fnil:0, \froman:1, \fswiss:2, \fmodern:3, \fscript:4, \fdecor:5,
      \ftech:6, \fbidi:7; \cpg)"},
    {false, R"(\s; \ts; \ds; \sbasedon; \slink; \snext; \additive; \shidden; \sqformat)"},
    // A character style ends the text before it, as the character properties do.
    {true, R"(\cs)"},
    {false, R"(\picw; \pich; \picscalex=100; \picscaley=100; \picwgoal; \pichgoal; \wbmwidthbytes;
      \wbmbitspixel=1; \wbmplanes=1; \emfblip:0, \pngblip:1, \jpegblip:2, \macpict:3, \pmmetafile:4,
      \dibitmap:6, \wbitmap:7; \wmetafile=1; \picbmp=1; \objemb:0, \objlink:1, \objautlink:2, \objsub:3,
      \objpub:4, \objicemb:5, \objhtml:6, \objocx:7; \objw; \objh)"},
    {false, R"(\pnlvl=1, \pnlvlblt:11, \pnlvlbody:10; \pnhang=1; \pndec:1, \pnlcltr:2, \pnucltr:3,
      \pnlcrm:4, \pnucrm:5; \pnb=1; \pni=1; \pnul=1, \pnuld=1, \pnuldb=1, \pnuldash=1, \pnuldashd=1,
      \pnuldashdd=1, \pnulhair=1, \pnulth=1, \pnulw=1, \pnulwave=1, \pnulnone:0; \pnstrike=1; \pncf; \pnf;
      \pnfs; \pnindent; \pnsp; \pnqc:2, \pnql:0, \pnqr:1; \pnstart=1; \pnseclvl=1)"},
    {false, R"(\listid; \listsimple=1; \levelstartat=1; \levelnfc; \leveljc; \levelold=1; \levelindent;
      \levelspace; \levelfollow; \levellegal=1; \levelnorestart=1; \listoverridecount;
      \listoverridestartat=1; \listoverrideformat:1)"},
    {false, R"(\row:0, \nestrow:1; \cell:0, \nestcell:1; \lastrow:0; \trowd; \trql:0, \trqr:1, \trqc:2;
      \trgaph; \trleft; \trrh; \trhdr=1; \trpaddl; \trpaddr; \trpaddt; \trpaddb; \trpaddfl; \trpaddfr;
      \trpaddft; \trpaddfb; \trspdl; \trspdr; \trspdt; \trspdb; \trspdfl; \trspdfr; \trspdft; \trspdfb;
      \trwWidth; \trftsWidth; \trkeep; \clvmgf:1, \clvmrg:2; \clmgf:1, \clmrg:2; \cltxtbrl:1, \cltxbtlr:2;
      \clwWidth; \clftsWidth; \clcbpat, \clcbpatraw; \clcfpat; \clshdng; \clvertalt:0, \clvertalb:1,
      \clvertalc:2; \cellx; \vazevedacbw; \vazevedacbh; \vazevedatbw; \vazevedacbwtw; \vazevedacbhtw;
      \vazevedatbwtw)"},
};

// Words are split at single spaces and adjacent literals are joined, so each literal but the last
// needs its closing space. Without it two words would merge into one, which the count of 406 and
// the lookup would both report.
const char* const kDestinations =
    "shppict nonshppict pict fonttbl stylesheet colortbl bkmkstart info author title doccomm field fldinst "
    "fldrslt nesttableprops header footer headerl footerl headerr footerr headerf footerf footnote pntxta "
    "pntxtb pn listtable list listname listlevel leveltext levelnumbers listoverridetable listoverride "
    "lfolevel object objdata result upr ud buptim comment creatim ftncn ftnsep ftnsepc keywords listtext "
    "nonesttables operator pntext printim private1 revtim rxe subject tc";

// Byte is expected in the entry's Idx, while DefValue is expected to be 0.
struct TCharKeyword {
  const char* Keyword;
  Integer Byte;
};
// "\n" and "\r" are the control characters themselves: a backslash before a real line end is a
// keyword too. It gives 10, as \par and \sect do, whereas \line gives 13.
const TCharKeyword kCharacters[] = {{"tab", 9},  {"par", 10}, {"sect", 10}, {"\n", 10}, {"\r", 10},
                                    {"line", 13}, {"\\", 92}, {"{", 123},   {"}", 125}, {"~", 160}};

// CodePoint is expected in the entry's DefValue and Fallback in its Idx, unlike the plain
// characters, which have their byte in Idx and 0 in DefValue.
struct TWideKeyword {
  const char* Keyword;
  Integer CodePoint;
  Integer Fallback;
};
// The four joiners have the fallback 0. It is still compared, because the test leaves out negative
// Idx values and not zero.
const TWideKeyword kWideCharacters[] = {
    {"zwbo", 0x200C, 0},      {"zwnj", 0x200C, 0},      {"zwj", 0x200D, 0},       {"zwnbo", 0x200D, 0},
    {"emspace", 0x2003, 32},  {"enspace", 0x2002, 32},  {"qmspace", 0x2005, 32},  {"_", 0x2011, 45},
    {"-", 0x00AD, 173},       {"lquote", 0x2018, 145},  {"rquote", 0x2019, 146},  {"ldblquote", 0x201C, 147},
    {"rdblquote", 0x201D, 148}, {"bullet", 0x2022, 149}, {"endash", 0x2013, 150}, {"emdash", 0x2014, 151}};

// Parses the property notation: entries "\word", "\word=N", "\word:N" separated by ";" or ",".
void AddPropGroup(const TPropGroup& group, std::map<std::string, TExpectedKeyword>& out) {
  std::string s = group.List;
  size_t i = 0;
  // For "\sl=240;" at position 0, j stops at 3, the word is "sl", k runs on to 7 and the value is
  // 240. The search for the next backslash then goes on from 7.
  while ((i = s.find('\\', i)) != std::string::npos) {
    size_t j = i + 1;
    while (j < s.size() && isalnum(static_cast<unsigned char>(s[j]))) ++j;
    const std::string word = s.substr(i + 1, j - i - 1);
    // A word with no sign after it keeps these values: default 0, not fixed, Idx unchecked.
    TExpectedKeyword e{rtf_kwd_Prop, 0, false, group.CharMark, -1};
    if (j < s.size() && (s[j] == '=' || s[j] == ':')) {
      // Both signs give a default value; the colon also says that the default replaces any
      // parameter in the text, which the table marks by UseDef.
      e.Fixed = s[j] == ':';
      size_t k = j + 1;
      while (k < s.size() && (s[k] == '-' || isdigit(static_cast<unsigned char>(s[k])))) ++k;
      // std::stoi throws when it gets no digits, so a sign in the lists must be followed by a
      // number. The minus is let through for \outlinelevel=-1.
      e.Value = std::stoi(s.substr(j + 1, k - j - 1));
      j = k;
    }
    // The map already holds the characters, special words and destinations, so this also catches a
    // property that repeats one of those.
    EXPECT_TRUE(out.emplace(word, e).second) << "listed twice: " << word;
    i = j;
  }
}

// Property groups go in last so that their duplicate check sees all the other words. The emplace
// calls before them ignore a refused word; such a repeat shows up as a map smaller than 406.
std::map<std::string, TExpectedKeyword> ExpectedTable() {
  std::map<std::string, TExpectedKeyword> out;
  for (const auto& c : kCharacters) out.emplace(c.Keyword, TExpectedKeyword{rtf_kwd_Char, 0, false, false, c.Byte});
  for (const auto& w : kWideCharacters)
    out.emplace(w.Keyword, TExpectedKeyword{rtf_kwd_WideChar, w.CodePoint, false, false, w.Fallback});
  for (const char* kw : {"bin", "'", "*"}) out.emplace(kw, TExpectedKeyword{rtf_kwd_Spec, 0, false, false, -1});
  std::string dests = kDestinations;
  for (size_t i = 0; i < dests.size();) {
    // After the last word find gives npos, which min turns into the length of the string; i then
    // passes the end and the loop stops. For the first word, i is 0, j is 7 and the next i is 8.
    const size_t j = std::min(dests.find(' ', i), dests.size());
    out.emplace(dests.substr(i, j - i), TExpectedKeyword{rtf_kwd_Dest, 0, false, false, -1});
    i = j + 1;
  }
  for (const auto& g : kPropGroups) AddPropGroup(g, out);
  return out;
}

// The strict order rules out repeated keywords in the table. As the 406 different expected words
// are each found under their own name in a table of 406 entries, no entry is left unchecked. The
// counts by kind add up to the same number: 10 + 16 + 3 + 58 + 319.
TEST(RTFKeywordTable, HoldsEveryListedKeywordOnceInOrdinalOrder) {
  const auto table = RVRTFKeywordTable();
  ASSERT_EQ(table.size(), 406u);
  std::map<TRVRTFKeywordType, int> perKind;
  for (size_t i = 0; i < table.size(); ++i) {
    ++perKind[table[i].Kwd];
    if (i > 0) {
      // Ordinal: unsigned bytes, a prefix first.
      EXPECT_LT(table[i - 1].Keyword, table[i].Keyword) << i;
    }
  }
  EXPECT_EQ(perKind[rtf_kwd_Char], 10);
  EXPECT_EQ(perKind[rtf_kwd_WideChar], 16);
  EXPECT_EQ(perKind[rtf_kwd_Spec], 3);
  EXPECT_EQ(perKind[rtf_kwd_Dest], 58);
  EXPECT_EQ(perKind[rtf_kwd_Prop], 319);

  const auto expected = ExpectedTable();
  EXPECT_EQ(expected.size(), 406u);
  for (const auto& [word, e] : expected) {
    const Integer index = FindKeyword(word);
    // This must stop the test and not just report, because the index -1 of a missing word would be
    // used on the table in the next line.
    ASSERT_GE(index, 0) << word;
    const TRVRTFsymbol& s = table[index];
    EXPECT_EQ(s.Keyword, word);
    EXPECT_EQ(s.Kwd, e.Kind) << word;
    EXPECT_EQ(s.DefValue, e.Value) << word;
    EXPECT_EQ(s.UseDef, e.Fixed) << word;
    EXPECT_EQ(s.AffectTo, e.CharMark ? rtf_af_CharProp : rtf_af_None) << word;
    if (e.Idx >= 0) {
      EXPECT_EQ(s.Idx, e.Idx) << word;
    }
  }
}

// FindKeyword gives the position in the table or -1. The words tried here lie before the first
// entry, after the last, and close to existing ones.
TEST(RTFKeywordTable, LookupIsCaseSensitiveAndCoversBothEnds) {
  const auto table = RVRTFKeywordTable();
  EXPECT_EQ(FindKeyword("B"), -1);
  EXPECT_EQ(FindKeyword("Par"), -1);
  EXPECT_GE(FindKeyword("b"), 0);
  EXPECT_GE(FindKeyword("par"), 0);
  // The first keyword is the backslash-LF symbol, the last the no-break space "~".
  EXPECT_EQ(table.front().Keyword, "\n");
  EXPECT_EQ(table.back().Keyword, "~");
  EXPECT_EQ(FindKeyword("\n"), 0);
  EXPECT_EQ(FindKeyword("~"), Integer(table.size()) - 1);
  // The empty string sorts before everything, and the bytes 1 and 9 before the first keyword,
  // which is byte 10.
  for (const char* below : {"", "\x01", "\t"}) EXPECT_EQ(FindKeyword(below), -1) << int(below[0]);
  // "~~" starts with the last keyword and so comes after it. The bytes 0x7F and 0xFF lie above "~"
  // (0x7E) only if they are compared as unsigned; as a signed char 0xFF would be negative.
  for (const char* above : {"~~", "\x7F", "\xFF"}) EXPECT_EQ(FindKeyword(above), -1);
  // Prefixes and extensions of keywords are other words.
  EXPECT_EQ(FindKeyword("pa"), -1);
  EXPECT_EQ(FindKeyword("pard2"), -1);
  // The explicit length keeps the zero byte in the word. A lookup that stopped at the zero would
  // find "b" instead.
  EXPECT_EQ(FindKeyword(std::string_view("b\0", 2)), -1);
  // At 25 characters this is longer than the longest listed keyword, listoverridestartat, which
  // has 19.
  EXPECT_EQ(FindKeyword(std::string(25, 'p')), -1);
  // Equality alone would also hold if both lookups gave -1, so the next check requires that the
  // word is found.
  EXPECT_EQ(FindKeyword("listoverridestartat"), FindKeyword(std::string("listoverridestartat")));
  EXPECT_GE(FindKeyword("listoverridestartat"), 0);
  // The lookup must lead back to the position of every entry, which a search that misses some
  // positions would not do.
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(FindKeyword(table[i].Keyword), Integer(i));
}

}  // namespace
