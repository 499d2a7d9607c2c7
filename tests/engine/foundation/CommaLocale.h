// A comma-decimal locale for tests that numbers written as text keep their dot.
#pragma once

#include <clocale>
#include <locale>
#include <string>

// A locale whose decimal separator is a comma, for the C library and for C++ streams. The C
// side needs a generated locale (scripts/setup makes de_DE.UTF-8); the C++ side always gets a
// comma through its own punctuation facet.
struct CommaNumpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};
class CommaLocale {
 public:
  CommaLocale() : FOldC(std::setlocale(LC_ALL, nullptr)), FOldCpp(std::locale()) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
      if (std::setlocale(LC_ALL, name)) {
        FCComma = std::localeconv()->decimal_point[0] == ',';
        if (FCComma) break;
      }
    std::locale::global(std::locale(std::locale(), new CommaNumpunct));
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, FOldC.c_str());
    std::locale::global(FOldCpp);
  }
  bool CComma() const { return FCComma; }

 private:
  std::string FOldC;
  std::locale FOldCpp;
  bool FCComma = false;
};

