// Dragging a viewer's selection through the desktop and reading dropped data: the formats the
// selection is offered in, the drop source's answers and renderings, the drop target's effects,
// the readers of dropped blocks (bounded by their blocks), the drag itself and the drop caret.
#include <gtest/gtest.h>

#include <QMimeData>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClipboardBytes.h"
#include "Clipbrd.h"
#include "Metafile.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVDragDrop.h"
#include "RVGrHandler.h"
#include "SelectionTextWriter.h"
#include "ViewerOnForm.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

// A root document that lets its drag move (as an editor's does), records how each drag ended and
// may hold a drop caret.
class TDragData : public RUrozEzadRVData {
  RV_DECLARE_CLASS(TDragData)
 public:
  explicit TDragData(TRVScroller* Owner) : RUrozEzadRVData(Owner) {}
  // The base class offers a copy only. The move flag is added when a source was really made,
  // because without it the drag could not end as a move and delete the selection.
  bool CreateDropSourceForDrag(IRVDropSource*& DropSource, Integer& OKEffect) override {
    const bool made = RUrozEzadRVData::CreateDropSourceForDrag(DropSource, OKEffect);
    if (made && AllowMove) OKEffect |= DROPEFFECT_MOVE;
    return made;
  }
  // Records the flag before passing it on, so each end of a drag leaves one entry, true when the
  // selection is to be deleted.
  void ReleaseDropSource(bool DeleteSelection) override {
    Released.push_back(DeleteSelection);
    RUrozEzadRVData::ReleaseDropSource(DeleteSelection);
  }
  // Null says that this document keeps no drop caret. The caret record is a member, so the pointer
  // stays valid as long as the document does.
  TRVDragDropCaretInfo* GetDragDropCaretInfo() override { return WithCaret ? &Caret : nullptr; }

  bool AllowMove = true, WithCaret = false;
  std::vector<bool> Released;
  TRVDragDropCaretInfo Caret;
};
// The viewer gets just the class reference and makes its document from it, so the class has to be
// creatable with the scroller as its argument.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TDragData, RUrozEzadRVData, TRVScroller*)

// A viewer that accepts every drop and answers a chosen effect, recording whether the drop was
// told as a move.
class TDropViewer : public TCustomVazeVeda {
 public:
  explicit TDropViewer(TComponent* Owner) : TCustomVazeVeda(Owner, TDragData::StaticClass()) {}
  // The cast holds because the constructor above hands the viewer TDragData as the class of its
  // document.
  TDragData& Data() { return *static_cast<TDragData*>(RVData); }
  bool Accepting = true;
  DWORD Answer = DROPEFFECT_COPY;
  std::vector<bool> Moves;

 protected:
  bool DropTargetAcceptsFormat(Word) override { return Accepting; }
  bool DropTargetEnter(Integer, Integer) override { return true; }
  bool DropTargetOver(Integer, Integer) override { return true; }
  // Keeps what the drop target passed as Moving and returns the chosen answer unchanged, so a test
  // can see how the target reconciles that answer with the allowed effects.
  Integer DropTargetDrop(IDataObject*, bool Moving, Integer, TPoint, Integer) override {
    Moves.push_back(Moving);
    return static_cast<Integer>(Answer);
  }
};

// An interface reference released at the end of its scope.
template <typename T>
struct TRef {
  // Takes over a reference that is already counted and adds none. An object fresh from new
  // therefore needs its own AddRef, and a TRef must not be copied, or the reference would be
  // released twice. For an output parameter, pass the address of P.
  T* P = nullptr;
  ~TRef() {
    if (P) P->Release();
  }
  T* operator->() const { return P; }
};

// Copies the full block, closing zeros included, and leaves the medium to the caller, who still
// has to call ReleaseStgMedium.
std::string MediumBytes(const STGMEDIUM& m) {
  const size_t size = GlobalSize(m.hGlobal);
  const void* p = GlobalLock(m.hGlobal);
  std::string s(static_cast<const char*>(p), size);
  GlobalUnlock(m.hGlobal);
  return s;
}

// The defaults describe the usual request, content in global memory, so a case names only what
// differs from it.
FORMATETC Fe(CLIPFORMAT cf, DWORD tymed = TYMED_HGLOBAL, DWORD aspect = DVASPECT_CONTENT) {
  FORMATETC fe;
  fe.cfFormat = cf;
  fe.tymed = tymed;
  fe.dwAspect = aspect;
  return fe;
}

// Shows a viewer whose document is the single line "alpha beta gamma" with "beta" selected. The
// form owns the viewer, so resetting the form destroys both the viewer and its document.
class DragDropTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 500, 300);
    V = new TDropViewer(Form.get());
    V->SetParent(Form.get());
    V->SetBounds(0, 0, 400, 200);
    V->SetStyle(&Style);
    Form->Show();
    V->RVData->AddNL(u"alpha beta gamma", 0, 0);
    V->Format();
    // The offsets count from 1: "alpha " takes six characters, so 7 stands before the b and 11
    // after the last a.
    V->RVData->SetSelectionBounds(0, 7, 0, 11);  // "beta"
  }
  void TearDown() override {
    // The hook is global and the lambdas put into it refer to local variables of a test, which are
    // gone by now. It must not stay set for the next test.
    RVDragTestHook = nullptr;
    Form.reset();
  }
  // The viewer's drop source, held by the test.
  TRVDropSource* Source() {
    // Creating the source also puts the document into its dragging state, so a test that goes on
    // using the viewer ends it with ReleaseDropSource. The added reference keeps the object alive
    // after that call, until the TRef holding it lets go.
    IRVDropSource* made = nullptr;
    Integer ok = 0;
    V->RVData->CreateDropSourceForDrag(made, ok);
    auto* s = dynamic_cast<TRVDropSource*>(made);
    s->AddRef();
    return s;
  }
  std::string Rvf() {
    TRVMemoryStream s;
    V->SaveRVFToStream(s, true);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }

  TSelectionTextWriter Writer;
  // Declared before Form, so the style is destroyed after it. The viewer points to the style and
  // must not outlive it.
  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  TDropViewer* V = nullptr;
};

TEST_F(DragDropTest, TheEnumeratorOffersFourFormatsAndThePictureKindFifth) {
  TBitmap bitmap;
  TMetafile metafile;
  const CLIPFORMAT rvf = RVRVFClipboardFormat(), rtf = RVRTFClipboardFormat();
  struct TCase {
    TGraphic* Picture;
    // Each pair is a clipboard format and its storage medium: 1 is global memory, 16 a GDI object
    // and 64 an enhanced metafile.
    std::vector<std::pair<CLIPFORMAT, DWORD>> Formats;
  } cases[] = {
      {nullptr, {{rvf, 1}, {rtf, 1}, {CF_TEXT, 1}, {CF_UNICODETEXT, 1}}},
      {&bitmap, {{rvf, 1}, {rtf, 1}, {CF_TEXT, 1}, {CF_UNICODETEXT, 1}, {CF_BITMAP, 16}}},
      {&metafile, {{rvf, 1}, {rtf, 1}, {CF_TEXT, 1}, {CF_UNICODETEXT, 1}, {CF_ENHMETAFILE, 64}}},
  };
  for (const TCase& c : cases) {
    TRef<IEnumFORMATETC> e{new TRVEnumFormatEtc(c.Picture, 0)};
    e->AddRef();
    FORMATETC got[8];
    ULONG n = 0;
    // Eight are asked for while four or five exist, so the answer is S_FALSE although formats were
    // delivered. The count in n tells how many entries of got are filled.
    EXPECT_EQ(e->Next(8, got, &n), S_FALSE);
    ASSERT_EQ(n, c.Formats.size());
    for (ULONG i = 0; i < n; ++i) {
      EXPECT_EQ(std::make_pair(got[i].cfFormat, got[i].tymed), c.Formats[i]);
      EXPECT_EQ(got[i].dwAspect, 1u);
      EXPECT_EQ(got[i].lindex, -1);
      EXPECT_EQ(got[i].ptd, nullptr);
    }
    // Skip, Reset and a clone that goes on from the same place.
    EXPECT_EQ(e->Reset(), S_OK);
    // Skips RVF and RTF, so the next entry is CF_TEXT. The clone has to give exactly that one,
    // which shows that it took over the position and did not start again.
    EXPECT_EQ(e->Skip(2), S_OK);
    TRef<IEnumFORMATETC> clone;
    ASSERT_EQ(e->Clone(&clone.P), S_OK);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    // Skipping past the end is answered with S_FALSE and leaves the enumerator at the end, so the
    // Next after it delivers nothing.
    EXPECT_EQ(e->Skip(10), S_FALSE);
    EXPECT_EQ(e->Next(1, got, &n), S_FALSE);
    EXPECT_EQ(n, 0u);
  }
}

TEST_F(DragDropTest, TheDropSourceAnswersAndRendersTheSelection) {
  TRef<TRVDropSource> s{Source()};
  const CLIPFORMAT rvf = RVRVFClipboardFormat();
  // Each refusal has its own code. An unknown format, or a bitmap without a selected picture,
  // gives DV_E_FORMATETC, a known format with another aspect DV_E_DVASPECT, and a known format on
  // a wrong medium DV_E_TYMED. A mask of several media passes when one of them fits.
  struct TQuery {
    FORMATETC Fe;
    HRESULT Result;
  } queries[] = {
      {Fe(CF_TEXT), S_OK},
      {Fe(CF_UNICODETEXT, TYMED_HGLOBAL | TYMED_GDI), S_OK},
      {Fe(CF_DIB), DV_E_FORMATETC},
      {Fe(CF_BITMAP, TYMED_GDI), DV_E_FORMATETC},  // no picture selected
      {Fe(CF_TEXT, TYMED_HGLOBAL, DVASPECT_ICON), DV_E_DVASPECT},
      {Fe(rvf, TYMED_GDI), DV_E_TYMED},
  };
  for (TQuery& q : queries) EXPECT_EQ(s->QueryGetData(&q.Fe), q.Result) << q.Fe.cfFormat;

  STGMEDIUM m;
  FORMATETC fe = Fe(rvf);
  ASSERT_EQ(s->GetData(&fe, &m), S_OK);
  EXPECT_EQ(m.tymed, TYMED_HGLOBAL);
  const std::string rvfBody = Rvf();
  ASSERT_FALSE(rvfBody.empty());
  // The same layout as on the clipboard: a count of four bytes, lowest first, and then the RVF of
  // the selection.
  EXPECT_EQ(MediumBytes(m), LE32Bytes(static_cast<uint32_t>(rvfBody.size())) + rvfBody);
  ReleaseStgMedium(&m);
  fe = Fe(CF_TEXT);
  ASSERT_EQ(s->GetData(&fe, &m), S_OK);
  // Five bytes exactly: four letters and the closing zero.
  EXPECT_EQ(MediumBytes(m), std::string("beta\0", 5));
  ReleaseStgMedium(&m);
  fe = Fe(CF_UNICODETEXT);
  ASSERT_EQ(s->GetData(&fe, &m), S_OK);
  // Four UTF-16 units and a closing zero unit, ten bytes.
  EXPECT_EQ(MediumBytes(m), std::string("b\0e\0t\0a\0\0\0", 10));
  ReleaseStgMedium(&m);
  fe = Fe(CF_DIB);
  EXPECT_EQ(s->GetData(&fe, &m), DV_E_FORMATETC);
  // A refused request must also clear the medium, so that the caller finds no handle of the
  // earlier call in it to release again.
  EXPECT_EQ(m.hGlobal, nullptr);

  // Into the caller's block: too small, large enough, and a format not served that way.
  struct THere {
    CLIPFORMAT Format;
    size_t Room;
    HRESULT Result;
  } heres[] = {{CF_TEXT, 3, STG_E_MEDIUMFULL}, {CF_TEXT, 16, S_OK}, {CF_UNICODETEXT, 64, DV_E_FORMATETC}};
  // The text needs five bytes with its zero: a room of 3 is refused and 16 is enough. UTF-16 text
  // is refused for its format, not its room, since 64 bytes would hold it.
  for (const THere& h : heres) {
    STGMEDIUM here;
    here.tymed = TYMED_HGLOBAL;
    // Here the caller allocates the block and the source fills it, the reverse of GetData.
    here.hGlobal = GlobalAlloc(GHND, h.Room);
    fe = Fe(h.Format);
    EXPECT_EQ(s->GetDataHere(&fe, &here), h.Result) << h.Format << " " << h.Room;
    // The block is larger than the text, so just the first five bytes are compared.
    if (h.Result == S_OK) { EXPECT_EQ(MediumBytes(here).substr(0, 5), std::string("beta\0", 5)); }
    ReleaseStgMedium(&here);
  }

  TRef<IEnumFORMATETC> e;
  EXPECT_EQ(s->EnumFormatEtc(DATADIR_SET, &e.P), E_NOTIMPL);
  // The two known directions are 1 for getting and 2 for setting. Any other number is an invalid
  // argument, not something unimplemented.
  EXPECT_EQ(s->EnumFormatEtc(3, &e.P), E_INVALIDARG);
  EXPECT_EQ(s->SetData(&fe, &m, TRUE), E_NOTIMPL);
  DWORD connection = 7;
  EXPECT_EQ(s->DAdvise(&fe, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);

  // Escape wins even while the button is held, a released button means the drop, and a button
  // still down lets the drag go on.
  const struct {
    BOOL Escape;
    DWORD Keys;
    HRESULT Result;
  } continues[] = {{TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL}, {FALSE, 0, DRAGDROP_S_DROP}, {FALSE, MK_LBUTTON, S_OK}};
  for (const auto& c : continues) EXPECT_EQ(s->QueryContinueDrag(c.Escape, c.Keys), c.Result);
  EXPECT_EQ(s->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
  V->RVData->ReleaseDropSource(false);
}

TEST_F(DragDropTest, StoredDataSurvivesChangesAndOutlivesTheControl) {
  TRef<TRVDropSource> s{Source()};
  const CLIPFORMAT rvf = RVRVFClipboardFormat();
  // Taken before the text is changed, to be compared with what is stored after the change.
  const std::string before = LE32Bytes(static_cast<uint32_t>(Rvf().size())) + Rvf();
  ASSERT_TRUE(s->StoreData(rvf));
  V->SetItemTextW(0, u"something else");
  V->Format();
  // "something else" has 14 characters, so offsets 1 to 15 select all of it.
  V->RVData->SetSelectionBounds(0, 1, 0, 15);
  // Only the stored format comes from the store; the others are rendered as the document is now.
  STGMEDIUM m;
  FORMATETC fe = Fe(CF_TEXT);
  ASSERT_EQ(s->GetData(&fe, &m), S_OK);
  EXPECT_EQ(MediumBytes(m), std::string("something else\0", 15));
  ReleaseStgMedium(&m);
  // Storing the same format again has to take the content of the document as it is now, so the
  // bytes read next differ from those of the first selection.
  ASSERT_TRUE(s->StoreData(rvf));
  const std::string changed = MediumBytes([&] {
    STGMEDIUM x;
    FORMATETC f = Fe(rvf);
    s->GetData(&f, &x);
    return x;
  }());
  EXPECT_NE(changed, before);

  // Stored again, then the viewer goes while the data object is still held.
  ASSERT_TRUE(s->StoreData(rvf));
  // Destroys the viewer and its document while the source lives on through the reference in s. V
  // would dangle from here, so it is set to null.
  Form.reset();
  V = nullptr;
  fe = Fe(CF_TEXT);
  // With the document gone nothing can be rendered any more, so formats that were not stored are
  // no longer offered.
  EXPECT_EQ(s->QueryGetData(&fe), DV_E_FORMATETC);
  EXPECT_EQ(s->GetData(&fe, &m), DV_E_FORMATETC);
  fe = Fe(rvf);
  ASSERT_EQ(s->GetData(&fe, &m), S_OK);
  // Compares the counts, the first four bytes of each block: the stored RVF has the length it had
  // while the viewer existed.
  EXPECT_EQ(MediumBytes(m).substr(0, 4), changed.substr(0, 4));
  ReleaseStgMedium(&m);
  // The stored block went to the caller of the first request, and there is no document left to
  // make another from.
  EXPECT_EQ(s->GetData(&fe, &m), DV_E_FORMATETC);
}

TEST_F(DragDropTest, EffectsFollowCtrlTheAllowedEffectsAndWhetherTheOwnDocumentIsDragged) {
  TRef<TRVDropTarget> target{new TRVDropTarget(V)};
  target->AddRef();
  TRef<TRVDataObject> data{new TRVDataObject()};
  data->AddRef();
  // Two bytes: the letter and the closing zero of the literal.
  data->SetBytes(CF_TEXT, "x", 2);
  const POINTL pt{};
  // Without keys a drag of the own document moves and a foreign one copies, while Ctrl turns the
  // move into a copy. When the preferred effect is not allowed the answer is a link: a foreign
  // drag that allows only moving ends as DROPEFFECT_LINK.
  struct TCase {
    DWORD Keys, Allowed;
    bool Dragging;
    DWORD Effect;
  } cases[] = {
      {0, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, DROPEFFECT_MOVE},
      {MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, DROPEFFECT_COPY},
      {0, DROPEFFECT_COPY | DROPEFFECT_MOVE, false, DROPEFFECT_COPY},
      {0, DROPEFFECT_MOVE, false, DROPEFFECT_LINK},
      {0, DROPEFFECT_LINK, true, DROPEFFECT_LINK},
  };
  for (const TCase& c : cases) {
    TRef<TRVDropSource> s;
    // The existence of a drop source is what makes the viewer's own document count as the one
    // being dragged.
    if (c.Dragging) s.P = Source();
    DWORD effect = c.Allowed;
    EXPECT_EQ(target->DragEnter(data.P, c.Keys, pt, &effect), S_OK);
    EXPECT_EQ(effect, c.Effect) << c.Keys << " " << c.Allowed << " " << c.Dragging;
    // The effect goes in as the allowed set and comes out as the chosen one, so it has to be
    // filled again before each call.
    effect = c.Allowed;
    target->DragOver(c.Keys, pt, &effect);
    EXPECT_EQ(effect, c.Effect);
    effect = c.Allowed;
    V->Moves.clear();
    target->Drop(data.P, c.Keys, pt, &effect);
    // One drop gives one entry, true just for the chosen move.
    EXPECT_EQ(V->Moves, std::vector<bool>{c.Effect == DROPEFFECT_MOVE});
    // Ends the dragging state, or the next case with a foreign drag would be taken for an own one.
    if (c.Dragging) V->RVData->ReleaseDropSource(false);
  }
  // A copy where copying was not allowed is reported as a link.
  for (auto [allowed, answer, told] : {std::tuple{DWORD(DROPEFFECT_LINK), DWORD(DROPEFFECT_COPY), DWORD(DROPEFFECT_LINK)},
                                       std::tuple{DWORD(DROPEFFECT_COPY), DWORD(DROPEFFECT_COPY), DWORD(DROPEFFECT_COPY)},
                                       std::tuple{DWORD(DROPEFFECT_MOVE), DWORD(DROPEFFECT_MOVE), DWORD(DROPEFFECT_MOVE)}}) {
    V->Answer = answer;
    DWORD effect = allowed;
    target->Drop(data.P, 0, pt, &effect);
    EXPECT_EQ(effect, told);
  }
  // Nothing acceptable: no effect, and the drag is not taken up.
  V->Accepting = false;
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(data.P, 0, pt, &effect);
  EXPECT_EQ(effect, 0u);
  effect = DROPEFFECT_COPY;
  target->DragOver(0, pt, &effect);
  EXPECT_EQ(effect, 0u);

  // Registration needs the window; a second one is refused until revoked.
  EXPECT_TRUE(target->RegisterDragDropWindow());
  // The registry knows the target by its window handle, and revoking must leave no entry for that
  // handle.
  EXPECT_EQ(RVRegisteredDropTarget(V->WindowHandle()), target.P);
  EXPECT_FALSE(target->RegisterDragDropWindow());
  target->UnRegisterDragDropWindow();
  EXPECT_EQ(RVRegisteredDropTarget(V->WindowHandle()), nullptr);

  // A plain viewer lets its content be copied only.
  V->Data().AllowMove = false;
  IRVDropSource* made = nullptr;
  Integer ok = 0;
  ASSERT_TRUE(V->RVData->CreateDropSourceForDrag(made, ok));
  // Without the flag added by TDragData the base class's own offer is seen, a copy alone.
  EXPECT_EQ(ok, DROPEFFECT_COPY);
  V->RVData->ReleaseDropSource(false);
  // Nobody has added a reference to this source, and ReleaseDropSource does not destroy it, so it
  // is deleted directly. Where a reference is held, Release does this.
  delete dynamic_cast<TRVDropSource*>(made);
}

// A packed DIB of Width x 1 pixels: the header, Table colour entries and the row.
std::string Dib(int Bits, int Width, uint32_t ClrUsed, int Table, const std::string& Row) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = Width;
  h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(Bits);
  h.biCompression = BI_RGB;
  // Given apart from the number of entries really written, so that a header can promise more
  // colours than the block holds.
  h.biClrUsed = ClrUsed;
  std::string s(reinterpret_cast<const char*>(&h), 40);
  // A colour entry is stored as blue, green, red and a spare byte, so entry 1 is red and the
  // others are black. Pixels with index 1 must therefore come out red.
  for (int i = 0; i < Table; ++i) s += i == 1 ? std::string("\x00\x00\xFF\x00", 4) : std::string(4, '\0');
  return s + Row;
}

// Builds a file list block: a header of 20 bytes with the offset of the names first and the wide
// flag last, then the names, each ended by a zero, and an empty name to close the list. The 8-bit
// form narrows each unit to a byte, so the names have to be ASCII.
std::string Hdrop(bool Wide, uint32_t Offset, const std::vector<std::u16string>& Names, bool FinalEmpty) {
  std::string s = LE32Bytes(Offset) + std::string(12, '\0') + LE32Bytes(Wide ? 1 : 0);
  for (const auto& n : Names) {
    if (Wide)
      s.append(reinterpret_cast<const char*>(n.data()), n.size() * 2).append(2, '\0');
    else
      s.append(std::string(n.begin(), n.end())).append(1, '\0');
  }
  if (FinalEmpty) s.append(Wide ? 2 : 1, '\0');
  return s;
}

TEST_F(DragDropTest, DroppedBlocksAreReadWithinTheirBounds) {
  TRef<TRVDropTarget> target{new TRVDropTarget(V)};
  target->AddRef();
  const CLIPFORMAT rvf = RVRVFClipboardFormat();
  // Returns the object with one reference counted, which the TRef at the place of use takes over.
  auto object = [](CLIPFORMAT cf, const std::string& block) {
    auto* d = new TRVDataObject();
    d->AddRef();
    d->SetBytes(cf, block.data(), block.size());
    return d;
  };
  auto stream = [&](CLIPFORMAT cf, const std::string& block) -> std::string {
    TRef<TRVDataObject> d{object(cf, block)};
    std::unique_ptr<TRVMemoryStream> s = target->GetAsStream(d.P, cf);
    if (!s) return "<none>";
    EXPECT_EQ(s->Position(), 0);
    return std::string(static_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size()));
  };
  // Three bytes cannot hold the count of four, so the stream is empty, but not null.
  EXPECT_EQ(stream(rvf, "abc"), "");
  // The count is a claim, limited by what the block holds: 100 with three bytes behind it gives
  // those three, and 2 gives just the first two.
  EXPECT_EQ(stream(rvf, LE32Bytes(100) + "abc"), "abc");
  EXPECT_EQ(stream(rvf, LE32Bytes(2) + "abc"), "ab");
  // Blocks other than RVF have no count in front and are passed on whole, inner zeros included.
  EXPECT_EQ(stream(CF_TEXT, std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(stream(CF_TEXT, ""), "");
  {
    TRef<TRVDataObject> d{object(CF_TEXT, "x")};
    EXPECT_EQ(target->GetAsStream(d.P, CF_UNICODETEXT), nullptr);
    EXPECT_FALSE(target->HasFormat(d.P, CF_UNICODETEXT));
    EXPECT_TRUE(target->HasFormat(d.P, CF_TEXT));
  }

  TRVAnsiString a;
  TRVUnicodeString w;
  {
    TRef<TRVDataObject> d{object(CF_TEXT, std::string("ab\0cd", 5))};
    ASSERT_TRUE(target->GetAsTextA(d.P, CF_TEXT, a));
    // Text ends at its first zero, even though the block goes on for two more letters.
    EXPECT_EQ(a, "ab");
  }
  {
    // An odd byte count: the last byte has no partner and is not read as one.
    TRef<TRVDataObject> d{object(CF_UNICODETEXT, std::string("h\0i\0!", 5))};
    ASSERT_TRUE(target->GetAsTextW(d.P, CF_UNICODETEXT, w));
    EXPECT_EQ(w, u"hi");
    EXPECT_FALSE(target->GetAsTextW(d.P, CF_TEXT, w));
    // A failed read must clear the result, or the "hi" of the call before would look like its
    // text.
    EXPECT_EQ(w, u"");
  }

  // DIBs: 24 bits without a colour table, 8 bits with 256 entries or as many as biClrUsed
  // says; a block without room for its rows gives nothing.
  const std::string red24("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);  // two pixels, padded to 8
  // The table size decides what fits. With 8 bits and biClrUsed 0 the header implies 256 entries,
  // 1024 bytes, so a block with 16 entries, 40 + 64 + 4 = 108 bytes, is refused. With biClrUsed 2
  // a block of 40 + 8 + 4 = 52 bytes is complete. Thirty bytes do not even hold the header.
  struct TDib {
    std::string Block;
    bool Read;
  } dibs[] = {
      {Dib(24, 2, 0, 0, red24), true},
      {Dib(8, 2, 0, 256, std::string("\x01\x01\x00\x00", 4)), true},
      {Dib(8, 2, 2, 2, std::string("\x01\x01\x00\x00", 4)), true},
      {Dib(24, 2, 0, 0, red24.substr(0, 5)), false},
      {Dib(8, 2, 0, 16, std::string("\x01\x01\x00\x00", 4)), false},
      {std::string(30, '\0'), false},
  };
  for (const TDib& d : dibs) {
    TRef<TRVDataObject> o{object(CF_DIB, d.Block)};
    std::unique_ptr<TGraphic> g = target->GetAsBitmap(o.P, true);
    ASSERT_EQ(g != nullptr, d.Read) << d.Block.size();
    if (!g) continue;
    auto* bmp = dynamic_cast<TBitmap*>(g.get());
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(std::make_pair(bmp->GetWidth(), bmp->GetHeight()), std::make_pair(2, 1));
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red here, while the DIB stores the
    // same colour as 00 00 FF.
    EXPECT_EQ(bmp->Canvas()->GetPixel(1, 0) & 0xFFFFFF, 0x0000FFu);
  }

  // File lists, wide and 8-bit; an offset outside the block gives nothing; a list without its
  // final empty name ends with the block.
  struct TFiles {
    std::string Block;
    std::vector<std::u16string> Names;
    bool Read;
  } lists[] = {
      {Hdrop(true, 20, {u"/tmp/a.txt", u"/tmp/b c"}, true), {u"/tmp/a.txt", u"/tmp/b c"}, true},
      {Hdrop(false, 20, {u"/x/1", u"/x/2"}, true), {u"/x/1", u"/x/2"}, true},
      {Hdrop(true, 20, {u"/tmp/a", u"/tmp/b"}, false), {u"/tmp/a", u"/tmp/b"}, true},
      {Hdrop(false, 200, {u"/x/1"}, true), {}, false},
      {std::string(10, '\0'), {}, false},
  };
  for (const TFiles& f : lists) {
    TRef<TRVDataObject> o{object(CF_HDROP, f.Block)};
    std::unique_ptr<TStringList> names = target->GetAsFiles(o.P);
    // Null stands for a block that cannot be read: an offset of 200 in a far shorter block, or ten
    // bytes where the header needs 20.
    ASSERT_EQ(names != nullptr, f.Read);
    if (!names) continue;
    std::vector<std::u16string> got;
    for (Integer i = 0; i < names->Count(); ++i) got.push_back(names->Get(i));
    EXPECT_EQ(got, f.Names);
  }
}

TEST_F(DragDropTest, TheDragClearsTheStartingStateAndDeletesOnlyAfterAMoveThatStillMayDelete) {
  // The selection is deleted when the drag ends as a move and the permission to delete is still
  // set at that moment. The third case moves as well, but the permission is withdrawn during the
  // drag, so nothing is deleted.
  struct TCase {
    DWORD Effect;
    bool ClearDeleteState;
    bool Deletes;
  } cases[] = {{DROPEFFECT_MOVE, false, true}, {DROPEFFECT_COPY, false, false}, {DROPEFFECT_MOVE, true, false},
               {DROPEFFECT_NONE, false, false}};
  for (const TCase& c : cases) {
    V->Data().Released.clear();
    // Set by hand, as it would be when a drag is about to begin. The hook checks that it is gone
    // once the drag runs.
    V->RVData->State.Include(rvstStartingDragDrop);
    QStringList formats;
    QString text;
    bool draggingInside = false;
    // Takes the place of the desktop's drag loop: it gets the data and the allowed effects and
    // returns the effect the drag ended with. The state is looked at in here because it holds only
    // while the drag runs.
    RVDragTestHook = [&](QMimeData* data, DWORD ok) {
      // Both effects are allowed because TDragData adds the move to the base class's copy.
      EXPECT_EQ(ok, DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE));
      EXPECT_FALSE(V->RVData->State.Contains(rvstStartingDragDrop));
      EXPECT_TRUE(V->RVData->State.Contains(rvstCanDragDropDeleteSelection));
      draggingInside = V->RVData->IsDragging();
      formats = data->formats();
      text = data->text();
      if (c.ClearDeleteState) V->RVData->State.Exclude(rvstCanDragDropDeleteSelection);
      return c.Effect;
    };
    // Perform returns after the drag is over, so the variables filled by the hook can be read
    // right below.
    V->Perform(WM_RVDRAGDROP, 0, 0);
    EXPECT_TRUE(draggingInside);
    EXPECT_FALSE(V->RVData->IsDragging());
    // Exactly one entry: the source is released once for each drag, with the decision about
    // deleting.
    EXPECT_EQ(V->Data().Released, std::vector<bool>{c.Deletes});
    EXPECT_EQ(text, QStringLiteral("beta"));
    // To the desktop the formats go by MIME names: RVF under an application type of its own, RTF
    // as text/rtf and the text as UTF-8.
    EXPECT_TRUE(formats.contains(QStringLiteral("application/x-vazeveda-format")));
    EXPECT_TRUE(formats.contains(QStringLiteral("text/rtf")));
    EXPECT_TRUE(formats.contains(QStringLiteral("text/plain;charset=utf-8")));
  }
  // A viewer with dragging turned off starts none.
  TRVOptions options = V->Options();
  options.Include(rvoDisallowDrag);
  V->SetOptions(options);
  V->Data().Released.clear();
  bool called = false;
  RVDragTestHook = [&](QMimeData*, DWORD) {
    called = true;
    return DWORD(DROPEFFECT_COPY);
  };
  V->Perform(WM_RVDRAGDROP, 0, 0);
  EXPECT_FALSE(called);
  // No source was made, so none may be released either.
  EXPECT_TRUE(V->Data().Released.empty());
}

TEST_F(DragDropTest, TheDropCaretDrawnTwiceLeavesTheWindowAsItWas) {
  V->Data().WithCaret = true;
  // Paints the window before the first pixels are read, so that a paint still waiting does not
  // look like a change made by the caret.
  V->Repaint();
  HWND h = V->WindowHandle();
  // Reads the top left 120 x 40 pixels, where the start of the line and the caret lie.
  auto pixels = [&] {
    HDC dc = GetDC(h);
    std::vector<COLORREF> p;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) p.push_back(GetPixel(dc, x, y));
    ReleaseDC(h, dc);
    return p;
  };
  const std::vector<COLORREF> before = pixels();
  V->RVData->SetDragDropCaret(0, 7);
  Integer x, top, bottom;
  V->RVData->GetCoordsOf(0, 7, x, top, bottom);
  EXPECT_EQ(V->Data().Caret.RVData, V->RVData);
  // The caret record must agree with the document's own measure of the position: its top as Y and
  // the distance from top to bottom as the height.
  EXPECT_EQ(std::make_tuple(V->Data().Caret.X, V->Data().Caret.Y, V->Data().Caret.Height),
            std::make_tuple(x, top, bottom - top));
  V->RVData->DrawDragDropCaret(V->Canvas(), false);
  const std::vector<COLORREF> shown = pixels();
  EXPECT_NE(shown, before);
  V->RVData->RemoveDragDropCaret();
  // Removing the caret has to bring back every pixel read, without a repaint of the window in
  // between.
  EXPECT_EQ(pixels(), before);
  // Forgets the document of the first caret, so the second part starts without one.
  V->Data().Caret.RVData = nullptr;

  // Moved to a client point: the caret goes to the position there.
  const TPoint p = V->DocumentToClient(TPoint(x, (top + bottom) / 2));
  V->RVData->SetDragDropCaretTo(p.X, p.Y);
  EXPECT_EQ(std::make_pair(V->Data().Caret.ItemNo, V->Data().Caret.ItemOffs), std::make_pair(0, 7));
  // There is no separate draw call this time: SetDragDropCaretTo has to show the caret itself.
  EXPECT_NE(pixels(), before);
  V->RVData->RemoveDragDropCaret();
  EXPECT_EQ(pixels(), before);
}

}  // namespace
