// Data transfer: global blocks, a data object that holds its data, dragged data objects offered
// as MIME data, and drops from Qt reaching the target registered for a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Clipbrd.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "LogControl.h"
#include "Ole2.h"
#include "WinGdi.h"
#include "WindowInternal.h"

namespace {

// Copies the whole block, embedded zeros and terminators included, so callers can compare exact
// bytes. The handle must be live, because a freed one locks to null; the block stays with the
// caller.
std::string Bytes(HGLOBAL mem) {
  const void* p = GlobalLock(mem);
  std::string s(static_cast<const char*>(p), GlobalSize(mem));
  GlobalUnlock(mem);
  return s;
}

// Sets only the format and the medium. A case that needs another aspect changes dwAspect on the
// result.
FORMATETC Fe(CLIPFORMAT cf, DWORD tymed = TYMED_HGLOBAL) {
  FORMATETC fe;
  fe.cfFormat = cf;
  fe.tymed = tymed;
  return fe;
}

TEST(DataTransferTest, GlobalBlocksAndAHoldingDataObject) {
  // GHND includes zero initialisation, which is why five zero bytes are expected below.
  HGLOBAL mem = GlobalAlloc(GHND, 5);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(GlobalSize(mem), 5u);
  EXPECT_EQ(Bytes(mem), std::string(5, '\0'));
  // GlobalFree answers null on success and the handle itself on failure, so the second free below
  // expects mem back.
  EXPECT_EQ(GlobalFree(mem), nullptr);
  // A freed or foreign handle is no block.
  EXPECT_EQ(GlobalSize(mem), 0u);
  EXPECT_EQ(GlobalLock(mem), nullptr);
  EXPECT_EQ(GlobalFree(mem), mem);

  auto* obj = new TRVDataObject();
  obj->AddRef();
  // The size is in bytes and counts the terminator: three UTF-16 units make 6.
  obj->SetBytes(CF_UNICODETEXT, u"hi", 6);
  obj->SetBytes(CF_TEXT, "old", 4);
  // Setting a format again replaces its data: GetData below yields "hi", and the enumeration lists
  // two formats rather than three.
  obj->SetBytes(CF_TEXT, "hi", 3);
  // A held format in the right medium, a format not held, and a held format in the wrong medium
  // each have their own result code.
  struct TCase {
    FORMATETC Fe;
    HRESULT Result;
  } cases[] = {{Fe(CF_TEXT), S_OK}, {Fe(CF_DIB), DV_E_FORMATETC}, {Fe(CF_TEXT, TYMED_GDI), DV_E_TYMED}};
  for (TCase& c : cases) EXPECT_EQ(obj->QueryGetData(&c.Fe), c.Result);
  FORMATETC icon = Fe(CF_TEXT);
  icon.dwAspect = DVASPECT_ICON;
  EXPECT_EQ(obj->QueryGetData(&icon), DV_E_DVASPECT);
  // Every GetData hands out a copy of its own.
  STGMEDIUM a, b;
  FORMATETC fe = Fe(CF_TEXT);
  ASSERT_EQ(obj->GetData(&fe, &a), S_OK);
  ASSERT_EQ(obj->GetData(&fe, &b), S_OK);
  // Separate handles let one medium be released while the other stays readable, as the next lines
  // check.
  EXPECT_NE(a.hGlobal, b.hGlobal);
  EXPECT_EQ(Bytes(a.hGlobal), std::string("hi\0", 3));
  ReleaseStgMedium(&a);
  EXPECT_EQ(a.hGlobal, nullptr);
  EXPECT_EQ(Bytes(b.hGlobal), std::string("hi\0", 3));
  ReleaseStgMedium(&b);
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(obj->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC got[4];
  ULONG n = 0;
  // Four entries are asked for and only two exist, so the call reports S_FALSE and n tells how
  // many were filled. The assertion on n guards the reads of got[0] and got[1].
  EXPECT_EQ(e->Next(4, got, &n), S_FALSE);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(std::make_pair(got[0].cfFormat, got[1].cfFormat), std::make_pair(CLIPFORMAT(CF_UNICODETEXT), CLIPFORMAT(CF_TEXT)));
  e->Release();
  obj->Release();
  // The registered name is lower-cased, its space becomes a dash and "x-" goes in front. The drag
  // tests below rely on this MIME name.
  EXPECT_EQ(ClipboardFormatMimeType(RegisterClipboardFormat(u"VazeVeda Format")), u"application/x-vazeveda-format");
}

TEST(DataTransferTest, ADraggedObjectIsOfferedAsMimeDataRenderedWhenAsked) {
  RVEnsureGuiApplication();
  const CLIPFORMAT rvf = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"VazeVeda Format"));
  auto* obj = new TRVDataObject();
  obj->AddRef();
  // The explicit length 7 keeps the zeros; without it the string would end after its first byte.
  const std::string block = std::string("\x03\0\0\0abc", 7);
  obj->SetBytes(rvf, block.data(), block.size());
  obj->SetBytes(CF_UNICODETEXT, u"h\u00e9", 6);
  FORMATETC fe = Fe(CF_BITMAP, TYMED_GDI);
  STGMEDIUM m;
  m.tymed = TYMED_GDI;
  m.hBitmap = CreateBitmap(3, 2, 1, 32, nullptr);
  // TRUE hands the medium over to the data object, so the test does not release the bitmap itself.
  obj->SetData(&fe, &m, TRUE);
  QStringList formats;
  QByteArray rvfBytes, png;
  QString text;
  // The hook stands in for the drag loop: it gets the MIME data and the allowed effects, and its
  // return value becomes the outcome of DoDragDrop. It captures locals by reference, so it must be
  // replaced before the test returns.
  RVDragTestHook = [&](QMimeData* data, DWORD ok) {
    EXPECT_EQ(ok, DWORD(DROPEFFECT_COPY));
    formats = data->formats();
    rvfBytes = data->data(QStringLiteral("application/x-vazeveda-format"));
    text = data->text();
    png = data->data(QStringLiteral("image/png"));
    return DWORD(DROPEFFECT_COPY);
  };
  auto* source = static_cast<IDropSource*>(nullptr);
  DWORD effect = 0;
  EXPECT_EQ(DoDragDrop(obj, source, DROPEFFECT_COPY, &effect), E_INVALIDARG);
  // Any source will do for the hook; the data object stands in.
  struct TSource : IDropSource {
    // This source lives on the stack, so its reference counts are constants and nothing deletes
    // it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT QueryContinueDrag(BOOL, DWORD) override { return S_OK; }
    HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
  } plain;
  EXPECT_EQ(DoDragDrop(obj, &plain, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
  EXPECT_TRUE(formats.contains(QStringLiteral("text/plain;charset=utf-8")));
  EXPECT_EQ(rvfBytes, QByteArray(block.data(), static_cast<int>(block.size())));
  // The 6 stored bytes come back as two characters; the terminator is not part of the text.
  EXPECT_EQ(text, QString::fromUtf16(u"h\u00e9"));
  EXPECT_EQ(QImage::fromData(png).size(), QSize(3, 2));
  // A cancelled drag (the hook answers no effect), and no drag loop at all without the hook.
  RVDragTestHook = [](QMimeData*, DWORD) { return DWORD(DROPEFFECT_NONE); };
  EXPECT_EQ(DoDragDrop(obj, &plain, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, 0u);
  RVDragTestHook = nullptr;
  EXPECT_EQ(DoDragDrop(obj, &plain, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  obj->Release();
}

// A drop target that reads what is dropped on it.
class TRecordingTarget : public TInterfacedObject, public IDropTarget {
 public:
  // Both bases have reference counting. Forwarding to TInterfacedObject makes references taken
  // through IDropTarget show up in RefCount().
  ULONG AddRef() override { return static_cast<ULONG>(TInterfacedObject::AddRef()); }
  ULONG Release() override { return static_cast<ULONG>(TInterfacedObject::Release()); }
  // Masking keeps the answer within what the source offers: copy and move together become copy,
  // and move alone would become none.
  HRESULT DragEnter(IDataObject* obj, DWORD keys, POINTL pt, DWORD* effect) override {
    Calls.push_back("enter");
    Keys = keys;
    At = pt;
    Read(obj);
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    Calls.push_back("over");
    *effect &= OverEffect;
    return S_OK;
  }
  HRESULT DragLeave() override {
    Calls.push_back("leave");
    return S_OK;
  }
  // Sets copy outright, whatever OverEffect says, so a drop can be accepted even after a refused
  // move.
  HRESULT Drop(IDataObject* obj, DWORD, POINTL, DWORD* effect) override {
    Calls.push_back("drop");
    Read(obj);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  // Starts afresh on each call, so Blocks describes the latest object only, and a format that it
  // does not supply gets no entry. The bytes are copied before the medium is released.
  void Read(IDataObject* obj) {
    Blocks.clear();
    for (CLIPFORMAT cf : {CLIPFORMAT(RegisterClipboardFormat(u"VazeVeda Format")), CLIPFORMAT(CF_UNICODETEXT),
                          CLIPFORMAT(CF_TEXT), CLIPFORMAT(CF_HDROP), CLIPFORMAT(CF_DIB)}) {
      FORMATETC fe = Fe(cf);
      STGMEDIUM m;
      if (obj->GetData(&fe, &m) == S_OK) {
        Blocks[cf] = Bytes(m.hGlobal);
        ReleaseStgMedium(&m);
      }
    }
    // A bitmap travels as a GDI handle, not as a global block, so it cannot go through the loop
    // above.
    FORMATETC fe = Fe(CF_BITMAP, TYMED_GDI);
    STGMEDIUM m;
    HasBitmap = obj->GetData(&fe, &m) == S_OK && m.hBitmap;
    ReleaseStgMedium(&m);
  }
  std::vector<std::string> Calls;
  std::map<CLIPFORMAT, std::string> Blocks;
  bool HasBitmap = false;
  DWORD Keys = 0;
  POINTL At;
  DWORD OverEffect = DROPEFFECT_NONE;  // what a move over the window takes
};

// A control on a shown form.
TLogControl* ShownControl(std::unique_ptr<TForm>& Form) {
  RVEnsureGuiApplication();
  Form = std::make_unique<TForm>();
  Form->SetBounds(0, 0, 300, 200);
  // The form owns the control, so the returned pointer is good only while the caller keeps Form
  // alive.
  auto* c = new TLogControl(Form.get());
  c->SetParent(Form.get());
  c->SetBounds(10, 10, 200, 100);
  Form->Show();
  return c;
}

TEST(DataTransferTest, DropsFromQtReachTheRegisteredTarget) {
  std::unique_ptr<TForm> form;
  TLogControl* c = ShownControl(form);
  // Events go straight to the client widget, so their positions are in client coordinates.
  QWidget* client = c->Widget()->Client;
  QMimeData mime;
  mime.setData(QStringLiteral("application/x-vazeveda-format"), QByteArray("\x02\0\0\0ab", 6));
  mime.setText(QStringLiteral("dropped"));
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt")), QUrl(QStringLiteral("https://example.com/x"))});
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  mime.setImageData(image);
  // Sends a fresh drag enter offering copy and move, with the left button and Control held.
  // sendEvent delivers synchronously, so the answer can be read from the event at once.
  auto enter = [&] {
    QDragEnterEvent e(QPoint(5, 6), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(client, &e);
    return std::make_pair(e.isAccepted(), e.dropAction());
  };
  // Nothing registered: refused.
  EXPECT_FALSE(enter().first);

  auto* target = new TRecordingTarget();
  // The test's own reference keeps the target alive after the window's registration has let go of
  // it.
  target->AddRef();
  ASSERT_EQ(RegisterDragDrop(c->Handle(), target), S_OK);
  EXPECT_EQ(RegisterDragDrop(c->Handle(), target), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(enter(), std::make_pair(true, Qt::CopyAction));
  EXPECT_EQ(target->Keys, DWORD(MK_LBUTTON | MK_CONTROL));
  // The event carries a client point, but the target is given the screen point.
  const QPoint g = client->mapToGlobal(QPoint(5, 6));
  EXPECT_EQ(std::make_pair(target->At.x, target->At.y), std::make_pair(g.x(), g.y()));
  const CLIPFORMAT rvf = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"VazeVeda Format"));
  EXPECT_EQ(target->Blocks[rvf], std::string("\x02\0\0\0ab", 6));
  // Seven letters and a terminator are 8 units of two bytes, 16 in all, low byte first.
  EXPECT_EQ(target->Blocks[CF_UNICODETEXT], std::string("d\0r\0o\0p\0p\0e\0d\0\0\0", 16));
  EXPECT_EQ(target->Blocks[CF_TEXT], std::string("dropped\0", 8));
  // Only the local file is in the list: the header, the wide name, its end and the list's end.
  std::string hdrop = target->Blocks[CF_HDROP];
  // "/tmp/one.txt" has 12 characters, hence 24 bytes, and the total is 48.
  ASSERT_EQ(hdrop.size(), 20u + 24u + 2u + 2u);
  // Hex 14 is 20, the offset from the start of the block to the first name, which the next line
  // reads there.
  EXPECT_EQ(hdrop.substr(0, 4), std::string("\x14\0\0\0", 4));
  EXPECT_EQ(hdrop.substr(20, 4), std::string("/\0t\0", 4));
  // A 40-byte header plus 4 pixels of 3 bytes in 3 rows gives at least 76 bytes; a deeper pixel
  // format passes too.
  EXPECT_GE(target->Blocks[CF_DIB].size(), 40u + 4u * 3u * 3u);
  EXPECT_TRUE(target->HasBitmap);
  {
    // OverEffect is still none here, so the target refuses the move.
    QDragMoveEvent e(QPoint(7, 7), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
    EXPECT_FALSE(e.isAccepted());
  }
  {
    QDropEvent e(QPointF(8, 8), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
    EXPECT_TRUE(e.isAccepted());
    EXPECT_EQ(e.dropAction(), Qt::CopyAction);
  }
  // There is one "enter" only, as the first attempt came before the registration, and no "leave"
  // before the drop.
  EXPECT_EQ(target->Calls, (std::vector<std::string>{"enter", "over", "drop"}));
  // The window goes: its registration with it.
  const HWND h = c->WindowHandle();
  c->DestroyHandle();
  EXPECT_EQ(RVRegisteredDropTarget(h), nullptr);
  // The registration's reference is gone and only the test's own remains, which the next line
  // gives up.
  EXPECT_EQ(target->RefCount(), 1);
  target->Release();
}

// The control of a window with a drop target hears of a drag entering, moving and leaving, at
// points of its client area, with the target's answer, and may refuse a drop there; a drop the
// target refuses stays refused. Without a handler the target's answer stands.
TEST(DataTransferTest, TheControlHearsOfADragAndMayRefuseIt) {
  std::unique_ptr<TForm> form;
  TLogControl* c = ShownControl(form);
  QWidget* client = c->Widget()->Client;
  auto* target = new TRecordingTarget();
  target->AddRef();
  // The target accepts moves, so a refusal below can come only from the handler.
  target->OverEffect = DROPEFFECT_COPY;
  ASSERT_EQ(RegisterDragDrop(c->Handle(), target), S_OK);
  std::vector<std::string> heard;
  bool refuse = false;
  // Accept arrives holding the target's answer. It is logged before the handler changes it, so the
  // move that the handler refuses is still recorded as "yes".
  c->OnDragOver = [&](TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
    EXPECT_EQ(Sender, c);
    EXPECT_NE(dynamic_cast<IDataObject*>(Source), nullptr);
    heard.push_back(std::to_string(State) + " " + std::to_string(X) + "," + std::to_string(Y) + " " +
                    (Accept ? "yes" : "no"));
    if (refuse) Accept = false;
  };
  QMimeData mime;
  mime.setText(QStringLiteral("dragged"));
  auto move = [&](QPoint P) {
    QDragMoveEvent e(P, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &e);
    return e.isAccepted();
  };
  QDragEnterEvent enter(QPoint(5, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &enter);
  EXPECT_TRUE(move(QPoint(20, 30)));
  refuse = true;
  EXPECT_FALSE(move(QPoint(21, 31)));
  refuse = false;
  // Now the target refuses while the handler leaves Accept alone, so "no" is logged and the move
  // stays refused.
  target->OverEffect = DROPEFFECT_NONE;
  EXPECT_FALSE(move(QPoint(22, 32)));
  QDragLeaveEvent leave;
  QApplication::sendEvent(client, &leave);
  // One enter, three moves and one leave.
  ASSERT_EQ(heard.size(), 5u);
  EXPECT_EQ(heard[0], std::to_string(dsDragEnter) + " 5,6 yes");
  EXPECT_EQ(heard[1], std::to_string(dsDragMove) + " 20,30 yes");
  EXPECT_EQ(heard[2], std::to_string(dsDragMove) + " 21,31 yes");
  EXPECT_EQ(heard[3], std::to_string(dsDragMove) + " 22,32 no");
  // A leave event carries no position, so only the state in front of the space is compared.
  EXPECT_EQ(heard[4].substr(0, 2), std::to_string(dsDragLeave) + " ");
  c->OnDragOver = nullptr;
  target->OverEffect = DROPEFFECT_COPY;
  // The leave ended the previous drag, so a new enter comes before the next move.
  QDragEnterEvent again(QPoint(5, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &again);
  EXPECT_TRUE(move(QPoint(23, 33)));
  c->DestroyHandle();
  target->Release();
}

}  // namespace
