// Formatting changed paragraphs again: the result always equals a fresh format of the whole
// document (checked over random documents and random edits), only the changed paragraphs get
// new draw items, the rest moves, and the band to repaint is reported; deleting paragraphs, and
// the repair of the indexes that point into what was deleted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Graphics.h"
#include "ImgList.h"
#include "LayoutTestDocs.h"
#include "RVBulletItem.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVRectItem.h"
#include "RVStyle.h"
#include "SysUtils.h"

namespace {

using TPartialDoc = TListFormattedData;

// Every field of every draw item (as the formatting stream holds them), every item's first draw
// item and the document's sizes.
struct TLayout {
  std::vector<std::string> DrawItems;
  std::vector<Integer> FirstDrawItems;
  Integer DocumentHeight = 0, DocumentWidth = 0, TextWidth = 0;
  explicit TLayout(TCustomRVFormattedData& d) {
    for (Integer i = 0; i < d.DrawItems.Count(); ++i) {
      std::string s = std::to_string(d.DrawItems[i]->GetClassCode()) + ":";
      d.DrawItems[i]->WriteFields(s);
      DrawItems.push_back(s);
    }
    for (Integer i = 0; i < d.ItemCount(); ++i) FirstDrawItems.push_back(d.GetItem(i)->DrawItemNo);
    DocumentHeight = d.DocumentHeight;
    DocumentWidth = d.DocumentWidth;
    TextWidth = d.TextWidth;
  }
};

// A readable draw item for failure messages.
std::string Describe(TCustomRVFormattedData& d, Integer i) {
  std::ostringstream o;
  TRVDrawLineInfo* x = d.DrawItems[i];
  o << "#" << i << " item " << x->ItemNo << " offs " << x->Offs << " len " << x->TextLength << " L" << x->Left
    << " T" << x->Top << " W" << x->Width << " H" << x->Height << " B" << x->BaseLine << (x->FromNewLine ? " line" : "")
    << (x->FromNewPara ? " para" : "") << (x->FloatingAboveUsed ? " floats" : "");
  if (x->ItemNo >= 0 && x->ItemNo < d.ItemCount()) {
    TCustomRVItemInfo* it = d.GetItem(x->ItemNo);
    std::string text;
    for (Char c : d.GetItemTextW(x->ItemNo)) text += c < 0x80 ? char(c) : '?';
    o << " [style " << it->StyleNo << " para " << it->ParaNo << (it->BR() ? " br" : "")
      << (it->SameAsPrev() ? " same" : "") << " text '" << text << "']";
  }
  if (auto* f = dynamic_cast<TRVFloatingDrawLineInfo*>(x))
    o << " box " << f->FloatLeft << "," << f->FloatTop << " " << f->FloatWidth << "x" << f->FloatHeight;
  return o.str();
}

// Where two layouts first differ ("" when they do not).
std::string FirstDifference(TCustomRVFormattedData& partial, TCustomRVFormattedData& full) {
  TLayout a(partial), b(full);
  std::ostringstream o;
  if (a.DocumentWidth != b.DocumentWidth || a.TextWidth != b.TextWidth) {
    o << "widths: partial " << a.DocumentWidth << "/" << a.TextWidth << ", full " << b.DocumentWidth << "/"
      << b.TextWidth;
    return o.str();
  }
  const size_t n = std::min(a.DrawItems.size(), b.DrawItems.size());
  for (size_t i = 0; i < n; ++i)
    if (a.DrawItems[i] != b.DrawItems[i]) {
      o << "draw item " << i << ":\n  partial " << Describe(partial, Integer(i)) << "\n  full    "
        << Describe(full, Integer(i));
      return o.str();
    }
  if (a.DrawItems.size() != b.DrawItems.size()) {
    o << "draw items: partial " << a.DrawItems.size() << ", full " << b.DrawItems.size();
    return o.str();
  }
  if (a.FirstDrawItems != b.FirstDrawItems) {
    for (size_t i = 0; i < a.FirstDrawItems.size(); ++i)
      if (a.FirstDrawItems[i] != b.FirstDrawItems[i])
        o << "first draw item of item " << i << ": partial " << a.FirstDrawItems[i] << ", full "
          << b.FirstDrawItems[i];
    return o.str();
  }
  if (a.DocumentHeight != b.DocumentHeight)
    o << "document height: partial " << a.DocumentHeight << ", full " << b.DocumentHeight;
  return o.str();
}

// The style sheet of the random documents: the default text styles, a hidden one, and
// paragraphs with spaces, indents, a right-to-left direction, no wrapping with tabs, hanging
// indents, line spacing and alignments; a bullet list.
void PrepareStyle(TRVStyle& style) {
  TFontInfo* hidden = style.TextStyles()->Add();
  hidden->Assign(style.TextStyles()->GetItem(0));
  hidden->SetOptions(TRVTextOptions{rvteoHidden});
  TFontInfo* big = style.TextStyles()->Add();  // 7: taller text
  big->Assign(style.TextStyles()->GetItem(0));
  big->SetSize(18);
  TParaInfos* paras = style.ParaStyles();
  TParaInfo* p = paras->Add();  // 2
  p->SetSpaceBefore(6);
  p->SetSpaceAfter(10);
  p->SetLeftIndent(20);
  p->SetFirstIndent(15);
  p->SetRightIndent(10);
  p = paras->Add();  // 3: right to left
  p->SetBiDiMode(rvbdRightToLeft);
  p->SetAlignment(rvaRight);
  p->SetSpaceAfter(4);
  p = paras->Add();  // 4: no wrapping, tabs
  p->SetOptions(TRVParaOptions{rvpaoNoWrap});
  TRVTabInfo* tab = p->Tabs()->Add();
  tab->SetPosition(120);
  tab->SetAlign(rvtaRight);
  tab = p->Tabs()->Add();
  tab->SetPosition(220);
  tab->SetAlign(rvtaCenter);
  p = paras->Add();  // 5: justified, hanging indent, 150 %
  p->SetAlignment(rvaJustify);
  p->SetLeftIndent(30);
  p->SetFirstIndent(-10);
  p->SetLineSpacingType(rvlsPercent);
  p->SetLineSpacing(150);
  p = paras->Add();  // 6: tabs, space between lines
  tab = p->Tabs()->Add();
  tab->SetPosition(80);
  tab = p->Tabs()->Add();
  tab->SetPosition(250);
  tab->SetAlign(rvtaRight);
  p->SetLineSpacingType(rvlsSpaceBetween);
  p->SetLineSpacing(4);
  p->SetSpaceBefore(3);
  p = paras->Add();  // 7: exact line height
  p->SetLineSpacingType(rvlsLineHeightExact);
  p->SetLineSpacing(14);
  p = paras->Add();  // 8: at least
  p->SetLineSpacingType(rvlsLineHeightAtLeast);
  p->SetLineSpacing(22);
  TRVListInfo* list = style.ListStyles()->Add();
  TRVListLevel* level = list->Levels()->Add();
  level->SetListType(rvlstBullet);
  level->SetFormatString(u"\u2022");
  level->SetLeftIndent(24);
  level->SetMarkerIndent(6);
}

// Random documents and edits, made the same way in two documents from the same numbers: one is
// reformatted by paragraphs, the other formatted whole.
class TRandomDocs {
 public:
  explicit TRandomDocs(uint32_t seed) : rng(seed) {}
  // The image list of the bullets (the application's: it outlives the documents).
  static TCustomImageList& Images() {
    static TCustomImageList* list = [] {
      auto* l = new TCustomImageList();
      l->SetWidth(12);
      l->SetHeight(12);
      return l;
    }();
    return *list;
  }
  Integer Pick(Integer n) { return n <= 0 ? 0 : Integer(rng() % uint32_t(n)); }
  bool Chance(Integer percent) { return Pick(100) < percent; }

  std::u16string Word(bool rtl) {
    static const std::u16string latin[] = {u"a", u"lorem", u"ipsum", u"dolor", u"sit", u"amet", u"consectetur",
                                           u"adipiscing", u"elit", u"extra\u00ADordinary", u"W", u"iii",
                                           u"supercalifragilistic"};
    static const std::u16string hebrew[] = {u"\u05E9\u05DC\u05D5\u05DD", u"\u05E2\u05D5\u05DC\u05DD",
                                            u"\u05D0", u"12", u"\u05DE\u05D9\u05DC\u05D4"};
    return rtl && Chance(70) ? hebrew[Pick(5)] : latin[Pick(13)];
  }
  std::u16string Text(bool rtl) {
    std::u16string s;
    const Integer words = 1 + Pick(9);
    for (Integer i = 0; i < words; ++i) {
      if (i > 0 || Chance(10)) s += Chance(8) ? u"  " : u" ";
      s += Word(rtl);
    }
    if (Chance(15)) s += u" ";
    return s;
  }
  Integer TextStyle() {
    const Integer r = Pick(100);
    return r < 55 ? 0 : r < 70 ? 1 : r < 80 ? 3 : r < 88 ? 7 : r < 94 ? 2 : 6;  // 6 is hidden
  }
  Integer ParaStyle() { return Pick(9); }

  // One item spec: what to add, chosen once and then made in each document.
  struct TItem {
    int Kind = 0;  // 0 text, 1 picture, 2 floating box, 3 tab, 4 bullet
    std::u16string Text;
    Integer Style = 0, W = 0, H = 0;
    TRVVAlign VAlign = rvvaBaseline;
    bool BR = false;
  };
  TItem RandomItem(bool rtl, bool inside) {
    TItem it;
    const Integer r = Pick(100);
    if (r >= 80 && r < 88) {
      it.Kind = 2;
      it.W = 10 + Pick(140);
      it.H = 10 + Pick(120);
      it.VAlign = Chance(50) ? rvvaLeft : rvvaRight;
    } else if (r < 70 || !inside) {
      it.Kind = 0;
      it.Text = Text(rtl);
      it.Style = TextStyle();
    } else if (r < 80) {
      it.Kind = 1;
      it.W = 5 + Pick(Chance(10) ? 400 : 90);
      it.H = 5 + Pick(50);
      static const TRVVAlign aligns[] = {rvvaBaseline, rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom,
                                         rvvaAbsMiddle};
      it.VAlign = aligns[Pick(6)];
    } else if (r < 95) {
      it.Kind = 3;
    } else {
      it.Kind = 4;
    }
    it.BR = inside && Chance(7);
    return it;
  }
  std::unique_ptr<TCustomRVItemInfo> Make(TCustomRVData& doc, const TItem& it, Integer paraNo) {
    std::unique_ptr<TCustomRVItemInfo> item;
    switch (it.Kind) {
      case 0: item = RVCreateItemByStyleNo(it.Style, &doc); break;
      case 1:
      case 2: item = std::make_unique<TRVGraphicItemInfo>(&doc, BlankPicture(it.W, it.H), it.VAlign); break;
      case 3:
        item = RVCreateItemByStyleNo(-12, &doc);
        item->SetAssociatedTextStyleNo(0);
        break;
      default: {
        auto b = std::make_unique<TRVBulletItemInfo>(&doc);
        b->ImageList = &Images();
        b->ImageIndex = 0;
        item = std::move(b);
      }
    }
    item->ParaNo = paraNo;
    return item;
  }

  // A paragraph: text, objects, line breaks; some start with a bullet-list marker.
  struct TPara {
    Integer ParaNo = 0;
    bool Marker = false, Break = false;
    std::vector<TItem> Items;
  };
  TPara RandomPara() {
    TPara p;
    if (Chance(6)) {
      p.Break = true;
      return p;
    }
    p.ParaNo = ParaStyle();
    p.Marker = Chance(12);
    const Integer n = 1 + Pick(5);
    for (Integer i = 0; i < n; ++i) p.Items.push_back(RandomItem(p.ParaNo == 3, i > 0 || p.Marker));
    p.Items[0].BR = false;
    return p;
  }
  void Append(TCustomRVData& doc, const TPara& p) {
    if (p.Break) {
      doc.AddBreak();
      return;
    }
    bool first = true;
    if (p.Marker) {
      auto m = std::make_unique<TRVMarkerItemInfo>(&doc, 0, 0, 1, false);
      m->ParaNo = p.ParaNo;
      doc.AddItem(u"", std::move(m));
      first = false;
    }
    for (const TItem& it : p.Items) {
      std::unique_ptr<TCustomRVItemInfo> item = Make(doc, it, first ? p.ParaNo : -1);
      doc.AddItem(it.Text, std::move(item));
      if (!first && it.BR) doc.GetItem(doc.ItemCount() - 1)->SetBR(true);
      first = false;
    }
  }

  std::mt19937 rng;
};

// The paragraphs of a document: the first item of each (a paragraph is an item that is not the
// same paragraph as the one before, or a line break, and what follows it).
std::vector<Integer> ParaStarts(TCustomRVData& doc) {
  std::vector<Integer> starts;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (i == 0 || doc.GetItem(i)->ParaStart(false)) starts.push_back(i);
  return starts;
}
Integer ParaEnd(TCustomRVData& doc, Integer start) {
  Integer e = start;
  while (e + 1 < doc.ItemCount() && !doc.GetItem(e + 1)->ParaStart(false)) ++e;
  return e;
}

// The draw items of an item range: from the first draw item of its first displayed item to the
// one before the first draw item of the next displayed item.
void DrawItemsOf(TCustomRVFormattedData& doc, Integer first, Integer last, Integer& d1, Integer& d2) {
  auto from = [&](Integer i) {
    for (; i < doc.ItemCount(); ++i)
      if (!doc.IsItemNotDisplayed(i)) return doc.GetItem(i)->DrawItemNo;
    return doc.DrawItems.Count();
  };
  d1 = from(first);
  d2 = from(last + 1) - 1;
}

class PartialFormatTest : public ::testing::Test {
 protected:
  PartialFormatTest() { RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass()); }
};

// ---------------------------------------------------------------------------------------------
// The property: after any edit and its reformatting, the layout is the one a whole format gives.

// What an edit changed: the items of the paragraphs before it and their last item after it, the
// items it inserted (negative: deleted), and the draw items and minimum width the paragraphs had.
struct TPartialEdit {
  std::string What;
  Integer First = 0, Last = -1, NewLast = -1, Inserted = 0;
  bool DeleteParas = false;
  // Hidden items stand at its edges: the displayed paragraphs around it may join or part, and
  // the line sections on both sides are formatted with it.
  bool Adjacent = false;
  Integer D1 = 0, D2 = -1, W0 = 0, W0Near = 0;
  // The displayed paragraphs around it before the edit.
  Integer NearFirst = 0, NearLast = -1;
};

bool HiddenNear(TCustomRVFormattedData& doc, Integer first, Integer last) {
  for (Integer i = std::max<Integer>(first - 1, 0); i <= std::min(last + 1, doc.ItemCount() - 1); ++i)
    if (doc.IsItemNotDisplayed(i)) return true;
  return false;
}

// The last item of the displayed paragraph of the first displayed item after Last: hidden items
// at a joint can make that paragraph join the one before it, and change its width.
Integer NearEnd(TCustomRVFormattedData& doc, Integer Last) {
  const Integer next = doc.GetNextDisplayedItemNo(Last);
  if (next < 0) return doc.ItemCount() - 1;
  Integer a = 0, b = -1;
  doc.ExpandToDisplayedPara(next, next, a, b);
  return b;
}

Integer MinWidthOf(TCustomRVFormattedData& doc, Integer first, Integer last) {
  if (last < first) return 0;
  Integer firstPara = -1;
  return doc.CalculateParaSectionsMinWidth(first, last, nullptr, doc.GetFormatCanvas(), firstPara);
}

// Makes the edit that the numbers of editSeed choose; in the partial document it first notes
// the draw items and the minimum width of the paragraphs it changes.
TPartialEdit MakeEdit(TPartialDoc& doc, uint32_t editSeed, bool isPartial) {
  TRandomDocs r(editSeed);
  TPartialEdit e;
  const std::vector<Integer> starts = ParaStarts(doc);
  Integer kind = starts.empty() ? 7 : r.Pick(10);
  const Integer p = r.Pick(Integer(starts.size()));
  const Integer a = starts.empty() ? 0 : starts[p];
  Integer b = starts.empty() ? -1 : ParaEnd(doc, a);
  if (kind == 7 && (starts.empty() || r.Chance(20))) {
    // A new paragraph at the end.
    e.First = doc.ItemCount();
  } else {
    e.First = a;
  }
  if (kind == 8) b = ParaEnd(doc, starts[p + r.Pick(std::min<Integer>(3, Integer(starts.size()) - p))]);
  e.Last = kind == 7 ? e.First - 1 : b;
  e.NewLast = e.Last;
  if (isPartial) {
    DrawItemsOf(doc, e.First, e.Last, e.D1, e.D2);
    e.Adjacent = HiddenNear(doc, e.First, e.Last);
    Integer oa = 0, ob = -1;
    if (doc.ItemCount() > 0)
      doc.ExpandToDisplayedPara(std::max<Integer>(e.First - 1, 0),
                                std::clamp<Integer>(e.Last + 1, 0, doc.ItemCount() - 1), oa, ob);
    e.NearFirst = oa;
    e.NearLast = ob;
    // With the neighbours: the minimum width of sections that join or part.
    e.W0 = MinWidthOf(doc, e.First, e.Last);
    e.W0Near = MinWidthOf(doc, e.First - 1, NearEnd(doc, e.Last));
  }

  std::vector<Integer> texts, pictures;
  for (Integer i = a; i <= b; ++i) {
    if (doc.GetItem(i)->StyleNo >= 0 && !doc.GetItemTextW(i).empty()) texts.push_back(i);
    if (dynamic_cast<TRVGraphicItemInfo*>(doc.GetItem(i))) pictures.push_back(i);
  }
  const bool fullWidth = b >= a && doc.GetItem(a)->GetBoolValue(rvbpFullWidth);
  const bool rtl = b >= a && doc.GetItem(a)->ParaNo == 3;
  switch (kind) {
    case 0:
    case 1:
    case 9: {  // text in
      if (texts.empty()) break;
      const Integer i = texts[r.Pick(Integer(texts.size()))];
      std::u16string s = doc.GetItemTextW(i);
      const Integer at = r.Pick(Integer(s.size()) + 1);
      s.insert(size_t(at), r.Chance(30) ? u" " + r.Word(rtl) : r.Word(rtl).substr(0, size_t(1 + r.Pick(3))));
      doc.SetItemTextW(i, s);
      e.What = "insert text into item " + std::to_string(i);
      break;
    }
    case 2: {  // text out
      if (texts.empty()) break;
      const Integer i = texts[r.Pick(Integer(texts.size()))];
      std::u16string s = doc.GetItemTextW(i);
      if (s.size() < 2) break;
      const Integer at = r.Pick(Integer(s.size()) - 1);
      s.erase(size_t(at), size_t(1 + r.Pick(std::min<Integer>(8, Integer(s.size()) - at - 1))));
      doc.SetItemTextW(i, s);
      e.What = "delete text of item " + std::to_string(i);
      break;
    }
    case 3: {  // another text style
      if (texts.empty()) break;
      const Integer i = texts[r.Pick(Integer(texts.size()))];
      doc.GetItem(i)->StyleNo = r.TextStyle();
      e.What = "text style " + std::to_string(doc.GetItem(i)->StyleNo) + " for item " + std::to_string(i);
      break;
    }
    case 4: {  // another paragraph style
      if (fullWidth) break;
      const Integer paraNo = r.ParaStyle();
      for (Integer i = a; i <= b; ++i) doc.GetItem(i)->ParaNo = paraNo;
      e.What = "paragraph style " + std::to_string(paraNo) + " for items " + std::to_string(a) + ".." +
               std::to_string(b);
      break;
    }
    case 5: {  // a picture or a box of another size
      if (pictures.empty()) break;
      const Integer i = pictures[r.Pick(Integer(pictures.size()))];
      auto* g = static_cast<TRVGraphicItemInfo*>(doc.GetItem(i));
      g->ImageWidth = 5 + r.Pick(r.Chance(10) ? 400 : 150);
      g->ImageHeight = 5 + r.Pick(120);
      e.What = "size of picture " + std::to_string(i);
      break;
    }
    case 6: {  // an item in or out
      if (fullWidth) break;
      if (b > a && r.Chance(40)) {
        const Integer i = a + 1 + r.Pick(b - a);
        if (doc.GetItem(i)->StyleNo == -11) break;
        doc.DeleteItems(i, 1);
        e.Inserted = -1;
        e.NewLast = b - 1;
        e.What = "delete item " + std::to_string(i);
      } else {
        const Integer at = a + 1 + r.Pick(b - a + 1);
        TRandomDocs::TItem it = r.RandomItem(rtl, true);
        std::unique_ptr<TCustomRVItemInfo> item = r.Make(doc, it, doc.GetItem(a)->ParaNo);
        item->SetSameAsPrev(true);
        if (it.BR) item->SetBR(true);
        doc.Items()->InsertObject(at, it.Text, item.release());
        e.Inserted = 1;
        e.NewLast = b + 1;
        e.What = "insert item at " + std::to_string(at);
      }
      break;
    }
    case 7: {  // a new paragraph
      TRandomDocs::TPara np = r.RandomPara();
      if (np.Break || np.Marker) {  // marker lists count their paragraphs; breaks are made by the document
        np.Break = np.Marker = false;
        np.Items = {r.RandomItem(np.ParaNo == 3, false)};
      }
      Integer at = e.First;
      for (size_t k = 0; k < np.Items.size(); ++k) {
        const TRandomDocs::TItem& it = np.Items[k];
        std::unique_ptr<TCustomRVItemInfo> item = r.Make(doc, it, np.ParaNo);
        if (k > 0) {
          item->SetSameAsPrev(true);
          if (it.BR) item->SetBR(true);
        }
        doc.Items()->InsertObject(at++, it.Text, item.release());
      }
      e.Inserted = Integer(np.Items.size());
      e.NewLast = at - 1;
      e.What = "new paragraph of " + std::to_string(e.Inserted) + " items at " + std::to_string(e.First);
      break;
    }
    case 8:  // paragraphs out
      e.Inserted = e.First - e.Last - 1;
      e.NewLast = e.First - 1;
      e.DeleteParas = true;
      e.What = "delete paragraphs " + std::to_string(e.First) + ".." + std::to_string(e.Last);
      if (!isPartial) doc.DeleteItems(e.First, e.Last - e.First + 1);
      break;
  }
  if (isPartial && !e.What.empty() && !e.DeleteParas) e.Adjacent = e.Adjacent || HiddenNear(doc, e.First, e.NewLast);
  return e;
}

void RunRandomEdits(uint32_t seed, Integer steps) {
  TRVStyle style;
  PrepareStyle(style);
  TRandomDocs gen(seed);
  TPartialDoc partial(&style), full(&style);
  const Integer clientWidth = 150 + gen.Pick(500);
  // Document options that change how lines are made.
  const bool trim = gen.Chance(30), formatCanvas = gen.Chance(20), noWrap = gen.Chance(5);
  const Integer maxTextWidth = gen.Chance(15) ? 150 + gen.Pick(300) : 0;
  const Integer maxLength = gen.Chance(5) ? 15 + gen.Pick(40) : 0;
  for (TPartialDoc* d : {&partial, &full}) {
    d->ClientWidth = clientWidth;
    if (trim) d->Flags.Include(rvflTrim);
    d->UseFormatCanvas = formatCanvas;
    d->WordWrap = !noWrap;
    d->MaxTextWidth = maxTextWidth;
    d->MaxLength = maxLength;
  }
  const Integer paras = 3 + gen.Pick(18);
  for (Integer i = 0; i < paras; ++i) {
    const TRandomDocs::TPara p = gen.RandomPara();
    gen.Append(partial, p);
    gen.Append(full, p);
  }
  partial.FormatNow();
  std::vector<std::string> log;
  auto fail = [&](const std::string& why) {
    std::ostringstream o;
    o << "seed " << seed << ", client width " << clientWidth << ", "
      << paras << " paragraphs" << (trim ? ", trim" : "") << (formatCanvas ? ", format canvas" : "")
      << (noWrap ? ", no wrap" : "") << ", max text width " << maxTextWidth << ", max length " << maxLength
      << "; steps:\n";
    for (const auto& s : log) o << "  " << s << "\n";
    o << why;
    return o.str();
  };
  ASSERT_TRUE(FirstDifference(partial, full.FormatNow() ? full : full).empty()) << fail("first format");

  for (Integer step = 0; step < steps; ++step) {
    const uint32_t editSeed = gen.rng();
    TPartialEdit e = MakeEdit(partial, editSeed, true);
    if (e.What.empty()) continue;
    MakeEdit(full, editSeed, false);

    // The minimal-width rule: the document is formatted whole when the changed paragraphs
    // needed or now need at least its width; else the paragraphs are formatted again.
    // (the reference holds the edited items already: the partial document deletes its
    // paragraphs itself below)
    Integer W0 = e.W0, W1 = MinWidthOf(full, e.First, e.NewLast);
    if (e.Adjacent) {
      W0 = e.W0Near;
      W1 = MinWidthOf(full, e.First - 1, NearEnd(full, e.NewLast));
    }
    const bool whole = W0 != W1 && (W0 >= partial.DocumentWidth || partial.DocumentWidth < W1);
    log.push_back(e.What + (whole ? " (whole)" : "") + (e.Adjacent ? " (with neighbours)" : "") + " widths " +
                  std::to_string(W0) + " -> " + std::to_string(W1) + " in " + std::to_string(partial.DocumentWidth));
    const Int64 formats = RVGetFullFormatCount();
    if (whole) {
      if (e.DeleteParas) partial.DeleteItems(e.First, e.Last - e.First + 1);
      partial.FormatNow();
    } else if (e.DeleteParas) {
      partial.DeleteParas(e.First, e.Last);
    } else if (e.Adjacent) {
      // The displayed paragraphs around the edit, before it and after it, in the draw items that
      // the items outside the edit still know.
      Integer na = 0, nb = -1;
      if (partial.ItemCount() > 0)
        partial.ExpandToDisplayedPara(std::max<Integer>(e.First - 1, 0),
                                      std::clamp<Integer>(e.NewLast + 1, 0, partial.ItemCount() - 1), na, nb);
      const Integer first = std::min(na, e.NearFirst);
      Integer last = std::max(nb, e.NearLast > e.Last ? e.NearLast + e.Inserted : e.NewLast);
      auto drawItemFrom = [&](Integer i, Integer end, Integer fallback) {
        for (; i < end; ++i)
          if (partial.GetItem(i)->DrawItemNo >= 0) return partial.GetItem(i)->DrawItemNo;
        return fallback;
      };
      Integer d1 = first < e.First ? drawItemFrom(first, e.First, e.D1) : e.D1;
      Integer d2 = last > e.NewLast ? drawItemFrom(last + 1, partial.ItemCount(), partial.DrawItems.Count()) - 1 : e.D2;
      d1 = std::min(d1, e.D1);
      d2 = std::max(d2, e.D2);
      partial.FormatParas(d1, d2, e.Inserted, false);
    } else {
      partial.FormatParas(e.D1, e.D2, e.Inserted, false);
    }
    if (!whole) { ASSERT_EQ(RVGetFullFormatCount(), formats) << fail("a whole format on the partial path"); }
    full.FormatNow();
    const std::string diff = FirstDifference(partial, full);
    if (!diff.empty() && getenv("PARTIAL_DEBUG")) {
      for (Integer i = 0; i < full.DrawItems.Count(); ++i) fprintf(stderr, "F %s\n", Describe(full, i).c_str());
      for (Integer i = 0; i < partial.DrawItems.Count(); ++i) fprintf(stderr, "P %s\n", Describe(partial, i).c_str());
    }
    ASSERT_TRUE(diff.empty()) << fail(diff);
  }
}

// PARTIAL_SEEDS=n explores n documents, PARTIAL_SEEDS=a-b the documents of seeds a to b;
// PARTIAL_SEED=s repeats one (PARTIAL_DEBUG=1 then lists both layouts where they differ).
TEST_F(PartialFormatTest, RandomEditsReformatAsAWholeFormatWould) {
  const char* many = getenv("PARTIAL_SEEDS");
  const char* one = getenv("PARTIAL_SEED");
  uint32_t first = 1, last = 60;
  if (many && *many) {
    const char* dash = std::strchr(many, '-');
    if (dash) first = uint32_t(std::strtoul(many, nullptr, 10));
    last = uint32_t(std::strtoul(dash ? dash + 1 : many, nullptr, 10));
  }
  if (one) first = last = uint32_t(std::stoul(one));
  for (uint32_t seed = first; seed <= last; ++seed) {
    RunRandomEdits(seed, 30);
    if (HasFatalFailure()) return;
  }
}

// ---------------------------------------------------------------------------------------------
// What a reformat touches

// A control that, like a scroller, keeps its vertical offset inside the document.
class TScrolledDoc : public TPartialDoc {
 public:
  using TPartialDoc::TPartialDoc;
  void SetDocumentAreaSize(Integer Width, Integer Height, bool UpdateH, bool AllowEvents) override {
    TPartialDoc::SetDocumentAreaSize(Width, Height, UpdateH, AllowEvents);
    VOffs = std::clamp(VOffs, 0, std::max(0, Height - ClientHeight));
  }
};

std::vector<TRVDrawLineInfo*> DrawItemObjects(TCustomRVFormattedData& d, Integer first, Integer last) {
  std::vector<TRVDrawLineInfo*> r;
  for (Integer i = first; i <= last; ++i) r.push_back(d.DrawItems[i]);
  return r;
}

// The lowest bottom of the line that ends at draw item Last.
Integer LineBottom(TCustomRVFormattedData& d, Integer Last) {
  Integer b = 0, i = Last;
  for (;; --i) {
    b = std::max(b, d.DrawItems[i]->Top + d.DrawItems[i]->Height);
    if (d.DrawItems[i]->FromNewLine) break;
  }
  return b;
}

void ExpectSameLayout(TCustomRVFormattedData& partial, TRVStyle& style,
                      const std::function<void(TCustomRVFormattedData&)>& build) {
  TPartialDoc full(&style);
  full.ClientWidth = partial.GetWidth();
  build(full);
  full.FormatNow();
  EXPECT_EQ(FirstDifference(partial, full), "");
}

TEST_F(PartialFormatTest, TypingInTheMiddleParagraphRebuildsOnlyItsDrawItems) {
  TRVStyle style;
  const std::u16string words = u"Some words that wrap over several lines in a narrow document ";
  auto build = [&](TCustomRVFormattedData& d) {
    d.AddNL(words + words, 0, 0);
    d.AddNL(words, 0, 0);
    d.AddNL(words + words, 0, 0);
  };
  TPartialDoc doc(&style);
  doc.ClientWidth = 200;
  build(doc);
  doc.FormatNow();
  const Integer second = doc.GetItem(1)->DrawItemNo, third = doc.GetItem(2)->DrawItemNo;
  const auto before = DrawItemObjects(doc, 0, second - 1);
  const auto after = DrawItemObjects(doc, third, doc.DrawItems.Count() - 1);
  std::vector<Integer> tops, lefts, widths;
  for (TRVDrawLineInfo* d : after) {
    tops.push_back(d->Top);
    lefts.push_back(d->Left);
    widths.push_back(d->Width);
  }
  const Integer oldLines = third - second, oldHeight = doc.DocumentHeight;
  const Integer top = LineBottom(doc, second - 1);

  // Typing makes the middle paragraph one line longer.
  doc.SetItemTextW(1, words + words);
  const Int64 formats = RVGetFullFormatCount();
  doc.FormatParas(second, third - 1, 0, false);
  EXPECT_EQ(RVGetFullFormatCount(), formats);

  const Integer newThird = doc.GetItem(2)->DrawItemNo;
  const Integer delta = (newThird - second - oldLines) * (after[0]->Height);
  ASSERT_GT(newThird - second, oldLines);
  EXPECT_EQ(DrawItemObjects(doc, 0, second - 1), before);
  EXPECT_EQ(DrawItemObjects(doc, newThird, doc.DrawItems.Count() - 1), after);
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i]->Top, tops[i] + delta);
    EXPECT_EQ(after[i]->Left, lefts[i]);
    EXPECT_EQ(after[i]->Width, widths[i]);
  }
  EXPECT_EQ(doc.DocumentHeight, oldHeight + delta);
  // The band: from 10 above the top of the paragraph to 10 below its new bottom, and, as the
  // rest moved, down to the document's bottom (within the control).
  const Integer bottom = LineBottom(doc, newThird - 1);
  const TRect band(0, top - 10, doc.GetWidth(), std::max(bottom + 10, std::min(doc.DocumentHeight - 5, 400)));
  EXPECT_EQ(doc.PointerState().LastReformattedArea, band);
  ExpectSameLayout(doc, style, [&](TCustomRVFormattedData& d) {
    d.AddNL(words + words, 0, 0);
    d.AddNL(words + words, 0, 0);
    d.AddNL(words + words, 0, 0);
  });

  // A change that keeps the height moves nothing: the band is the paragraph's alone.
  doc.SetItemTextW(1, words + u"x" + words);
  doc.FormatParas(second, newThird - 1, 0, false);
  EXPECT_EQ(doc.PointerState().LastReformattedArea, TRect(0, top - 10, doc.GetWidth(), bottom + 10));

  // Scrolled to the end, a document that gets shorter scrolls back: the whole client is
  // repainted.
  TScrolledDoc scrolled(&style);
  scrolled.ClientWidth = 200;
  scrolled.ClientHeight = 100;
  build(scrolled);
  scrolled.FormatNow();
  scrolled.VOffs = scrolled.DocumentHeight - 100;
  scrolled.SetItemTextW(2, u"short");
  Integer d1 = scrolled.GetItem(2)->DrawItemNo;
  scrolled.FormatParas(d1, scrolled.DrawItems.Count() - 1, 0, false);
  EXPECT_EQ(scrolled.PointerState().LastReformattedArea, TRect(0, 0, scrolled.GetWidth(), 100));
}

TEST_F(PartialFormatTest, DeletingTheLastParagraphReformatsTheOneBefore) {
  TRVStyle style;
  TParaInfo* spaced = style.ParaStyles()->Add();
  spaced->SetSpaceAfter(12);
  auto build = [&](TCustomRVFormattedData& d, bool withLast) {
    d.AddNL(u"First paragraph", 0, 0);
    d.AddNL(u"Second paragraph with more words", 0, 2);
    d.AddNL(u"continued", 1, -1);
    if (withLast) d.AddNL(u"Last paragraph", 0, 0);
  };
  TPartialDoc doc(&style);
  build(doc, true);
  doc.FormatNow();
  // Marks in the draw items' widths tell which paragraphs were formatted again: formatting
  // measures a draw item anew, so its mark goes (object addresses cannot tell, since the
  // allocator may hand a freed one back to the new draw item).
  constexpr Integer Mark = -12345;
  const Integer firstWidth = doc.DrawItems[0]->Width;
  doc.DrawItems[0]->Width = Mark;
  doc.DrawItems[1]->Width = Mark;
  const Integer heightBefore = doc.DocumentHeight;
  doc.DeleteParas(3, 3);
  EXPECT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.DrawItems[0]->Width, Mark) << "the first paragraph is not formatted again";
  EXPECT_NE(doc.DrawItems[1]->Width, Mark) << "the paragraph before the deleted one is";
  doc.DrawItems[0]->Width = firstWidth;
  EXPECT_LT(doc.DocumentHeight, heightBefore);
  ExpectSameLayout(doc, style, [&](TCustomRVFormattedData& d) { build(d, false); });

  // Everything deleted: no draw items, the margins' height.
  doc.DeleteParas(0, 2);
  EXPECT_EQ(doc.ItemCount(), 0);
  EXPECT_EQ(doc.DrawItems.Count(), 0);
  EXPECT_EQ(doc.DocumentHeight, 10);
}

TEST_F(PartialFormatTest, AParagraphBesideAFloatingBoxTakesTheLinesTheBoxReaches) {
  TRVStyle style;
  const std::u16string words = u"Words beside a box, then below it ";
  auto build = [&](TCustomRVFormattedData& d, Integer boxHeight, const std::u16string& first) {
    d.AddPicture(u"", BlankPicture(80, boxHeight), 0, rvvaLeft);
    d.AddNL(first, 0, -1);
    for (int i = 0; i < 8; ++i) d.AddNL(words, 0, 0);
  };
  TPartialDoc doc(&style);
  doc.ClientWidth = 300;
  build(doc, 40, u"Short");
  doc.FormatNow();
  auto reached = [&] {
    std::vector<Integer> r;
    for (Integer i = 1; i < doc.ItemCount(); ++i)
      if (doc.DrawItems[doc.GetItem(i)->DrawItemNo]->FloatingAboveUsed) r.push_back(i);
    return r;
  };
  const std::vector<Integer> reachedBefore = reached();
  ASSERT_FALSE(reachedBefore.empty());
  ASSERT_LT(reachedBefore.back(), 8) << "a paragraph below the box";
  // The first paragraph changes: the paragraphs the box reaches are formatted with it, the
  // rest only moves.
  const Integer untouched = reachedBefore.back() + 1;
  TRVDrawLineInfo* below = doc.DrawItems[doc.GetItem(untouched)->DrawItemNo];
  TRVDrawLineInfo* reachedItem = doc.DrawItems[doc.GetItem(reachedBefore.back())->DrawItemNo];
  doc.SetItemTextW(1, u"Longer text now");
  doc.FormatParas(0, doc.GetItem(2)->DrawItemNo - 1, 0, false);
  EXPECT_EQ(doc.DrawItems[doc.GetItem(untouched)->DrawItemNo], below);
  EXPECT_NE(doc.DrawItems[doc.GetItem(reachedBefore.back())->DrawItemNo], reachedItem);
  ExpectSameLayout(doc, style, [&](TCustomRVFormattedData& d) { build(d, 40, u"Longer text now"); });

  // The box grows: the lines it now reaches too are formatted beside it.
  static_cast<TRVGraphicItemInfo*>(doc.GetItem(0))->ImageHeight = 120;
  doc.FormatParas(0, doc.GetItem(2)->DrawItemNo - 1, 0, false);
  EXPECT_GT(reached().size(), reachedBefore.size());
  ExpectSameLayout(doc, style, [&](TCustomRVFormattedData& d) {
    build(d, 40, u"Longer text now");
    static_cast<TRVGraphicItemInfo*>(d.GetItem(0))->ImageHeight = 120;
  });
  // And shrinks: the lines it left are laid out at the margin again.
  static_cast<TRVGraphicItemInfo*>(doc.GetItem(0))->ImageHeight = 10;
  doc.FormatParas(0, doc.GetItem(2)->DrawItemNo - 1, 0, false);
  EXPECT_TRUE(reached().empty());
  ExpectSameLayout(doc, style, [&](TCustomRVFormattedData& d) {
    build(d, 40, u"Longer text now");
    static_cast<TRVGraphicItemInfo*>(d.GetItem(0))->ImageHeight = 10;
  });
}

TEST_F(PartialFormatTest, RangesAreClampedAndAFailingPassLeavesAConsistentList) {
  TRVStyle style;
  TPartialDoc doc(&style);
  doc.AddNL(u"one", 0, 0);
  doc.AddNL(u"two", 0, 0);
  doc.FormatNow();
  // Ranges beyond the draw items, backwards, or before them.
  doc.FormatParasExact(-5, 99, 0, false, false);
  doc.FormatParas(7, 3, 0, false);
  doc.FormatParasExact(1, -9, 0, false, false);
  ExpectSameLayout(doc, style, [&](TCustomRVFormattedData& d) {
    d.AddNL(u"one", 0, 0);
    d.AddNL(u"two", 0, 0);
  });
  // Items appended after the last draw item: the empty range at the end takes them.
  doc.AddNL(u"three", 0, 0);
  doc.FormatParas(doc.DrawItems.Count(), doc.DrawItems.Count() - 1, 1, false);
  ExpectSameLayout(doc, style, [&](TCustomRVFormattedData& d) {
    d.AddNL(u"one", 0, 0);
    d.AddNL(u"two", 0, 0);
    d.AddNL(u"three", 0, 0);
  });

  // An object whose layout fails inside the range.
  class TFailing : public TRVRectItemInfo {
   public:
    using TRVRectItemInfo::TRVRectItemInfo;
    void OnDocWidthChange(Integer, TRVDrawLineInfo*, TCanvas*, TCustomRVData*, const TRVScreenAndDevice*, Integer&,
                          Integer&, TRVDocWidthChangeStates) override {
      throw Exception(u"layout failed");
    }
  };
  auto item = std::make_unique<TFailing>(&doc);
  item->StyleNo = -200;
  item->ParaNo = 0;
  item->SetSameAsPrev(true);
  doc.Items()->InsertObject(1, u"", item.release());
  EXPECT_THROW(doc.FormatParas(0, 0, 1, false), Exception);
  EXPECT_FALSE(doc.State.Contains(rvstFormattingPart));
  for (Integer i = 0; i < doc.DrawItems.Count(); ++i) {
    ASSERT_NE(doc.DrawItems[i], nullptr);
    EXPECT_LT(doc.DrawItems[i]->ItemNo, doc.ItemCount());
  }
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    const Integer d = doc.GetItem(i)->DrawItemNo;
    if (d >= 0) { EXPECT_EQ(doc.DrawItems[d]->ItemNo, i); }
  }
  EXPECT_EQ(doc.GetItem(1)->DrawItemNo, -1);
}

TEST_F(PartialFormatTest, DeletingParagraphsRepairsWhatPointsIntoThem) {
  // The repair of one index for a deleted range 3..5.
  struct TCase {
    Integer Value, Expected;
  };
  const TCase cases[] = {{2, 2}, {3, -1}, {4, -1}, {5, -1}, {6, 3}, {7, 4}, {-1, -1}};
  TRVStyle style;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    TPartialDoc doc(&style);
    for (int i = 0; i < 9; ++i) doc.AddNL(u"paragraph " + IntToStr(i), 0, 0);
    doc.FormatNow();
    ASSERT_EQ(doc.DrawItems.Count(), 9);  // a draw item per item: the draw-item range is 3..5 too
    doc.EditPointerState().LastDIMovedAbove = c.Value;
    doc.EditPointerState().ClickedDrawItemNo = c.Value;
    doc.DeleteParas(3, 5);
    EXPECT_EQ(doc.PointerState().LastDIMovedAbove, c.Expected);
    EXPECT_EQ(doc.PointerState().ClickedDrawItemNo, c.Expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Lines laid out the same however the pass came to them (what formatting again relies on)

TEST_F(PartialFormatTest, AnObjectAlignedToItsLineIsAlignedOnItsOwnLine) {
  TRVStyle style;
  TPartialDoc doc(&style);
  doc.ClientWidth = 200;
  doc.AddNL(u"A line of text that fills the line", 0, 0);
  doc.AddPicture(u"", BlankPicture(20, 40), -1, rvvaAbsTop);  // does not fit: a line of its own
  doc.AddNL(u" after", 0, -1);
  doc.AddNL(u"Next", 0, 0);
  doc.FormatNow();
  TRVDrawLineInfo* picture = doc.DrawItems[doc.GetItem(1)->DrawItemNo];
  TRVDrawLineInfo* after = doc.DrawItems[doc.GetItem(2)->DrawItemNo];
  TRVDrawLineInfo* next = doc.DrawItems[doc.GetItem(3)->DrawItemNo];
  ASSERT_TRUE(picture->FromNewLine);
  EXPECT_EQ(picture->Top, after->Top) << "at the top of its line";
  EXPECT_GE(next->Top, picture->Top + picture->Height) << "the next line below it";
}

TEST_F(PartialFormatTest, AnObjectCentredOnItsLineStandsTheSameWhereverTheLineIs) {
  // An object taller than its line, centred on it, near the top of the document and lower down.
  std::vector<Integer> offsets;
  for (int before = 0; before < 4; ++before) {
    TRVStyle style;
    TPartialDoc doc(&style);
    for (int i = 0; i < before; ++i) doc.AddNL(u"Above", 0, 0);
    doc.AddNL(u"Text", 0, 0);
    doc.AddPicture(u"", BlankPicture(11, 100), -1, rvvaAbsMiddle);
    doc.FormatNow();
    offsets.push_back(doc.DrawItems[before + 1]->Top - doc.DrawItems[before]->Top);
  }
  for (int before = 1; before < 4; ++before) EXPECT_EQ(offsets[before], offsets[0]);
}

TEST_F(PartialFormatTest, AnObjectThatStartsARaisedLineKeepsItsDepth) {
  // At-least spacing raises the line above a centred picture: the picture moves down, and the
  // next line starts below it.
  TRVStyle style;
  TParaInfo* p = style.ParaStyles()->Add();
  p->SetLineSpacingType(rvlsLineHeightAtLeast);
  p->SetLineSpacing(22);
  TPartialDoc doc(&style);
  doc.AddPicture(u"", BlankPicture(20, 28), 2, rvvaMiddle);
  doc.AddNL(u"Next", 0, 0);
  doc.FormatNow();
  TRVDrawLineInfo* picture = doc.DrawItems[0];
  EXPECT_GE(doc.DrawItems[1]->Top, picture->Top + picture->Height);
}

TEST_F(PartialFormatTest, TextBesideABoxIsMeasuredInItsOwnFont) {
  // The width a non-wrapping line needs beside a box is measured without changing the font the
  // text of the line is measured in.
  TRVStyle style;
  TParaInfo* p = style.ParaStyles()->Add();
  p->SetOptions(TRVParaOptions{rvpaoNoWrap});
  TPartialDoc doc(&style);
  doc.AddPicture(u"", BlankPicture(50, 200), 0, rvvaLeft);
  doc.AddNL(u"plain words", 0, 2);
  doc.AddNL(u"BOLD WORDS", 1, -1);
  doc.FormatNow();
  TPartialDoc alone(&style);
  alone.AddNL(u"plain words", 0, 2);
  alone.FormatNow();
  EXPECT_EQ(doc.DrawItems[doc.GetItem(1)->DrawItemNo]->Width, alone.DrawItems[0]->Width);
}

}  // namespace
