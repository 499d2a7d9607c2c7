/*
 * Holds the pointer through which selection handles are made, initially null.
 */
#include "RVSelectionHandles.h"

RV_IMPLEMENT_CLASS(TRVSelectionHandles, TObject)

TRVSelectionHandles* (*RVCreateSelectionHandles)() = nullptr;
