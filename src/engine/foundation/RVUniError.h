// The engine's exception class, for builds that do not yet have the engine's error unit
// (RVErrors.h), which owns it together with the table of error texts. Code includes this header
// only when RVErrors.h is absent.
#pragma once

#include "System.h"

RV_DECLARE_EXCEPTION(EVazeVedaError, Exception)
