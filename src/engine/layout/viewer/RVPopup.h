// The smart popup button: a small owner-drawn button that a viewer shows next to an item, which
// opens a popup menu or raises the viewer's OnSmartPopupClick. The viewer's smart popup
// properties hold its looks and behaviour; the root document owns the button the viewer made and
// places it beside its item.
//
// Lengths of the button are 96-dpi values scaled to the button's resolution: 20 x 20 without an
// image list (4 more than the list's images with one), 10 wider while hot unless the button is
// simple (room for the arrow or the dots).
#pragma once

#include "Controls.h"
#include "Menus.h"

class TCustomImageList;
class TCustomRVData;
class TCustomRVItemInfo;
class TRVScroller;
class TRVSmartPopupButton;

enum TRVSmartPopupPosition { rvsppTopLeft, rvsppTopRight, rvsppBottomRight, rvsppBottomLeft };
// A drop-down arrow, three dots (a dialog), or nothing more when hot.
enum TRVSmartPopupType { rvsptDropDown, rvsptShowDialog, rvsptSimple };

// The message the button posts to itself on a click, so that its action runs after the click.
constexpr UINT WM_RVSMARTPOPUPCLICK = WM_USER + 100;

class TRVSmartPopupProperties : public TPersistent {
  RV_DECLARE_CLASS(TRVSmartPopupProperties)
  RV_DECLARE_PUBLISHED
 public:
  TRVSmartPopupProperties() = default;
  ~TRVSmartPopupProperties() override;
  // Copies the looks and behaviour of other smart popup properties.
  void Assign(TPersistent* Source) override;

  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  TCustomImageList* ImageList() const { return FImageList; }
  void SetImageList(TCustomImageList* Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor HoverLineColor() const { return FHoverLineColor; }
  void SetHoverLineColor(TColor Value);
  TColor LineColor() const { return FLineColor; }
  void SetLineColor(TColor Value);
  TColor HoverColor() const { return FHoverColor; }
  void SetHoverColor(TColor Value);
  TPopupMenu* Menu() const { return FMenu; }
  void SetMenu(TPopupMenu* Value);
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& Value);
  bool IsHintStored() const { return !FHint.empty(); }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  TRVSmartPopupType ButtonType() const { return FButtonType; }
  void SetButtonType(TRVSmartPopupType Value) { FButtonType = Value; }
  TRVSmartPopupPosition Position() const { return FPosition; }
  void SetPosition(TRVSmartPopupPosition Value) { FPosition = Value; }
  // Keeps the button highlighted (while its menu is open) or lets it follow the mouse again.
  void SetButtonState(bool Hot);

  // ---- fields
  Integer FImageIndex = 0;
  TCustomImageList* FImageList = nullptr;
  TColor FColor = clWindow;
  TColor FHoverLineColor = clInfoText;
  TColor FLineColor = clHighlight;
  TColor FHoverColor = clInfoBk;
  TPopupMenu* FMenu = nullptr;
  UnicodeString FHint;
  // Ctrl+Shift+Down.
  TShortCut FShortCut = 24616;
  TRVSmartPopupType FButtonType = rvsptDropDown;
  // The button that uses these properties (nullptr for none).
  TRVSmartPopupButton* FButton = nullptr;
  TRVSmartPopupPosition FPosition = rvsppBottomRight;
  // The owning viewer.
  TRVScroller* VazeVeda = nullptr;

 private:
  void InvalidateButton();
};

class TRVSmartPopupButton : public TCustomControl {
  RV_DECLARE_CLASS(TRVSmartPopupButton)
 public:
  explicit TRVSmartPopupButton(TComponent* AOwner = nullptr);
  // The properties forget the button.
  ~TRVSmartPopupButton() override;
  TRVSmartPopupProperties* SmartPopupProperties() const { return FSmartPopupProperties; }
  // Links the button and the properties both ways, takes their hint and sizes the button.
  void SetSmartPopupProperties(TRVSmartPopupProperties* Value);
  // Posts the click to itself: the menu or the viewer's event comes after the click is over.
  void Click() override;
  bool Hot() const { return FHot; }

  // ---- fields
  bool FHot = false;
  // Stays highlighted while its menu is open.
  bool FAlwaysHot = false;
  // The item the button belongs to.
  TCustomRVItemInfo* Item = nullptr;
  TCustomRVData* RVData = nullptr;
  Integer ItemNo = -1;

 protected:
  void Paint() override;
  void Dispatch(TMessage& Message) override;

 private:
  TRVSmartPopupProperties* FSmartPopupProperties = nullptr;
  // A length of 96 dpi at the button's resolution.
  Integer S(Integer Value);
  void MouseEntered();
  void MouseLeft();
  void PopupClicked();
};
