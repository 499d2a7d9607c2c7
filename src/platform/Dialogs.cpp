/*
 * Runs the colour dialog by passing FColor to the host by reference.
 */
#include "Dialogs.h"

RV_IMPLEMENT_CLASS(TColorDialog, TComponent)

bool TColorDialog::Execute() { return RVHostChooseColor(FColor); }
