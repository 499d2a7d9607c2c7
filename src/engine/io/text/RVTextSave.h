// The plain-text writer: a document, or its selection, as UTF-16LE text with CR LF between
// paragraphs and lines, items that are not text giving their own text, and the endnotes after
// the document. It installs itself into the documents' writing hooks (RVIOServices.h) before
// main runs, wherever this layer is linked (its archive is linked whole), so that every
// document's SaveTextToStreamW, SaveTextToStreamA, SaveText and DoSaveTextToStreamW reach it.
#pragma once

#include <string>

#include "System.h"

using TRVUnicodeString = std::u16string;

class TCustomRVData;
class TStream;

// The state of one text export, handed to every item and nested document it writes.
class TRVTextSavingData : public TObject {
  RV_DECLARE_CLASS(TRVTextSavingData)
 public:
  // The width in characters of full-width elements (breaks, the endnote separator).
  Integer LineWidth = 80;
  // Hidden content is left out, and of the items that are not text only those always in text
  // give text.
  bool TextOnly = false;
  // The text becomes 8-bit afterwards: symbol-font text turns into plain look-alikes.
  bool ForANSI = false;
  // The export begins with the byte-order mark.
  bool WriteSignature = false;
  // The folder of the target file (empty for a stream), for the save-item hook.
  TRVUnicodeString Path;
};

// The writer itself. True unless an exception occurred; what was written stays in the stream.
bool RVDoSaveTextToStreamW(TCustomRVData* RVData, TStream& Stream, bool SelectionOnly, bool Root,
                           TRVTextSavingData& SaveData);
