// libFuzzer target: the line-breaking searches on any UTF-16 text with any index, previous
// character and class, and the word-end search over a document cut from the same text into text
// items and objects, some hidden, some starting lines. Checks that no search reads beyond its
// text (the text lies in a buffer of exactly its length) and that every answer lies inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CRVData.h"
#include "RVItem.h"
#include "RVLineBreak.h"
#include "RVStyle.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

bool IsHigh(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Code units that the table treats differently, for inputs that pick from them.
const Char Alphabet[] = {u' ', u'a', u'b', u'(', u')', u'-', u'\t', u'1', u',', u'$', u'%', u'"', u'/', u'?',
                         0x00A0, 0x0301, 0x200B, 0x2014, 0x2026, 0x3001, 0x3008, 0x3041, 0x6F22, 0xD83D,
                         0xDE00, 0x00B4, 0x0000, 0x0001};

class TFuzzRVData : public TCustomRVData {
 public:
  explicit TFuzzRVData(TRVStyle* AStyle) : Style(AStyle) {}
  ~TFuzzRVData() override { Clear(); }
  TRVFlags GetFlags() override { return Flags; }
  void SetFlags(TRVFlags Value) override { Flags = Value; }
  TRVStyle* GetRVStyle() override { return Style; }
  TRVStyle* Style;
  TRVFlags Flags;
};

class TFuzzObject : public TCustomRVItemInfo {
 public:
  TFuzzObject(TCustomRVData* ARVData, bool AKeep) : TCustomRVItemInfo(ARVData), Keep(AKeep) { StyleNo = -3; }
  bool GetBoolValue(TRVItemBoolProperty Prop) const override {
    return Prop == rvbpKeepWithPrior ? Keep : TCustomRVItemInfo::GetBoolValue(Prop);
  }
  bool Keep;
};

void SearchText(const Char* text, Integer len, Integer index, uint8_t flags, Char prevChar, Integer prevClass) {
  const Char* p = RVLBFindBreakBefore(text, len, index, flags & 1, flags & 2);
  if (p) {
    Integer at = static_cast<Integer>(p - text);
    Check(at >= 0 && at < len && at <= index);
    Check(!(IsHigh(p[0]) && at + 1 < len && IsLow(p[1])));  // a pair is never split
  }
  Integer lastClass = -100;
  Char lastChar = 0x7777;
  Integer r = RVLBFindFirstBreak(text, len, prevChar, prevClass, lastClass, lastChar, flags & 4);
  Check(r >= -1 && r <= len);
  if (len > 0 && lastChar != 0 && lastChar != u' ') Check(lastClass >= 0 && lastClass < RVLBClassCount);
}

void SearchDocument(const std::vector<Char>& units, uint8_t flags) {
  static TRVStyle* style = new TRVStyle();
  TFuzzRVData doc(style);
  std::vector<bool> hidden;
  // U+0001 cuts the text into items; the unit after it says what the next item is.
  size_t i = 0;
  while (i <= units.size() && doc.ItemCount() < 64) {
    size_t end = i;
    while (end < units.size() && units[end] != 0x0001) ++end;
    Char kind = end + 1 < units.size() ? units[end + 1] : 0;
    std::unique_ptr<TCustomRVItemInfo> item;
    if (kind & 0x10) {
      item = std::make_unique<TFuzzObject>(&doc, kind & 0x20);
    } else {
      item = RVCreateItemByStyleNo(kind & 0x40 ? 1 : 0, &doc);
    }
    item->SetSameAsPrev(doc.ItemCount() > 0 && !(kind & 0x80));
    doc.AddItemAsIs(item->StyleNo >= 0 ? TRVUnicodeString(units.begin() + i, units.begin() + end) : u"",
                    std::move(item));
    hidden.push_back(kind & 0x100);
    i = end + 2;
  }
  TRVLBDisplayedItems displayed{[&](Integer n) { return static_cast<bool>(hidden[n]); },
                                [&](Integer n) { return doc.IsFromNewLine(n); }};
  for (Integer start = -1; start <= doc.ItemCount(); ++start) {
    Integer itemNo = start, offs = 0;
    bool found = FindWordEndAcrossItems(doc, displayed, itemNo, offs);
    Check(found == (start >= 0 && start < doc.ItemCount()));
    if (!found) continue;
    Check(itemNo >= start && itemNo < doc.ItemCount());
    Check(offs >= doc.GetOffsBeforeItem(itemNo) && offs <= doc.GetOffsAfterItem(itemNo));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  uint8_t flags = data[0];
  Integer index = static_cast<int16_t>(data[1] | data[2] << 8);
  Char prevChar = static_cast<Char>(data[3] | data[4] << 8);
  Integer prevClass = static_cast<int8_t>(data[5]);
  data += 6;
  size -= 6;
  std::vector<Char> units;
  if (flags & 0x80) {
    for (size_t i = 0; i < size; ++i) units.push_back(Alphabet[data[i] % std::size(Alphabet)]);
  } else {
    for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<Char>(data[i] | data[i + 1] << 8));
  }
  // A buffer of exactly the text's length, so that a read beyond it is caught.
  Integer len = static_cast<Integer>(units.size());
  std::unique_ptr<Char[]> text(new Char[len]);
  std::copy(units.begin(), units.end(), text.get());
  SearchText(text.get(), len, index, flags, prevChar, prevClass);
  SearchText(text.get(), len, len - 1, flags, prevChar, prevClass);
  SearchDocument(units, flags);
  return 0;
}
