/*
 * Fills and clears one global table of script-string entry points, together with the creator
 * through which style sheets obtain the complex-script interface. Nothing is shaped here; the
 * graphic interface reads the table whenever it works.
 */
#include "RVUniscribe.h"

#include "RVStyle.h"
#include "RVUniscribeGrIn.h"

TRVUniscribeEntryPoints RVUniscribe;

// ScriptStringXtoCP is left out of the test because the graphic interface does not call it.
Boolean RVIsUniscribeAvailable() {
  const TRVUniscribeEntryPoints& u = RVUniscribe;
  return u.ScriptStringAnalyse && u.ScriptStringCPtoX && u.ScriptStringOut && u.ScriptString_pSize &&
         u.ScriptStringFree && u.ScriptStringGetLogicalWidths && u.ScriptString_pcOutChars &&
         u.ScriptStringGetOrder;
}

void RVLoadUniscribe() {
  TRVUniscribeEntryPoints& u = RVUniscribe;
  u.ScriptStringAnalyse = &::ScriptStringAnalyse;
  u.ScriptStringCPtoX = &::ScriptStringCPtoX;
  u.ScriptStringXtoCP = &::ScriptStringXtoCP;
  u.ScriptStringOut = &::ScriptStringOut;
  u.ScriptString_pSize = &::ScriptString_pSize;
  u.ScriptStringFree = &::ScriptStringFree;
  u.ScriptStringGetLogicalWidths = &::ScriptStringGetLogicalWidths;
  u.ScriptString_pcOutChars = &::ScriptString_pcOutChars;
  u.ScriptStringGetOrder = &::ScriptStringGetOrder;
  RVUniscribeGraphicInterfaceCreator = &RVCreateUniscribeGraphicInterface;
}

void RVFreeUniscribe() {
  RVUniscribe = TRVUniscribeEntryPoints();
  // A creator installed by other code stays in place.
  if (RVUniscribeGraphicInterfaceCreator == &RVCreateUniscribeGraphicInterface)
    RVUniscribeGraphicInterfaceCreator = nullptr;
}
