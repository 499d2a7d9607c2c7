// The 61 texts of the page-layout view (headers and footers, page counters, zoom and view
// commands) that each language carries besides its user-interface messages.
#pragma once

#include "RVPageLayoutEnglish.h"
#include "System.h"

struct TRVPageLayoutMessages {
  UnicodeString Texts[RV_PAGELAYOUT_MESSAGE_COUNT];
};

// The built-in block as the language "English (US)" holds it.
const TRVPageLayoutMessages& EnglishPageLayoutBlock();
// Attaches the built-in block to "English (US)".
void AttachEnglishPageLayoutMessages();
// Gives every language loaded from a ".lang" file the block of its own file: the lines after
// its messages, at most 61, the rest empty.
void LoadPageLayoutMessages();

// The unit's start-up (after the languages are loaded) and its finalization.
void RVInitializePageLayoutMessages();
void RVFinalizePageLayoutMessages();
