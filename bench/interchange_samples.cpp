// Writes one document of every kind of content in every format the engine writes, and the
// selections that other programs most often receive, into a folder, for scripts/check-interchange
// to read back with other programs:
//   interchange_samples folder
// The folder gets doc.rtf, doc.docx, doc.txt, the HTML pages (classic and with a style sheet;
// HTML 4.01 and XHTML; transitional, strict and inline), sel-list.rtf and sel-list.docx (a
// selection from the end of a paragraph into a restarted list paragraph), cells.rtf and cells.docx
// (selected table cells), and expected.txt: the document's texts in their order, one a line (a
// note's text marked "note: ", a table cell's "cell: ").
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVDocXPackage.h"
#include "RVEdit.h"
#include "RVFontInfo.h"
#include "RVHTMLCSSWriter.h"
#include "RVHTMLWriter.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRTFWriter.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"

namespace {

bool WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream f(Path, std::ios::binary);
  f << Bytes;
  return static_cast<bool>(f);
}

void AddMarker(TCustomRVData& D, Integer List, Integer Level, Integer StartFrom = 0) {
  auto marker = std::make_unique<TRVMarkerItemInfo>(&D, List, Level, StartFrom, StartFrom > 0);
  marker->ParaNo = 0;
  D.AddItem(u"", std::move(marker));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: interchange_samples folder\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  RVEnsureGuiApplication();
  RVInstallRTFWriter();
  RVInstallDocXPackageWriter();
  RVInstallHTMLWriter();
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  TRVStyle style;
  auto* e = new RUrozEzadEdit(&form);
  e->SetParent(&form);
  e->SetBounds(0, 0, 700, 500);
  e->SetStyle(&style);
  TCustomRVData& d = *e->RVData;

  TFontInfo* bold = style.TextStyles()->Add();
  bold->SetStyle({fsBold});
  const Integer boldNo = style.TextStyles()->Count() - 1;
  TFontInfo* symbol = style.TextStyles()->Add();
  symbol->SetFontName(u"Symbol");
  const Integer symbolNo = style.TextStyles()->Count() - 1;
  TParaInfo* heading = style.ParaStyles()->Add();
  heading->SetOutlineLevel(1);
  const Integer headingNo = style.ParaStyles()->Count() - 1;
  TRVListInfo* numbers = style.ListStyles()->Add();
  for (Integer i = 0; i < 2; ++i) {
    TRVListLevel* level = numbers->Levels()->Add();
    level->SetListType(i == 0 ? rvlstDecimal : rvlstLowerAlpha);
    level->SetFormatString(i == 0 ? u"%0:s." : u"%1:s)");
    level->SetLeftIndent(24 * (i + 1));
  }

  std::vector<std::string> expected;
  auto text = [&](const char16_t* Text, Integer StyleNo, Integer ParaNo) {
    d.AddNL(Text, StyleNo, ParaNo);
    expected.push_back(UTF8Encode(Text));
  };
  text(u"Opening heading", 0, headingNo);
  text(u"Plain words and", 0, 0);
  d.AddNL(u" bold words", boldNo, -1);
  expected.back() += " bold words";
  text(u"The list follows", 0, 0);
  AddMarker(d, 0, 0);
  text(u"first number", 0, -1);
  AddMarker(d, 0, 1);
  text(u"inner letter", 0, -1);
  AddMarker(d, 0, 0);
  text(u"second number", 0, -1);
  AddMarker(d, 0, 0, 5);
  text(u"Five restarted", 0, -1);
  text(u"Greek \u03B1\u03B2\u03B3 and a smile \U0001F600", 0, 0);
  // Symbol codes: other programs show them in the font, so they are not among the texts expected.
  d.AddNL(u"abg", symbolNo, -1);
  text(u"On a new page", 0, 0);
  d.GetItem(d.ItemCount() - 1)->SetPageBreakBefore(true);
  auto table = std::make_unique<TRVTableItemInfo>(2, 3, &d);
  TRVTableItemInfo* t = table.get();
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 3; ++c) t->Cells(r, c)->SetItemTextW(0, u"cell r" + IntToStr(r) + u"c" + IntToStr(c));
  auto inner = std::make_unique<TRVTableItemInfo>(1, 2, t->Cells(1, 1));
  inner->Cells(0, 0)->SetItemTextW(0, u"nested one");
  inner->Cells(0, 1)->SetItemTextW(0, u"nested two");
  t->Cells(1, 1)->AddItem(u"", std::move(inner));
  d.AddItem(u"", std::move(table));
  for (const char* c : {"cell r0c0", "cell r0c1", "cell r0c2", "cell r1c0", "cell r1c1", "nested one", "nested two",
                        "cell r1c2"})
    expected.push_back(std::string("cell: ") + c);
  text(u"A noted line", 0, 0);
  auto note = std::make_unique<TRVFootnoteItemInfo>(&d, 0, 1, false);
  note->ParaNo = -1;
  note->Document()->AddNL(u"the footnote text", 0, 0);
  d.AddItem(u"", std::move(note));
  text(u"Closing words", 0, 0);
  // Notes come after the text (LibreOffice's text export leaves them out).
  expected.push_back("note: the footnote text");
  e->Format();

  bool ok = true;
  auto save = [&](const std::string& Name, const std::function<bool(TStream&)>& Write) {
    TRVMemoryStream ms;
    const bool written = Write(ms);
    ok = WriteFile(dir + Name, ms.Bytes()) && written && ok;
    if (!written) std::fprintf(stderr, "interchange_samples: %s was not written\n", Name.c_str());
  };
  save("doc.rtf", [&](TStream& s) { return e->SaveRTFToStream(s, false); });
  save("doc.docx", [&](TStream& s) { return e->SaveDocXToStream(s, false); });
  save("doc.txt", [&](TStream& s) { return e->SaveTextToStream(u"", s, 0, false, true, 65001); });
  const UnicodeString path = UTF8ToUnicode(dir);
  const struct {
    const char* Name;
    bool Classic;
    TRVSaveOptions Options;
  } pages[] = {
      {"classic.html", true, {rvsoUTF8}},
      {"classic.xhtml", true, {rvsoUTF8, rvsoXHTML}},
      {"classic-8bit.xhtml", true, {rvsoXHTML}},
      {"css.html", false, {rvsoUTF8}},
      {"css-strict.html", false, {rvsoUTF8, rvsoMarkersAsText}},
      {"css.xhtml", false, {rvsoUTF8, rvsoXHTML}},
      {"css-8bit.xhtml", false, {rvsoXHTML}},
      {"css-strict.xhtml", false, {rvsoUTF8, rvsoXHTML, rvsoMarkersAsText}},
      {"css-inline.xhtml", false, {rvsoUTF8, rvsoXHTML, rvsoInlineCSS}},
      {"css-inline-strict.xhtml", false, {rvsoUTF8, rvsoXHTML, rvsoInlineCSS, rvsoMarkersAsText}},
  };
  for (const auto& p : pages)
    save(p.Name, [&](TStream& s) {
      return p.Classic ? e->SaveHTMLToStream(s, path, u"Samples", u"", p.Options)
                       : e->SaveHTMLToStreamEx(s, path, u"Samples", u"", u"", u"", u"", p.Options);
    });

  // From the end of "second number" into "Five restarted".
  Integer second = -1;
  for (Integer i = 0; i < d.ItemCount(); ++i)
    if (d.GetItemTextW(i) == u"second number") second = i;
  e->SetSelectionBounds(second, 14, second + 2, 15);
  save("sel-list.rtf", [&](TStream& s) { return e->SaveRTFToStream(s, true); });
  save("sel-list.docx", [&](TStream& s) { return e->SaveDocXToStream(s, true); });
  // The cells of the second and third columns.
  t->Select(0, 1, 1, 1);
  save("cells.rtf", [&](TStream& s) { return e->SaveRTFToStream(s, true); });
  save("cells.docx", [&](TStream& s) { return e->SaveDocXToStream(s, true); });

  std::string lines;
  for (const std::string& s : expected) lines += s + "\n";
  ok = WriteFile(dir + "expected.txt", lines) && ok;
  return ok ? 0 : 1;
}
