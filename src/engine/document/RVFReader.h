// What reading RVF needs beside the document: the record that describes the record being read,
// the style maps that one read (with the sub-documents read inside it) shares, the target a
// document background is read into, and the seam through which the RTF reader fills a document.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RVClasses.h"
#include "RVFMisc.h"
#include "RVStyleUnits.h"
#include "System.h"

class TCustomRVItemInfo;
class TCustomRVData;
class TRVStyleTemplateCollection;
class TRVStringList;
class TGraphic;
class TStream;
class TRVRTFReaderProperties;

using TRVUnicodeString = std::u16string;

// The record being read. A new header reads as an old document (Version 1, SubVersion 0) until
// a version line says otherwise.
struct TRVFHeader {
  Integer StyleNo = 0;
  Integer ParaNo = 0;
  Integer ReadType = 0;
  Integer ExtraValue = 0;
  Integer DataCount = 0;
  Integer DataRead = 0;
  // The item being read (nullptr for checkpoint, background and extra records, and once the
  // item was inserted).
  std::unique_ptr<TCustomRVItemInfo> Item;
  UnicodeString ClassName;
  TRVUnicodeString Name;
  Integer Version = 1;
  Integer SubVersion = 0;
  bool UTF8Strings = false;
  bool UTF8Complete = false;
  bool RaiseEvent = false;
  bool PersistentCheckpoint = false;
  TRVUnicodeString CheckPointTag;
  bool AssociatedTextStyleNameUsed = false;
  // The StyleNo of a text record was given as a style name (names are never mapped).
  bool StyleNameUsed = false;
  bool ParaNameUsed = false;
  TRVStyleUnits* PUnits = nullptr;
  Integer* PPixelsPerInch = nullptr;
  TRVStyleTemplateCollection* StyleTemplates = nullptr;
  // Template names with their ids, from a names block; made by the first such block.
  std::unique_ptr<std::vector<std::pair<TRVUnicodeString, Integer>>> StyleTemplateNames;
  // The template collection read from the stream (StyleTemplates points at it then).
  std::unique_ptr<TRVStyleTemplateCollection> ReadTemplates;
  bool FailedBecauseOfProtect = false;
  bool RVFInserted = false;

  TRVFHeader();
  ~TRVFHeader();
};

// The style maps, units and resolution of the stream being read, shared by a read and the
// sub-documents read inside it. The document that has no parent owns it while a read is under
// way; InitStyleMappings counts a reference, DoneStyleMappings releases one.
struct TRVFGlobalReadData {
  std::unique_ptr<TRVIntegerList> RVFTextStylesMapping;
  std::unique_ptr<TRVIntegerList> RVFParaStylesMapping;
  std::unique_ptr<TRVIntegerList> RVFListStylesMapping;
  TRVStyleUnits Units = rvstuPixels;
  Integer PixelsPerInch = 0;
  Integer RefCount = 0;
};

// What the reader sets on the background of the document being read (the viewer's background
// object answers it). SetImage takes the picture, or nullptr for none.
class IRVFBackgroundTarget {
 public:
  virtual ~IRVFBackgroundTarget() = default;
  virtual void SetStyleOrdinal(Integer Value) = 0;
  virtual void SetImage(std::unique_ptr<TGraphic> Value) = 0;
};

// The number of background styles (their ordinals are 0 .. this - 1).
constexpr Integer RVBackgroundStyleCount = 9;

// Outcomes of RTF reading.
enum TRVRTFErrorCode : int {
  rtf_ec_OK, rtf_ec_StackUnderflow, rtf_ec_StackOverflow, rtf_ec_UnmatchedBrace, rtf_ec_InvalidHex,
  rtf_ec_BadTable, rtf_ec_Assertion, rtf_ec_EndOfFile, rtf_ec_FileOpenError, rtf_ec_Exception,
  rtf_ec_InvalidPicture, rtf_ec_Aborted
};

// The texts of an RTF file: the main text and its six kinds of headers and footers (L: even
// pages, F: the first page).
enum TRVRTFHeaderFooterType : Byte {
  rtf_hf_MainText, rtf_hf_Header, rtf_hf_Footer, rtf_hf_HeaderL, rtf_hf_FooterL, rtf_hf_HeaderF, rtf_hf_FooterF
};

// The RTF reader installs these at start-up; a document reads RTF only through them (the reading
// properties answer rtf_ec_Assertion while they are missing). ReadFromStream appends to RVData
// (InsertMode: as an insertion, not a load); InsertFromStream inserts at item Index of an
// editor's document and gives back in Index where the first item went (-1 for none).
struct TRVRTFReadingHooks {
  std::function<TRVRTFErrorCode(TRVRTFReaderProperties* Props, TStream& Stream, TCustomRVData* RVData,
                                bool InsertMode)>
      ReadFromStream;
  std::function<TRVRTFErrorCode(TRVRTFReaderProperties* Props, TStream& Stream, TCustomRVData* RVData,
                                Integer& Index)>
      InsertFromStream;
};
void RVSetRTFReadingHooks(const TRVRTFReadingHooks& Hooks);
const TRVRTFReadingHooks& RVGetRTFReadingHooks();

// Style, paragraph and list numbers of read items are taken as they stand (default off).
extern bool RVFDoNotCheckStyleRefs;
// Read styles without a template of the document get the Normal template (default on).
extern bool RVFAssignNormalStyleTemplate;

// The deepest nesting of documents read inside documents (cells in cells, notes, extra documents).
constexpr Integer RVFMaxNestingDepth = 32;

// How far every walk through the documents inside items goes, down into cells, notes and boxes
// (recursively) or up through the documents that hold one: this many documents from where it
// starts (a cell of a table in the root lies one below the root). Twice what a reader builds, so
// that every document read is walked whole, and long before a chain built in code would exhaust
// the stack. What lies further is out of every walk's reach, the same for all: a walk down does
// not go into it, and a walk up that has not met the top by then takes its start for a document
// that is in none. So the notes and list markers in documents nested deeper are never numbered:
// a table whose cells would lie past the bound does not announce their items (as a table not yet
// in a document waits for its outer table's announcement, which never reaches that deep), no
// renumbering after an edit visits them, and a cell moved in a merge does not place them again.
constexpr int RVMaxWalkedNesting = 2 * RVFMaxNestingDepth;
