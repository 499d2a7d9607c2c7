// The built-in English texts of the user-interface messages: constant data of the program.
#pragma once

#include "RVAMessageID.h"

extern const char16_t* const EnglishMessages[RVA_MESSAGE_COUNT];
