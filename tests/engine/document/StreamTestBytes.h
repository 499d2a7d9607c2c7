// The bytes a memory stream holds, as a string to compare.
#pragma once

#include <string>

#include "RVClasses.h"

inline std::string StreamBytes(TRVMemoryStream& ms) {
  return std::string(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}
