// Pasting into the editor: the order in which the accepted formats are taken, the checks on
// blocks from other programs, links with and without a hyperlink reader, picture files in one
// step, cutting, and the paste-availability message. What a paste finally inserts is recorded
// by the editor below.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Clipbrd.h"
#include "EditorTestFixture.h"
#include "Graphics.h"
#include "Messages.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVClipboard.h"
#include "RVIOServices.h"
#include "RVUndo.h"
#include "SysUtils.h"

namespace {

const TClipboardFormat kRVF = RegisterClipboardFormat(u"VazeVeda Format");
const TClipboardFormat kRTF = RegisterClipboardFormat(u"Rich Text Format");
const TClipboardFormat kURL = RegisterClipboardFormat(u"UniformResourceLocator");
const TClipboardFormat kURLW = RegisterClipboardFormat(u"UniformResourceLocatorW");
const TClipboardFormat kDescW = RegisterClipboardFormat(u"FileGroupDescriptorW");

std::string Wide(const std::u16string& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2) + std::string(2, '\0');
}
std::string LE32(uint32_t n) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(n >> (8 * i));
  return s;
}

void Put(std::initializer_list<std::pair<TClipboardFormat, std::string>> blocks) {
  Clipboard()->Open();
  Clipboard()->Clear();
  for (const auto& [f, bytes] : blocks)
    Clipboard()->SetAsHandle(f, bytes == "<no handle>" ? nullptr : RVGlobalFromBytes(bytes.data(), bytes.size()));
  Clipboard()->Close();
}

// An editor that records what pasting hands to its insertion operations: "text:", "link:",
// "picture:", "rvf:" or "rtf:" and what came with it.
class TPasteEditor : public TTestEditor {
 public:
  explicit TPasteEditor(TComponent* Owner) : TTestEditor(Owner) {}
  std::vector<std::string> Inserted;
  bool Accept = true;

 protected:
  bool PasteInsertText(const TRVUnicodeString& Text) override {
    Inserted.push_back("text:" + UTF8Of(Text));
    return Accept;
  }
  bool PasteInsertStringTag(const TRVUnicodeString& Text, const TRVTag& Tag) override {
    Inserted.push_back("link:" + UTF8Of(Text) + "|" + UTF8Of(Tag));
    return Accept;
  }
  bool PasteInsertPicture(const TRVUnicodeString& Name, std::unique_ptr<TGraphic> Graphic, TRVVAlign) override {
    Inserted.push_back("picture:" + UTF8Of(Name) + "|" + std::to_string(Graphic ? Graphic->GetWidth() : -1));
    return Accept;
  }
  bool PasteInsertRVF(TStream& Stream) override {
    std::string bytes(static_cast<size_t>(Stream.Size() - Stream.Position()), '\0');
    Stream.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    Inserted.push_back("rvf:" + bytes);
    return Accept;
  }
  bool PasteInsertRTF(TStream& Stream) override {
    std::string bytes(static_cast<size_t>(Stream.Size() - Stream.Position()), '\0');
    Stream.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    Inserted.push_back("rtf:" + bytes);
    return Accept;
  }

 private:
  static std::string UTF8Of(const TRVUnicodeString& s) { return UTF8Encode(s); }
};

class PasteTest : public EditorOnFormTest {
 protected:
  void SetUp() override {
    EditorOnFormTest::SetUp();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 600, 400);
    P = new TPasteEditor(Form.get());
    E = P;
    P->SetParent(Form.get());
    P->SetBounds(10, 10, 400, 300);
    P->SetStyle(&Style);
    Form->Show();
    P->HandleNeeded();
    P->Clear();
    P->AddNL(u"alpha beta", 0, 0);
    P->Format();
  }
  std::string RVF(bool SelectionOnly = false) {
    TRVMemoryStream s;
    P->RVData->SaveRVFToStream(s, SelectionOnly, P->GetColor(), P->Background.get(), nullptr, true);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  TPasteEditor* P = nullptr;
};

}  // namespace

TEST_F(PasteTest, FormatsAreTakenInTheirOrderOfPreference) {
  const TRVDragDropFormats all = RVDefaultAcceptPasteFormats + rvddURL;
  const std::string rvf = LE32(1) + "X";
  struct Case {
    const char* what;
    std::vector<std::pair<TClipboardFormat, std::string>> blocks;
    TRVDragDropFormats accept;
    std::vector<std::string> inserted;
  };
  const Case cases[] = {
      {"RVF before RTF and text", {{kRVF, rvf}, {kRTF, "{\\rtf1 Y}"}, {CF_UNICODETEXT, Wide(u"Y")}}, all, {"rvf:X"}},
      {"without RVF and RTF the text", {{kRVF, rvf}, {kRTF, "{\\rtf1 Y}"}, {CF_UNICODETEXT, Wide(u"Y")}},
       all - rvddRVF - rvddRTF, {"text:Y"}},
      {"RTF before text", {{kRTF, "{\\rtf1 Y}"}, {CF_UNICODETEXT, Wide(u"Y")}}, all, {"rtf:{\\rtf1 Y}"}},
      {"an RTF block without a handle falls back", {{kRTF, "<no handle>"}, {CF_UNICODETEXT, Wide(u"Y")}}, all,
       {"text:Y"}},
      {"a link before text", {{kURLW, Wide(u"http://e.com/")}, {CF_UNICODETEXT, Wide(u"Y")}}, all,
       {"text:http://e.com/"}},
      {"8-bit text in the keyboard's code page", {{CF_TEXT, std::string("caf\xe9\0", 5)}}, all, {"text:caf\xc3\xa9"}},
      {"UTF-16 text not accepted: the 8-bit text", {{CF_UNICODETEXT, Wide(u"w")}, {CF_TEXT, std::string("a\0", 2)}},
       all - rvddUnicodeText, {"text:a"}},
      {"nothing accepted", {{CF_UNICODETEXT, Wide(u"w")}}, TRVDragDropFormats(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    P->Inserted.clear();
    Clipboard()->Open();
    Clipboard()->Clear();
    for (const auto& [f, bytes] : c.blocks)
      Clipboard()->SetAsHandle(f, bytes == "<no handle>" ? nullptr : RVGlobalFromBytes(bytes.data(), bytes.size()));
    Clipboard()->Close();
    P->SetAcceptPasteFormats(c.accept);
    P->Paste();
    EXPECT_EQ(P->Inserted, c.inserted);
  }
}

TEST_F(PasteTest, ThePasteHandlerMaySuppressPastingWithoutABeep) {
  Put({{CF_UNICODETEXT, Wide(u"Y")}});
  int calls = 0;
  P->FOnPaste = [&](TObject* Sender, bool& DoDefault) {
    EXPECT_EQ(Sender, P);
    ++calls;
    DoDefault = false;
  };
  P->Paste();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(P->Inserted.empty());
  EXPECT_TRUE(Beeps.empty());
}

TEST_F(PasteTest, AnRVFBlockIsReadOnlyWithinItsCount) {
  Put({{kRVF, LE32(2) + "abTAIL"}});
  P->Paste();
  EXPECT_EQ(P->Inserted, (std::vector<std::string>{"rvf:ab"}));
  // A count beyond the block: refused with a beep, the document as it was.
  P->Inserted.clear();
  TRVMemoryStream before;
  P->SaveRVFToStream(before, false);
  for (const std::string& bad : {LE32(7) + "abc", std::string("\x01\0", 2)}) {
    Put({{kRVF, bad}});
    Beeps.clear();
    P->Paste();
    EXPECT_TRUE(P->Inserted.empty());
    EXPECT_EQ(Beeps.size(), 1u);
  }
  TRVMemoryStream after;
  P->SaveRVFToStream(after, false);
  EXPECT_EQ(std::string(static_cast<const char*>(after.Memory()), after.Size()),
            std::string(static_cast<const char*>(before.Memory()), before.Size()));
}

TEST_F(PasteTest, ALinkTakesTheShortcutsNameWhenAHyperlinkReaderMakesIt) {
  auto descriptor = [](const std::u16string& name) {
    std::string block(4 + 592, '\0');
    block[0] = 1;
    const std::string bytes(reinterpret_cast<const char*>(name.data()), name.size() * 2);
    block.replace(76, bytes.size(), bytes);
    return block;
  };
  P->SetAcceptPasteFormats(RVDefaultAcceptPasteFormats + rvddURL);
  struct Case {
    const char* what;
    bool reader;
    std::u16string name;
    std::string inserted;
  };
  const Case cases[] = {
      {"the shortcut's name without its extension", true, u"Example Site.url", "link:Example Site|tag"},
      {"without the reader the address is typed", false, u"Example Site.url", "text:http://example.com/"},
      {"a name under 5 characters gives the address", true, u"a.ur", "link:http://example.com/|tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    P->Inserted.clear();
    Put({{kURLW, Wide(u"http://example.com/")}, {kDescW, descriptor(c.name)}});
    if (c.reader)
      P->FOnReadHyperlink = [](TObject*, const UnicodeString& Target, const UnicodeString&, TRVLoadFormat Format,
                               Integer&, TRVTag& Tag, TRVUnicodeString&) {
        EXPECT_EQ(Target, u"http://example.com/");
        EXPECT_EQ(Format, rvlfURL);
        Tag = u"tag";
      };
    else
      P->FOnReadHyperlink = nullptr;
    P->Paste();
    EXPECT_EQ(P->Inserted, (std::vector<std::string>{c.inserted}));
  }
}

TEST_F(PasteTest, PictureFilesArePastedInOneStepOnlyWhenFilesAreAccepted) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rv_paste_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::u16string> files;
  for (int i = 0; i < 2; ++i) {
    TBitmap bmp(3 + i, 2);
    files.push_back(UTF8ToString((dir / ("p" + std::to_string(i) + ".bmp")).string()));
    bmp.SaveToFile(files.back());
  }
  std::string drop = LE32(20) + std::string(12, '\0') + LE32(1);
  for (const auto& f : files) drop += Wide(f);
  drop += std::string(2, '\0');
  Put({{CF_HDROP, drop}});
  P->SetAcceptPasteFormats(RVDefaultAcceptPasteFormats - rvddFiles);
  EXPECT_FALSE(P->CanPaste());
  P->SetAcceptPasteFormats(RVDefaultAcceptPasteFormats);
  EXPECT_TRUE(P->CanPaste());
  std::vector<std::u16string> told;
  P->FOnDropFile = [&](TObject*, const TRVUnicodeString& Name, bool&) { told.push_back(Name); };
  P->Paste();
  EXPECT_EQ(told, files);
  EXPECT_EQ(P->Inserted, (std::vector<std::string>{"picture:|3", "picture:|4"}));
  std::filesystem::remove_all(dir);
}

TEST_F(PasteTest, TheCanPasteMessageAnswersPerFormat) {
  Put({{CF_UNICODETEXT, Wide(u"Y")}, {kRVF, LE32(0)}});
  struct Case {
    WPARAM format;
    LRESULT answer;
  };
  const Case cases[] = {{0, 1}, {CF_UNICODETEXT, 1}, {CF_TEXT, 1}, {kRVF, 1}, {kRTF, 0}, {CF_BITMAP, 0}, {0xC0DE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(P->Perform(EM_CANPASTE, c.format, 0), c.answer);
  }
  P->SetAcceptPasteFormats(RVDefaultAcceptPasteFormats - rvddUnicodeText);
  EXPECT_EQ(P->Perform(EM_CANPASTE, CF_UNICODETEXT, 0), 0);
  P->SetReadOnly(true);
  for (const Case& c : cases) EXPECT_EQ(P->Perform(EM_CANPASTE, c.format, 0), 0);
}

TEST_F(PasteTest, AnOddSizedUnicodeBlockIsReadWithoutAnOverRead) {
  Put({{CF_UNICODETEXT, std::string("a\0b\0c", 5)}});
  P->Paste();
  EXPECT_EQ(P->Inserted, (std::vector<std::string>{"text:ab"}));
}

TEST_F(PasteTest, CutCopiesTheSelectionAndDeletesItInOneStepThatUndoReverses) {
  const std::string before = RVF();
  P->SetSelectionBounds(0, 7, 0, 11);  // "beta"
  const std::string selection = RVF(true);
  P->Perform(WM_CUT, 0, 0);
  std::string block;
  ASSERT_TRUE(RVGetClipboardBlock(kRVF, block));
  EXPECT_EQ(block, LE32(static_cast<uint32_t>(selection.size())) + selection);
  EXPECT_NE(RVF(), before);
  ASSERT_NE(P->UndoAction(), rvutNone);
  P->DoUndo(false);
  EXPECT_EQ(RVF(), before);
  EXPECT_EQ(P->UndoAction(), rvutNone);
}

TEST_F(PasteTest, AReaderThatFailsLeavesTheDocumentAndNoStep) {
  P->Accept = false;
  P->SetSelectionBounds(0, 1, 0, 6);  // "alpha"
  const std::string before = RVF();
  Put({{kRVF, LE32(1) + "X"}});
  P->Paste();
  EXPECT_EQ(P->Inserted, (std::vector<std::string>{"rvf:X"}));
  EXPECT_EQ(RVF(), before);
  EXPECT_EQ(P->UndoAction(), rvutNone);
}
