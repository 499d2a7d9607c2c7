/*
 * Exports a viewer's document as a DocX file, a zip package of XML parts. Run drives the export:
 * each part is built in one reused memory buffer and handed to the packer by AddPart. The saving
 * data is shared by the body writers and gathers links, pictures, note texts and section
 * properties while they run, so relationships, notes and content types have to follow the bodies.
 * Headers and footers go before the main document, because their references must be in the section
 * properties when that document is written. A failure along the way surfaces as an exception,
 * which Run turns into a false result.
 */
#include "RVDocXPackage.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVDocX.h"
#include "RVDocXBody.h"
#include "RVDocXSaveFuncs.h"
#include "RVDocXStyles.h"
#include "RVIOServices.h"
#include "RVStrFuncs.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVZip.h"
#include "SysUtils.h"
#include "VazeVeda.h"

namespace {

// Prefix for the types built by DocXRelationship. The core properties relationship has its type
// under the package namespace instead, so WritePackageRelationships writes that element by hand.
constexpr const char* kDocXRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kDocXPackageRelNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kDocXContentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kDocXWordMLType = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// One header or footer slot of the package.
struct TRVDocXHFSlot {
  TRVFullHeaderFooterType Type;
  // Bare name, without folder or extension: the part, its relationships part, the relationship
  // target and the content type override are all derived from it and must agree.
  const char* PartName;
  TRVDocXPart Part;
  // Goes into w:type of the reference in the section properties, which tells a reader the pages
  // the part applies to.
  const char* RefType;
};
// The position in this table is the slot number shared by FHF, FHFWritten, the rIdHF ids and the
// indices passed to TRVHFSavingData. WriteNumbering also assigns FHF[0] to FHF[5] to named fields
// in this order, so reordering rows means changing those places too.
constexpr TRVDocXHFSlot kDocXHFSlots[6] = {
    {rvfhftNormalHeader, "header", rvdocxpHeader, "default"},
    {rvfhftNormalFooter, "footer", rvdocxpFooter, "default"},
    {rvfhftFirstPageHeader, "headerFirstPage", rvdocxpHeader1, "first"},
    {rvfhftFirstPageFooter, "footerFirstPage", rvdocxpFooter1, "first"},
    {rvfhftEvenPagesHeader, "headerEvenPages", rvdocxpHeaderEven, "even"},
    {rvfhftEvenPagesFooter, "footerEvenPages", rvdocxpFooterEven, "even"},
};
// Even slots hold headers, odd ones footers.
const char* DocXHFElement(Integer Slot) { return Slot % 2 == 0 ? "header" : "footer"; }

// An empty Target stands for the type's own file: "styles" gives Target="styles.xml". The strings
// are inserted as they are, so callers must escape link and file names first. External marks
// targets outside the package, as hyperlinks are.
TRVAnsiString DocXRelationship(const TRVAnsiString& Id, const TRVAnsiString& Type, const TRVAnsiString& Target = {},
                               bool External = false) {
  return "<Relationship Id=\"" + Id + "\" Type=\"" + kDocXRelTypeBase + Type + "\" Target=\"" +
         (Target.empty() ? Type + ".xml" : Target) + "\"" + (External ? " TargetMode=\"External\"" : "") + "/>";
}

// Part comes without leading slash or extension: "word/styles" with kind "styles" gives PartName
// "/word/styles.xml" and a content type ending in "styles+xml".
TRVAnsiString DocXOverride(const TRVAnsiString& Part, const TRVAnsiString& Kind) {
  return "<Override PartName=\"/" + Part + ".xml\" ContentType=\"" + kDocXWordMLType + Kind + "+xml\"/>";
}

// The extension of a picture's file name, without its dot (empty when it has none).
TRVAnsiString DocXExtensionOf(const UnicodeString& Name) {
  // The last dot counts, so "a.b.png" gives "png". A name ending in a dot gives an empty string,
  // which WriteContentTypes skips just like a missing extension.
  const size_t dot = Name.rfind(u'.');
  if (dot == UnicodeString::npos) return {};
  return UnicodeToUTF8(Name.substr(dot + 1));
}

const char* DocXImageListExt(TRVDocXImageListPicType Type) {
  switch (Type) {
    case rvdxilptIcon: return "ico";
    case rvdxilptPng: return "png";
    default: return "bmp";
  }
}

// Holds the state of a single export. The flags and the section properties accumulate and are not
// reset, so each export needs a new object and one call of Run.
class TRVDocXPackageWriter {
 public:
  TRVDocXPackageWriter(TCustomVazeVeda& Viewer, TStream& Stream, bool SelectionOnly)
      : FViewer(Viewer), FStream(Stream), FRVData(Viewer.RVData), FSelectionOnly(SelectionOnly) {}
  bool Run();

 private:
  TCustomVazeVeda& FViewer;
  TStream& FStream;
  // May be null, in which case Run gives up before it creates the packer.
  TCustomRVData* FRVData;
  bool FSelectionOnly;
  std::unique_ptr<TRVZipPacker> FZip;
  std::unique_ptr<TRVDocXSavingData> FSaving;
  // Buffer shared by the parts. AddPart leaves its content in place, so it must be cleared,
  // directly or through Begin, before the next part is built.
  TRVMemoryStream FPart;
  // Set once the part is in the package, so that relationships and content types name it only when
  // it exists.
  bool FHasCore = false, FHasSettings = false;
  // Decides together on the numbering part, its relationship and its content type, which must be
  // present or absent as one.
  bool FHasListStyles = false;
  // The header and footer documents that take part (none without headers and footers).
  TCustomRVData* FHF[6] = {};
  // The slots whose parts were written.
  bool FHFWritten[6] = {};
  // False when just the selection is saved, whatever the options say.
  bool FWithHF = false;

  // The memory stream becomes the entry; a package that refuses it ends the export.
  void AddPart(const TRVAnsiString& Name);
  // For parts composed in this class. The core and settings writers put out the declaration
  // themselves, so Run merely clears the buffer for them.
  void Begin() {
    FPart.Clear();
    FPart.WriteString(RVOOXMLDeclaration);
  }
  void Write(const TRVAnsiString& s) { FPart.WriteString(s); }
  // A relationships part: the declaration and the opening element.
  void BeginRelationships() {
    // The caller adds the relationships and must close the element with </Relationships> before
    // AddPart.
    Begin();
    TRVAnsiString head = "<Relationships xmlns=\"";
    head += kDocXPackageRelNamespace;
    head += "\">";
    Write(head);
  }
  void WriteHeadersFootersAndNumbering();
  void WriteNumbering();
  void WriteRelationships(const TRVAnsiString& Name, TRVDocXPart Part);
  void WriteNotes(bool Footnotes);
  void WritePackageRelationships();
  void WriteContentTypes();
};

void TRVDocXPackageWriter::AddPart(const TRVAnsiString& Name) {
  // The size is checked before the call because the cast to Cardinal would cut it: 4294967296
  // bytes would be passed as 0.
  if (FPart.Size() > Int64(0xFFFFFFFF) ||
      !FZip->Add(Name, FPart.Memory(), static_cast<Cardinal>(FPart.Size())))
    throw EWriteError(u"The DocX package could not take " + UTF8ToUnicode(Name));
}

// Must run while FHF points to live header and footer copies, since their lists are counted with
// those of the main document. Without headers and footers the entries are null and the main
// document alone is counted.
void TRVDocXPackageWriter::WriteNumbering() {
  if (!FHasListStyles) return;
  TRVIntegerList* counts = FSaving->ListOverrideOffsetsList1.get();
  FRVData->MakeRTFTables(nullptr, counts, true);
  for (TCustomRVData* hf : FHF)
    if (hf) hf->FillRTFTables(nullptr, counts);
  FRVData->FillRTFTables(nullptr, counts);
  FPart.Clear();
  TRVRTFHeadersFooters docs;
  docs.Header = FHF[0];
  docs.Footer = FHF[1];
  docs.FirstPageHeader = FHF[2];
  docs.FirstPageFooter = FHF[3];
  docs.EvenPagesHeader = FHF[4];
  docs.EvenPagesFooter = FHF[5];
  SaveOOXMLListTable(FRVData, FPart, FSaving.get(), docs);
  AddPart("word/numbering.xml");
}

// Numbering is written from here rather than from Run because it needs the copies, which exist
// only until this method returns.
void TRVDocXPackageWriter::WriteHeadersFootersAndNumbering() {
  if (!FWithHF) {
    WriteNumbering();
    return;
  }
  TRVStyle* style = FViewer.Style();
  TRVHFSavingData hf;
  // The count has to be taken before the first ProcessRVData call, so that RestoreStylesCount
  // returns the style to its state before the copies were made.
  hf.StoreStylesCount(style);
  // The copies go before their styles do, also after a failure.
  struct TRestore {
    TRVHFSavingData& HF;
    TRVStyle* Style;
    // The guard is declared after hf and therefore destroyed before it, so the reference is still
    // valid here, also when an exception unwinds the method.
    ~TRestore() {
      for (Integer i = 0; i < 6; ++i) HF.SetRVByIndex(i, nullptr);
      HF.RestoreStylesCount(Style);
    }
  } restore{hf, style};
  // All six slots are filled before anything is written, because the numbering part has to cover
  // the lists of all of them. A slot left null is skipped by the loops that follow.
  for (Integer i = 0; i < 6; ++i) {
    hf.ProcessRVData(i, FViewer.GetHeaderFooterRVData(kDocXHFSlots[i].Type), &FViewer);
    hf.GetRVDataByIndex(i, FHF[i]);
  }
  WriteNumbering();
  for (Integer i = 0; i < 6; ++i) {
    if (!FHF[i]) continue;
    const TRVDocXHFSlot& slot = kDocXHFSlots[i];
    {
      // The scope covers just the writing of the body. It ends with the inner block, before the
      // relationships are written, which get their part as an argument.
      TRVDocXPartScope scope(FSaving.get(), slot.Part, false);
      FPart.Clear();
      // Written as a complete root document, but with clNone and no background: the viewer's page
      // colour and background are passed with the main document.
      FHF[i]->SaveOOXMLDocumentToStream(FPart, {}, false, true, false, false, clNone, nullptr, FSaving.get());
    }
    AddPart(TRVAnsiString("word/") + slot.PartName + ".xml");
    // Remembered apart from FHF, whose pointers are cleared at the end of this method, while the
    // main relationships and the content types still need to know the slots.
    FHFWritten[i] = true;
    WriteRelationships(TRVAnsiString("word/_rels/") + slot.PartName + ".xml.rels", slot.Part);
    // Appended piece by piece here and below: GCC 12 takes chains of string temporaries for
    // copies out of bounds when it inlines them.
    TRVAnsiString& props = FSaving->SectProps;
    // Slot 3, for example, adds <w:footerReference w:type="first" r:id="rIdHF3"/>.
    // WriteRelationships builds the same id from the slot number, so both must change together.
    props += "<w:";
    props += DocXHFElement(i);
    props += "Reference w:type=\"";
    props += slot.RefType;
    props += "\" r:id=\"rIdHF";
    props += std::to_string(i);
    props += "\"/>";
  }
  // The documents the parts were written from are gone with the copies.
  std::fill(std::begin(FHF), std::end(FHF), nullptr);
}

// Turns what the bodies registered for Part into relationships, so it must be called after
// everything belonging to that part has been written. It replaces the content of FPart, so the
// part itself must have been added before.
void TRVDocXPackageWriter::WriteRelationships(const TRVAnsiString& Name, TRVDocXPart Part) {
  TRVDocXRelationCatalog* catalog = FSaving->GetCatalogs(Part);
  const bool emptyCatalog =
      catalog->IsEmpty() || (catalog->Hyperlinks()->Count() == 0 && catalog->Images()->Count() == 0);
  // The main document has fixed relationships such as styles and fonts and gets its part in any
  // case. Other parts get one only if they have links, pictures or image list pictures.
  if (Part != rvdocxpMain && emptyCatalog && !FSaving->HasImageListImagesFor(Part)) return;
  BeginRelationships();
  if (Part == rvdocxpMain) {
    Write(DocXRelationship("rIdFT", "fontTable"));
    Write(DocXRelationship("rIdSt", "styles"));
    for (Integer i = 0; i < 6; ++i)
      if (FHFWritten[i])
        Write(DocXRelationship("rIdHF" + std::to_string(i), DocXHFElement(i),
                               TRVAnsiString(kDocXHFSlots[i].PartName) + ".xml"));
    // The note counters grow while the bodies are written; a nonzero value is also WriteNotes'
    // condition for creating the part, so no relationship points to a missing file.
    if (FSaving->FootnoteIndex != 0) Write(DocXRelationship("rIdFn", "footnotes"));
    if (FSaving->EndnoteIndex != 0) Write(DocXRelationship("rIdEn", "endnotes"));
    if (FHasListStyles) Write(DocXRelationship("rIdNm", "numbering"));
    if (FHasSettings) Write(DocXRelationship("rIdSet", "settings"));
  }
  const bool percentEncoded = FViewer.Options().Contains(rvoPercentEncodedURL);
  TRVStringList* links = catalog->Hyperlinks();
  // Catalog entries are numbered from 1 in list order: the first link is hrId1 and the first
  // picture prId1.
  for (Integer i = 0; i < links->Count(); ++i)
    Write(DocXRelationship("hrId" + std::to_string(i + 1), "hyperlink",
                           RVMakeOOXMLLinkStr(links->GetUnicodeString(i), percentEncoded), true));
  TRVStringList* images = catalog->Images();
  for (Integer i = 0; i < images->Count(); ++i)
    Write(DocXRelationship("prId" + std::to_string(i + 1), "image",
                           "media/" + RVMakeOOXMLStr2(images->GetUnicodeString(i))));
  TRVList* lists = FSaving->ImageLists();
  // Image list pictures are numbered from 0 by list and by image. A PNG at image 2 of list 0
  // becomes prId0_2 with target media/bullet0_2.png; the underscore keeps these ids apart from
  // prId1, prId2 and so on.
  for (Integer e = 0; e < lists->Count(); ++e) {
    auto* item = static_cast<TRVDocXImageListItem*>(lists->Get(e));
    for (Integer i = 0; i < item->SavedIndices->Count(); ++i) {
      // Each image records the parts that use it. One used in several parts gets a relationship in
      // each of them, all pointing to the same media file.
      if (!item->SavedIndices->GetItems(i).Contains(Part)) continue;
      const TRVAnsiString suffix = std::to_string(e) + "_" + std::to_string(i);
      Write(DocXRelationship("prId" + suffix, "image",
                             "media/bullet" + suffix + "." + DocXImageListExt(item->PicsType)));
    }
  }
  Write("</Relationships>");
  AddPart(Name);
}

// The note texts were collected in the saving data while the documents were written; here they are
// wrapped into a part of their own. With a count of zero there is no part, matching the conditions
// in WriteRelationships and WriteContentTypes.
void TRVDocXPackageWriter::WriteNotes(bool Footnotes) {
  const Integer count = Footnotes ? FSaving->FootnoteIndex : FSaving->EndnoteIndex;
  if (count == 0) return;
  const TRVAnsiString kind = Footnotes ? "footnote" : "endnote";
  Begin();
  Write("<w:" + kind + "s " + RVGetOOXMLNamespaces({"ve", "o", "r", "m", "v", "wp", "w10", "w", "wne"}) + ">");
  // The two separators take the ids -1 and 0, so the notes that follow must use other ids.
  Write("<w:" + kind +
        " w:type=\"separator\" w:id=\"-1\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
        "w:lineRule=\"auto\"/></w:pPr><w:r><w:separator/></w:r></w:p></w:" +
        kind + ">");
  Write("<w:" + kind +
        " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
        "w:lineRule=\"auto\"/></w:pPr><w:r><w:continuationSeparator/></w:r></w:p></w:" +
        kind + ">");
  TRVMemoryStream* notes = Footnotes ? FSaving->FootnotesStream.get() : FSaving->EndnotesStream.get();
  if (notes && notes->Size() > 0) FPart.Write(notes->Memory(), static_cast<Integer>(notes->Size()));
  Write("</w:" + kind + "s>");
  AddPart("word/" + kind + "s.xml");
  // Links and pictures inside notes are resolved against the notes part, not the main document,
  // and so need relationships of their own.
  WriteRelationships("word/_rels/" + kind + "s.xml.rels", Footnotes ? rvdocxpFootnotes : rvdocxpEndnotes);
}

void TRVDocXPackageWriter::WritePackageRelationships() {
  BeginRelationships();
  // Targets here are relative to the package root, hence the "word/" prefix that the relationships
  // of the main document do without.
  Write(DocXRelationship("rId1", "officeDocument", "word/document.xml"));
  if (FHasCore) {
    TRVAnsiString core = "<Relationship Id=\"rId2\" Type=\"";
    core += kDocXPackageRelNamespace;
    core += "/metadata/core-properties\" Target=\"docProps/core.xml\"/>";
    Write(core);
  }
  Write("</Relationships>");
  AddPart("_rels/.rels");
}

// Called after the other parts, because the flags, note counters and picture catalogs it reads are
// final only then.
void TRVDocXPackageWriter::WriteContentTypes() {
  // Picture extensions of every part, once each whatever their case (as a reader compares them).
  std::vector<TRVAnsiString> exts;
  for (Integer p = 0; p < RVDocXPartCount; ++p) {
    TRVDocXRelationCatalog* catalog = FSaving->GetCatalogs(static_cast<TRVDocXPart>(p));
    if (catalog->IsEmpty()) continue;
    TRVStringList* images = catalog->Images();
    for (Integer i = 0; i < images->Count(); ++i)
      if (TRVAnsiString ext = DocXExtensionOf(images->GetUnicodeString(i)); !ext.empty()) exts.push_back(ext);
  }
  // Image list pictures are not taken from the catalogs; these flags bring in their extensions.
  if (FSaving->HasBitmaps) exts.push_back("bmp");
  if (FSaving->HasIcons) exts.push_back("ico");
  if (FSaving->HasPng) exts.push_back("png");
  const auto lower = [](TRVAnsiString s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  // Sorting puts spellings that differ only in case side by side, as std::unique removes just
  // neighbours. Being stable, it keeps the spelling met first: "PNG", "bmp", "png" becomes "bmp",
  // "PNG".
  std::stable_sort(exts.begin(), exts.end(), [&](const auto& a, const auto& b) { return lower(a) < lower(b); });
  exts.erase(std::unique(exts.begin(), exts.end(), [&](const auto& a, const auto& b) { return lower(a) == lower(b); }),
             exts.end());
  Begin();
  Write(TRVAnsiString("<Types xmlns=\"") + kDocXContentTypesNamespace +
        "\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
  for (const TRVAnsiString& ext : exts) {
    const TRVAnsiString l = lower(ext);
    // Three formats have a subtype that differs from their extension, found whatever the case, so
    // "WMF" gives x-wmf. Others use the extension as it was spelled.
    const TRVAnsiString subtype = l == "emf" ? "x-emf" : l == "wmf" ? "x-wmf" : l == "ico" ? "x-icon" : ext;
    Write("<Default Extension=\"" + RVMakeOOXMLStr2(UTF8ToUnicode(ext)) + "\" ContentType=\"image/" +
          RVMakeOOXMLStr2(UTF8ToUnicode(subtype)) + "\"/>");
  }
  Write(DocXOverride("word/document", "document.main"));
  if (FSaving->FootnoteIndex != 0) Write(DocXOverride("word/footnotes", "footnotes"));
  if (FSaving->EndnoteIndex != 0) Write(DocXOverride("word/endnotes", "endnotes"));
  Write(DocXOverride("word/styles", "styles"));
  Write(DocXOverride("word/fontTable", "fontTable"));
  if (FHasListStyles) Write(DocXOverride("word/numbering", "numbering"));
  // The kind names just header or footer: slot 3 pairs word/footerFirstPage with "footer". Which
  // pages it serves is told by the section properties.
  for (Integer i = 0; i < 6; ++i)
    if (FHFWritten[i])
      Write(DocXOverride(TRVAnsiString("word/") + kDocXHFSlots[i].PartName, DocXHFElement(i)));
  if (FHasSettings) Write(DocXOverride("word/settings", "settings"));
  if (FHasCore)
    Write("<Override PartName=\"/docProps/core.xml\" "
          "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>");
  Write("</Types>");
  AddPart("[Content_Types].xml");
}

// The order of steps matters: headers and footers, main body, then whatever describes them. Any
// exception ends in false, and by then entries may already have been added, so the caller must
// check the result before using the stream.
bool TRVDocXPackageWriter::Run() {
  bool result = false;
  try {
    // Leaves before the packer exists, so nothing has been written to the stream.
    if (!FRVData || !FViewer.Style()) return false;
    if (!FSelectionOnly) FRVData->DoBeforeSaving();
    FZip = std::make_unique<TRVZipPacker>();
    FZip->CreateZipInStream(&FStream);
    FSaving = std::make_unique<TRVDocXSavingData>(FZip.get());
    FHasListStyles = FViewer.Style()->ListStyles()->Count() > 0;
    TRVDataRootProperties* props = FRVData->GetRootProperties();
    FWithHF = !FSelectionOnly && FViewer.RTFOptions().Contains(rvrtfSaveHeaderFooter) && props &&
              props->HasHeaderOrFooter();

    FPart.Clear();
    if (SaveOOXMLCorePropertiesToStream(FRVData, FPart)) {
      AddPart("docProps/core.xml");
      FHasCore = true;
    }
    const TColor color = FViewer.GetColor();
    FPart.Clear();
    // The background setting is asked for only when the viewer has a colour of its own, neither
    // clNone nor clWindow.
    if (SaveOOXMLDocumentSettingsToStream(FRVData, FPart, color != clNone && color != clWindow)) {
      AddPart("word/settings.xml");
      FHasSettings = true;
    }
    // Every list's count of numbering instances, for the numbering part.
    FRVData->MakeRTFTables(nullptr, FSaving->ListOverrideOffsetsList1.get(), true);
    WriteHeadersFootersAndNumbering();

    FPart.Clear();
    // The main body has no scope object, so the current part is set by hand for what the body
    // registers.
    FSaving->CurPart = rvdocxpMain;
    FRVData->SaveOOXMLDocumentToStream(FPart, {}, FSelectionOnly, true, false, false, color,
                                       FViewer.Background.get(), FSaving.get());
    AddPart("word/document.xml");
    FPart.Clear();
    SaveOOXMLFontTableToStream(FRVData, FPart);
    AddPart("word/fontTable.xml");
    FPart.Clear();
    SaveOOXMLStylesToStream(FRVData, FPart);
    AddPart("word/styles.xml");
    WriteRelationships("word/_rels/document.xml.rels", rvdocxpMain);
    // Pictures used as list markers belong to the numbering part and are resolved through its own
    // relationships.
    if (FSaving->HasNumPics) WriteRelationships("word/_rels/numbering.xml.rels", rvdocxpNumbering);
    WriteNotes(true);
    WriteNotes(false);
    WritePackageRelationships();
    WriteContentTypes();
    // Whether the central directory reached the stream is the export's answer.
    result = FZip->Close();
  } catch (...) {
    result = false;
  }
  FZip.reset();
  // Read before the saving data is destroyed. When the flag is set, progress is closed after a
  // failed export too.
  const bool progress = FSaving && FSaving->CallProgress;
  FSaving.reset();
  if (progress) {
    try {
      FRVData->SaveProgressDone(rvloDocXWrite);
    } catch (...) {
      result = false;
    }
  }
  return result;
}

}  // namespace

// Returns false with nothing written when there are neither properties nor event code, and Run
// then leaves the part out.
bool SaveOOXMLCorePropertiesToStream(TCustomRVData* RVData, TStream& Stream) {
  const TRVAnsiString extra = RVGetExtraDocXCode(RVData, rv_docxs_CoreProperties, nullptr, -1, -1);
  TRVDocParameters* params =
      RVData->GetRTFOptions().Contains(rvrtfSaveDocParameters) ? RVData->GetDocParameters(false) : nullptr;
  // Parameters without core properties count as absent, but code from the events can still produce
  // the part.
  if (params && !params->HasOOXMLCoreProperties()) params = nullptr;
  if (!params && extra.empty()) return false;
  Stream.WriteString(RVOOXMLDeclaration);
  Stream.WriteString("<cp:coreProperties " + RVGetOOXMLNamespaces({"cp", "dc"}) + ">");
  if (params) params->SaveOOXMLCoreProperties(Stream);
  Stream.WriteString(extra + "</cp:coreProperties>");
  return true;
}

// Always writes a part and returns true, since the compatibility setting is there even when
// nothing else is.
bool SaveOOXMLDocumentSettingsToStream(TCustomRVData* RVData, TStream& Stream, bool SaveColor) {
  const TRVAnsiString extra = RVGetExtraDocXCode(RVData, rv_docxs_Settings, nullptr, -1, -1);
  // Collected apart from the output so that the elements can be sorted before they are written.
  // Event code is not sorted; it follows them unchanged.
  TRVMemoryStream settings;
  if (RVData->GetRTFOptions().Contains(rvrtfSaveDocParameters))
    if (TRVDocParameters* params = RVData->GetDocParameters(false)) params->SaveOOXMLDocumentSettings(settings);
  // Appended last and moved by the sort: zoom, mirrorMargins, displayBackgroundShape comes out as
  // zoom, displayBackgroundShape, mirrorMargins.
  if (SaveColor) settings.WriteString("<w:displayBackgroundShape/>");
  // The page colour's setting stands between the zoom and the page settings in the schema.
  static const char* const kSettingsOrder[] = {"zoom", "displayBackgroundShape", "mirrorMargins",
                                               "evenAndOddHeaders"};
  Stream.WriteString(RVOOXMLDeclaration);
  Stream.WriteString("<w:settings " + RVGetOOXMLNamespaces({"o", "r", "m", "v", "w10", "w"}) + ">");
  Stream.WriteString(RVOrderOOXMLElements(settings.Bytes(), kSettingsOrder, std::size(kSettingsOrder)));
  // Word opens a document lacking this setting in a compatibility mode with older layout rules.
  Stream.WriteString(extra +
                     "<w:compat><w:compatSetting w:name=\"compatibilityMode\" "
                     "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat></w:settings>");
  return true;
}

bool RVSaveDocXToStream(TCustomVazeVeda& Viewer, TStream& Stream, bool SelectionOnly) {
  TRVDocXPackageWriter writer(Viewer, Stream, SelectionOnly);
  return writer.Run();
}

// Repeated calls do no harm, as they assign the same function again.
void RVInstallDocXPackageWriter() { RVDocXWriter = RVSaveDocXToStream; }

namespace {
// Wherever this unit is part of the program, viewers save DocX packages.
[[maybe_unused]] const bool GDocXPackageWriterInstalled = [] {
  RVInstallDocXPackageWriter();
  return true;
}();
}  // namespace
