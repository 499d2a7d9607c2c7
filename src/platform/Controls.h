// Controls: the platform's user-interface objects with a parent, a position and size, a font,
// visibility, an integer tag (TComponent), focus and tab stop. A control keeps its whole state
// itself, so it works without a window; a windowed control gets a real Qt widget on demand
// (HandleNeeded), which then mirrors that state. Children of a windowed control scale with it,
// stream their published properties in the component stream, and render into a canvas.
#pragma once

#include <memory>
#include <vector>

#include "Graphics.h"
#include "Persistent.h"

class TWinControl;
struct TControlWidget;

using TCursor = SmallInt;  // the Qt side (qt/ControlsQt.cpp)

class TControl : public TComponent {
  RV_DECLARE_CLASS(TControl)
  RV_DECLARE_PUBLISHED
 public:
  explicit TControl(TComponent* AOwner = nullptr);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  void SetLeft(Integer v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(Integer v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(Integer v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(Integer v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return TRect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }

  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* v);
  // Follows the parent's font while set; setting the font clears it.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool v);
  // The stream keeps the font of a control that does not follow its parent.
  bool FontStored() const;
  // The caption of buttons and panels, the text of edits and memos.
  const UnicodeString& Caption() const { return FText; }
  void SetCaption(const UnicodeString& v) { SetText(v); }
  const UnicodeString& Text() const { return FText; }
  virtual void SetText(const UnicodeString& v);

  // Scales position, size and font height by M / D (children with it).
  virtual void ChangeScale(Integer M, Integer D);
  void ScaleBy(Integer M, Integer D) { ChangeScale(M, D); }
  // Scales from the control's current resolution (its font's) to NewPPI.
  void ScaleForPPI(Integer NewPPI);

  // Draws the control at (X, Y) of Canvas as its window shows it; window-less controls draw
  // nothing here.
  virtual void PaintTo(TCanvas* Canvas, Integer X, Integer Y) {}

  // The cursor shown over the control (a number of the screen's cursor table).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v) { FCursor = v; }

  // The screen point of the client area's top-left corner: the window's, when the control has
  // one, else the parent's client origin plus the control's position (a control without parent
  // stands at its position on the screen).
  TPoint ClientOrigin() const;
  // Screen and client coordinates of the control, both ways.
  TPoint ScreenToClient(const TPoint& Point) const;
  TPoint ClientToScreen(const TPoint& Point) const;

  // Streaming: the parent is the parent component.
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* AParent) override;

 protected:
  friend class TWinControl;
  // The state changed: the widget (when there is one) takes it over.
  virtual void StateChanged() {}
  void FontChanged();

  TWinControl* FParent = nullptr;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  bool FParentFont = true;
  TColor FColor = clBtnFace;
  TCursor FCursor = 0;  // the default cursor
  std::unique_ptr<TFont> FFont;
  UnicodeString FText;
};

class TWinControl : public TControl {
  RV_DECLARE_CLASS(TWinControl)
  RV_DECLARE_PUBLISHED
 public:
  explicit TWinControl(TComponent* AOwner = nullptr);
  ~TWinControl() override;

  Integer ControlCount() const { return static_cast<Integer>(FControls.size()); }
  TControl* Controls(Integer Index) const;  // EListError when out of range
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool v) { FTabStop = v; }

  // A window for the control exists.
  bool HandleAllocated() const { return FWidget != nullptr; }
  // The set-redraw switch of the window: while off, the window does not repaint what changes
  // (a formatting pass turns it off around a provisional resize). Nothing without a window.
  void SetRedraw(bool Redraw);
  // Makes the window (and the parent's first); false when no window can be made (no GUI).
  bool HandleNeeded();
  // Aligning the child controls can be suspended, nested: while it is, a realignment asked for
  // is only remembered (AlignmentNeeded) and made when the last suspension ends. A caller that
  // placed the children itself clears the remembered request before enabling again.
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  bool AlignDisabled() const { return FAlignLevel > 0; }
  void Realign();
  bool AlignmentNeeded() const { return FAlignmentNeeded; }
  void SetAlignmentNeeded(bool v) { FAlignmentNeeded = v; }
  // Visible and enabled up the parent chain.
  virtual bool CanFocus() const;
  void SetFocus();
  bool Focused() const;

  void ChangeScale(Integer M, Integer D) override;
  void PaintTo(TCanvas* Canvas, Integer X, Integer Y) override;
  // Streaming: the children that the root owns follow the control's properties.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  // The widget side (qt/): internal.
  TControlWidget* Widget() const { return FWidget; }

 protected:
  friend class TControl;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  void StateChanged() override;
  void DestroyHandle();
  // Places the children by their alignment; these controls have none to apply.
  virtual void AlignControls() {}

  std::vector<TControl*> FControls;  // not owned
  Integer FAlignLevel = 0;
  bool FAlignmentNeeded = false;
  bool FTabStop = false;
  TControlWidget* FWidget = nullptr;
};

// Window-less controls (labels, shapes): they paint on their parent.
class TGraphicControl : public TControl {
  RV_DECLARE_CLASS(TGraphicControl)
 public:
  using TControl::TControl;
};

// The bridge to Qt (qt/ControlsQt.cpp).
TControlWidget* RVCreateControlWidget(TWinControl* Control);
void RVDestroyControlWidget(TControlWidget* Widget);
void RVSyncControlWidget(TWinControl* Control);
void RVRenderControlWidget(TWinControl* Control, TCanvas* Canvas, Integer X, Integer Y);
void RVFocusControlWidget(TWinControl* Control);
bool RVControlWidgetFocused(const TWinControl* Control);
void RVSetControlWidgetRedraw(TWinControl* Control, bool Redraw);
// The screen position of the widget's top-left corner; false without a widget.
bool RVControlWidgetScreenOrigin(const TWinControl* Control, TPoint& Origin);
