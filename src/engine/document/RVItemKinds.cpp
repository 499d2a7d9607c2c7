// Each unit of an item kind registers its kind with the factory when the program starts. In a
// static library a unit that nothing names is left out of the program, and its kind with it, so
// that a document holding such an item could not be read: naming one class of every unit here,
// from the registry's own start-up, keeps them all in any program that creates items.
#include "RVBreakItem.h"
#include "RVBulletItem.h"
#include "RVControlItem.h"
#include "RVFieldItems.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVLabelItem.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVSeqItem.h"
#include "RVSidenote.h"
#include "RVTabItem.h"

void RVKeepItemKindUnits() {
  // Stored through a volatile pointer so that no optimiser drops the references.
  [[maybe_unused]] static TClass volatile sink = nullptr;
  for (TClass c : {TRVBreakItemInfo::StaticClass(), TRVBulletItemInfo::StaticClass(),
                   TRVControlItemInfo::StaticClass(), TRVPageNumberItemInfo::StaticClass(),
                   TRVGraphicItemInfo::StaticClass(), TRVLabelItemInfo::StaticClass(),
                   TRVMarkerItemInfo::StaticClass(), TRVFootnoteItemInfo::StaticClass(),
                   TRVSeqItemInfo::StaticClass(), TRVSidenoteItemInfo::StaticClass(),
                   TRVTabItemInfo::StaticClass()})
    sink = c;
}
