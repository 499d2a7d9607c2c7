// An editor on a shown form for the caret tests: the editor control's answers that the caret
// asks for (read-only, caret options, the custom caret's handlers, the text that the character
// code toggle inserts) are fields here, and the control does with focus and timer 3 what the
// editor does: the caret is made on focus, destroyed when the focus goes, and the custom caret
// blinks on its timer. A plain-text writer of text selections stands in for the text export.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditTestDocs.h"
#include "EditViewerTestControl.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVIOServices.h"
#include "RVUni.h"
#include "StdCtrls.h"
#include "WinUser.h"

class TCaretTestControl : public TEditViewerControl {
 public:
  using TEditViewerControl::TEditViewerControl;

  Integer CaretMoves = 0;
  bool ReadOnly = false, HideReadOnlyCaret = false, NoHighlightJumps = false;
  bool DrawsCustomCaret = false;
  Integer CustomCaretDraws = 0;
  std::vector<TRVUnicodeString> Inserted;

  void AfterCaretMove() override { ++CaretMoves; }
  bool GetReadOnly() override { return ReadOnly; }
  TRVEditorOptions GetEditorOptions() override {
    TRVEditorOptions options = RVDefaultEditorOptions;
    if (HideReadOnlyCaret) options.Include(rvoHideReadOnlyCaret);
    if (NoHighlightJumps) options.Include(rvoNoCaretHighlightJumps);
    return options;
  }
  bool IsAssignedDrawCustomCaret() override { return DrawsCustomCaret; }
  void DoDrawCustomCaret(TCanvas* Canvas, const TRect& R) override {
    ++CustomCaretDraws;
    Canvas->Brush()->SetColor(clRed);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->FillRect(R);
  }
  void InsertTextW(const TRVUnicodeString& Text) override { Inserted.push_back(Text); }

 protected:
  void Dispatch(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_TIMER:
        if (Message.WParam == 3) {
          Data().DrawCustomCaret();
          return;
        }
        break;
      case WM_SETFOCUS:
        TEditViewerControl::Dispatch(Message);
        if (Data().DrawItems.Count() > 0) Data().ChangeCaret(false, false, true, false);
        return;
      case WM_KILLFOCUS:
        TEditViewerControl::Dispatch(Message);
        HideCaret(WindowHandle());
        DestroyCaret();
        return;
      default:
        break;
    }
    TEditViewerControl::Dispatch(Message);
  }
};

// The selected text of text items, as the plain-text export gives it.
inline bool WriteSelectedTextForTests(TCustomRVData* RVData, TStream& Stream) {
  auto* data = dynamic_cast<TCustomRVFormattedData*>(RVData);
  if (!data) return false;
  Integer startNo, startOffs, endNo, endOffs;
  data->GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  TRVUnicodeString text;
  for (Integer i = startNo; i >= 0 && i <= endNo; ++i) {
    if (data->GetItemStyle(i) < 0) continue;
    const TRVUnicodeString& s = data->GetItem(i)->ItemText;
    const Integer from = i == startNo ? startOffs : 1;
    const Integer to = i == endNo ? endOffs : static_cast<Integer>(s.size()) + 1;
    if (to > from) text += s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from));
  }
  Stream.WriteBuffer(text.data(), static_cast<Integer>(text.size() * sizeof(Char)));
  return true;
}

class CaretTestBase : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareEditStyle(Style);
    SavedWriter = RVWritingHooks().SaveTextToStreamW;
    RVWritingHooks().SaveTextToStreamW = [](TCustomRVData* RVData, const TRVUnicodeString&, TStream& Stream, Integer,
                                            bool, bool, bool, bool, bool) {
      return WriteSelectedTextForTests(RVData, Stream);
    };
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 700, 600);
    C = std::make_unique<TCaretTestControl>(&Style);
    C->SetParent(Form.get());
    C->SetBounds(0, 0, 600, 400);
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(610, 10, 80, 21);
    Form->Show();
    C->HandleNeeded();
    // Formatting the new window gave the empty editor its first line; each test builds its own.
    D().Clear();
  }
  void TearDown() override {
    C.reset();
    Form.reset();
    RVWritingHooks().SaveTextToStreamW = SavedWriter;
  }
  TRVEditRVData& D() { return C->Data(); }
  // The document formatted, with the caret at item offset Offs of item ItemNo.
  void PlaceCaret(Integer ItemNo, Integer Offs) {
    Integer no, offs;
    D().Item2DrawItem(ItemNo, Offs, no, offs, rvdpBetterBelow);
    D().CaretDrawItemNo = no;
    D().OnChangeCaretLine(offs - 2);
    D().ChangeCaret(false, false, false, false);
  }
  // The caret's item and offset in it.
  std::pair<Integer, Integer> Caret() { return {D().GetCurItemNo(), D().GetOffsetInCurItem()}; }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  std::unique_ptr<TCaretTestControl> C;
  TEdit* Other = nullptr;
  decltype(RVWritingHooks().SaveTextToStreamW) SavedWriter;
};

// Gives an editing setting a value for the life of the object.
template <typename T>
class TSettingScope {
 public:
  TSettingScope(T& Setting, T Value) : FSetting(Setting), FSaved(Setting) { Setting = Value; }
  ~TSettingScope() { FSetting = FSaved; }

 private:
  T& FSetting;
  T FSaved;
};
