// Plain text into and out of a document, and the entry points of the RTF and HTML writers. The
// readers are the document's own (the multi-line appends do the work); the writers are installed
// by the import and export layer (RVIOServices.h).
#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "CRVData.h"
#include "Classes.h"
#include "CodePage.h"
#include "RVClasses.h"
#include "RVDocX.h"
#include "RVDocXSaveFuncs.h"
#include "RVFontInfo.h"
#include "RVIOServices.h"
#include "RVNote.h"
#include "RVRTFSave.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "SysUtils.h"

TRVWritingHooks& RVWritingHooks() {
  static TRVWritingHooks hooks;
  return hooks;
}

namespace {

// A program that links no writer of a format answers false; the first attempt says why on
// standard error, so that a missing link shows instead of passing as empty output.
bool RVWriterMissing(const char* Format) {
  static std::mutex guard;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> lock(guard);
  if (reported.insert(Format).second)
    std::fprintf(stderr, "No %s writer is linked into this program (link the engine's import and export layer).\n",
                 Format);
  return false;
}

}  // namespace

bool RVReplaceFileWith(const UnicodeString& FileName, TCustomMemoryStream& Content) {
  try {
    const auto* bytes = static_cast<const char*>(Content.Memory());
    WriteFileAtomically(FileName, std::string(bytes, bytes + Content.Size()));
    return true;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Reading

bool TCustomRVData::LoadText(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                             Cardinal CodePage) {
  try {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    return LoadTextFromStream(stream, StyleNo, ParaNo, AsSingleParagraph, CodePage);
  } catch (...) {
    return false;
  }
}

namespace {

// Text files are read a piece at a time and each piece converted onto the end of the text, so
// that a big file is never held as bytes and as text at once.
constexpr size_t kTextPieceBytes = size_t(1) << 20;

// Where a piece of UTF-8 may end without cutting a character: before the last byte, among the
// last three, that no sequence begun before it can take (one outside 0x80-0xBF). When the last
// three are all such bytes, any sequence they belong to ends with them (four bytes at most).
size_t UTF8PieceEnd(const TRVAnsiString& Bytes) {
  const size_t n = Bytes.size();
  for (size_t back = 0; back < 3 && back < n; ++back) {
    const auto c = static_cast<unsigned char>(Bytes[n - 1 - back]);
    if (c < 0x80 || c > 0xBF) return n - 1 - back;
  }
  return n;
}

}  // namespace

bool TCustomRVData::LoadTextFromStream(TStream& Stream, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                                       Cardinal CodePage) {
  try {
    const Int64 size = Stream.Size() - Stream.Position();
    if (size <= 0) return true;
    // No code page makes fewer characters than bytes: a text beyond what item offsets count is
    // refused before anything is added.
    if (size > MaxInt) return false;
    CodePage = TextCodePage(CodePage);
    TRVUnicodeString text;
    const bool utf8 = CodePage == CP_UTF8;
    if (utf8 || CodePageMaxCharSize(CodePage) == 1) {
      // A character of these pages never spans a piece's end (UTF-8 pieces end between
      // characters), so the pieces convert to what the whole text does.
      text.reserve(static_cast<size_t>(size));
      AdviseLargePages(text.data(), text.capacity() * sizeof(Char));
      TRVAnsiString piece, rest;
      for (Int64 left = size; left > 0;) {
        const size_t held = piece.size();
        const size_t n = static_cast<size_t>(std::min<Int64>(left, kTextPieceBytes));
        piece.resize(held + n);
        Stream.ReadBuffer(piece.data() + held, static_cast<Integer>(n));
        left -= static_cast<Int64>(n);
        ReplaceNullCharsA(piece);
        if (utf8 && left > 0) {
          const size_t end = UTF8PieceEnd(piece);
          rest.assign(piece, end);
          piece.resize(end);
        }
        text += RVAnsiToUnicode(CodePage, piece);
        piece.swap(rest);
        rest.clear();
      }
      // Multi-byte characters leave room the text does not use; much of it is given back.
      if (text.capacity() / 2 > text.size()) text.shrink_to_fit();
    } else {
      TRVAnsiString s = Stream.ReadAll();
      ReplaceNullCharsA(s);
      text = RVAnsiToUnicode(CodePage, s);
    }
    // What AddTextNLA does, on a text that is ours to hand over.
    AddTextNLWOwned(std::move(text), StyleNo, ParaNo, ParaNo, AsSingleParagraph, {});
    return true;
  } catch (...) {
    return false;
  }
}

bool TCustomRVData::LoadTextW(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo,
                              bool DefAsSingleParagraph) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  return LoadTextFromStreamW(stream, StyleNo, ParaNo, DefAsSingleParagraph);
}

bool TCustomRVData::LoadTextFromStreamW(TStream& Stream, Integer StyleNo, Integer ParaNo, bool DefAsSingleParagraph) {
  try {
    // An odd byte count raises; the byte-order mark, if any, is the caller's to skip.
    const Int64 size = Stream.Size() - Stream.Position();
    TRVUnicodeString s;
    if (size > 0 && size % 2 == 0 && size <= MaxInt) {
      // Read straight into the text, so that the file is not held as bytes beside it.
      s.reserve(static_cast<size_t>(size / 2));
      AdviseLargePages(s.data(), s.capacity() * sizeof(Char));
      s.resize(static_cast<size_t>(size / 2));
      Stream.ReadBuffer(s.data(), static_cast<Integer>(size));
      if constexpr (std::endian::native == std::endian::big)
        for (Char& c : s) c = static_cast<Char>((c >> 8) | (c << 8));
    } else {
      s = RVRawBytesToUnicode(Stream.ReadAll());
    }
    if (s.size() > static_cast<size_t>(MaxInt)) return false;
    AddTextNLWOwned(std::move(s), StyleNo, ParaNo, ParaNo, DefAsSingleParagraph, {});
    return true;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Writing

bool TCustomRVData::SaveText(const UnicodeString& FileName, Integer LineWidth, bool Unicode, Cardinal CodePage) {
  TRVMemoryStream ms;
  const TRVUnicodeString path = ExtractFilePath(FileName);
  const bool written = Unicode ? SaveTextToStreamW(path, ms, LineWidth, false, false, false, true, true)
                               : SaveTextToStreamA(path, ms, LineWidth, false, false, CodePage, true);
  return written && RVReplaceFileWith(FileName, ms);
}

bool TCustomRVData::SaveTextToStreamW(const TRVUnicodeString& Path, TStream& Stream, Integer LineWidth,
                                      bool SelectionOnly, bool TextOnly, bool ForANSI, bool UnicodeWriteSignature,
                                      bool Root) {
  const auto& writer = RVWritingHooks().SaveTextToStreamW;
  if (!writer) return RVWriterMissing("plain-text");
  try {
    return writer(this, Path, Stream, LineWidth, SelectionOnly, TextOnly, ForANSI, UnicodeWriteSignature, Root);
  } catch (...) {
    return false;
  }
}

bool TCustomRVData::SaveTextToStreamA(const TRVUnicodeString& Path, TStream& Stream, Integer LineWidth,
                                      bool SelectionOnly, bool TextOnly, Cardinal CodePage, bool Root) {
  TRVMemoryStream ms;
  if (!SaveTextToStreamW(Path, ms, LineWidth, SelectionOnly, TextOnly, true, false, Root)) return false;
  try {
    ms.SetPosition(0);
    RVCopyUnicodeAsAnsi(ms, Stream, CodePage);
    return true;
  } catch (...) {
    return false;
  }
}

bool TCustomRVData::DoSaveTextToStreamW(TStream& Stream, bool SelectionOnly, bool Root, TRVTextSavingData* SaveData) {
  const auto& writer = RVWritingHooks().DoSaveTextToStreamW;
  if (!writer) return RVWriterMissing("plain-text");
  try {
    return writer(this, Stream, SelectionOnly, Root, SaveData);
  } catch (...) {
    return false;
  }
}

bool TCustomRVData::SaveRTF(const UnicodeString& FileName, bool SelectionOnly, TColor Color,
                            IRVBackgroundInfo* Background) {
  TRVMemoryStream ms;
  TRVRTFSavingData saving;
  saving.Path = ExtractFilePath(FileName);
  return SaveRTFToStream(ms, SelectionOnly, 0, Color, Background, &saving, rvrtfdtMain, true, false, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr) &&
         RVReplaceFileWith(FileName, ms);
}

bool TCustomRVData::SaveRTFToStream(TStream& Stream, bool SelectionOnly, Integer Level, TColor Color,
                                    IRVBackgroundInfo* Background, TRVRTFSavingData* SavingData, Integer DocType,
                                    bool CompleteDocument, bool HiddenParent, TCustomRVData* Header,
                                    TCustomRVData* Footer, TCustomRVData* FirstPageHeader,
                                    TCustomRVData* FirstPageFooter, TCustomRVData* EvenPagesHeader,
                                    TCustomRVData* EvenPagesFooter) {
  const auto& writer = RVWritingHooks().SaveRTFToStream;
  if (!writer) return RVWriterMissing("RTF");
  const TRVRTFHeadersFooters hf{Header, Footer, FirstPageHeader, FirstPageFooter, EvenPagesHeader, EvenPagesFooter};
  try {
    return writer(this, Stream, SelectionOnly, Level, Color, Background, SavingData, DocType, CompleteDocument,
                  HiddenParent, hf);
  } catch (...) {
    return false;
  }
}

namespace {

bool WriteHTML(TCustomRVData* RVData, TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
               TRVHTMLSavingData* SavingData, bool CSSVersion) {
  const auto& writer = RVWritingHooks().SaveHTMLToStream;
  if (!writer) return RVWriterMissing("HTML");
  try {
    return writer(RVData, Stream, Color, Background, SavingData, CSSVersion);
  } catch (...) {
    return false;
  }
}

}  // namespace

bool TCustomRVData::SaveHTMLToStream(TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                                     TRVHTMLSavingData* SavingData) {
  return WriteHTML(this, Stream, Color, Background, SavingData, false);
}

bool TCustomRVData::SaveHTMLToStreamEx(TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                                       TRVHTMLSavingData* SavingData) {
  return WriteHTML(this, Stream, Color, Background, SavingData, true);
}

// ---------------------------------------------------------------------------------------------
// DocX

void TCustomRVData::SaveOOXMLDocumentToStream(TStream& Stream, const TRVUnicodeString& Path, bool SelectionOnly,
                                              bool RootDocument, bool InCell, bool HiddenParent, TColor Color,
                                              IRVBackgroundInfo* Background, TRVDocXSavingData* SavingData) {
  const auto& writer = RVWritingHooks().SaveOOXMLDocumentToStream;
  if (writer)
    writer(this, Stream, Path, SelectionOnly, RootDocument, InCell, HiddenParent, Color, Background, SavingData);
}

TRVAnsiString TCustomRVData::GetOOXMLCheckpointStr(TRVCPInfo* cp, TRVDocXSavingData* SavingData) {
  if (!cp || cp->Name.empty() || !SavingData) return {};
  const TRVAnsiString id = std::to_string(SavingData->BookmarkIndex);
  ++SavingData->BookmarkIndex;
  return "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + RVMakeOOXMLAttrStr(RVMakeBookmarkName(cp->Name)) +
         "\"/><w:bookmarkEnd w:id=\"" + id + "\"/>";
}

bool TCustomRVData::ShouldSaveTextToDocX(Integer StyleNo) {
  TRVStyle* style = GetRVStyle();
  if (!style || StyleNo < 0 || StyleNo >= style->TextStyles()->Count()) return true;
  const TRVTextOptions options = style->TextStyles()->GetItem(StyleNo)->Options();
  const bool docx = options.Contains(rvteoDocXCode), inRun = options.Contains(rvteoDocXInRunCode);
  if (docx != inRun) return true;
  return !docx && !options.Contains(rvteoHTMLCode) && !options.Contains(rvteoRTFCode);
}
