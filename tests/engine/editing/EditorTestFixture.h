// An editor on a shown form, with an editing document that records what the editor asks of the
// caret and hyperlink hooks, and a fake cell editor: a second editor whose document hangs below
// the first one's (its absolute root), made the first editor's in-place editor, as a table cell
// editor is.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "StdCtrls.h"

// Records what the editor asks of its document's caret, hyperlinks and custom caret, and does
// it; a cell's document names its outer document as parent.
class TTestEditData : public TRVEditRVData {
  RV_DECLARE_CLASS(TTestEditData)
 public:
  explicit TTestEditData(TRVScroller* AVazeVeda) : TRVEditRVData(AVazeVeda) {}
  struct TCaretCall {
    bool ForceCreate, ScrollToCaret, DontChangeStyle;
  };
  std::vector<TCaretCall> Carets;
  Integer CustomCaretTicks = 0;
  TCustomRVData* Outer = nullptr;

  void ChangeCaret(bool ForceCreate, bool ScrollToCaret, bool DontChangeStyle, bool RefreshBefore) override {
    Carets.push_back({ForceCreate, ScrollToCaret, DontChangeStyle});
    TRVEditRVData::ChangeCaret(ForceCreate, ScrollToCaret, DontChangeStyle, RefreshBefore);
  }
  void DrawCustomCaret() override {
    ++CustomCaretTicks;
    TRVEditRVData::DrawCustomCaret();
  }
  TCustomRVData* GetAbsoluteParentData() override { return Outer; }
  TCustomRVData* GetAbsoluteRootData() override { return Outer ? Outer->GetAbsoluteRootData() : this; }
};

// Counts its paints; its in-place editor is Cell once a cell document is chosen.
class TTestEditor : public RUrozEzadEdit {
 public:
  explicit TTestEditor(TComponent* AOwner) : RUrozEzadEdit(AOwner, TTestEditData::StaticClass()) {}
  Integer Paints = 0;
  TWinControl* Cell = nullptr;
  // For a cell editor: the editor whose document holds its cell.
  TCustomVazeVedaEdit* Outer = nullptr;
  TCustomVazeVedaEdit* ChainOuterEditor() override { return Outer; }

 protected:
  void Paint() override {
    ++Paints;
    RUrozEzadEdit::Paint();
  }
  TWinControl* GetChosenDataEditor(TCustomRVData*) override { return Cell; }
};

class EditorOnFormTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    OldBeep = Application()->OnBeep;
    Application()->OnBeep = [this](TBeepKind Kind, UINT) { Beeps.push_back(Kind); };
  }
  void TearDown() override {
    // The cell's document hangs below the outer one: it goes first.
    if (Cell) {
      E->Cell = nullptr;
      E->SilentReplaceChosenRVData(nullptr);
      delete Cell;
    }
    Form.reset();
    Application()->OnBeep = OldBeep;
  }
  void MakeEditor() {
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 600, 400);
    E = new TTestEditor(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(10, 10, 400, 300);
    E->SetStyle(&Style);
    Form->Show();
    E->HandleNeeded();
    // Formatting the new window gave the empty editor its first line; each test builds its own.
    E->Clear();
  }
  // The fake cell editor, active inside E, with E's events.
  void MakeCellEditor() {
    Cell = new TTestEditor(E);
    Cell->SetParent(E);
    Cell->Outer = E;
    Cell->SetBounds(20, 20, 200, 40);
    Cell->SetStyle(&Style);
    CellData().Outer = E->RVData;
    Cell->AddNL(u"cell", 0, 0);
    Cell->Format();
    E->Cell = Cell;
    E->SilentReplaceChosenRVData(Cell->RVData);
  }
  TTestEditData& D() { return *static_cast<TTestEditData*>(E->RVData); }
  TTestEditData& CellData() { return *static_cast<TTestEditData*>(Cell->RVData); }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  TTestEditor* E = nullptr;
  TTestEditor* Cell = nullptr;
  std::vector<TBeepKind> Beeps;
  std::function<void(TBeepKind, UINT)> OldBeep;
};
