// The standard controls: push button, single-line edit, memo and panel. Each is a windowed
// control backed by its Qt widget (QPushButton, QLineEdit, QPlainTextEdit, QFrame).
#pragma once

#include "Classes.h"
#include "Controls.h"

enum TBorderStyle { bsNone, bsSingle };

class TButton : public TWinControl {
  RV_DECLARE_CLASS(TButton)
  RV_DECLARE_PUBLISHED
 public:
  explicit TButton(TComponent* AOwner = nullptr);
};

class TCustomEdit : public TWinControl {
  RV_DECLARE_CLASS(TCustomEdit)
  RV_DECLARE_PUBLISHED
 public:
  explicit TCustomEdit(TComponent* AOwner = nullptr);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool v) { FCtl3D = v; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);

 protected:
  TBorderStyle FBorderStyle = bsSingle;
  bool FCtl3D = true;
  bool FReadOnly = false;
};

class TEdit : public TCustomEdit {
  RV_DECLARE_CLASS(TEdit)
 public:
  using TCustomEdit::TCustomEdit;
};

class TMemo : public TCustomEdit {
  RV_DECLARE_CLASS(TMemo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TMemo(TComponent* AOwner = nullptr);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);

 private:
  TAlignment FAlignment = taLeftJustify;
};

class TPanel : public TWinControl {
  RV_DECLARE_CLASS(TPanel)
  RV_DECLARE_PUBLISHED
 public:
  explicit TPanel(TComponent* AOwner = nullptr);
};

// Registers the control classes for the component stream (idempotent).
void RVRegisterStdControls();
