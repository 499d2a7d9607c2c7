// A selection copied as RVF, RTF and text and pasted into another editor: selections that begin
// or end at a paragraph's edge (in lists, before notes and pictures, inside a table cell) paste
// from RTF as the items their RVF pastes as, and from text with the same paragraph breaks; the
// DocX of the same selection gives each paragraph its own properties.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Classes.h"
#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "RVDocXPackage.h"
#include "RVEdit.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVRTFWriter.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"
#include "engine/io/ControlsOnFormTest.h"
#include "engine/io/ZipTestReader.h"

namespace {

using namespace zip_test_reader;

// The items of a document: paragraphs split by "¶", the items of a line by "|", a line break
// before an item by "/", a list marker as "#" ("#5" when it restarts at 5), other items as "*".
std::string ItemsOf(TCustomRVData& D) {
  std::string r;
  for (Integer i = 0; i < D.ItemCount(); ++i) {
    TCustomRVItemInfo* item = D.GetItem(i);
    if (i > 0) r += item->SameAsPrev() ? "|" : item->BR() ? "/" : "¶";
    if (item->StyleNo >= 0)
      r += UTF8Encode(D.GetItemTextW(i));
    else if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(item))
      r += m->Reset ? "#" + std::to_string(m->StartFrom) : "#";
    else
      r += "*";
  }
  return r;
}

std::string Bytes(TRVMemoryStream& ms) { return std::string(static_cast<const char*>(ms.Memory()), size_t(ms.Size())); }

class SelectionFormatsTest : public ControlsOnFormTest {
 protected:
  void SetUp() override {
    ControlsOnFormTest::SetUp();
    TRVListInfo* list = Style.ListStyles()->Add();
    TRVListLevel* level = list->Levels()->Add();
    level->SetListType(rvlstDecimal);
    level->SetFormatString(u"%0:s.");
    level->SetLeftIndent(24);
    TParaInfo* centered = Style.ParaStyles()->Add();
    centered->SetAlignment(rvaCenter);
  }
  RUrozEzadEdit* MakeEditor() { return MakeControl<RUrozEzadEdit>(&Style); }
  static void AddMarker(TCustomRVData& D, Integer StartFrom = 0) {
    auto marker = std::make_unique<TRVMarkerItemInfo>(&D, 0, 0, StartFrom, StartFrom > 0);
    marker->ParaNo = 0;
    D.AddItem(u"", std::move(marker));
  }
  // The target "AB" with the caret between the letters; the fragment goes in by Insert.
  std::string PastedInto(const std::function<void(RUrozEzadEdit&)>& Insert) {
    RUrozEzadEdit* t = MakeEditor();
    t->AddNL(u"AB", 0, 0);
    t->Format();
    t->SetSelectionBounds(0, 2, 0, 2);
    Insert(*t);
    return ItemsOf(*t->RVData);
  }

  TRVStyle Style;
};

TEST_F(SelectionFormatsTest, SelectionsAtParagraphEdgesPasteAlikeInEveryFormat) {
  const auto threeParagraphs = [](TCustomRVData& D) {
    D.AddNL(u"first", 0, 0);
    D.AddNL(u"second", 0, 0);
    D.AddNL(u"third", 0, 0);
  };
  struct TCase {
    const char* Name;
    std::function<void(TCustomRVData&)> Build;
    Integer From, FromOffs, To, ToOffs;
    bool InCell;  // the document is the one cell of a table, selected in its cell editor
    const char* Source;
  } cases[] = {
      {"from a paragraph's end into the next",
       threeParagraphs,
       0, 6, 1, 7, false, "first¶second¶third¶end"},
      {"into a list paragraph that restarts",
       [](TCustomRVData& D) {
         D.AddNL(u"The", 0, 0);
         AddMarker(D, 5);
         D.AddNL(u"Five restarted", 0, -1);
         D.AddNL(u"after", 0, 0);
       },
       0, 4, 2, 15, false, "The¶#5|Five restarted¶after¶end"},
      {"from a list paragraph's end into a centred one",
       [](TCustomRVData& D) {
         AddMarker(D);
         D.AddNL(u"one", 0, -1);
         D.AddNL(u"two", 0, 1);
       },
       1, 4, 2, 4, false, "#|one¶two¶end"},
      {"from a picture that ends its paragraph",
       [](TCustomRVData& D) {
         D.AddNL(u"pic", 0, 0);
         auto* bmp = new TBitmap();
         bmp->SetSize(6, 6);
         D.AddPicture(u"", bmp, -1, rvvaBaseline);
         D.AddNL(u"next", 0, 0);
       },
       1, 1, 2, 5, false, "pic|*¶next¶end"},
      {"into a paragraph with a note",
       [](TCustomRVData& D) {
         D.AddNL(u"first", 0, 0);
         D.AddNL(u"noted", 0, 0);
         auto note = std::make_unique<TRVFootnoteItemInfo>(&D, 0, 1, false);
         note->ParaNo = -1;
         note->Document()->AddNL(u"the note", 0, 0);
         D.AddItem(u"", std::move(note));
       },
       0, 6, 2, 1, false, "first¶noted|*¶end"},
      {"ending at a paragraph's start",
       threeParagraphs,
       0, 3, 2, 1, false, "first¶second¶third¶end"},
      {"both edges at paragraph ends",
       threeParagraphs,
       0, 6, 2, 1, false, "first¶second¶third¶end"},
      {"from a line's end into the next line",
       [](TCustomRVData& D) {
         D.AddNL(u"first", 0, 0);
         D.AddNL(u"second", 0, 0);
         D.GetItem(1)->SetBR(true);
       },
       0, 6, 1, 7, false, "first/second¶end"},
      {"in a cell",
       [](TCustomRVData& D) {
         D.AddNL(u"first", 0, 0);
         D.AddNL(u"second", 0, 0);
       },
       0, 6, 1, 7, true, "first¶second¶end"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RUrozEzadEdit* e = MakeEditor();
    TCustomRVData* doc = e->RVData;
    TRVTableItemInfo* table = nullptr;
    if (c.InCell) {
      e->AddNL(u"before", 0, 0);
      auto t = std::make_unique<TRVTableItemInfo>(1, 1, e->RVData);
      table = t.get();
      e->AddItem(u"", std::move(t));
      table->Cells(0, 0)->Clear();
      c.Build(*table->Cells(0, 0));
      table->Cells(0, 0)->AddNL(u"end", 0, 0);
    } else {
      c.Build(*doc);
      doc->AddNL(u"end", 0, 0);
    }
    e->Format();
    if (table) {
      table->EditCell(0, 0);
      Integer r, col;
      TCustomVazeVedaEdit* cellEditor = table->GetEditedCell(r, col);
      ASSERT_NE(cellEditor, nullptr);
      doc = cellEditor->RVData;
      cellEditor->SetSelectionBounds(c.From, c.FromOffs, c.To, c.ToOffs);
    } else {
      e->SetSelectionBounds(c.From, c.FromOffs, c.To, c.ToOffs);
    }
    ASSERT_EQ(ItemsOf(*doc), c.Source);
    TRVMemoryStream rvf, rtf;
    ASSERT_TRUE(e->SaveRVFToStream(rvf, true));
    ASSERT_TRUE(e->SaveRTFToStream(rtf, true));
    const TRVUnicodeString text = e->GetSelTextW();
    const std::string fromRVF = PastedInto([&](RUrozEzadEdit& t) {
      rvf.SetPosition(0);
      EXPECT_TRUE(t.InsertRVFFromStreamEd(rvf));
    });
    const std::string fromRTF = PastedInto([&](RUrozEzadEdit& t) {
      rtf.SetPosition(0);
      EXPECT_TRUE(t.InsertRTFFromStreamEd(rtf));
    });
    const std::string fromText = PastedInto([&](RUrozEzadEdit& t) { t.InsertText(text, false); });
    EXPECT_EQ(fromRTF, fromRVF) << Bytes(rtf);
    // Text keeps the lines and paragraphs (a text paste makes every break a paragraph's).
    auto breaks = [](std::string s) { return std::regex_replace(s, std::regex("[^¶/]"), ""); };
    EXPECT_EQ(std::regex_replace(breaks(fromText), std::regex("/"), "¶"),
              std::regex_replace(breaks(fromRVF), std::regex("/"), "¶"));
    if (table) table->DestroyInplace(true);
  }
}

// The DocX of a selection that begins at the end of a paragraph: that paragraph is an empty one
// in its own properties, and the next keeps its numbering; a selection inside a list paragraph
// still gets the paragraph's numbering.
TEST_F(SelectionFormatsTest, DocXParagraphsKeepTheirOwnPropertiesAtTheSelectionsEdges) {
  RUrozEzadEdit* e = MakeEditor();
  e->AddNL(u"The", 0, 1);
  AddMarker(*e->RVData, 5);
  e->AddNL(u"Five restarted", 0, -1);
  e->AddNL(u"after", 0, 0);
  e->Format();
  auto paragraphs = [&](Integer From, Integer FromOffs, Integer To, Integer ToOffs) {
    e->SetSelectionBounds(From, FromOffs, To, ToOffs);
    TRVMemoryStream ms;
    EXPECT_TRUE(e->SaveDocXToStream(ms, true));
    std::vector<TZipEntryRead> entries;
    EXPECT_EQ(ReadZip(ms.Bytes(), entries), "");
    std::vector<std::string> r;
    for (const TZipEntryRead& entry : entries) {
      if (entry.Name != "word/document.xml") continue;
      static const std::regex para("<w:p>(.*?)</w:p>");
      for (auto it = std::sregex_iterator(entry.Data.begin(), entry.Data.end(), para); it != std::sregex_iterator();
           ++it) {
        const std::string p = (*it)[1];
        std::string d = p.find("<w:jc w:val=\"center\"/>") != std::string::npos ? "centred" : "";
        if (p.find("<w:numPr>") != std::string::npos) d += "numbered";
        d += ":" + std::regex_replace(p, std::regex("<[^>]*>"), "");
        r.push_back(d);
      }
    }
    return r;
  };
  EXPECT_EQ(paragraphs(0, 4, 2, 15), (std::vector<std::string>{"centred:", "numbered:Five restarted"}));
  EXPECT_EQ(paragraphs(0, 2, 2, 15), (std::vector<std::string>{"centred:he", "numbered:Five restarted"}));
  EXPECT_EQ(paragraphs(2, 6, 3, 6), (std::vector<std::string>{"numbered:restarted", ":after"}));
  EXPECT_EQ(paragraphs(2, 15, 3, 6), (std::vector<std::string>{"numbered:", ":after"}));
}

}  // namespace
