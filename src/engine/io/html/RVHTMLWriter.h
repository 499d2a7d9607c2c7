// The classic HTML writer: a document as a page that says text formatting with font and style
// tags, paragraph formatting with align and dir attributes and the page's look with body
// attributes; lists as nested list elements, pictures as files beside the page, notes after the
// body, the header before and the footer after it. It is installed into the documents' writing
// hooks (RVIOServices.h) at start-up, behind every document's SaveHTMLToStream and SaveHTML.
#pragma once

#include <functional>
#include <string>

#include "RVDataRootProps.h"
#include "RVHTMLFuncs.h"
#include "System.h"

class IRVBackgroundInfo;
class TCustomRVData;
class TRVHTMLSavingData;
class TStream;

// What both HTML writers share.
// The writer's own pieces gather in a buffer; whoever writes to the stream itself (items, list
// markers, sub-documents) gets it through Out, after what was gathered.
class TRVHTMLPageBuffer {
 public:
  explicit TRVHTMLPageBuffer(TStream& Stream) : FStream(Stream) {}
  void Put(const std::string& s) {
    FBuf += s;
    if (FBuf.size() >= 65536) Flush();
  }
  void Line(const std::string& s) {
    FBuf += s;
    Put("\r\n");
  }
  TStream& Out() {
    Flush();
    return FStream;
  }
  void Flush();

 private:
  TStream& FStream;
  std::string FBuf;
};
class TCustomRVItemInfo;
class TRVMarkerItemInfo;
class TRVStyle;
// Whether the open list item ListItem stays open to hold the list that Next, the item starting the
// next paragraph, begins: a marker of a deeper level of the same list written as a list element.
bool RVHTMLListItemHoldsNext(const TRVMarkerItemInfo* ListItem, const TCustomRVItemInfo* Next, TRVStyle* Style,
                             TRVSaveOptions Options);
// The root events' extra code of an area, converted (empty when no application answers).
std::string RVHTMLExtraCode(TCustomRVData* RVData, TRVHTMLSaveArea Area, bool CSSVersion,
                            const TRVHTMLSavingData& SavingData);
// The save-item hook's text for item ItemNo, converted; false when the application left the item
// to its own writer.
bool RVHTMLItemFromHook(TCustomRVData* RVData, Integer ItemNo, const TRVHTMLSavingData& SavingData,
                        std::string& Text);
// The body between the header and the footer that a root document writes around it with
// rvsoHeaderFooter (the first-page ones for a title page; none that is empty), separated by a line
// break clearing both sides; the header and footer through the writer of the page's kind.
void RVHTMLWriteBodyWithHeaderFooter(TCustomRVData* RVData, TRVHTMLSavingData& SavingData, TRVHTMLPageBuffer& Page,
                                     TColor Color, bool CSSVersion, const std::function<void()>& WriteBody);
// Every item of a document in order, then what follows the last one, and the notes after the
// body (footnotes, endnotes, sidenotes, in the root only): the top document reports progress.
void RVHTMLWalkItems(TCustomRVData* RVData, TRVHTMLSavingData& SavingData, TRVHTMLPageBuffer& Page, TColor Color,
                     const std::function<void(Integer ItemNo)>& Item, const std::function<void()>& AfterLast);
// A page of either writer in its parts by the part options (the writer's WriteHead, WriteBody
// and WriteEnd); false when anything raised. What was written before a failure stays in the
// stream.
template <class TWriter>
bool RVHTMLWritePage(TWriter& Writer, TRVSaveOptions Options, TColor Color, IRVBackgroundInfo* Background) {
  bool result = true;
  try {
    if (!Options.Contains(rvsoMiddleOnly) && !Options.Contains(rvsoLastOnly)) Writer.WriteHead(Color, Background);
    if (!Options.Contains(rvsoFirstOnly) && !Options.Contains(rvsoLastOnly)) Writer.WriteBody(Color);
    if (!Options.Contains(rvsoFirstOnly) && !Options.Contains(rvsoMiddleOnly)) Writer.WriteEnd();
  } catch (...) {
    result = false;
  }
  try {
    Writer.Flush();
  } catch (...) {
    result = false;
  }
  return result;
}

// The tag of an ordinary paragraph: "p" (the default), else "div".
extern bool RVHTMLParagraphTagP;

// The writer itself; false without a style sheet or when anything raised (what was written stays
// in the stream).
bool RVSaveHTMLToStreamClassic(TCustomRVData* RVData, TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                               TRVHTMLSavingData& SavingData);

// The writer of pages with style sheets, which SaveHTMLToStreamEx reaches; none yet, and then
// such a save answers false.
using TRVHTMLWriterFunc = std::function<bool(TCustomRVData* RVData, TStream& Stream, TColor Color,
                                             IRVBackgroundInfo* Background, TRVHTMLSavingData& SavingData)>;
TRVHTMLWriterFunc& RVCSSHTMLWriter();

// Installs the writer into the documents' writing hooks; idempotent.
void RVInstallHTMLWriter();
