// Window points and document points. A document may be rotated (by itself or by the documents
// that contain it) and placed in its box by a vertical alignment; document coordinates are those
// of the unrotated layout, D = DocumentHeight being the height the alignment places in the box.
#include <algorithm>

#include "CRVFData.h"
#include "RVFloatingBox.h"

namespace {

// The shift that an alignment gives a document of height D in a box of Diff + D: a centred
// document half of it (truncated toward zero), a bottom one all of it.
Integer AlignShift(TTextLayout Align, Integer Diff) {
  switch (Align) {
    case tlCenter:
      return Diff / 2;
    case tlBottom:
      return Diff;
    default:
      return 0;
  }
}

}  // namespace

void TCustomRVFormattedData::RotateCoordsFromScreenToDoc(Integer& X, Integer& Y, bool AlwaysLocal, bool ParentInplace) {
  TRVDocRotation rotation;
  Integer W, H;
  TTextLayout align;
  if (ParentInplace) {
    TCustomRVData* parent = GetAbsoluteParentData();
    rotation = parent ? parent->GetRealRotation(true) : rvrotNone;
    W = GetWidth();
    H = GetHeight();
    align = tlTop;
  } else if (AlwaysLocal) {
    rotation = GetRotation();
    GetPrerotatedSize(W, H);
    align = GetVerticalAlign();
  } else {
    rotation = GetRealRotation(false);
    if (rotation == rvrotNone) return;
    W = GetWidth();
    H = GetHeight();
    align = GetVerticalAlign();
  }
  const Integer D = DocumentHeight;
  switch (rotation) {
    case rvrotNone:
      Y -= AlignShift(align, H - D);
      break;
    case rvrot90: {
      X += AlignShift(align, W - D);
      const Integer x = X;
      X = Y;
      Y = W - x;
      break;
    }
    case rvrot180:
      Y += AlignShift(align, H - D);
      X = W - X;
      Y = H - Y;
      break;
    case rvrot270: {
      X -= AlignShift(align, W - D);
      const Integer x = X;
      X = H - Y;
      Y = x;
      break;
    }
  }
}

void TCustomRVFormattedData::RotateCoordsFromScreenToDocAbs(Integer& X, Integer& Y) {
  if (auto* parent = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteParentData())) {
    parent->RotateCoordsFromScreenToDocAbs(X, Y);
    Integer parentX, parentY, ownX, ownY;
    parent->GetOriginEx(parentX, parentY);
    GetOriginEx(ownX, ownY);
    X += parentX - ownX;
    Y += parentY - ownY;
  }
  RotateCoordsFromScreenToDoc(X, Y, true, false);
}

void TCustomRVFormattedData::RotateCoordsFromDocToScreen(Integer& X, Integer& Y, TRVTransformBase Base) {
  TCustomRVData* parent = Base == rvtrbAbsRoot ? GetAbsoluteParentData() : GetParentData();
  TRVDocRotation rotation;
  Integer W, H;
  if (Base == rvtrbRoot) {
    rotation = GetRealRotation(false);
    W = GetWidth();
    H = GetHeight();
  } else {
    rotation = GetRotation();
    GetPrerotatedSize(W, H);
  }
  const Integer D = DocumentHeight;
  const TTextLayout align = GetVerticalAlign();
  // Back to the window the centred document rounds its odd difference up.
  const Integer centreUp = align == tlCenter ? 1 : 0;
  switch (rotation) {
    case rvrot90: {
      const Integer x = X;
      X = W - Y;
      Y = x;
      X -= AlignShift(align, W - D);
      break;
    }
    case rvrot180:
      X = W - X;
      Y = H - Y;
      Y -= AlignShift(align, H - D);
      break;
    case rvrot270: {
      const Integer x = X;
      X = Y;
      Y = H - x;
      X += AlignShift(align, W - D + centreUp);
      break;
    }
    case rvrotNone:
      if (!parent || Base == rvtrbLocal) Y += AlignShift(align, H - D + centreUp);
      break;
  }
  if (!parent || Base == rvtrbLocal) return;
  auto* formattedParent = dynamic_cast<TCustomRVFormattedData*>(parent);
  if (!formattedParent) return;
  Integer ownX, ownY, parentX, parentY;
  GetOriginEx(ownX, ownY);
  formattedParent->GetOriginEx(parentX, parentY);
  X += ownX - parentX;
  Y += ownY - parentY;
  formattedParent->RotateCoordsFromDocToScreen(X, Y, Base);
}

void TCustomRVFormattedData::RotateRectFromDocToScreen(TRect& R, TRVTransformBase Base) {
  Integer x1 = R.Left, y1 = R.Top, x2 = R.Right, y2 = R.Bottom;
  RotateCoordsFromDocToScreen(x1, y1, Base);
  RotateCoordsFromDocToScreen(x2, y2, Base);
  R = TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}
