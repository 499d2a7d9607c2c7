// The font of the translator's forms: Tahoma 8 pt, or the closest sans-serif face installed.
#pragma once

class QFont;

QFont FormFont();
