// Every event of the RTF reader as one line of text, for the rtf_events program, the reader's
// tests and its fuzz target. Pictures and objects are taken (Inserted True) as a document
// builder takes them; the graphics handed over are described and freed.
#pragma once

#include <string>
#include <vector>

#include "Graphics.h"
#include "RVRTFReader.h"
#include "SysUtils.h"

inline const char* RTFLogPosition(TRVRTFPosition p) {
  switch (p) {
    case rtf_ts_ContinuePara: return "cont";
    case rtf_ts_NewLine: return "line";
    default: return "para";
  }
}

// The start of an event's line: its name and position, grown in place (GCC 12 takes the moves of
// a chain of short temporaries for writes past their buffers).
inline std::string RTFLogAt(const char* event, TRVRTFPosition p) {
  std::string line(event);
  line += ' ';
  line += RTFLogPosition(p);
  return line;
}

inline const char* RTFLogTableEvent(TRVRTFTableEventKind k) {
  static const char* const names[] = {"TableStart", "TableEnd", "TableForcedEnd", "RowEnd", "CellEnd", "TableLastRowEnd"};
  return k <= rvf_tbl_TableLastRowEnd ? names[k] : "?";
}

// Bytes below 32 and above 126 as \xHH.
inline std::string RTFLogBytes(const std::string& s) {
  std::string out;
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

inline std::string RTFLogGraphic(TGraphic* g) {
  if (!g) return "none";
  return UnicodeToUTF8(g->ClassName()) + " " + std::to_string(g->GetWidth()) + "x" + std::to_string(g->GetHeight());
}

// Hooks every event of Reader; each appends its line to Log. With Unicode off the reader has no
// OnNewUnicodeText and delivers every run as 8-bit text.
inline void RTFLogEvents(TRVRTFReader& Reader, std::vector<std::string>& Log, bool Unicode = true) {
  std::vector<std::string>* log = &Log;
  Reader.OnNewText = [log](TRVRTFReader* r, const TRVAnsiString& text, TRVRTFPosition pos) {
    log->push_back(std::string("text ") + RTFLogPosition(pos) + " \"" + RTFLogBytes(text) + "\"" +
                   (r->EndingCell() ? " cell" : ""));
  };
  if (Unicode)
    Reader.OnNewUnicodeText = [log](TRVRTFReader* r, const UnicodeString& text, TRVRTFPosition pos) {
      log->push_back(std::string("utext ") + RTFLogPosition(pos) + " \"" + RTFLogBytes(UnicodeToUTF8(text)) + "\"" +
                     (r->EndingCell() ? " cell" : ""));
    };
  Reader.OnNewPicture = [log](TRVRTFReader*, TRVRTFPicture* pict, TGraphic* graphic, TRVRTFPosition pos,
                              const UnicodeString& fileName, bool& inserted) {
    std::string line = std::string("picture ") + RTFLogPosition(pos) + " " + RTFLogGraphic(graphic);
    if (pict)
      line += " type" + std::to_string(pict->PicType) + " suggested " + std::to_string(pict->SuggestedWidthTw) + "x" +
              std::to_string(pict->SuggestedHeightTw) + (pict->ShpPict ? " shp" : "");
    if (!fileName.empty()) line += " file " + UnicodeToUTF8(fileName);
    log->push_back(line);
    delete graphic;  // a picture group's graphic is ours whatever we answer; an included one once taken
    inserted = true;
  };
  Reader.OnNewObject = [log](TRVRTFReader*, TRVRTFObject* obj, TRVRTFPosition pos, bool& inserted) {
    std::string line = RTFLogAt("object", pos);
    line += " type" + std::to_string(obj->ObjType) + " " + std::to_string(obj->WidthTw) + "x" +
            std::to_string(obj->HeightTw) + " bytes " + std::to_string(obj->Data().Size());
    log->push_back(line);
    inserted = true;
  };
  Reader.OnImportPicture = [log](TRVRTFReader*, const UnicodeString& location, TGraphic*&, bool&) {
    log->push_back("import " + UnicodeToUTF8(location));
  };
  Reader.OnNewSeq = [log](TRVRTFReader*, TRVRTFPosition pos, const UnicodeString& name, TRVRTFSeqType type, bool reset,
                          Integer startFrom) {
    log->push_back(std::string("seq ") + RTFLogPosition(pos) + " " + UnicodeToUTF8(name) + " type" +
                   std::to_string(type) + (reset ? " reset " + std::to_string(startFrom) : ""));
  };
  Reader.OnNewPageNumber = [log](TRVRTFReader*, TRVRTFPosition pos, TRVRTFPageNumberType type) {
    log->push_back(RTFLogAt("pagenumber", pos) += " type" + std::to_string(type));
  };
  Reader.OnNewPageCount = [log](TRVRTFReader*, TRVRTFPosition pos, TRVRTFPageNumberType type) {
    log->push_back(RTFLogAt("pagecount", pos) += " type" + std::to_string(type));
  };
  Reader.OnTable = [log](TRVRTFReader*, TRVRTFTableEventKind kind, bool&) {
    log->push_back(std::string("table ") + RTFLogTableEvent(kind));
  };
  Reader.OnHeaderFooter = [log](TRVRTFReader*, TRVRTFHeaderFooterType type, bool starting, bool&) {
    log->push_back("headerfooter " + std::to_string(type) + (starting ? " start" : " end"));
  };
  Reader.OnNote = [log](TRVRTFReader*, TRVRTFNoteEventType what, TRVRTFPosition pos) {
    static const char* const names[] = {"start", "character", "endnote", "end"};
    log->push_back(std::string("note ") + names[what] + " " + RTFLogPosition(pos));
  };
  Reader.OnBookmarkStart = [log](TRVRTFReader*, const UnicodeString& name) {
    log->push_back("bookmark " + UnicodeToUTF8(name));
  };
  Reader.OnStyleSheet = [log](TRVRTFReader* r) {
    log->push_back("stylesheet " + std::to_string(r->StyleSheet().Count()));
  };
  Reader.OnRequiredPageBreak = [log](TRVRTFReader*) { log->push_back("pagebreak"); };
  Reader.OnProgress = [log](TRVRTFReader*, TRVRTFProgressStage stage, Byte percent) {
    log->push_back("progress " + std::to_string(stage) + " " + std::to_string(percent));
  };
  Reader.OnEndParsing = [log](TRVRTFReader*) { log->push_back("endparsing"); };
}
