// Pictures as RTF picture groups ("{\pict ...}"): the picture's own bytes where RTF has a blip
// for its kind, else a Windows or enhanced metafile or an opaque bitmap, as the RTF options say.
#pragma once

#include "RVDataRootProps.h"

class TCustomImageList;
class TGraphic;
class TRVStyle;
class TStream;

// One picture group of Graphic (nothing for none). ItemWidth and ItemHeight are
// the item's size in the style sheet's units (0 or less: the picture's own size); the goal size
// keeps within RTF's 31681 twips. "\bliptag" is written only with WriteBlipTag.
void RVWriteRTFPicture(TStream& Stream, TRVStyle* RVStyle, TGraphic* Graphic, Integer ItemWidth, Integer ItemHeight,
                       TRVRTFOptions Options, Integer BlipTag, bool WriteBlipTag);

// One image of an image list as a picture group (nothing for no list or an index outside it).
void RVWriteRTFImageListImage(TStream& Stream, TCustomImageList* ImageList, Integer ImageIndex, Integer BlipTag,
                              bool WriteBlipTag, TRVRTFOptions Options);
