// Components for extra document formats that file actions offer besides the engine's own: each
// says which operations it can perform, and only those can be switched on.
#pragma once

#include "Persistent.h"

class TCustomVazeVeda;

enum TRVFileFormatOperation { rvffoLoad, rvffoInsert, rvffoSave, rvffoExport };
using TRVFileFormatOperations = TSet<TRVFileFormatOperation>;

class TRVFileFormatComponent : public TComponent {
  RV_DECLARE_CLASS(TRVFileFormatComponent)
 public:
  explicit TRVFileFormatComponent(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  // Until set, all that the component supports (asked when read: while the component is being
  // made, its class cannot answer yet).
  TRVFileFormatOperations Operations();
  // What the component cannot perform stays off.
  void SetOperations(TRVFileFormatOperations Value);

  virtual TRVFileFormatOperations GetSupportedOperations();
  virtual bool SaveToFile(const UnicodeString& FileName, TCustomVazeVeda* RV);
  virtual bool LoadFromFile(const UnicodeString& FileName, TCustomVazeVeda* RV);
  virtual bool InsertFromFile(const UnicodeString& FileName, TCustomVazeVeda* RV);
  virtual bool IsValid() { return true; }

 private:
  TRVFileFormatOperations FOperations;
  bool FOperationsSet = false;
};

class TRVHTMLComponent : public TRVFileFormatComponent {
  RV_DECLARE_CLASS(TRVHTMLComponent)
 public:
  using TRVFileFormatComponent::TRVFileFormatComponent;
  virtual bool LoadFromClipboard(TCustomVazeVeda* RV, bool UseSelection);
};

class TRVXMLComponent : public TRVFileFormatComponent {
  RV_DECLARE_CLASS(TRVXMLComponent)
 public:
  using TRVFileFormatComponent::TRVFileFormatComponent;
};
