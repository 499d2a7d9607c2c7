// What the tests of labels, sequences, page fields and controls share: a root document that
// keeps its own sequence and print-field lists, and the bytes and lines of a written record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "DocTestKinds.h"
#include "RVClasses.h"
#include "RVSeqItem.h"
#include "StreamTestBytes.h"

class TListsRootData : public TTestRVData {
 public:
  using TTestRVData::TTestRVData;
  ~TListsRootData() override { Clear(); }
  TRVSeqList* GetSeqList(bool AllowCreate) override {
    if (!Seq && AllowCreate) Seq = std::make_unique<TRVSeqList>();
    return Seq.get();
  }
  void DestroySeqList() override { Seq.reset(); }
  TList* GetPrintFieldList(bool AllowCreate) override {
    if (!Fields && AllowCreate) Fields = std::make_unique<TList>();
    return Fields.get();
  }
  void DestroyPrintFieldList() override { Fields.reset(); }
  std::unique_ptr<TRVSeqList> Seq;
  std::unique_ptr<TList> Fields;
};

// The CR LF lines of written bytes.
inline std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> r;
  size_t start = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == '\r' && bytes[i + 1] == '\n') {
      r.push_back(bytes.substr(start, i - start));
      start = i + 2;
    }
  return r;
}
