// The 4-million-character document of the RVF benchmarks: 40,000 paragraphs of 100 characters
// built through AddNL in the 6 text styles of a default style sheet, one run per paragraph
// (styles taking turns) or six runs per paragraph (one per style), in a root document that
// answers its style sheet and root properties.
#pragma once

#include <string>

#include "CRVData.h"
#include "RVDataRootProps.h"
#include "RVStyle.h"

class TBenchRVData : public TCustomRVData {
 public:
  TBenchRVData(TRVStyle* style, TRVDataRootProperties* props) : FStyle(style), FProps(props) {}
  ~TBenchRVData() override { Clear(); }
  TRVFlags GetFlags() override { return {rvflRoot}; }
  void SetFlags(TRVFlags) override {}
  TRVStyle* GetRVStyle() override { return FStyle; }
  TRVDataRootProperties* GetRootProperties() override { return FProps; }

 private:
  TRVStyle* FStyle;
  TRVDataRootProperties* FProps;
};

constexpr int kBenchParagraphs = 40000;
constexpr int kBenchParaChars = 100;
constexpr int kBenchStyles = 6;

inline void BuildBenchDocument(TCustomRVData& doc, int runsPerPara) {
  const std::u16string source =
      u"The quick brown fox jumps over the lazy dog; 0123456789 \u00E9t\u00E9, na\u00EFve text for a paragraph. ";
  size_t pos = 0;
  for (int p = 0; p < kBenchParagraphs; ++p) {
    int left = kBenchParaChars;
    for (int r = 0; r < runsPerPara; ++r) {
      int len = r + 1 == runsPerPara ? left : kBenchParaChars / runsPerPara;
      left -= len;
      std::u16string s(static_cast<size_t>(len), u' ');
      for (int i = 0; i < len; ++i) s[i] = source[pos++ % source.size()];
      doc.AddNL(s, runsPerPara == 1 ? p % kBenchStyles : r % kBenchStyles, r == 0 ? p % 2 : -1);
    }
  }
}
