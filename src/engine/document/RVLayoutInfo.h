// The layout of a document as RVF carries it: the margins and text widths of the viewer that
// saved it, its text direction and, for a piece saved by itself (a printed page, a streamed
// sub-document), whether its first and last paragraphs are cut and which list level its first
// paragraph continues. The viewer fills it before saving and applies it after loading.
#pragma once

#include "RVFMisc.h"
#include "RVStyleInfos.h"
#include "System.h"

class TStream;

class TRVLayoutInfo : public TObject {
  RV_DECLARE_CLASS(TRVLayoutInfo)
 public:
  bool Loaded = false;
  Integer LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  Integer MinTextWidth = 0, MaxTextWidth = 0;
  TRVBiDiMode BiDiMode = rvbdUnspecified;
  Integer FirstParaAborted = 0, LastParaAborted = 0;
  Integer FirstMarkerListNo = -1, FirstMarkerLevel = 0;

  // The binary record: [size (payload + 8) when IncludeSize], kind (0 with the margin part, 1
  // without it), payload size, the margin part (25 bytes, kind 0), the paragraph part (16 bytes,
  // when either abort flag is set). Integers are 4-byte little-endian.
  void SaveToStream(TStream& Stream, bool IncludeSize, bool OnlyPageInfo) const;
  // A kind-0 payload under 25 bytes, or one longer than the stream holds, raises
  // EVazeVedaError "Invalid RVF format"; bytes of a newer writer after the known parts are skipped.
  void LoadFromStream(TStream& Stream, bool IncludeSize);
  // The record without the size, as one RVF line of hexadecimal digits.
  void SaveTextToStream(TStream& Stream, bool OnlyPageInfo) const;
  // From a hexadecimal line (bad hexadecimal: "Invalid RVF format") or from raw bytes.
  void LoadText(const TRVAnsiString& s);
  void LoadBinary(const TRVRawByteString& s);
};
