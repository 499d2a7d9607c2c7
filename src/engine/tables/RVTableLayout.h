// What the table's width calculation and its cell layout share: 64-bit shares and clamping, and
// the numbered pass of measuring or laying out a table during which cells remember what they
// are asked again and again (their content does not change while their table is laid out).
#pragma once

#include <climits>
#include <cstdint>

#include "System.h"

class TCustomRVFormattedData;

// The pass in progress (0: none); cells compare it with the pass of what they remember.
extern uint32_t GRVTableFormatPass;

// A pass of measuring or laying out a table, numbered; a nested table's work and the measuring
// inside a layout belong to the pass already running.
struct TRVTableFormatPassScope {
  TRVTableFormatPassScope() : Saved(GRVTableFormatPass) {
    static uint32_t counter = 0;
    if (Saved != 0) return;
    if (++counter == 0) ++counter;
    GRVTableFormatPass = counter;
  }
  ~TRVTableFormatPassScope() { GRVTableFormatPass = Saved; }
  TRVTableFormatPassScope(const TRVTableFormatPassScope&) = delete;
  TRVTableFormatPassScope& operator=(const TRVTableFormatPassScope&) = delete;
  uint32_t Saved;
};

inline Integer RVTableClampInt(Int64 V) {
  return V > INT_MAX ? INT_MAX : V < INT_MIN ? INT_MIN : static_cast<Integer>(V);
}

// A x B / C rounded to the nearest (halves away from zero), as the platform's MulDiv, but with a
// zero divisor giving 0 and a result kept within the Integer range.
inline Int64 RVTableMulDiv(Int64 A, Int64 B, Int64 C) {
  if (C == 0) return 0;
  __int128 p = static_cast<__int128>(A) * B;
  const bool negative = (p < 0) != (C < 0);
  if (p < 0) p = -p;
  const __int128 c = C < 0 ? -static_cast<__int128>(C) : C;
  __int128 q = (p + c / 2) / c;
  if (negative) q = -q;
  return q > INT_MAX ? INT_MAX : q < INT_MIN ? INT_MIN : static_cast<Int64>(q);
}

// Lines shown in reversed order (a cell with rvtcoReverseLineOrder, and the cell editor standing
// in for one): a y of a line between LineTopY and LineBottomY mirrored within the document's
// height and margins, and the mirrored top of a draw item (of its object with ObjectTop; a
// floating object is mirrored within the document alone).
Integer RVTableReversedY(TCustomRVFormattedData& Data, Integer Y, Integer LineTopY, Integer LineBottomY);
Integer RVTableReversedDItemTop(TCustomRVFormattedData& Data, Integer DrawItemNo, bool ObjectTop);
