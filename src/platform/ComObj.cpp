/*
 * Counts references per object and initializations per thread; an unmatched OleUninitialize leaves
 * the count at 0.
 */
#include "ComObj.h"

Integer TInterfacedObject::Release() {
  Integer n = --FRefCount;
  if (n == 0) delete this;
  return n;
}

namespace {
thread_local Integer InitCount = 0;
}

HRESULT OleInitialize(void*) { return InitCount++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
  if (InitCount > 0) --InitCount;
}

Integer OleInitCount() { return InitCount; }
