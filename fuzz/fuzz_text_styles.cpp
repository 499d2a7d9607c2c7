// libFuzzer target: text styles read from INI text of any bytes (the section "Styles"), written
// back (reading that again must give the same keys), and every style written as RTF, OOXML and
// CSS, with the whole sheet as CSS.
// Build: CC=clang CXX=clang++ cmake -DBUILD_FUZZERS=ON -DSANITIZE=address,undefined.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes.h"
#include "IniFiles.h"
#include "RVRTFTables.h"
#include "RVStyle.h"

namespace {

std::string SavedKeys(TRVStyle& sheet) {
  TMemIniFile ini(u"");
  sheet.TextStyles()->SaveToINI(&ini, u"Styles");
  return ini.GetBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemIniFile ini(u"");
  ini.SetBytes(std::string(reinterpret_cast<const char*>(data), size));
  TRVStyle sheet;
  sheet.TextStyles()->LoadFromINI(&ini, u"Styles", 101);
  const std::string once = SavedKeys(sheet);
  TMemIniFile again(u"");
  again.SetBytes(once);
  TRVStyle other;
  other.TextStyles()->LoadFromINI(&again, u"Styles", 101);
  if (SavedKeys(other) != once) std::abort();

  TRVRTFTables tables;
  tables.AddColor(clWindowText);
  for (Integer i = 0; i < sheet.TextStyles()->Count(); i += 2) {
    // Half of the styles' colours listed, so that both listed and unlisted colours are written.
    TFontInfo* f = sheet.TextStyles()->GetItem(i);
    tables.AddColor(f->Color());
    tables.AddColor(f->BackColor());
    tables.AddColor(f->UnderlineColor());
  }
  TMemoryStream out;
  for (Integer i = 0; i < sheet.TextStyles()->Count(); ++i) {
    TFontInfo* f = sheet.TextStyles()->GetItem(i);
    f->SaveRTFToStream(&out, nullptr, &tables, &sheet, i % 2 == 0);
    f->GetOOXMLStr(&sheet, RVAllFontInfoProperties);
    f->SaveCSSToStream(&out, i > 0 ? sheet.TextStyles()->GetItem(i - 1) : nullptr, true, true, f->Jump(), " ");
  }
  sheet.SaveCSSToStream(&out, {rvcssOnlyDifference}, " ");
  return 0;
}
