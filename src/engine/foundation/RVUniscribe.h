// The binding of the platform's script-string service (complex-script analysis, measuring and
// output of one run). It is bound once at start-up; the complex-script graphic interface calls
// it only through these entry points, so that an unbound service means plain GDI text.
#pragma once

#include "ScriptString.h"
#include "System.h"

struct TRVUniscribeEntryPoints {
  decltype(&::ScriptStringAnalyse) ScriptStringAnalyse = nullptr;
  decltype(&::ScriptStringCPtoX) ScriptStringCPtoX = nullptr;
  decltype(&::ScriptStringXtoCP) ScriptStringXtoCP = nullptr;
  decltype(&::ScriptStringOut) ScriptStringOut = nullptr;
  decltype(&::ScriptString_pSize) ScriptString_pSize = nullptr;
  decltype(&::ScriptStringFree) ScriptStringFree = nullptr;
  decltype(&::ScriptStringGetLogicalWidths) ScriptStringGetLogicalWidths = nullptr;
  decltype(&::ScriptString_pcOutChars) ScriptString_pcOutChars = nullptr;
  decltype(&::ScriptStringGetOrder) ScriptStringGetOrder = nullptr;
};

// The bound entry points; all nil before RVLoadUniscribe and after RVFreeUniscribe.
extern TRVUniscribeEntryPoints RVUniscribe;

// True when every entry point the graphic interface calls is bound.
Boolean RVIsUniscribeAvailable();
// Binds the service and lets style sheets create the complex-script interface.
void RVLoadUniscribe();
// Unbinds it: style sheets created afterwards use the GDI interface.
void RVFreeUniscribe();
