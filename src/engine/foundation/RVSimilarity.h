// The building blocks of the closeness scores with which a style is mapped to the most similar
// style of another style sheet: higher means more alike, and a score can be negative.
#pragma once

#include "RVStyleUnits.h"

// Weight for equal values, less the further apart they are relative to their sum (negative when
// they differ by more than half their sum).
Integer RVIntSimilarityValue(Integer A, Integer B, Integer Weight);
// Minus the per-channel differences scaled by Weight / 255, plus Bonus when both colours are
// bright or both are dark; 0 when exactly one is clNone, 3 x Weight + Bonus when both are.
Integer RVColorSimilarityValue(TColor Color1, TColor Color2, Integer Weight, Integer Bonus);
// The number of units in one pixel at 96 per inch: weights meant for pixel lengths are divided by
// it, so that a score does not depend on the sheet's units.
Integer RVStyleUnitsScale(TRVStyleUnits Units);
