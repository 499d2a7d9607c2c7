/*
 * Keeps the enabled operations of a format component within those its class supports. The set is
 * filled in on the first read unless it was stored earlier, and the file and clipboard methods
 * here only report a missing override.
 */
#include "RVFile.h"

RV_IMPLEMENT_CLASS(TRVFileFormatComponent, TComponent)
RV_IMPLEMENT_CLASS(TRVHTMLComponent, TRVFileFormatComponent)
RV_IMPLEMENT_CLASS(TRVXMLComponent, TRVFileFormatComponent)

TRVFileFormatOperations TRVFileFormatComponent::GetSupportedOperations() { AbstractError(); }
bool TRVFileFormatComponent::SaveToFile(const UnicodeString&, TCustomVazeVeda*) { AbstractError(); }
bool TRVFileFormatComponent::LoadFromFile(const UnicodeString&, TCustomVazeVeda*) { AbstractError(); }
bool TRVFileFormatComponent::InsertFromFile(const UnicodeString&, TCustomVazeVeda*) { AbstractError(); }
bool TRVHTMLComponent::LoadFromClipboard(TCustomVazeVeda*, bool) { AbstractError(); }

TRVFileFormatOperations TRVFileFormatComponent::Operations() {
  if (!FOperationsSet) SetOperations(GetSupportedOperations());
  return FOperations;
}

void TRVFileFormatComponent::SetOperations(TRVFileFormatOperations Value) {
  // Intersection: asking for load and save where only load is supported stores load alone.
  FOperations = Value * GetSupportedOperations();
  FOperationsSet = true;
}
