// The built-in English texts of the page-layout view: constant data of the program.
#pragma once

constexpr int RV_PAGELAYOUT_MESSAGE_COUNT = 61;

extern const char16_t* const EnglishPageLayoutMessages[RV_PAGELAYOUT_MESSAGE_COUNT];
