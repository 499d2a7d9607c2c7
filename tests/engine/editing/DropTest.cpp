// Dropping into the editor through its drop target: moves and copies inside the editor as one
// undo step with the dropped content selected, drops onto the selection itself, data of other
// programs in the accepted formats, file lists (text files in their encodings, pictures, files
// that must not be opened), the application's file-list event, autoscrolling near the edges, the
// extension of a dropped link, and drops that fail and must leave the document as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Clipbrd.h"
#include "EditTestDocs.h"
#include "EditorTestFixture.h"
#include "Ole2.h"
#include "RVDragDrop.h"
#include "RVUndo.h"
#include "SysUtils.h"

namespace {

namespace fs = std::filesystem;

const CLIPFORMAT kDropRVF = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"VazeVeda Format"));
const CLIPFORMAT kDropRTF = static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"Rich Text Format"));

std::string Wide(const std::u16string& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2) + std::string(2, '\0');
}

// A file list (CF_HDROP) of UTF-16 names.
std::string FileList(const std::vector<std::string>& Names) {
  std::string b(20, '\0');
  b[0] = 20;
  b[16] = 1;
  for (const std::string& n : Names) b += Wide(UTF8ToUnicode(n));
  return b + std::string(2, '\0');
}

// A drag source that cannot keep its data the first time it is asked to render (a failing
// StoreData), and renders normally afterwards.
class TForgetfulDropSource : public TRVDropSource {
  RV_DECLARE_CLASS(TForgetfulDropSource)
 public:
  using TRVDropSource::TRVDropSource;
  bool Failed = false;

 protected:
  HRESULT RenderFormat(CLIPFORMAT Format, HGLOBAL& Mem) override {
    if (!Failed) {
      Failed = true;
      return E_OUTOFMEMORY;
    }
    return TRVDropSource::RenderFormat(Format, Mem);
  }
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TForgetfulDropSource, TRVDropSource, TRVScroller*)

// A drag source whose document block is broken: the drop's reader refuses it.
class TBrokenDropSource : public TRVDropSource {
  RV_DECLARE_CLASS(TBrokenDropSource)
 public:
  using TRVDropSource::TRVDropSource;

 protected:
  HRESULT RenderFormat(CLIPFORMAT Format, HGLOBAL& Mem) override {
    if (Format != kDropRVF) return TRVDropSource::RenderFormat(Format, Mem);
    const std::string block = std::string("\x08\0\0\0", 4) + "-9 \x01\x02zz";
    Mem = RVGlobalFromBytes(block.data(), block.size());
    return S_OK;
  }
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TBrokenDropSource, TRVDropSource, TRVScroller*)

class TDropEditor : public TTestEditor {
 public:
  using TTestEditor::TTestEditor;
  TClass SourceClass = nullptr;
  TClass GetRVDropSourceClass() override { return SourceClass ? SourceClass : TTestEditor::GetRVDropSourceClass(); }
};

// A data object of another program, released with the test.
struct TForeignData {
  TRVDataObject* Object = new TRVDataObject();
  TForeignData() { Object->AddRef(); }
  ~TForeignData() { Object->Release(); }
  TForeignData& Put(CLIPFORMAT Format, const std::string& Bytes) {
    Object->SetBytes(Format, Bytes.data(), Bytes.size());
    return *this;
  }
};

class DropTest : public EditorOnFormTest {
 protected:
  void SetUp() override {
    EditorOnFormTest::SetUp();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 600, 400);
    E = Drop = new TDropEditor(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(10, 10, 400, 300);
    E->SetStyle(&Style);
    Form->Show();
    E->HandleNeeded();
    Doc(u"abcd");
    Dir = fs::temp_directory_path() / ("rv-drop-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Dir, ec);
    EditorOnFormTest::TearDown();
  }
  void Doc(const std::u16string& Text) {
    E->Clear();
    E->AddNL(Text, 0, 0);
    E->Format();
    D().UndoList->Clear();
    D().RedoList->Clear();
  }
  std::u16string Text() {
    std::u16string s;
    for (Integer i = 0; i < D().ItemCount(); ++i) s += D().GetItemStyle(i) >= 0 ? D().GetItemTextW(i) : u"[obj]";
    return s;
  }
  // The selection as "item:offset-item:offset".
  std::string Selection() {
    Integer a = 0, ao = 0, b = 0, bo = 0;
    E->GetSelectionBounds(a, ao, b, bo, true);
    return std::to_string(a) + ":" + std::to_string(ao) + "-" + std::to_string(b) + ":" + std::to_string(bo);
  }
  // The client point of a caret position in the first line.
  TPoint At(Integer ItemNo, Integer Offs) {
    Integer x = 0, top = 0, bottom = 0;
    D().GetCoordsOf(ItemNo, Offs, x, top, bottom);
    return TPoint(x - D().GetHOffs(), (top + bottom) / 2 - D().GetVOffs());
  }
  // A whole drag over the window: enter, over and drop at the client point; the effect answered.
  DWORD DropAt(IDataObject* Obj, TPoint Client, DWORD Keys = 0, DWORD Allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    const TPoint s = E->ClientToScreen(Client);
    const POINTL pt{s.X, s.Y};
    DWORD effect = Allowed;
    E->FDropTarget->DragEnter(Obj, Keys, pt, &effect);
    effect = Allowed;
    E->FDropTarget->DragOver(Keys, pt, &effect);
    effect = Allowed;
    E->FDropTarget->Drop(Obj, Keys, pt, &effect);
    return effect;
  }
  // Drags the characters From..To of the first item within the editor, as the viewer's drag
  // does: the drop source renders the selection and a move deletes it unless the drop did.
  DWORD DragWithin(Integer From, Integer To, TPoint Client, DWORD Keys = 0) {
    D().SetSelectionBounds(0, From, 0, To);
    D().State.Include(rvstCanDragDropDeleteSelection);
    IRVDropSource* made = nullptr;
    Integer ok = 0;
    EXPECT_TRUE(D().CreateDropSourceForDrag(made, ok));
    TRVDropSource* source = D().FDropSource;
    source->AddRef();
    const DWORD effect = DropAt(source, Client, Keys, static_cast<DWORD>(ok));
    D().ReleaseDropSource(effect == DROPEFFECT_MOVE && D().State.Contains(rvstCanDragDropDeleteSelection));
    source->Release();
    return effect;
  }
  // A drop that changes the document: one undo step; the invariants and the layout of a fresh
  // format hold after it, after Undo (the RVF bytes from before) and after Redo (those from after).
  std::string StepFault(const std::function<void()>& Action, const std::function<void()>& Check) {
    std::ostringstream o;
    const std::string before = SaveRVFText(D());
    const Integer steps = D().UndoList->Count();
    Action();
    Check();
    if (std::string f = DocInvariantFault(D()); !f.empty()) o << "after the drop: " << f << "; ";
    if (std::string f = LayoutFault(D()); !f.empty()) o << "layout after the drop: " << f << "; ";
    const std::string after = SaveRVFText(D());
    if (D().UndoList->Count() != steps + 1) return o.str() + "undo steps added: " + std::to_string(D().UndoList->Count() - steps);
    E->DoUndo(false);
    if (SaveRVFText(D()) != before) o << "undo did not give back the document; ";
    if (std::string f = LayoutFault(D()); !f.empty()) o << "layout after undo: " << f << "; ";
    E->DoRedo(false);
    if (SaveRVFText(D()) != after) o << "redo did not give back the drop; ";
    if (std::string f = LayoutFault(D()); !f.empty()) o << "layout after redo: " << f << "; ";
    return o.str();
  }
  std::string WriteFile(const std::string& Name, const std::string& Bytes) {
    const fs::path p = Dir / Name;
    std::ofstream(p, std::ios::binary) << Bytes;
    return p.string();
  }

  TDropEditor* Drop = nullptr;
  fs::path Dir;
};

TEST_F(DropTest, MovesAndCopiesWithinTheEditorAreOneStepWithTheDroppedTextSelected) {
  struct TCase {
    const char* Name;
    std::u16string Doc;
    Integer From, To, Target;  // the dragged offsets of the first item, the drop offset
    DWORD Keys;
    DWORD Effect;
    std::u16string Result;
    std::string Selection;
    TRVDragDropFormats Accept = RVDefaultAcceptDragDropFormats;
  } cases[] = {
      {"a move", u"abcd", 1, 3, 5, 0, DROPEFFECT_MOVE, u"cdab", "0:3-0:5"},
      {"a copy with Ctrl", u"abcd", 1, 3, 5, MK_CONTROL, DROPEFFECT_COPY, u"abcdab", "0:5-0:7"},
      // The drop point after the dragged text in its item moves back by the dragged text only.
      {"a move from inside the item further on", u"abcdef", 2, 4, 6, 0, DROPEFFECT_MOVE, u"adebcf", "0:4-0:6"},
      {"a move back", u"abcdef", 4, 6, 2, 0, DROPEFFECT_MOVE, u"adebcf", "0:2-0:4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc(c.Doc);
    E->SetAcceptDragDropFormats(c.Accept);
    DWORD effect = 0;
    EXPECT_EQ(StepFault([&] { effect = DragWithin(c.From, c.To, At(0, c.Target), c.Keys); },
                        [&] {
                          EXPECT_EQ(effect, c.Effect);
                          EXPECT_EQ(Text(), c.Result);
                          EXPECT_EQ(Selection(), c.Selection);
                        }),
              "");
    EXPECT_EQ(Text(), c.Result);
    ASSERT_GT(D().UndoList->Count(), 0);
    E->DoUndo(false);
    EXPECT_EQ(Text(), c.Doc);
  }
}

TEST_F(DropTest, ASelectionDroppedOntoItselfOnlyPlacesTheCaret) {
  const std::string before = SaveRVFText(D());
  EXPECT_EQ(DragWithin(1, 4, At(0, 2)), DROPEFFECT_NONE);
  EXPECT_EQ(SaveRVFText(D()), before);
  EXPECT_EQ(D().UndoList->Count(), 0);
  EXPECT_EQ(D().GetCurItemNo(), 0);
  EXPECT_EQ(D().GetOffsetInCurItem(), 2);
  EXPECT_FALSE(D().SelectionExists(false, false));
}

TEST_F(DropTest, AMoveWhoseDataCannotBeKeptCopiesAndKeepsItsSource) {
  // The drop then renders the selection it has just collapsed: it may find nothing to insert,
  // but the source must not go.
  Drop->SourceClass = TForgetfulDropSource::StaticClass();
  const std::string before = SaveRVFText(D());
  const DWORD effect = DragWithin(1, 3, At(0, 5));
  EXPECT_TRUE(effect == DROPEFFECT_COPY || effect == DROPEFFECT_NONE) << effect;
  EXPECT_EQ(Text().substr(0, 4), u"abcd");
  if (effect == DROPEFFECT_NONE) { EXPECT_EQ(SaveRVFText(D()), before); }
  EXPECT_EQ(DocInvariantFault(D()), "");
  EXPECT_EQ(LayoutFault(D()), "");
}

TEST_F(DropTest, AMovedBlockThatDoesNotReadLeavesTheDocumentAndItsSourceAsTheyWere) {
  Drop->SourceClass = TBrokenDropSource::StaticClass();
  const std::string before = SaveRVFText(D());
  EXPECT_EQ(DragWithin(1, 3, At(0, 5)), DROPEFFECT_NONE);
  EXPECT_EQ(SaveRVFText(D()), before);
  EXPECT_EQ(Text(), u"abcd");
  EXPECT_EQ(D().UndoList->Count(), 0);
  EXPECT_EQ(D().RedoList->Count(), 0);
  EXPECT_EQ(DocInvariantFault(D()), "");
  EXPECT_EQ(LayoutFault(D()), "");
}

TEST_F(DropTest, OtherProgramsDataIsTakenInAnAcceptedFormat) {
  struct TCase {
    const char* Name;
    TRVDragDropFormats Accept;
    std::vector<std::pair<CLIPFORMAT, std::string>> Blocks;
    std::u16string Result;
  } cases[] = {
      {"RTF not accepted: the plain text beside it", RVDefaultAcceptDragDropFormats - TRVDragDropFormats{rvddRTF},
       {{kDropRTF, "{\\rtf1 rich}"}, {CF_UNICODETEXT, Wide(u"plain")}},
       u"abcdplain"},
      {"a broken document block: the text beside it", RVDefaultAcceptDragDropFormats,
       {{kDropRVF, std::string("\x40\0\0\0", 4) + "zz"}, {CF_TEXT, std::string("ansi\0", 5)}},
       u"abcdansi"},
      {"8-bit text alone", RVDefaultAcceptDragDropFormats, {{CF_TEXT, std::string("ansi\0", 5)}}, u"abcdansi"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc(u"abcd");
    E->SetAcceptDragDropFormats(c.Accept);
    TForeignData data;
    for (const auto& [f, b] : c.Blocks) data.Put(f, b);
    DWORD effect = 0;
    EXPECT_EQ(StepFault([&] { effect = DropAt(data.Object, At(0, 5)); },
                        [&] {
                          EXPECT_EQ(effect, DROPEFFECT_COPY);
                          EXPECT_EQ(Text(), c.Result);
                        }),
              "");
  }
}

TEST_F(DropTest, TextFilesAreReadInTheirEncoding) {
  struct TCase {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"UTF-8 with its byte-order mark", "\xEF\xBB\xBFh\xC3\xA9"},
      {"UTF-16", std::string("\xFF\xFEh\0\xE9\0", 6)},
      {"the system code page", "h\xE9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc(u"abcd");
    TForeignData data;
    data.Put(CF_HDROP, FileList({WriteFile("t.txt", c.Bytes)}));
    EXPECT_EQ(StepFault([&] { DropAt(data.Object, At(0, 5)); }, [&] { EXPECT_EQ(Text(), u"abcdh\u00E9"); }), "");
  }
}

TEST_F(DropTest, OnlyRegularFilesOfAListAreOpened) {
  const std::string pipe = (Dir / "pipe.txt").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string picture = TEST_DATA_DIR "/pictures/alpha.png";
  TForeignData data;
  data.Put(CF_HDROP, FileList({pipe, (Dir / "missing.txt").string(), picture}));
  DWORD effect = 0;
  EXPECT_EQ(StepFault([&] { effect = DropAt(data.Object, At(0, 5)); },
                      [&] {
                        EXPECT_EQ(effect, DROPEFFECT_COPY);
                        EXPECT_EQ(Text(), u"abcd[obj]");
                      }),
            "");
}

TEST_F(DropTest, AFileListTakenByTheApplicationReportsSuccessAndInsertsNothing) {
  std::vector<std::u16string> seen;
  E->FOnDropFiles = [&](TObject*, TStrings* Files, TRVDropFileAction& Action, bool& DoDefault) {
    for (Integer i = 0; i < Files->Count(); ++i) seen.push_back(Files->Get(i));
    Action = rvdfLink;
    DoDefault = false;
  };
  const std::string name = WriteFile("t.txt", "text");
  TForeignData data;
  data.Put(CF_HDROP, FileList({name}));
  const std::string before = SaveRVFText(D());
  EXPECT_EQ(DropAt(data.Object, At(0, 5)), DROPEFFECT_COPY);
  EXPECT_EQ(seen, (std::vector<std::u16string>{UTF8ToUnicode(name)}));
  EXPECT_EQ(SaveRVFText(D()), before);
  EXPECT_EQ(D().UndoList->Count(), 0);
}

TEST_F(DropTest, TheDragScrollsNearTheTopAndBottomEdges) {
  TForeignData data;
  data.Put(CF_UNICODETEXT, Wide(u"x"));
  const Integer h = E->ClientHeight();
  const struct {
    Integer Y, Delta;
  } cases[] = {{5, -1}, {19, -1}, {20, 0}, {h / 2, 0}, {h - 20, 0}, {h - 19, 1}, {h - 2, 1}};
  const TPoint s = E->ClientToScreen(TPoint(5, h / 2));
  DWORD effect = DROPEFFECT_COPY;
  E->FDropTarget->DragEnter(data.Object, 0, POINTL{s.X, s.Y}, &effect);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Y);
    const TPoint p = E->ClientToScreen(TPoint(5, c.Y));
    effect = DROPEFFECT_COPY;
    E->FDropTarget->DragOver(0, POINTL{p.X, p.Y}, &effect);
    EXPECT_EQ(E->VScrollDelta, c.Delta);
  }
  E->FDropTarget->DragLeave();
  EXPECT_EQ(D().GetDragDropCaretInfo(), nullptr);
}

TEST_F(DropTest, TheExtensionOfADroppedLink) {
  const struct {
    std::u16string URL, Ext;
  } cases[] = {{u"http://x/a.png?s=1", u"png"}, {u"http://x/a", u""},       {u"http://x.y/a", u""},
               {u"C:\\p\\b.JPG", u"JPG"},         {u"a.b/c.gif?x.y", u"gif"}, {u"", u""}};
  for (const auto& c : cases) EXPECT_EQ(ExtractURLExtension(c.URL), c.Ext) << UTF8Encode(c.URL);
  const std::u16string url = u"file://" + UTF8ToUnicode(TEST_DATA_DIR "/pictures/alpha.png");
  EXPECT_FALSE(E->EditorOptions().Contains(rvoDragDropPicturesFromLinks));
  EXPECT_FALSE(E->DropPictureURL(url));

  // With the option, a dropped link to a local picture file brings the picture by its path.
  TRVEditorOptions options = E->EditorOptions();
  options.Include(rvoDragDropPicturesFromLinks);
  E->SetEditorOptions(options);
  E->SetAcceptDragDropFormats(RVDefaultAcceptDragDropFormats + TRVDragDropFormats{rvddURL});
  TForeignData data;
  data.Put(static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"UniformResourceLocatorW")), Wide(url));
  EXPECT_EQ(StepFault([&] { DropAt(data.Object, At(0, 5)); }, [&] { EXPECT_EQ(Text(), u"abcd[obj]"); }), "");
}

TEST_F(DropTest, PlatformAndEditorDropEffects) {
  EXPECT_EQ(RVOleDropEffectsOf(DROPEFFECT_COPY | DROPEFFECT_LINK), (TRVOleDropEffects{rvdeCopy, rvdeLink}));
  const struct {
    Integer Platform;
    TRVOleDropEffect Editor;
  } cases[] = {{0, rvdeNone}, {1, rvdeCopy}, {2, rvdeMove}, {4, rvdeLink}};
  for (const auto& c : cases) {
    EXPECT_EQ(RVOleDropEffectOf(c.Platform), c.Editor);
    EXPECT_EQ(RVPlatformDropEffect(c.Editor), c.Platform);
  }
}

}  // namespace
