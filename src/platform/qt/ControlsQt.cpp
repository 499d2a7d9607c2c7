// The Qt widgets behind windowed controls. A widget mirrors its control's state whenever that
// state changes; the control stays the owner of the truth, so nothing here is read back except
// the focus. The standard controls get Qt's own widgets; every other windowed control gets the
// window host's widget (WindowHost.cpp), which shows its window's back buffer and scroll bars.
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QWidget>
#include <memory>

#include "Controls.h"
#include "DCInternal.h"
#include "GuiApplication.h"
#include "QtStrings.h"
#include "StdCtrls.h"
#include "WindowInternal.h"

namespace {

QColor QColorOf(TColor c) {
  Cardinal rgb = ColorToRGB(c);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont QFontOf(TFont* f) {
  QFont q(QStr(f->GetName()));
  // The font's height is in pixels at its resolution; widgets here draw at 96 pixels per inch.
  Integer h = f->GetHeight();
  q.setPixelSize(std::max(1, MulDiv(h < 0 ? -h : h, 96, std::max(f->GetPixelsPerInch(), 1))));
  TFontStyles st = f->GetStyle();
  q.setBold(st.Contains(fsBold));
  q.setItalic(st.Contains(fsItalic));
  q.setUnderline(st.Contains(fsUnderline));
  q.setStrikeOut(st.Contains(fsStrikeOut));
  return q;
}

bool WidgetsAvailable() {
  RVEnsureGuiApplication();
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}
}  // namespace

namespace {
// The widget in which a control's children sit.
QWidget* ParentWidgetOf(TWinControl* Control) {
  TControlWidget* pw = Control->Parent() ? Control->Parent()->Widget() : nullptr;
  return pw ? pw->Client : nullptr;
}
}  // namespace

TControlWidget* RVCreateControlWidget(TWinControl* Control) {
  if (!Control || !WidgetsAvailable()) return nullptr;
  QWidget* parent = ParentWidgetOf(Control);
  auto w = std::make_unique<TControlWidget>();
  if (dynamic_cast<TButton*>(Control))
    w->Widget = new QPushButton(parent);
  else if (dynamic_cast<TMemo*>(Control))
    w->Widget = new QPlainTextEdit(parent);
  else if (dynamic_cast<TCustomEdit*>(Control))
    w->Widget = new QLineEdit(parent);
  else if (dynamic_cast<TPanel*>(Control)) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    w->Widget = frame;
  }
  if (w->Widget) {
    w->Client = w->Widget;
    w->Widget->setAttribute(Qt::WA_DontShowOnScreen, qgetenv("QT_QPA_PLATFORM") == "offscreen" && !parent);
  } else {
    w->Widget = RVCreateHostWidget(Control, parent, &w->Client);
    w->Hosted = true;
  }
  RVWatchWidgetFocus(w->Widget, Control->WindowHandle());
  return w.release();
}

void RVDestroyControlWidget(TControlWidget* Widget) {
  if (!Widget) return;
  if (Widget->Hosted)
    RVDestroyHostWidget(Widget->Widget);
  else if (Widget->Widget) {
    // A child widget freed by its Qt parent first would be freed twice: children are detached.
    Widget->Widget->setParent(nullptr);
    delete Widget->Widget;
  }
  delete Widget;
}

void RVSetControlWidgetRedraw(TWinControl* Control, bool Redraw) {
  TControlWidget* cw = Control ? Control->Widget() : nullptr;
  if (!cw || !cw->Widget) return;
  cw->Widget->setUpdatesEnabled(Redraw);
  // Turning it on again shows what changed meanwhile.
  if (Redraw) cw->Widget->update();
}

void RVRaiseControlWidget(TWinControl* Control) {
  TControlWidget* cw = Control ? Control->Widget() : nullptr;
  if (cw && cw->Widget) cw->Widget->raise();
}

void RVSyncControlWidget(TWinControl* Control) {
  TControlWidget* cw = Control ? Control->Widget() : nullptr;
  if (!cw || !cw->Widget) return;
  if (cw->Hosted) {
    RVSyncHostWidget(Control, cw->Widget);
    return;
  }
  QWidget* w = cw->Widget;
  QWidget* parent = ParentWidgetOf(Control);
  if (w->parentWidget() != parent) w->setParent(parent);
  w->setGeometry(Control->Left(), Control->Top(), Control->Width(), Control->Height());
  w->setEnabled(Control->Enabled());
  w->setFont(QFontOf(Control->Font()));
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, QColorOf(Control->Color()));
  pal.setColor(QPalette::Base, QColorOf(Control->Color()));
  pal.setColor(QPalette::Button, QColorOf(Control->Color()));
  pal.setColor(QPalette::WindowText, QColorOf(Control->Font()->GetColor()));
  pal.setColor(QPalette::Text, QColorOf(Control->Font()->GetColor()));
  pal.setColor(QPalette::ButtonText, QColorOf(Control->Font()->GetColor()));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
  if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(QStr(Control->Caption()));
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    auto* edit = static_cast<TCustomEdit*>(Control);
    if (e->text() != QStr(edit->Text())) e->setText(QStr(edit->Text()));
    e->setFrame(edit->BorderStyle() == bsSingle);
    e->setReadOnly(edit->ReadOnly());
  }
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    auto* memo = static_cast<TMemo*>(Control);
    if (m->toPlainText() != QStr(memo->Text())) m->setPlainText(QStr(memo->Text()));
    m->setFrameStyle(memo->BorderStyle() == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    m->setReadOnly(memo->ReadOnly());
    QTextOption opt = m->document()->defaultTextOption();
    opt.setAlignment(memo->Alignment() == taRightJustify ? Qt::AlignRight
                     : memo->Alignment() == taCenter     ? Qt::AlignHCenter
                                                         : Qt::AlignLeft);
    m->document()->setDefaultTextOption(opt);
  }
  w->setVisible(Control->Visible() && (parent != nullptr || w->isVisible() || Control->Visible()));
}

void RVRenderControlWidget(TWinControl* Control, TCanvas* Canvas, Integer X, Integer Y) {
  TControlWidget* cw = Control ? Control->Widget() : nullptr;
  if (!cw || !cw->Widget || !Canvas || Control->Width() <= 0 || Control->Height() <= 0) return;
  TBitmap bmp;
  bmp.SetSize(Control->Width(), Control->Height());
  TGdiBitmap* obj = BitmapFromHandle(bmp.GetHandle());
  if (!obj || !obj->Image) return;
  FlushBitmap(obj);
  obj->Image->fill(Qt::white);
  {
    QPainter p(obj->Image.get());
    // The widget paints itself and its children, whether or not it is shown on a screen.
    cw->Widget->render(&p, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  Canvas->Draw(X, Y, &bmp);
}
