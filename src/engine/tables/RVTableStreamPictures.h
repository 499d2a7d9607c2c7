// The background pictures of tables and cells in component streams ("BackgroundImg"): the
// picture's class name, then the picture with its byte count in front.
#pragma once

#include <functional>

#include "System.h"

class TStream;
class TGraphic;
class TCustomRVData;
class TRVGraphicHolder;

// A 4-byte length, the class name (each UTF-16 unit's low byte), then the picture with a 4-byte
// byte count in front.
void RVTableWriteBackgroundImg(TStream& Stream, TRVGraphicHolder* Holder);
// Reads what the writer wrote and hands the picture to Assign (which copies it; the picture read
// is freed afterwards). The class is looked up by name unless the document's RVF options say to
// ignore class names; an unknown class is recognised from the data. A picture that cannot be read
// gives none to Assign and raises the stream's read error.
void RVTableReadBackgroundImg(TStream& Stream, TCustomRVData* RVData, const std::function<void(TGraphic*)>& Assign);
