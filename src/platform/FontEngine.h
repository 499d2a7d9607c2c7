// Fonts: logical fonts matched to font files through fontconfig, their tables read once, and
// font instances (a face at a size) that give integer glyph advances and the text metrics by
// the platform's rules. Measuring and drawing take their advances from here only, so that
// what is measured is what is drawn.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "FontTypes.h"

struct hb_face_t;
struct hb_font_t;

// Values of one word for the indexes 0..65535 (glyphs, UTF-16 units), worked out on first use.
// Fonts are shared by every thread: entries are filled a page of 256 at a time, pages are
// published whole and entries read and written atomically, so that reading takes no lock.
template <class T, T Unknown>
class TLazyTable {
 public:
  TLazyTable() = default;
  TLazyTable(const TLazyTable&) = delete;
  TLazyTable& operator=(const TLazyTable&) = delete;
  ~TLazyTable() {
    for (auto& page : FPages) delete page.load(std::memory_order_relaxed);
  }
  // The value of Index, or Unknown while it was not set.
  T Get(uint16_t Index) const {
    const TPage* page = FPages[Index >> 8].load(std::memory_order_acquire);
    return page ? (*page)[Index & 0xFF].load(std::memory_order_relaxed) : Unknown;
  }
  void Set(uint16_t Index, T Value) {
    std::lock_guard<std::mutex> guard(FLock);
    TPage* page = FPages[Index >> 8].load(std::memory_order_relaxed);
    if (!page) {
      page = new TPage;
      for (auto& e : *page) e.store(Unknown, std::memory_order_relaxed);
      FPages[Index >> 8].store(page, std::memory_order_release);
    }
    (*page)[Index & 0xFF].store(Value, std::memory_order_relaxed);
  }

 private:
  using TPage = std::array<std::atomic<T>, 256>;
  std::array<std::atomic<TPage*>, 256> FPages{};
  std::mutex FLock;
};

// One face of a font file, with the values of its tables that metrics need. Faces live as long
// as the process (a handful of files), so raw pointers to them stay valid.
class TFontFace {
 public:
  TFontFace(const std::string& fileName, int index);
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  bool Valid() const { return FValid; }
  const std::string& FileName() const { return FFileName; }
  int Index() const { return FIndex; }
  hb_font_t* HbFont() const { return FHbFont; }
  int UnitsPerEm() const { return FUnitsPerEm; }
  int NumGlyphs() const { return static_cast<int>(FAdvances.size()); }
  // The design advance (font units) of a glyph; 0 outside the font.
  int DesignAdvance(uint32_t glyph) const {
    return glyph < FAdvances.size() ? FAdvances[glyph] : 0;
  }
  // The glyph of a code point through the font's character map; 0 when it has none.
  uint32_t GlyphOf(uint32_t codePoint) const;
  // The box of a glyph's outline (font units, y upwards from the baseline): every pixel the
  // glyph inks lies in it, antialiasing and hinting aside. The face's box for a glyph whose
  // outline cannot be read; an empty glyph (a space) has an empty box at its origin.
  struct TGlyphBox {
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  };
  TGlyphBox GlyphBox(uint32_t glyph) const {
    if (glyph < FAdvances.size())
      if (const uint64_t v = FBoxes.Get(uint16_t(glyph)); v != kUnknownBox) return UnpackBox(v);
    return FillBoxCache(glyph);
  }
  bool HasGlyph(uint32_t codePoint) const { return GlyphOf(codePoint) != 0; }

  // Table values in font units.
  struct THead {
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t macStyle = 0, lowestRecPPEM = 0;
  } Head;
  struct THhea {
    int16_t ascender = 0, descender = 0, lineGap = 0;
    uint16_t advanceWidthMax = 0;
    int16_t caretSlopeRise = 1, caretSlopeRun = 0;
  } Hhea;
  struct TOS2 {
    bool present = false;
    uint16_t version = 0;
    int16_t xAvgCharWidth = 0;
    uint16_t usWeightClass = 400, usWidthClass = 5, fsType = 0;
    int16_t ySubscriptXSize = 0, ySubscriptYSize = 0, ySubscriptXOffset = 0, ySubscriptYOffset = 0;
    int16_t ySuperscriptXSize = 0, ySuperscriptYSize = 0, ySuperscriptXOffset = 0,
            ySuperscriptYOffset = 0;
    int16_t yStrikeoutSize = 0, yStrikeoutPosition = 0, sFamilyClass = 0;
    PANOSE panose;
    uint16_t fsSelection = 0, usFirstCharIndex = 0, usLastCharIndex = 0;
    int16_t sTypoAscender = 0, sTypoDescender = 0, sTypoLineGap = 0;
    uint16_t usWinAscent = 0, usWinDescent = 0;
    uint32_t ulCodePageRange1 = 0;
    int16_t sxHeight = 0, sCapHeight = 0;
    uint16_t usDefaultChar = 0, usBreakChar = 0x20;
  } OS2;
  struct TPost {
    int32_t italicAngle = 0;  // 16.16
    int16_t underlinePosition = 0, underlineThickness = 0;
    uint32_t isFixedPitch = 0;
  } Post;
  bool HasSymbolCmap = false;
  UnicodeString FamilyName, StyleName, FullName;

  // The weighted average width of the lower-case letters and the space in font units (the
  // classic definition of the average character width), or the table's own value when the
  // font lacks one of those letters.
  double WeightedAverageWidth() const { return FWeightedAvg; }

  // The bytes of one of the face's tables (tag of four characters); empty when it has none.
  std::string TableData(const char* tag) const;
  // The face as a font file of its own (a face of a collection taken out of it) under the given
  // family: its glyphs, metrics and every table but the names as they are, its style and
  // PostScript names kept. A library that knows fonts by family and style only can then be
  // handed this very face next to another version of the same family.
  std::string DataUnderFamily(const UnicodeString& family) const;

 private:
  void ReadTables();
  // Boxes are read from the outlines on first use.
  static constexpr uint64_t kUnknownBox = ~uint64_t(0);
  static TGlyphBox UnpackBox(uint64_t v) {
    return {int16_t(uint16_t(v)), int16_t(uint16_t(v >> 16)), int16_t(uint16_t(v >> 32)), int16_t(uint16_t(v >> 48))};
  }
  TGlyphBox FillBoxCache(uint32_t glyph) const;
  mutable TLazyTable<uint64_t, kUnknownBox> FBoxes;
  bool FValid = false;
  std::string FFileName;
  int FIndex = 0;
  hb_face_t* FHbFace = nullptr;
  hb_font_t* FHbFont = nullptr;
  int FUnitsPerEm = 1000;
  std::vector<uint16_t> FAdvances;
  double FWeightedAvg = 0;
};

// The process-wide face of a file (created on first use); nullptr when the file cannot be read.
TFontFace* RVFontFaceOfFile(const std::string& fileName, int index);

// The face that fontconfig matches to a family with a weight (100..900), slant, pitch and family
// and character set (a face with the set's letters is preferred where the family does not
// decide); never nullptr while any font is installed.
TFontFace* RVMatchFontFace(const UnicodeString& family, int weight, bool italic, uint8_t pitchAndFamily = 0,
                           uint8_t charset = DEFAULT_CHARSET);

// A face that has the code point, preferring the given family, weight and slant; nullptr when
// no installed font has it.
TFontFace* RVFallbackFontFace(uint32_t codePoint, const UnicodeString& family, int weight,
                              bool italic);

// A logical font realized: its face, its size in pixels per em, its horizontal scale, its
// metrics and the integer advances of its glyphs. Immutable once made (but for its caches), so
// that several fonts and device contexts share one.
class TFontInstance {
 public:
  explicit TFontInstance(const LOGFONTW& lf);
  ~TFontInstance();
  const LOGFONTW& LogFont() const { return FLogFont; }
  TFontFace* Face() const { return FFace; }
  int PixelsPerEm() const { return FPPEM; }
  double XScale() const { return FXScale; }
  bool SymbolFont() const { return FSymbol; }
  // The face encodes symbols by byte (its own symbol map, or a pictorial face standing in for one).
  bool SymbolFace() const { return FSymbolFace; }
  // Whether MapCodePoint can change any code point of this font.
  bool MapsCodePoints() const { return FSymbol || FSymbolFace || FDingbats; }
  bool SyntheticBold() const { return FSyntheticBold; }
  bool SyntheticItalic() const { return FSyntheticItalic; }
  // The same for any face that draws for this font (fallback faces have their own weights and
  // slants: a bold font's ideographs from a face without a bold weight are emboldened too).
  bool SyntheticBoldOf(const TFontFace* face) const;
  bool SyntheticItalicOf(const TFontFace* face) const;
  const TEXTMETRICW& Metrics() const { return FMetrics; }
  // Fills the outline metrics into Buffer (Size bytes); returns the size needed (the written
  // size) or 0 when Size is too small. With a nil buffer returns the size needed.
  uint32_t OutlineMetrics(uint32_t size, OUTLINETEXTMETRICW* buffer) const;

  // Device units of a design length of this instance's face (vertical scale).
  int ScaleY(int designUnits) const;
  // Integer advance of a glyph of any face at this size: round(design x ppem x scale / upem).
  int GlyphAdvance(const TFontFace* face, uint32_t glyph) const;
  int PrimaryAdvance(uint32_t glyph) const;

  // For a UTF-16 unit of the BMP that needs no shaping (see RVIsSimpleTextUnit): its glyph in
  // the primary face in the low 16 bits and its advance in the high 16 bits; 0xFFFFFFFF when
  // the primary face has no glyph for it.
  uint32_t SimpleCharInfo(char16_t c) const {
    if (const uint32_t v = FChars.Get(c); v != kUnknown) return v;
    return FillCharCache(c);
  }
  // The code point the font shows for a character: symbol fonts show U+F0xx through the byte.
  uint32_t MapCodePoint(uint32_t cp) const;
  // The face (primary or fallback) that draws a code point.
  TFontFace* FaceFor(uint32_t codePoint) const;

  // Glyph numbers as the placement functions report them: glyphs of the primary face keep their
  // own number, glyphs of fallback faces get numbers above it, registered with the primary face
  // (the same for every instance of it).
  uint16_t ExternalGlyph(TFontFace* face, uint32_t glyph) const;
  bool ResolveExternalGlyph(uint16_t id, TFontFace*& face, uint32_t& glyph) const;

  // A number no other instance of this process has, so that caches can key on it safely.
  uint64_t Serial() const { return FSerial; }

  // Shared instances per logical font.
  static std::shared_ptr<TFontInstance> Get(const LOGFONTW& lf);

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFEu;
  uint32_t FillCharCache(char16_t c) const;
  void ComputeMetrics();
  LOGFONTW FLogFont;
  uint64_t FSerial = 0;
  TFontFace* FFace = nullptr;
  int FPPEM = 16;
  double FXScale = 1.0;
  bool FSymbol = false;
  bool FSymbolFace = false;
  bool FDingbats = false;  // a dingbat face was asked for (its bytes mean pictographs)
  bool FSyntheticBold = false;
  bool FSyntheticItalic = false;
  TEXTMETRICW FMetrics;
  std::vector<int32_t> FPrimaryAdvances;
  // Made when a unit is first asked for (instances are shared between all who ask for the same
  // logical font, on any thread).
  mutable TLazyTable<uint32_t, kUnknown> FChars;
  mutable std::mutex FLock;
  mutable std::unordered_map<uint32_t, TFontFace*> FFallbacks;
};

// True for a UTF-16 unit that is drawn with its own glyph and advance, never shaped, reordered
// or combined with its neighbours (Latin, Greek and Cyrillic letters, digits, punctuation).
inline bool RVIsSimpleTextUnit(char16_t c) {
  return c < 0x0300 || (c >= 0x0370 && c < 0x0483) ||
         (c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x205F) ||
         (c >= 0x20A0 && c < 0x20D0) || (c >= 0x2100 && c < 0x2190);
}

// Pixels per em of a logical height: a negative height is the em itself, a positive one the
// cell (win ascent + descent), 0 a default size.
int RVPixelsPerEmOfHeight(const TFontFace* face, int32_t lfHeight);
