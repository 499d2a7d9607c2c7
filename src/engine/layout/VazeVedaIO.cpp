// Loading and saving the viewer's document: RVF with the viewer's colour, background and layout,
// plain text (a selection from the document the user works in), RTF through the installed reader,
// DocX through the installed writer, and the recognition of a stream's format.
#include <memory>

#include "Graphics.h"
#include "RVFReader.h"
#include "RVLayoutInfo.h"
#include "RVRTFProps.h"
#include "RVRVData.h"
#include "RVUni.h"
#include "VazeVeda.h"

namespace {

// What the RVF reader gives the viewer's background: its placement and picture. The picture goes
// into the background's own bitmap when it can be drawn into one, else the background takes it.
class TViewerBackgroundTarget : public IRVFBackgroundTarget {
 public:
  explicit TViewerBackgroundTarget(TCustomVazeVeda* Viewer) : FViewer(Viewer) {}
  void SetStyleOrdinal(Integer Value) override {
    if (Value >= 0 && Value < RVBackgroundStyleCount) FViewer->SetBackgroundStyle(static_cast<TBackgroundStyle>(Value));
  }
  void SetImage(std::unique_ptr<TGraphic> Value) override {
    if (!Value || FViewer->BackgroundBitmap()) {
      try {
        FViewer->SetBackgroundBitmap(Value.get());
        return;
      } catch (const Exception&) {
        // A picture that no bitmap can hold stays a picture of its own class.
      }
    }
    if (Value) {
      FViewer->Background->AssignImage(Value.release(), FViewer->RVData, false, FViewer);
      FViewer->DoOnBackBitmapChange(FViewer);
    }
  }

 private:
  TCustomVazeVeda* FViewer;
};

// The bytes from the stream's position on, at most Count of them; the position is kept.
std::string PeekBytes(TStream& Stream, Int64 Start, Integer Count) {
  std::string bytes(static_cast<size_t>(Count), '\0');
  Stream.SetPosition(Start);
  const Integer read = Stream.Read(bytes.data(), Count);
  bytes.resize(static_cast<size_t>(std::max(read, 0)));
  Stream.SetPosition(Start);
  return bytes;
}

bool AllZero(const std::string& Bytes) {
  for (char c : Bytes)
    if (c != 0) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RVF

namespace {

// An RVF read into the viewer's document: the viewer's colour is the starting value the reader
// may replace, its background takes what is read, and a layout read (WithLayout) is applied
// without formatting.
template <typename TRead>
bool ReadRVF(TCustomVazeVeda* Viewer, bool WithLayout, TRead Read) {
  TColor color = Viewer->Color();
  TViewerBackgroundTarget background(Viewer);
  std::unique_ptr<TRVLayoutInfo> layout(WithLayout ? new TRVLayoutInfo() : nullptr);
  const bool result = Read(color, &background, layout.get());
  if (layout && layout->Loaded) Viewer->ApplyLayoutInfo(layout.get());
  layout.reset();
  Viewer->SetColor(color);
  return result;
}

}  // namespace

bool TCustomVazeVeda::LoadRVFFromStream(TStream& Stream) {
  return ReadRVF(this, true, [&](TColor& Color, IRVFBackgroundTarget* Back, TRVLayoutInfo* Layout) {
    return RVData->LoadRVFFromStream(Stream, Color, Back, Layout);
  });
}

bool TCustomVazeVeda::LoadRVF(const UnicodeString& FileName) {
  return ReadRVF(this, true, [&](TColor& Color, IRVFBackgroundTarget* Back, TRVLayoutInfo* Layout) {
    return RVData->LoadRVF(FileName, Color, Back, Layout);
  });
}

std::unique_ptr<IRVFBackgroundTarget> TCustomVazeVeda::CreateRVFBackgroundTarget() {
  return std::make_unique<TViewerBackgroundTarget>(this);
}

bool TCustomVazeVeda::InsertRVFFromStream(TStream& Stream, Integer Index) {
  return ReadRVF(this, false, [&](TColor& Color, IRVFBackgroundTarget* Back, TRVLayoutInfo*) {
    return RVData->InsertRVFFromStream(Stream, Index, Color, Back, nullptr, false);
  });
}

bool TCustomVazeVeda::AppendRVFFromStream(TStream& Stream, Integer ParaNo) {
  return ReadRVF(this, false, [&](TColor& Color, IRVFBackgroundTarget* Back, TRVLayoutInfo*) {
    return RVData->AppendRVFFromStream(Stream, ParaNo, Color, Back);
  });
}

bool TCustomVazeVeda::SaveRVFToStream(TStream& Stream, bool SelectionOnly) {
  std::unique_ptr<TRVLayoutInfo> layout(CreateLayoutInfo());
  return RVData->SaveRVFToStream(Stream, SelectionOnly, Color(), Background.get(), layout.get(), true);
}

bool TCustomVazeVeda::SaveRVF(const UnicodeString& FileName, bool SelectionOnly) {
  std::unique_ptr<TRVLayoutInfo> layout(CreateLayoutInfo());
  return RVData->SaveRVF(FileName, SelectionOnly, Color(), Background.get(), layout.get(), true);
}

// ---------------------------------------------------------------------------------------------
// Plain text

bool TCustomVazeVeda::LoadText(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                               Cardinal CodePage) {
  return RVData->LoadText(FileName, StyleNo, ParaNo, AsSingleParagraph, CodePage);
}

bool TCustomVazeVeda::LoadTextFromStream(TStream& Stream, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                                         Cardinal CodePage) {
  return RVData->LoadTextFromStream(Stream, StyleNo, ParaNo, AsSingleParagraph, CodePage);
}

bool TCustomVazeVeda::LoadTextW(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo,
                                bool DefAsSingleParagraph) {
  return RVData->LoadTextW(FileName, StyleNo, ParaNo, DefAsSingleParagraph);
}

bool TCustomVazeVeda::LoadTextFromStreamW(TStream& Stream, Integer StyleNo, Integer ParaNo,
                                          bool DefAsSingleParagraph) {
  return RVData->LoadTextFromStreamW(Stream, StyleNo, ParaNo, DefAsSingleParagraph);
}

bool TCustomVazeVeda::SaveText(const UnicodeString& FileName, Integer LineWidth, Cardinal CodePage) {
  return RVData->SaveText(FileName, LineWidth, false, CodePage);
}

bool TCustomVazeVeda::SaveTextW(const UnicodeString& FileName, Integer LineWidth) {
  return RVData->SaveText(FileName, LineWidth, true, 0);
}

namespace {

// The document a selection is saved from: the innermost chosen one.
TCustomRVData* SelectionDocument(TCustomRVData* Root) {
  TCustomRVData* data = Root;
  // Chosen documents nest as items do; the bound keeps a broken chain from looping.
  for (Integer depth = 0; depth < RVFMaxNestingDepth; ++depth) {
    TCustomRVData* chosen = data->GetChosenRVData();
    if (!chosen || chosen == data) break;
    data = chosen;
  }
  return data;
}

}  // namespace

bool TCustomVazeVeda::SaveTextToStream(const UnicodeString& Path, TStream& Stream, Integer LineWidth,
                                       bool SelectionOnly, bool TextOnly, Cardinal CodePage) {
  TCustomRVData* data = SelectionOnly ? SelectionDocument(RVData) : RVData;
  return data->SaveTextToStreamA(Path, Stream, LineWidth, SelectionOnly, TextOnly, CodePage, true);
}

bool TCustomVazeVeda::SaveTextToStreamW(const UnicodeString& Path, TStream& Stream, Integer LineWidth,
                                        bool SelectionOnly, bool TextOnly, bool WriteSignature) {
  TCustomRVData* data = SelectionOnly ? SelectionDocument(RVData) : RVData;
  return data->SaveTextToStreamW(Path, Stream, LineWidth, SelectionOnly, TextOnly, false, WriteSignature, true);
}

// ---------------------------------------------------------------------------------------------
// RTF and recognition

bool TCustomVazeVeda::LoadRTFFromStream(TStream& Stream) {
  RTFReadProperties();
  return RVData->LoadRTFFromStream(Stream) == rtf_ec_OK;
}

bool TCustomVazeVeda::LoadRTF(const UnicodeString& FileName) {
  RTFReadProperties();
  return RVData->LoadRTF(FileName) == rtf_ec_OK;
}

bool TCustomVazeVeda::LoadFromStream(TStream& Stream, TRVYesNoAuto IsTextUnicode) {
  bool unicode = false;
  TRVLoadFormat format = rvlfText;
  return LoadFromStreamEx(Stream, IsTextUnicode, TRVLoadFormats{rvlfText, rvlfRTF, rvlfRVF}, true, unicode, format);
}

bool TCustomVazeVeda::LoadFromStreamEx(TStream& Stream, TRVYesNoAuto IsTextUnicode, TRVLoadFormats AllowedFormats,
                                       bool AllowLoadText, bool& Unicode, TRVLoadFormat& LoadedFormat) {
  Clear();
  // Every test reads from where the stream stands; what lies before belongs to someone else.
  const Int64 start = Stream.Position();
  const Int64 available = Stream.Size() - start;
  const std::string head = PeekBytes(Stream, start, 10);
  Unicode = false;

  bool ansiRTF = false, unicodeRTF = false;
  if (AllowedFormats.Contains(rvlfRTF)) {
    ansiRTF = available > 5 && head.compare(0, 5, "{\\rtf") == 0;
    unicodeRTF = !ansiRTF && available >= 11 && available % 2 == 0 && head == std::string("{\0\\\0r\0t\0f\0", 10);
  }

  if (!ansiRTF && !unicodeRTF && AllowedFormats.Contains(rvlfRVF) && available > 5 &&
      head.compare(0, 5, "-8 1 ") == 0 && head[5] >= '2' && head[5] <= '9') {
    Stream.SetPosition(start);
    if (LoadRVFFromStream(Stream)) {
      LoadedFormat = rvlfRVF;
      return true;
    }
  }

  Stream.SetPosition(start);
  Clear();
  if (ansiRTF) {
    if (LoadRTFFromStream(Stream)) {
      LoadedFormat = rvlfRTF;
      return true;
    }
  } else if (unicodeRTF) {
    const std::string bytes = Stream.ReadAll();
    std::string narrow;
    narrow.reserve(bytes.size() / 2);
    bool ascii = true;
    for (size_t i = 0; i + 1 < bytes.size() && ascii; i += 2) {
      const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
      ascii = unit <= 127;
      narrow.push_back(static_cast<char>(unit));
    }
    if (ascii) {
      TBytesStream rtf(narrow);
      if (LoadRTFFromStream(rtf)) {
        Unicode = true;
        LoadedFormat = rvlfRTF;
        return true;
      }
    }
  }

  Clear();
  if (!AllowedFormats.Contains(rvlfText)) return false;
  LoadedFormat = rvlfText;
  Stream.SetPosition(start);
  const std::string bytes = Stream.ReadAll();
  if (AllZero(bytes)) return true;
  const bool utf16 = IsTextUnicode == rvynaYes ||
                     (IsTextUnicode == rvynaAuto && RVTestStringUnicode(bytes) == rvutUnicode);
  if (!utf16) {
    for (char c : bytes)
      if (static_cast<unsigned char>(c) < 9) return false;
    if (AllowLoadText) RVData->AddTextNLA(bytes, 0, 0, 0, false, {}, 0);
    return true;
  }
  Unicode = true;
  if (bytes.size() % 2 != 0) return false;
  TRVUnicodeString text = RVRawBytesToUnicode(bytes);
  // The byte-order mark is not text; a reversed one has the rest swapped to this byte order.
  const Char* first = RVSkipUnicodeBOM(text);
  text.erase(0, static_cast<size_t>(first - text.data()));
  for (Char c : text)
    if (c < 9) return false;
  if (AllowLoadText) RVData->AddTextNLW(text, 0, 0, 0, false, {});
  return true;
}

std::function<bool(TCustomVazeVeda& Viewer, TStream& Stream, bool SelectionOnly)> RVDocXWriter;

bool TCustomVazeVeda::SaveDocXToStream(TStream& Stream, bool SelectionOnly) {
  return RVDocXWriter && RVDocXWriter(*this, Stream, SelectionOnly);
}
