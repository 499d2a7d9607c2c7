// Data that the actions' dialogs show: the captions of the standard dialogs, the groups and
// blocks of the character map, the names of the standard styles, and one picture that the
// dialogs share.
#pragma once

#include "Graphics.h"
#include "System.h"

constexpr int RVA_DIALOG_CAPTION_COUNT = 40;
// Open, save, find, replace and print dialogs, in this order; the last is empty.
extern const char16_t* const RVADialogCaptions[RVA_DIALOG_CAPTION_COUNT];

// ---- the character map: groups of Unicode blocks. A group name with a leading double blank is
// a subgroup of the heading before it; a block name with a leading blank is shown under the block
// before it; "X @ Y" is the part X of block Y and spans the whole of Y.
constexpr int RVA_UNICODE_GROUP_COUNT = 25;
constexpr int RVA_UNICODE_BLOCK_COUNT = 310;
struct TRVUniBlock {
  Cardinal s;  // first code point
  Cardinal e;  // last code point
  Integer p;   // index in RVAUnicodeGroupNames (never one of the two headings)
  const char16_t* n;
};
extern const char16_t* const RVAUnicodeGroupNames[RVA_UNICODE_GROUP_COUNT];
extern const TRVUniBlock RVAUnicodeBlocks[RVA_UNICODE_BLOCK_COUNT];

// ---- names of the standard styles; "%d" is a heading level
constexpr int RVA_STANDARD_STYLE_NAME_COUNT = 36;
extern const char16_t* const RVAStandardStyleNames[RVA_STANDARD_STYLE_NAME_COUNT];

// ---- a picture that the dialogs share: nullptr until one of them makes it; freed at the end.
extern TGraphic* RVACachedPicture;
void RVAFreeCachedPicture();
