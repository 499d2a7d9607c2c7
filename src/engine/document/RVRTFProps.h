// The RTF reading settings of a viewer (its RTFReadProperties): how read runs and paragraphs get
// styles, the folder that relative picture and link locations are resolved against, and the
// outcome of the last read. The reader itself belongs to the import layer, which installs its
// entry points through RVSetRTFReadingHooks; until it does, every read answers rtf_ec_Assertion
// and changes nothing.
#pragma once

#include "Persistent.h"
#include "RVFReader.h"

class TCustomRVData;
class TStream;

// How the reader finds a style for what it reads: the one given, the closest existing one, or a
// new one when none is equal.
enum TRVReaderStyleMode { rvrsUseSpecified, rvrsUseClosest, rvrsAddIfNeeded };

class TRVRTFReaderProperties : public TPersistent {
  RV_DECLARE_CLASS(TRVRTFReaderProperties)
 public:
  // ARVData: the document of the control that owns the settings.
  explicit TRVRTFReaderProperties(TCustomRVData* ARVData = nullptr);

  // Copies the reading options from other RTF reading properties.
  void Assign(TPersistent* Source) override;
  // Told whenever an option really changes.
  virtual void OptionsChanged() {}

  TRVReaderStyleMode TextStyleMode() const { return FTextStyleMode; }
  void SetTextStyleMode(TRVReaderStyleMode Value);
  TRVReaderStyleMode ParaStyleMode() const { return FParaStyleMode; }
  void SetParaStyleMode(TRVReaderStyleMode Value);

  // Reads RTF and appends it to ARVData (InsertMode: as an insertion rather than a load);
  // ErrorCode gets the result. An exception of the reader gives rtf_ec_Exception.
  TRVRTFErrorCode ReadFromStream(TStream& AStream, TCustomRVData* ARVData, bool InsertMode);
  // The same from a file (rtf_ec_FileOpenError when it cannot be opened); BasePath is the file's
  // folder while it is read and empty afterwards.
  TRVRTFErrorCode ReadFromFile(const UnicodeString& AFileName, TCustomRVData* ARVData, bool InsertMode);
  // Reads RTF and inserts it at item AIndex of an editor's document; AIndex gets the item index
  // of the first item inserted (-1 for none). Exceptions reach the caller.
  TRVRTFErrorCode InsertFromStreamEd(TStream& AStream, TCustomRVData* ARVData, Integer& AIndex);

  TCustomRVData* RVData() const { return FRVData; }

  // The folder that relative picture and link locations are resolved against.
  UnicodeString BasePath;
  // The outcome of the last read.
  TRVRTFErrorCode ErrorCode = rtf_ec_OK;

 private:
  TCustomRVData* FRVData;
  TRVReaderStyleMode FTextStyleMode = rvrsUseClosest;
  TRVReaderStyleMode FParaStyleMode = rvrsUseClosest;
};
