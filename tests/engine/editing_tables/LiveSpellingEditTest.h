// What the live spelling of an editor must show once its worker is idle, found without the
// worker: the words of every text item (in the documents of its items at any depth, a cell being
// edited read through its editor) as the word scan counts them, and which of them the spelling
// check rejects. The marks of every item are compared with them, and the window (with the cell
// editors over it) with a paint of the whole window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVFileNames.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVStyle.h"
#include "RVThread.h"
#include "RVUni.h"
#include "Threads.h"
#include "WinGdi.h"
#include "engine/layout/ScrollTestControl.h"

using TLiveSpellMarks = std::set<std::pair<Integer, Integer>>;  // 1-based offset, length

// The words of Text: they run between the document's delimiters and "&"; an apostrophe (U+0027,
// U+0092, U+2019) inside a word belongs to it, one before or after a word does not.
inline TLiveSpellMarks LiveSpellWords(const TRVUnicodeString& Text, TCustomRVData* Data) {
  auto apostrophe = [](Char c) { return c == u'\'' || c == 0x0092 || c == 0x2019; };
  auto separates = [&](Char c) { return Data->IsDelimiterW(c) || c == u'&'; };
  TLiveSpellMarks words;
  const Integer n = static_cast<Integer>(Text.size());
  Integer i = 0;
  while (i < n) {
    while (i < n && (separates(Text[i]) || apostrophe(Text[i]))) ++i;
    if (i >= n) break;
    Integer end = i + 1;
    while (end < n && !(apostrophe(Text[end]) ? end + 1 == n || separates(Text[end + 1]) : separates(Text[end])))
      ++end;
    words.insert({i + 1, end - i});
    i = end;
  }
  return words;
}

// The misspelling marks of an item.
inline TLiveSpellMarks LiveSpellItemMarks(TCustomRVItemInfo* Item) {
  TLiveSpellMarks marks;
  if (TRVWordPainterList* list = Item->WordPaintList())
    for (const auto& p : *list)
      if (p->ClassType()->InheritsFrom(TRVWordMisspellPainter::StaticClass())) marks.insert({p->StartOffs, p->Length});
  return marks;
}

// Where the marks of the text items of Data and of the documents inside its items differ from
// the rejected words ("" when nowhere). Text in a symbol font and hyperlink text that is an
// address are never checked.
template <class TRejects>
std::string LiveSpellFaults(TCustomRVData* Data, const TRejects& Rejects, const std::string& Where = "doc",
                            int Depth = 0) {
  std::ostringstream out;
  TCustomRVData* data = Data->GetRVData();
  TRVStyle* style = data->GetRVStyle();
  for (Integer i = 0; i < data->ItemCount(); ++i) {
    TCustomRVItemInfo* item = data->GetItem(i);
    if (item->StyleNo >= 0) {
      const TRVUnicodeString& text = item->ItemText;
      TLiveSpellMarks want;
      const Integer s = data->GetActualStyle(item);
      TFontInfo* fi = style && s >= 0 && s < style->TextStyles()->Count() ? style->TextStyles()->GetItem(s) : nullptr;
      const bool skipped =
          fi && ((fi->Jump() && (RVIsURL(text) || RVIsEmailAddress(text))) || fi->Charset() == SYMBOL_CHARSET);
      if (!skipped)
        for (const auto& w : LiveSpellWords(text, data))
          if (Rejects(text.substr(size_t(w.first - 1), size_t(w.second)))) want.insert(w);
      const TLiveSpellMarks have = LiveSpellItemMarks(item);
      if (have != want) {
        out << Where << " item " << i << " \"";
        for (Char c : text) out << (c < 128 ? char(c) : '?');
        out << "\"" << (item->ItemState().Contains(rvisSpellChecked) ? " (checked)" : "") << ": marks";
        for (const auto& m : have) out << " " << m.first << "+" << m.second;
        out << ", rejected words";
        for (const auto& m : want) out << " " << m.first << "+" << m.second;
        out << "\n";
      }
      continue;
    }
    if (Depth > 20) continue;
    std::unique_ptr<TRVStoreSubRVData> store;
    int k = 0;
    for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
         sub = item->GetSubRVData(store, rvdNext, sub), ++k)
      out << LiveSpellFaults(sub, Rejects, Where + "/" + std::to_string(i) + "." + std::to_string(k), Depth + 1);
  }
  return out.str();
}

// Serves the editor's live-spelling worker, and the messages of its window, until the worker has
// walked the whole document with nothing left to go back to and paused itself.
inline bool WaitLiveSpellingIdle(TCustomVazeVeda* Viewer, int Seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (std::chrono::steady_clock::now() < end) {
    Application()->ProcessMessages();
    CheckSynchronize(2);
    TRVWordEnumThread* t = Viewer->FWordEnumThread.get();
    if (!t) return false;
    if (t->Suspended() && t->GetWorkingStatus() == 0 && !t->NextRVData) {
      Application()->ProcessMessages();
      if (t->Suspended() && t->GetWorkingStatus() == 0 && !t->NextRVData) return true;
    }
  }
  return false;
}
