// Font faces from fontconfig and HarfBuzz, their tables, and font instances with the text
// metrics of the platform.
#include "FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "SysUtils.h"

namespace {

// Big-endian readers bounded by the table's size: a short table reads as zeros.
struct TTableReader {
  const uint8_t* p = nullptr;
  unsigned size = 0;
  uint16_t U16(unsigned off) const { return off + 2 <= size ? uint16_t(p[off] << 8 | p[off + 1]) : 0; }
  int16_t S16(unsigned off) const { return static_cast<int16_t>(U16(off)); }
  uint32_t U32(unsigned off) const {
    return off + 4 <= size ? (uint32_t(U16(off)) << 16) | U16(off + 2) : 0;
  }
  uint8_t U8(unsigned off) const { return off < size ? p[off] : 0; }
};

class TTable {
 public:
  TTable(hb_face_t* face, const char* tag)
      : FBlob(hb_face_reference_table(face, hb_tag_from_string(tag, 4))) {
    R.p = reinterpret_cast<const uint8_t*>(hb_blob_get_data(FBlob, &R.size));
  }
  ~TTable() { hb_blob_destroy(FBlob); }
  TTable(const TTable&) = delete;
  TTable& operator=(const TTable&) = delete;
  TTableReader R;

 private:
  hb_blob_t* FBlob;
};

UnicodeString FaceName(hb_face_t* face, hb_ot_name_id_t id) {
  unsigned len = 0;
  len = hb_ot_name_get_utf16(face, id, HB_LANGUAGE_INVALID, &len, nullptr);
  if (len == 0) return UnicodeString();
  std::vector<uint16_t> buf(len + 1);
  unsigned n = len + 1;
  hb_ot_name_get_utf16(face, id, HB_LANGUAGE_INVALID, &n, buf.data());
  return UnicodeString(buf.begin(), buf.begin() + n);
}

// Weights of the classic average-width definition: a..z, then the space.
constexpr int kAvgWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                 56, 17, 4,  49, 56, 71, 31, 10, 18, 3, 18, 2,  166};

std::mutex& FaceLock() {
  static std::mutex m;
  return m;
}

FcConfig* Config() {
  static FcConfig* config = [] {
    FcInit();
    return FcConfigGetCurrent();
  }();
  return config;
}

std::string Utf8(const UnicodeString& s) { return UnicodeToUTF8(s); }

int FcWeightOf(int gdiWeight) {
  if (gdiWeight <= 0) gdiWeight = FW_NORMAL;
  return FcWeightFromOpenType(std::clamp(gdiWeight, 1, 1000));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
TFontFace::TFontFace(const std::string& fileName, int index) : FFileName(fileName), FIndex(index) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(fileName.c_str());
  if (!blob) return;
  FHbFace = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  FUnitsPerEm = static_cast<int>(hb_face_get_upem(FHbFace));
  if (FUnitsPerEm <= 0) FUnitsPerEm = 1000;
  unsigned glyphs = hb_face_get_glyph_count(FHbFace);
  if (glyphs == 0) return;
  FHbFont = hb_font_create(FHbFace);
  hb_font_set_scale(FHbFont, FUnitsPerEm, FUnitsPerEm);
  hb_font_make_immutable(FHbFont);
  FAdvances.resize(std::min(glyphs, 65535u));
  for (unsigned g = 0; g < FAdvances.size(); ++g)
    FAdvances[g] = static_cast<uint16_t>(std::clamp<int>(hb_font_get_glyph_h_advance(FHbFont, g), 0, 65535));
  ReadTables();
  FValid = true;
}

TFontFace::~TFontFace() {
  if (FHbFont) hb_font_destroy(FHbFont);
  if (FHbFace) hb_face_destroy(FHbFace);
}

uint32_t TFontFace::GlyphOf(uint32_t codePoint) const {
  hb_codepoint_t g = 0;
  if (!FHbFont || !hb_font_get_nominal_glyph(FHbFont, codePoint, &g)) return 0;
  return g;
}

TFontFace::TGlyphBox TFontFace::FillBoxCache(uint32_t glyph) const {
  TGlyphBox box{Head.xMin, Head.yMin, Head.xMax, Head.yMax};
  hb_glyph_extents_t e{};
  if (FHbFont && glyph < FAdvances.size() && hb_font_get_glyph_extents(FHbFont, glyph, &e)) {
    // Extents run from the top left, the height downwards.
    auto clamp16 = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); };
    const int64_t left = e.x_bearing, right = int64_t(e.x_bearing) + e.width;
    const int64_t top = e.y_bearing, bottom = int64_t(e.y_bearing) + e.height;
    box = {clamp16(std::min(left, right)), clamp16(std::min(top, bottom)), clamp16(std::max(left, right)),
           clamp16(std::max(top, bottom))};
  }
  if (glyph >= FAdvances.size()) return box;
  uint64_t v = uint64_t(uint16_t(box.xMin)) | uint64_t(uint16_t(box.yMin)) << 16 |
               uint64_t(uint16_t(box.xMax)) << 32 | uint64_t(uint16_t(box.yMax)) << 48;
  if (v == kUnknownBox) v = 0;  // (-1, -1, -1, -1) kept as the empty box at the origin
  FBoxes.Set(uint16_t(glyph), v);
  return UnpackBox(v);
}

void TFontFace::ReadTables() {
  {
    TTable t(FHbFace, "head");
    Head.xMin = t.R.S16(36);
    Head.yMin = t.R.S16(38);
    Head.xMax = t.R.S16(40);
    Head.yMax = t.R.S16(42);
    Head.macStyle = t.R.U16(44);
    Head.lowestRecPPEM = t.R.U16(46);
  }
  {
    TTable t(FHbFace, "hhea");
    Hhea.ascender = t.R.S16(4);
    Hhea.descender = t.R.S16(6);
    Hhea.lineGap = t.R.S16(8);
    Hhea.advanceWidthMax = t.R.U16(10);
    Hhea.caretSlopeRise = t.R.S16(18);
    Hhea.caretSlopeRun = t.R.S16(20);
  }
  {
    TTable t(FHbFace, "OS/2");
    const TTableReader& r = t.R;
    OS2.present = r.size >= 78;
    if (OS2.present) {
      OS2.version = r.U16(0);
      OS2.xAvgCharWidth = r.S16(2);
      OS2.usWeightClass = r.U16(4);
      OS2.usWidthClass = r.U16(6);
      OS2.fsType = r.U16(8);
      OS2.ySubscriptXSize = r.S16(10);
      OS2.ySubscriptYSize = r.S16(12);
      OS2.ySubscriptXOffset = r.S16(14);
      OS2.ySubscriptYOffset = r.S16(16);
      OS2.ySuperscriptXSize = r.S16(18);
      OS2.ySuperscriptYSize = r.S16(20);
      OS2.ySuperscriptXOffset = r.S16(22);
      OS2.ySuperscriptYOffset = r.S16(24);
      OS2.yStrikeoutSize = r.S16(26);
      OS2.yStrikeoutPosition = r.S16(28);
      OS2.sFamilyClass = r.S16(30);
      uint8_t* pan = &OS2.panose.bFamilyType;
      for (int i = 0; i < 10; ++i) pan[i] = r.U8(32 + i);
      OS2.fsSelection = r.U16(62);
      OS2.usFirstCharIndex = r.U16(64);
      OS2.usLastCharIndex = r.U16(66);
      OS2.sTypoAscender = r.S16(68);
      OS2.sTypoDescender = r.S16(70);
      OS2.sTypoLineGap = r.S16(72);
      OS2.usWinAscent = r.U16(74);
      OS2.usWinDescent = r.U16(76);
      OS2.ulCodePageRange1 = r.U32(78);
      if (OS2.version >= 2 && r.size >= 96) {
        OS2.sxHeight = r.S16(86);
        OS2.sCapHeight = r.S16(88);
        OS2.usDefaultChar = r.U16(90);
        OS2.usBreakChar = r.U16(92);
      }
    }
    if (!OS2.present || OS2.usWinAscent + OS2.usWinDescent == 0) {
      // Fonts without the table: take the horizontal header's extent.
      OS2.usWinAscent = static_cast<uint16_t>(std::max<int>(Hhea.ascender, 0));
      OS2.usWinDescent = static_cast<uint16_t>(std::max<int>(-Hhea.descender, 0));
      if (OS2.usWinAscent + OS2.usWinDescent == 0) {
        OS2.usWinAscent = static_cast<uint16_t>(FUnitsPerEm * 4 / 5);
        OS2.usWinDescent = static_cast<uint16_t>(FUnitsPerEm / 5);
      }
      if (!OS2.present) {
        OS2.sTypoAscender = Hhea.ascender;
        OS2.sTypoDescender = Hhea.descender;
        OS2.sTypoLineGap = Hhea.lineGap;
      }
    }
  }
  {
    TTable t(FHbFace, "post");
    Post.italicAngle = static_cast<int32_t>(t.R.U32(4));
    Post.underlinePosition = t.R.S16(8);
    Post.underlineThickness = t.R.S16(10);
    Post.isFixedPitch = t.R.U32(12);
  }
  {
    // A (3,0) subtable marks a symbol font, whose characters sit at U+F0xx.
    TTable t(FHbFace, "cmap");
    unsigned n = t.R.U16(2);
    for (unsigned i = 0; i < n && i < 256; ++i) {
      unsigned rec = 4 + i * 8;
      if (t.R.U16(rec) == 3 && t.R.U16(rec + 2) == 0) HasSymbolCmap = true;
    }
  }
  FamilyName = FaceName(FHbFace, HB_OT_NAME_ID_FONT_FAMILY);
  StyleName = FaceName(FHbFace, HB_OT_NAME_ID_FONT_SUBFAMILY);
  FullName = FaceName(FHbFace, HB_OT_NAME_ID_FULL_NAME);

  double sum = 0;
  bool all = true;
  for (int i = 0; i < 27 && all; ++i) {
    uint32_t g = GlyphOf(i < 26 ? 'a' + i : ' ');
    if (g == 0) all = false;
    sum += double(kAvgWeights[i]) * DesignAdvance(g);
  }
  if (all) {
    FWeightedAvg = sum / 1000.0;
  } else if (OS2.xAvgCharWidth > 0) {
    FWeightedAvg = OS2.xAvgCharWidth;
  } else {
    FWeightedAvg = DesignAdvance(GlyphOf('x'));
  }
}

std::string TFontFace::TableData(const char* tag) const {
  if (!FHbFace || !tag || std::strlen(tag) != 4) return std::string();
  TTable t(FHbFace, tag);
  return std::string(reinterpret_cast<const char*>(t.R.p), t.R.size);
}

namespace {

void PutU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

void PutU32(std::string& out, uint32_t v) {
  PutU16(out, v >> 16);
  PutU16(out, v & 0xFFFF);
}

void SetU32(std::string& out, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
}

uint32_t TableChecksum(const std::string& data, size_t from, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < length ? static_cast<uint8_t>(data[from + i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// A naming table of the given names (Windows platform, Unicode, US English), by name number.
std::string NameTable(const std::vector<std::pair<uint16_t, UnicodeString>>& names) {
  std::string records, strings;
  for (const auto& [id, text] : names) {
    // A name record's offset and length are 16-bit.
    const size_t bytes = std::min<size_t>(text.size(), 0x7FFF) * 2;
    if (bytes == 0 || strings.size() + bytes > 0xFFFF) continue;
    PutU16(records, 3);
    PutU16(records, 1);
    PutU16(records, 0x409);
    PutU16(records, id);
    PutU16(records, static_cast<uint32_t>(bytes));
    PutU16(records, static_cast<uint32_t>(strings.size()));
    for (size_t i = 0; i < bytes / 2; ++i) PutU16(strings, text[i]);
  }
  const uint32_t count = static_cast<uint32_t>(records.size() / 12);
  std::string table;
  PutU16(table, 0);
  PutU16(table, count);
  PutU16(table, 6 + 12 * count);
  return table + records + strings;
}

}  // namespace

std::string TFontFace::DataUnderFamily(const UnicodeString& family) const {
  if (!FHbFace || family.empty()) return std::string();
  unsigned count = hb_face_get_table_tags(FHbFace, 0, nullptr, nullptr);
  std::vector<hb_tag_t> tags(count);
  hb_face_get_table_tags(FHbFace, 0, &count, tags.data());
  tags.resize(count);
  std::sort(tags.begin(), tags.end());
  const hb_tag_t nameTag = HB_TAG('n', 'a', 'm', 'e');
  if (std::find(tags.begin(), tags.end(), nameTag) == tags.end()) {
    tags.push_back(nameTag);
    std::sort(tags.begin(), tags.end());
  }
  // The names a font library finds a face by: the new family, the face's own style; the
  // typographic and WWS families, which would name the old family again, are left out.
  const UnicodeString style = StyleName.empty() ? UnicodeString(u"Regular") : StyleName;
  const UnicodeString postscript = FaceName(FHbFace, HB_OT_NAME_ID_POSTSCRIPT_NAME);
  const std::string names = NameTable({{HB_OT_NAME_ID_FONT_FAMILY, family},
                                       {HB_OT_NAME_ID_FONT_SUBFAMILY, style},
                                       {HB_OT_NAME_ID_UNIQUE_ID, family + u" " + style},
                                       {HB_OT_NAME_ID_FULL_NAME, family + u" " + style},
                                       {HB_OT_NAME_ID_POSTSCRIPT_NAME, postscript}});
  const bool cff = std::find(tags.begin(), tags.end(), HB_TAG('C', 'F', 'F', ' ')) != tags.end() ||
                   std::find(tags.begin(), tags.end(), HB_TAG('C', 'F', 'F', '2')) != tags.end();
  const uint32_t numTables = static_cast<uint32_t>(tags.size());
  uint32_t power = 1, log2 = 0;
  while (power * 2 <= numTables) {
    power *= 2;
    ++log2;
  }
  std::string out;
  PutU32(out, cff ? HB_TAG('O', 'T', 'T', 'O') : 0x00010000u);
  PutU16(out, numTables);
  PutU16(out, power * 16);
  PutU16(out, log2);
  PutU16(out, numTables * 16 - power * 16);
  const size_t directory = out.size();
  out.resize(directory + 16 * static_cast<size_t>(numTables));
  for (uint32_t k = 0; k < numTables; ++k) {
    std::string data;
    if (tags[k] == nameTag) {
      data = names;
    } else {
      hb_blob_t* blob = hb_face_reference_table(FHbFace, tags[k]);
      unsigned size = 0;
      const char* bytes = hb_blob_get_data(blob, &size);
      data.assign(bytes ? bytes : "", bytes ? size : 0);
      hb_blob_destroy(blob);
    }
    // Tables begin on four-byte boundaries; a file beyond 32-bit offsets is no font.
    const size_t offset = out.size();
    if (offset + data.size() > 0xFFFFFFF0u) return std::string();
    out += data;
    out.resize((out.size() + 3) & ~size_t(3), '\0');
    const size_t record = directory + 16 * static_cast<size_t>(k);
    SetU32(out, record, tags[k]);
    SetU32(out, record + 4, TableChecksum(out, offset, data.size()));
    SetU32(out, record + 8, static_cast<uint32_t>(offset));
    SetU32(out, record + 12, static_cast<uint32_t>(data.size()));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
TFontFace* RVFontFaceOfFile(const std::string& fileName, int index) {
  static std::map<std::pair<std::string, int>, std::unique_ptr<TFontFace>> faces;
  std::lock_guard<std::mutex> guard(FaceLock());
  auto& slot = faces[{fileName, index}];
  if (!slot) slot = std::make_unique<TFontFace>(fileName, index);
  return slot->Valid() ? slot.get() : nullptr;
}

namespace {

TFontFace* FaceOfPattern(FcPattern* match) {
  if (!match) return nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  TFontFace* face = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    face = RVFontFaceOfFile(reinterpret_cast<const char*>(file), index);
  }
  return face;
}

// The language whose letters a character set names; the font mapper prefers faces that have them.
const char* LanguageOfCharset(uint8_t charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET: return "ja";
    case HANGEUL_CHARSET:
    case JOHAB_CHARSET: return "ko";
    case GB2312_CHARSET: return "zh-cn";
    case CHINESEBIG5_CHARSET: return "zh-tw";
    case GREEK_CHARSET: return "el";
    case TURKISH_CHARSET: return "tr";
    case VIETNAMESE_CHARSET: return "vi";
    case HEBREW_CHARSET: return "he";
    case ARABIC_CHARSET: return "ar";
    case BALTIC_CHARSET: return "lt";
    case RUSSIAN_CHARSET: return "ru";
    case THAI_CHARSET: return "th";
    case EASTEUROPE_CHARSET: return "pl";
    default: return nullptr;
  }
}

// The font substitutes of the system: the names of its dialog and raster faces, which no file
// here carries, stand for the scalable faces the system puts in their place (fontconfig knows
// those by their metric-compatible replacements).
UnicodeString SubstituteFamily(const UnicodeString& family) {
  static const std::map<UnicodeString, UnicodeString> substitutes{
      {u"ms sans serif", u"Arial"},   {u"microsoft sans serif", u"Arial"}, {u"ms shell dlg", u"Arial"},
      {u"helv", u"Arial"},            {u"ms shell dlg 2", u"Tahoma"},      {u"ms serif", u"Times New Roman"},
      {u"tms rmn", u"Times New Roman"}};
  UnicodeString key = family;
  for (char16_t& c : key)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  auto it = substitutes.find(key);
  return it == substitutes.end() ? family : it->second;
}

FcPattern* MakePattern(const UnicodeString& requestedFamily, int weight, bool italic, uint8_t pitchAndFamily,
                       uint8_t charset = DEFAULT_CHARSET) {
  const UnicodeString family = SubstituteFamily(requestedFamily);
  FcPattern* pat = FcPatternCreate();
  if (const char* lang = LanguageOfCharset(charset)) {
    FcLangSet* ls = FcLangSetCreate();
    FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pat, FC_LANG, ls);
    FcLangSetDestroy(ls);
  }
  std::string fam = Utf8(family);
  if (!fam.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
  // Without a face name the pitch and family choose the generic family.
  const char* generic = "sans-serif";
  uint8_t ff = pitchAndFamily & 0xF0;
  if ((pitchAndFamily & 3) == FIXED_PITCH || ff == FF_MODERN)
    generic = "monospace";
  else if (ff == FF_ROMAN)
    generic = "serif";
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightOf(weight));
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  return pat;
}

}  // namespace

TFontFace* RVMatchFontFace(const UnicodeString& family, int weight, bool italic, uint8_t pitchAndFamily,
                           uint8_t charset) {
  static std::map<std::tuple<UnicodeString, int, bool, uint8_t, uint8_t>, TFontFace*> cache;
  static std::mutex m;
  auto key = std::make_tuple(family, weight, italic, pitchAndFamily, charset);
  {
    std::lock_guard<std::mutex> g(m);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  FcConfig* config = Config();
  FcPattern* pat = MakePattern(family, weight, italic, pitchAndFamily, charset);
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(config, pat, &res);
  TFontFace* face = FaceOfPattern(match);
  if (match) FcPatternDestroy(match);
  if (!face) {
    // The best match is a file the shaper cannot read (an outline format without the tables):
    // the next best that it can, in fontconfig's order, rather than any font at all.
    FcFontSet* set = FcFontSort(config, pat, FcFalse, nullptr, &res);
    for (int i = 0; set && i < set->nfont && !face; ++i) face = FaceOfPattern(set->fonts[i]);
    if (set) FcFontSetDestroy(set);
  }
  FcPatternDestroy(pat);
  if (!face) {
    // The matched file could not be read: take any font that can.
    FcPattern* any = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(config, any, os);
    for (int i = 0; set && i < set->nfont && !face; ++i) face = FaceOfPattern(set->fonts[i]);
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(any);
  }
  std::lock_guard<std::mutex> g(m);
  cache[key] = face;
  return face;
}

namespace {

// The installed fonts in the order fontconfig prefers them for a family, weight and slant, sorted
// once per such triple: the first of them that has a code point is the one a sort with that
// code point in the pattern would put first, and a sort per code point costs about a
// millisecond, far too much for text with thousands of different ideographs. The families are
// those of matched faces, so the sets stay few.
FcFontSet* FallbackOrder(const UnicodeString& family, int weight, bool italic) {
  static std::map<std::tuple<UnicodeString, int, bool>, FcFontSet*> orders;
  auto key = std::make_tuple(family, weight, italic);
  auto it = orders.find(key);
  if (it != orders.end()) return it->second;
  FcConfig* config = Config();
  FcPattern* pat = MakePattern(family, weight, italic, 0);
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcFontSet* set = FcFontSort(config, pat, FcFalse, nullptr, &res);
  FcPatternDestroy(pat);
  orders[key] = set;
  return set;
}

}  // namespace

TFontFace* RVFallbackFontFace(uint32_t codePoint, const UnicodeString& family, int weight, bool italic) {
  static std::map<std::tuple<uint32_t, UnicodeString, int, bool>, TFontFace*> cache;
  static std::mutex m;
  auto key = std::make_tuple(codePoint, family, weight, italic);
  std::lock_guard<std::mutex> g(m);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  TFontFace* face = nullptr;
  FcFontSet* set = FallbackOrder(family, weight, italic);
  for (int i = 0; set && i < set->nfont && !face; ++i) {
    FcCharSet* have = nullptr;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &have) == FcResultMatch &&
        FcCharSetHasChar(have, codePoint)) {
      TFontFace* f = FaceOfPattern(set->fonts[i]);
      if (f && f->HasGlyph(codePoint)) face = f;
    }
  }
  cache[key] = face;
  return face;
}

int RVPixelsPerEmOfHeight(const TFontFace* face, int32_t lfHeight) {
  // Heights from documents can be anything; sizes stay where advances and pixels fit 32 bits.
  constexpr int64_t kMaxPPEM = 0x7FFF;
  if (lfHeight < 0) return static_cast<int>(std::min<int64_t>(-int64_t(lfHeight), kMaxPPEM));
  if (lfHeight == 0) return 16;
  int cell = face->OS2.usWinAscent + face->OS2.usWinDescent;
  if (cell <= 0) return static_cast<int>(std::min<int64_t>(lfHeight, kMaxPPEM));
  int64_t upem = face->UnitsPerEm();
  int64_t ppem = std::clamp<int64_t>((int64_t(lfHeight) * upem * 2 + cell) / (2 * int64_t(cell)), 1, kMaxPPEM);
  // The cell is the rounded ascent plus the rounded descent; when the rounding would make it
  // taller than asked, the em is lowered until it fits.
  auto scaled = [&](int64_t design, int64_t em) { return (design * em * 2 + upem) / (2 * upem); };
  while (ppem > 1 && scaled(face->OS2.usWinAscent, ppem) + scaled(face->OS2.usWinDescent, ppem) > lfHeight) --ppem;
  return static_cast<int>(ppem);
}

// ---------------------------------------------------------------------------------------------
namespace {

// The Adobe symbol encoding for the bytes whose glyph is not the ASCII one, so that symbol
// text still shows when the matched face has no symbol character map.
uint32_t SymbolByteToUnicode(uint8_t b) {
  static const char16_t upper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                     0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                     0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
  static const char16_t lower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                     0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                     0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
  if (b >= 'A' && b <= 'Z') return upper[b - 'A'];
  if (b >= 'a' && b <= 'z') return lower[b - 'a'];
  switch (b) {
    case 0x22: return 0x2200;
    case 0x24: return 0x2203;
    case 0x27: return 0x220B;
    case 0x2A: return 0x2217;
    case 0x2D: return 0x2212;
    case 0x40: return 0x2245;
    case 0x5C: return 0x2234;
    case 0x5E: return 0x22A5;
    case 0x7E: return 0x223C;
    case 0xA2: return 0x2032;
    case 0xA3: return 0x2264;
    case 0xA5: return 0x221E;
    case 0xA7: return 0x2663;
    case 0xA8: return 0x2666;
    case 0xA9: return 0x2665;
    case 0xAA: return 0x2660;
    case 0xAB: return 0x2194;
    case 0xAC: return 0x2190;
    case 0xAD: return 0x2191;
    case 0xAE: return 0x2192;
    case 0xAF: return 0x2193;
    case 0xB0: return 0x00B0;
    case 0xB1: return 0x00B1;
    case 0xB2: return 0x2033;
    case 0xB3: return 0x2265;
    case 0xB4: return 0x00D7;
    case 0xB6: return 0x2202;
    case 0xB7: return 0x2022;
    case 0xB8: return 0x00F7;
    case 0xB9: return 0x2260;
    case 0xBA: return 0x2261;
    case 0xBB: return 0x2248;
    case 0xBC: return 0x2026;
    case 0xC4: return 0x2297;
    case 0xC5: return 0x2295;
    case 0xC6: return 0x2205;
    case 0xC7: return 0x2229;
    case 0xC8: return 0x222A;
    case 0xCE: return 0x2208;
    case 0xCF: return 0x2209;
    case 0xD1: return 0x2207;
    case 0xD5: return 0x220F;
    case 0xD6: return 0x221A;
    case 0xD8: return 0x00AC;
    case 0xD9: return 0x2227;
    case 0xDA: return 0x2228;
    case 0xDB: return 0x21D4;
    case 0xDC: return 0x21D0;
    case 0xDE: return 0x21D2;
    case 0xE0: return 0x25CA;
    case 0xE5: return 0x2211;
    case 0xF2: return 0x222B;
    default: return b;
  }
}

// The pictographs of the dingbat face that documents use most for bullets and marks, by byte,
// for when no face with that encoding is installed: a fallback face draws them. Bytes not listed
// show as themselves (never as the letters of the symbol encoding, which would be wrong). Only
// characters of the basic plane, since the text is shaped unit for unit.
uint32_t DingbatByteToUnicode(uint8_t b) {
  if (b >= 0x5E && b <= 0x69) return 0x2648 + (b - 0x5E);  // the signs of the zodiac
  if (b >= 0x81 && b <= 0x8A) return 0x2460 + (b - 0x81);  // circled digits one to ten
  if (b >= 0x8C && b <= 0x95) return 0x2776 + (b - 0x8C);  // negative circled digits
  switch (b) {
    case 0x22: return 0x2702;
    case 0x23: return 0x2701;
    case 0x36: return 0x231B;
    case 0x3E: return 0x2707;
    case 0x3F: return 0x270D;
    case 0x41: return 0x270C;
    case 0x45: return 0x261C;
    case 0x46: return 0x261E;
    case 0x47: return 0x261D;
    case 0x48: return 0x261F;
    case 0x4A: return 0x263A;
    case 0x4C: return 0x2639;
    case 0x4E: return 0x2620;
    case 0x51: return 0x2708;
    case 0x52: return 0x263C;
    case 0x54: return 0x2744;
    case 0x56: return 0x271E;
    case 0x58: return 0x2720;
    case 0x59: return 0x2721;
    case 0x5A: return 0x262A;
    case 0x5B: return 0x262F;
    case 0x5C: return 0x0950;
    case 0x5D: return 0x2638;
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x6F: return 0x25A1;
    case 0x71: return 0x2751;
    case 0x72: return 0x2752;
    case 0x73: return 0x2B27;
    case 0x74: return 0x29EB;
    case 0x75: return 0x25C6;
    case 0x76: return 0x2756;
    case 0x77: return 0x2B25;
    case 0x78: return 0x2327;
    case 0x7A: return 0x2318;
    case 0x80: return 0x24EA;
    case 0x8B: return 0x24FF;
    case 0x9E: return 0x00B7;
    case 0x9F: return 0x2022;
    case 0xA4: return 0x25C9;
    case 0xA5: return 0x25CE;
    case 0xA7: return 0x25AA;
    case 0xA8: return 0x25FB;
    case 0xAA: return 0x2726;
    case 0xAB: return 0x2605;
    case 0xAC: return 0x2736;
    case 0xAD: return 0x2734;
    case 0xAE: return 0x2739;
    case 0xAF: return 0x2735;
    case 0xD8: return 0x27A2;
    case 0xEF: return 0x21E6;
    case 0xF0: return 0x21E8;
    case 0xF1: return 0x21E7;
    case 0xF2: return 0x21E9;
    case 0xFB: return 0x2717;
    case 0xFC: return 0x2713;
    case 0xFD: return 0x2612;
    case 0xFE: return 0x2611;
    default: return b;
  }
}

}  // namespace

TFontInstance::TFontInstance(const LOGFONTW& lf) : FLogFont(lf) {
  static std::atomic<uint64_t> serials{0};
  FSerial = ++serials;
  UnicodeString name;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) name += lf.lfFaceName[i];
  // "@" names the vertical variant of a face; text here is always horizontal.
  if (!name.empty() && name[0] == u'@') name.erase(0, 1);
  int weight = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
  FFace = RVMatchFontFace(name, weight, lf.lfItalic != 0, lf.lfPitchAndFamily, lf.lfCharSet);
  if (!FFace) throw EOutOfResources("No font is installed");
  FSymbol = lf.lfCharSet == SYMBOL_CHARSET || FFace->HasSymbolCmap;
  FSymbolFace = FFace->HasSymbolCmap || FFace->OS2.panose.bFamilyType == 5 ||
                (FFace->OS2.ulCodePageRange1 & 0x80000000u);
  // The dingbat faces encode pictographs, not the letters of the symbol face.
  UnicodeString lower;
  for (char16_t c : name) lower += (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  FDingbats = lower == u"wingdings";
  FSyntheticBold = SyntheticBoldOf(FFace);
  FSyntheticItalic = SyntheticItalicOf(FFace);
  FPPEM = RVPixelsPerEmOfHeight(FFace, lf.lfHeight);
  FPrimaryAdvances.resize(FFace->NumGlyphs());
  for (int g = 0; g < FFace->NumGlyphs(); ++g) FPrimaryAdvances[g] = GlyphAdvance(FFace, g);
  if (lf.lfWidth != 0) {
    // The width asks for an average character width; the scale is taken against the
    // unscaled weighted average.
    double avg = FFace->WeightedAverageWidth() * FPPEM / FFace->UnitsPerEm();
    int avgPx = static_cast<int>(std::floor(avg + 0.5));
    if (avgPx > 0) {
      FXScale = std::clamp(std::abs(double(lf.lfWidth)) / avgPx, 1.0 / 64, 64.0);
      for (int g = 0; g < FFace->NumGlyphs(); ++g) FPrimaryAdvances[g] = GlyphAdvance(FFace, g);
    }
  }
  ComputeMetrics();
}

bool TFontInstance::SyntheticBoldOf(const TFontFace* face) const {
  int weight = FLogFont.lfWeight > 0 ? FLogFont.lfWeight : FW_NORMAL;
  return face && weight >= FW_SEMIBOLD && face->OS2.usWeightClass < 600;
}

bool TFontInstance::SyntheticItalicOf(const TFontFace* face) const {
  return face && FLogFont.lfItalic && !(face->OS2.fsSelection & 0x201) && !(face->Head.macStyle & 2);
}

int TFontInstance::ScaleY(int designUnits) const {
  double v = double(designUnits) * FPPEM / FFace->UnitsPerEm();
  return static_cast<int>(std::floor(v + 0.5));
}

int TFontInstance::GlyphAdvance(const TFontFace* face, uint32_t glyph) const {
  int64_t d = face->DesignAdvance(glyph);
  if (FXScale == 1.0) {
    int64_t upem = face->UnitsPerEm();
    return static_cast<int>((d * FPPEM * 2 + upem) / (2 * upem));
  }
  return static_cast<int>(std::floor(double(d) * FPPEM * FXScale / face->UnitsPerEm() + 0.5));
}

int TFontInstance::PrimaryAdvance(uint32_t glyph) const {
  return glyph < FPrimaryAdvances.size() ? FPrimaryAdvances[glyph] : 0;
}

uint32_t TFontInstance::MapCodePoint(uint32_t cp) const {
  const TFontFace& f = *FFace;
  if (!FSymbol) {
    // Symbol characters stored as U+F0xx (as word processors store them) in a face that
    // encodes symbols by byte, asked for without the symbol charset: the byte's glyph.
    if (cp >= 0xF000 && cp <= 0xF0FF && !f.HasGlyph(cp)) {
      if (FSymbolFace && f.HasGlyph(cp & 0xFF)) return cp & 0xFF;
      if (FDingbats) return DingbatByteToUnicode(static_cast<uint8_t>(cp));
    }
    return cp;
  }
  // A face with its own symbol encoding shows the bytes through its character map; any other
  // face shows what the symbol encoding means.
  bool symbolFace = FSymbolFace;
  auto meaning = FDingbats ? DingbatByteToUnicode : SymbolByteToUnicode;
  if (cp >= 0xF000 && cp <= 0xF0FF) {
    if (f.HasGlyph(cp)) return cp;
    uint32_t b = cp & 0xFF;
    if (symbolFace && f.HasGlyph(b)) return b;
    return meaning(static_cast<uint8_t>(b));
  }
  if (cp < 0x100) {
    if (f.HasSymbolCmap && f.HasGlyph(0xF000 + cp)) return 0xF000 + cp;
    if (!symbolFace && FLogFont.lfCharSet == SYMBOL_CHARSET) return meaning(static_cast<uint8_t>(cp));
  }
  return cp;
}

uint32_t TFontInstance::FillCharCache(char16_t c) const {
  uint32_t cp = MapCodePoint(c);
  uint32_t g = FFace->GlyphOf(cp);
  uint32_t v;
  if (g == 0 && cp != c) {
    v = 0xFFFFFFFFu;
  } else if (g == 0 && c >= 0x20) {
    v = 0xFFFFFFFFu;  // drawn by a fallback face
  } else {
    int adv = std::clamp(PrimaryAdvance(g), 0, 0xFFFF);
    v = (uint32_t(adv) << 16) | (g & 0xFFFF);
    if (v == kUnknown) v = 0xFFFFFFFFu;
  }
  FChars.Set(c, v);
  return v;
}

TFontInstance::~TFontInstance() = default;

TFontFace* TFontInstance::FaceFor(uint32_t cp) const {
  if (FFace->HasGlyph(cp)) return FFace;
  std::lock_guard<std::mutex> g(FLock);
  auto it = FFallbacks.find(cp);
  if (it != FFallbacks.end()) return it->second;
  TFontFace* f = RVFallbackFontFace(cp, FFace->FamilyName, FLogFont.lfWeight,
                                    FLogFont.lfItalic != 0);
  if (!f) f = FFace;
  FFallbacks[cp] = f;
  return f;
}

namespace {

// Numbers of fallback glyphs per primary face, for the whole process: glyph numbers that
// placement gave with one realization of a face draw the same glyphs with any other (another
// size, or a font object made again between measuring and drawing).
struct TExternalGlyphs {
  std::vector<std::pair<TFontFace*, uint32_t>> Glyphs;
  std::map<std::pair<TFontFace*, uint32_t>, uint16_t> Ids;
};

std::mutex& ExternalLock() {
  static std::mutex m;
  return m;
}

TExternalGlyphs& ExternalGlyphsOf(const TFontFace* primary) {
  static std::map<const TFontFace*, TExternalGlyphs> tables;
  return tables[primary];
}

}  // namespace

uint16_t TFontInstance::ExternalGlyph(TFontFace* face, uint32_t glyph) const {
  if (face == FFace && glyph < 0xFFFF) return static_cast<uint16_t>(glyph);
  std::lock_guard<std::mutex> g(ExternalLock());
  TExternalGlyphs& table = ExternalGlyphsOf(FFace);
  auto key = std::make_pair(face, glyph);
  auto it = table.Ids.find(key);
  if (it != table.Ids.end()) return it->second;
  size_t id = FFace->NumGlyphs() + table.Glyphs.size();
  if (id >= 0xFFFF) return 0;  // no numbers left: shows the primary face's missing glyph
  table.Glyphs.emplace_back(face, glyph);
  table.Ids[key] = static_cast<uint16_t>(id);
  return static_cast<uint16_t>(id);
}

bool TFontInstance::ResolveExternalGlyph(uint16_t id, TFontFace*& face, uint32_t& glyph) const {
  if (id < FFace->NumGlyphs()) {
    face = FFace;
    glyph = id;
    return true;
  }
  std::lock_guard<std::mutex> g(ExternalLock());
  const TExternalGlyphs& table = ExternalGlyphsOf(FFace);
  size_t k = id - FFace->NumGlyphs();
  if (k >= table.Glyphs.size()) {
    face = FFace;
    glyph = 0;
    return false;
  }
  face = table.Glyphs[k].first;
  glyph = table.Glyphs[k].second;
  return true;
}

void TFontInstance::ComputeMetrics() {
  const TFontFace& f = *FFace;
  TEXTMETRICW& tm = FMetrics;
  tm.tmAscent = ScaleY(f.OS2.usWinAscent);
  tm.tmDescent = ScaleY(f.OS2.usWinDescent);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - FPPEM);
  int ext = f.Hhea.lineGap - ((f.OS2.usWinAscent + f.OS2.usWinDescent) - (f.Hhea.ascender - f.Hhea.descender));
  tm.tmExternalLeading = std::max(0, ScaleY(ext));
  tm.tmAveCharWidth = static_cast<int32_t>(
      std::floor(f.WeightedAverageWidth() * FPPEM * FXScale / f.UnitsPerEm() + 0.5));
  // The widest glyph is the font's bounding box, not its widest advance.
  tm.tmMaxCharWidth = static_cast<int32_t>(
      std::floor((double(f.Head.xMax) - f.Head.xMin) * FPPEM * FXScale / f.UnitsPerEm() + 0.5));
  tm.tmWeight = FLogFont.lfWeight > 0 ? FLogFont.lfWeight : f.OS2.usWeightClass;
  if (!FSyntheticBold && FLogFont.lfWeight <= 0) tm.tmWeight = f.OS2.usWeightClass;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  if (FSymbol) {
    tm.tmFirstChar = 0x1E;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
  } else {
    tm.tmFirstChar = f.OS2.usFirstCharIndex;
    tm.tmLastChar = f.OS2.usLastCharIndex;
    tm.tmDefaultChar = f.OS2.usDefaultChar ? f.OS2.usDefaultChar : 0x1F;
    tm.tmBreakChar = f.OS2.usBreakChar ? f.OS2.usBreakChar : 0x20;
  }
  tm.tmItalic = FLogFont.lfItalic ? 0xFF : 0;
  tm.tmUnderlined = FLogFont.lfUnderline ? 0xFF : 0;
  tm.tmStruckOut = FLogFont.lfStrikeOut ? 0xFF : 0;
  uint8_t family;
  bool fixed = f.Post.isFixedPitch != 0 || f.OS2.panose.bProportion == 9;
  if (fixed)
    family = FF_MODERN;
  else if (f.OS2.panose.bFamilyType == 3)
    family = FF_SCRIPT;
  else if (f.OS2.panose.bFamilyType == 4 || f.OS2.panose.bFamilyType == 5)
    family = FF_DECORATIVE;
  else if (f.OS2.panose.bFamilyType == 2 && f.OS2.panose.bSerifStyle >= 11 && f.OS2.panose.bSerifStyle <= 13)
    family = FF_SWISS;
  else if (f.OS2.panose.bFamilyType == 2 && f.OS2.panose.bSerifStyle >= 2)
    family = FF_ROMAN;
  else if ((f.OS2.sFamilyClass >> 8) == 8)
    family = FF_SWISS;
  else if ((f.OS2.sFamilyClass >> 8) >= 1 && (f.OS2.sFamilyClass >> 8) <= 7)
    family = FF_ROMAN;
  else
    family = FF_SWISS;
  // The fixed-pitch bit of the platform is set for variable-pitch fonts.
  tm.tmPitchAndFamily = family | TMPF_VECTOR | TMPF_TRUETYPE | (fixed ? 0 : TMPF_FIXED_PITCH);
  if (FSymbol)
    tm.tmCharSet = SYMBOL_CHARSET;
  else if (FLogFont.lfCharSet == DEFAULT_CHARSET)
    tm.tmCharSet = ANSI_CHARSET;
  else
    tm.tmCharSet = FLogFont.lfCharSet;
}

uint32_t TFontInstance::OutlineMetrics(uint32_t size, OUTLINETEXTMETRICW* buffer) const {
  const TFontFace& f = *FFace;
  // (Referred to, not copied: formatting asks at every text style it meets.)
  const UnicodeString* names[4] = {&f.FamilyName, &f.FullName, &f.StyleName, &f.FullName};
  uint32_t need = sizeof(OUTLINETEXTMETRICW);
  uint32_t offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = need;
    need += static_cast<uint32_t>((names[i]->size() + 1) * sizeof(char16_t));
  }
  if (!buffer) return need;
  if (size < need) return 0;
  std::memset(static_cast<void*>(buffer), 0, need);
  OUTLINETEXTMETRICW& o = *buffer;
  o.otmSize = need;
  o.otmTextMetrics = FMetrics;
  o.otmPanoseNumber = f.OS2.panose;
  o.otmfsSelection = f.OS2.fsSelection;
  o.otmfsType = f.OS2.fsType;
  o.otmsCharSlopeRise = f.Hhea.caretSlopeRise;
  o.otmsCharSlopeRun = f.Hhea.caretSlopeRun;
  o.otmItalicAngle = static_cast<int32_t>(std::lround(f.Post.italicAngle / 65536.0 * 10));
  o.otmEMSquare = f.UnitsPerEm();
  o.otmAscent = ScaleY(f.OS2.sTypoAscender);
  o.otmDescent = ScaleY(f.OS2.sTypoDescender);
  o.otmLineGap = std::max(0, ScaleY(f.OS2.sTypoLineGap));
  o.otmsCapEmHeight = std::max(0, ScaleY(f.OS2.sCapHeight));
  o.otmsXHeight = std::max(0, ScaleY(f.OS2.sxHeight));
  // Horizontal lengths follow the font's horizontal scale (a logical font with a width).
  auto scaleX = [&](int design) {
    return static_cast<int32_t>(std::floor(double(design) * FPPEM * FXScale / f.UnitsPerEm() + 0.5));
  };
  o.otmrcFontBox = {scaleX(f.Head.xMin), ScaleY(f.Head.yMax), scaleX(f.Head.xMax), ScaleY(f.Head.yMin)};
  o.otmMacAscent = ScaleY(f.Hhea.ascender);
  o.otmMacDescent = ScaleY(f.Hhea.descender);
  o.otmMacLineGap = std::max(0, ScaleY(f.Hhea.lineGap));
  o.otmusMinimumPPEM = f.Head.lowestRecPPEM;
  o.otmptSubscriptSize = {scaleX(f.OS2.ySubscriptXSize), ScaleY(f.OS2.ySubscriptYSize)};
  o.otmptSubscriptOffset = {scaleX(f.OS2.ySubscriptXOffset), ScaleY(f.OS2.ySubscriptYOffset)};
  o.otmptSuperscriptSize = {scaleX(f.OS2.ySuperscriptXSize), ScaleY(f.OS2.ySuperscriptYSize)};
  o.otmptSuperscriptOffset = {scaleX(f.OS2.ySuperscriptXOffset), ScaleY(f.OS2.ySuperscriptYOffset)};
  o.otmsStrikeoutSize = std::max(0, ScaleY(f.OS2.yStrikeoutSize));
  o.otmsStrikeoutPosition = ScaleY(f.OS2.yStrikeoutPosition);
  o.otmsUnderscoreSize = ScaleY(f.Post.underlineThickness);
  o.otmsUnderscorePosition = ScaleY(f.Post.underlinePosition);
  uint8_t* base = reinterpret_cast<uint8_t*>(buffer);
  for (int i = 0; i < 4; ++i) {
    std::memcpy(base + offsets[i], names[i]->c_str(), (names[i]->size() + 1) * sizeof(char16_t));
  }
  o.otmpFamilyName = offsets[0];
  o.otmpFaceName = offsets[1];
  o.otmpStyleName = offsets[2];
  o.otmpFullName = offsets[3];
  return need;
}

std::shared_ptr<TFontInstance> TFontInstance::Get(const LOGFONTW& lf) {
  static std::mutex m;
  // Keyed by the bytes of the description (no string made per call: a canvas that switches
  // fonts asks here at every switch).
  using TKey = std::array<unsigned char, sizeof(LOGFONTW)>;  // compared as by memcmp
  static std::map<TKey, std::weak_ptr<TFontInstance>> cache;
  // Names compare up to their terminator only.
  LOGFONTW norm = lf;
  bool end = false;
  for (auto& c : norm.lfFaceName) {
    if (end) c = 0;
    if (c == 0) end = true;
  }
  TKey key;
  std::memcpy(key.data(), &norm, sizeof(LOGFONTW));
  // The fonts this thread asked for last are found without the lock: a canvas that switches
  // between the fonts of a few text styles asks for the same few again and again.
  struct TRecentLookup {
    TKey Key;
    std::shared_ptr<TFontInstance> Font;
  };
  thread_local std::array<TRecentLookup, 8> lookups;
  thread_local size_t nextLookup = 0;
  for (const TRecentLookup& r : lookups)
    if (r.Font && r.Key == key) return r.Font;
  auto remember = [&](const std::shared_ptr<TFontInstance>& p) {
    lookups[nextLookup] = {key, p};
    nextLookup = (nextLookup + 1) % lookups.size();
    return p;
  };
  std::lock_guard<std::mutex> g(m);
  // Forget the fonts nobody holds any more once the cache has grown past twice what the last
  // sweep kept (at least 4,096): a document that holds thousands of fonts would otherwise have
  // every look-up sweep them all.
  static size_t sweepAbove = 4096;
  if (cache.size() > sweepAbove) {
    for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
    sweepAbove = std::max<size_t>(4096, 2 * cache.size());
  }
  // The fonts used last stay made although no font object holds them: a canvas that switches
  // between a few fonts (one per text style) would otherwise measure every face anew each time.
  static std::deque<std::shared_ptr<TFontInstance>> recent;
  constexpr size_t kRecentFonts = 16;
  auto keep = [&](const std::shared_ptr<TFontInstance>& p) {
    if (!recent.empty() && recent.front() == p) return;
    auto it = std::find(recent.begin(), recent.end(), p);
    if (it != recent.end()) recent.erase(it);
    recent.push_front(p);
    if (recent.size() > kRecentFonts) recent.pop_back();
  };
  auto& slot = cache[key];
  if (auto p = slot.lock()) {
    keep(p);
    return remember(p);
  }
  auto p = std::make_shared<TFontInstance>(norm);
  slot = p;
  keep(p);
  return remember(p);
}
