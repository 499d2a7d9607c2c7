// A control for the window tests: it records the messages it gets and the mouse events they
// become, answers WM_GETDLGCODE as told and paints itself in one colour.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Controls.h"

// A control that records the messages it gets and paints itself in one colour.
class TLogControl : public TCustomControl {
 public:
  explicit TLogControl(TComponent* owner = nullptr) : TCustomControl(owner) { SetBounds(0, 0, 200, 100); }
  std::vector<TMessage> Log;
  std::vector<RECT> PaintRects;
  std::vector<std::string> Events;
  DWORD ExtraStyle = 0, ExtraExStyle = 0;
  TColor PaintColor = clRed;
  LRESULT DlgCode = 0;
  std::function<void(TMessage&)> Handler;

  std::vector<UINT> Messages(UINT first, UINT last) const {
    std::vector<UINT> out;
    for (const TMessage& m : Log)
      if (m.Msg >= first && m.Msg <= last) out.push_back(m.Msg);
    return out;
  }

 protected:
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    p.Style |= ExtraStyle;
    p.ExStyle |= ExtraExStyle;
  }
  void Dispatch(TMessage& m) override {
    Log.push_back(m);
    if (Handler) Handler(m);
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = DlgCode;
      return;
    }
    TCustomControl::Dispatch(m);
  }
  void Paint() override {
    TRect r = Canvas()->GetClipRect();
    PaintRects.push_back(RECT{r.Left, r.Top, r.Right, r.Bottom});
    Canvas()->Brush()->SetColor(PaintColor);
    Canvas()->FillRect(ClientRect());
  }
  void MouseDown(TMouseButton b, TShiftState s, Integer x, Integer y) override {
    Events.push_back("down " + std::to_string(b) + (s.Contains(ssDouble) ? " double" : "") +
                     (s.Contains(ssTouch) ? " touch" : "") + (s.Contains(ssShift) ? " shift" : "") + " " +
                     std::to_string(x) + "," + std::to_string(y));
  }
  void MouseUp(TMouseButton b, TShiftState, Integer x, Integer y) override {
    Events.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void Click() override { Events.push_back("click"); }
  void DblClick() override { Events.push_back("dblclick"); }
  void DoContextPopup(TPoint p, bool& handled) override {
    Events.push_back("popup " + std::to_string(p.X) + "," + std::to_string(p.Y));
  }
};

