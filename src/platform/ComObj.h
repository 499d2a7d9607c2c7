// Reference-counted objects behind interfaces, and the per-thread initialization of the
// component library that drag and drop stands on.
#pragma once

#include "System.h"
#include "WinError.h"

// Freed by the Release that takes its count to 0.
class TInterfacedObject : public TObject {
 public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;
  Integer AddRef() { return ++FRefCount; }
  Integer Release();
  Integer RefCount() const { return FRefCount; }

 protected:
  Integer FRefCount = 0;
};

// S_OK for the thread's first initialization, S_FALSE for a nested one; every call that
// answered either is matched by one OleUninitialize.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
// How many initializations of this thread are open (0: none).
Integer OleInitCount();
