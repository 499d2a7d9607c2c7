// The DocX document writer: one document (the main text, a header or footer, or the content of a
// cell, note or text box) as WordprocessingML. Paragraphs become w:p with their properties and
// list numbering, text items runs with run properties, hyperlinks w:hyperlink elements with the
// part's relationships, line and page breaks w:br, checkpoints bookmarks; every other item writes
// itself through its own DocX operations. Installed into the documents' writing hooks at start-up,
// so that TCustomRVData::SaveOOXMLDocumentToStream reaches it from every layer.
#pragma once

#include <string>

#include "RVDataRootProps.h"
#include "System.h"

using TRVAnsiString = std::string;
using TRVUnicodeString = std::u16string;

class TCustomRVData;
class TRVDocXSavingData;
class TStream;
class TObject;
class IRVBackgroundInfo;

// The declaration line that begins every part, with its CR LF.
extern const char* const RVOOXMLDeclaration;

// What the root events add at a place of a DocX export (empty without events or a handler).
TRVAnsiString RVGetExtraDocXCode(TCustomRVData* RVData, TRVDocXSaveArea Area, TObject* Obj, Integer Index1,
                                 Integer Index2);

// Puts a sequence of sibling elements ("<w:a/><w:b>...</w:b>...") into the order that Order (the
// local names of the schema's sequence) gives them; elements of the same rank and names Order
// lacks keep their places relative to what precedes them. Readers that validate refuse children
// out of sequence, and the pieces of a property element come from several writers.
TRVAnsiString RVOrderOOXMLElements(const TRVAnsiString& Elements, const char* const* Order, size_t OrderCount);
// The same with the sequences of paragraph properties (w:pPr) and run properties (w:rPr).
TRVAnsiString RVOrderOOXMLParaProps(const TRVAnsiString& Elements);
TRVAnsiString RVOrderOOXMLRunProps(const TRVAnsiString& Elements);

// The writer itself (see TCustomRVData::SaveOOXMLDocumentToStream).
void RVSaveOOXMLDocumentToStream(TCustomRVData* RVData, TStream& Stream, const TRVUnicodeString& Path,
                                 bool SelectionOnly, bool RootDocument, bool InCell, bool HiddenParent, TColor Color,
                                 IRVBackgroundInfo* Background, TRVDocXSavingData* SavingData);

// Installs the writer into the documents' writing hooks; idempotent.
void RVInstallDocXBodyWriter();
