// What the HTML writer tests share: whether an outside program is installed, a folder of their
// own for pages and pictures (removed with everything in it), and a viewer with a style sheet to
// which styles, lists and list paragraphs are added, and a page's text with CR LF line ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "GuiApplication.h"
#include "RVFontInfo.h"
#include "RVHTMLWriter.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"

// The shell's own lookup decides: its exit status is 0 when the name is found, and its output is
// thrown away. The name goes into the command unquoted, so pass plain literals.
inline bool HtmlHaveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class THtmlTempDir {
 public:
  THtmlTempDir() {
    // The counter separates folders within one process and the process id separates processes, so
    // tests running side by side do not share files.
    static int n = 0;
    FPath = std::filesystem::temp_directory_path() /
            ("rvhtmlwriter-" + std::to_string(getpid()) + "-" + std::to_string(n++));
    std::filesystem::create_directories(FPath);
  }
  ~THtmlTempDir() {
    std::error_code ec;
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::filesystem::remove_all(FPath, ec);
  }
  // A copy would remove the same folder a second time, while the other object still uses it.
  THtmlTempDir(const THtmlTempDir&) = delete;
  THtmlTempDir& operator=(const THtmlTempDir&) = delete;
  std::string Path() const { return FPath.string() + "/"; }
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::string path = Path() + name;
    // The stream is a temporary, closed at the end of this statement, so an outside program can
    // read the whole file as soon as the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  size_t FileCount() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(FPath)) ++n;
    return n;
  }

 private:
  std::filesystem::path FPath;
};

class HTMLDocTestBase : public testing::Test {
 public:
  // Tests also call this themselves to get a fresh viewer. The style tables are left as they are,
  // so styles added earlier stay unless the test resets them.
  void SetUp() override {
    RVEnsureGuiApplication();
    RVInstallHTMLWriter();
    style.SetColor(clNone);
    v = std::make_unique<TCustomVazeVeda>(nullptr);
    v->SetStyle(&style);
    v->SetLeftMargin(5);
    v->SetTopMargin(5);
    v->SetRightMargin(5);
    v->SetBottomMargin(5);
  }
  Integer AddTextStyle(const std::function<void(TFontInfo&)>& setup) {
    TFontInfo* f = style.TextStyles()->Add();
    setup(*f);
    return f->Index();
  }
  Integer AddParaStyle(const std::function<void(TParaInfo&)>& setup) {
    TParaInfo* p = style.ParaStyles()->Add();
    setup(*p);
    return p->Index();
  }
  Integer AddList(TRVListType type, const UnicodeString& format) {
    TRVListInfo* list = style.ListStyles()->Add();
    TRVListLevel* level = list->Levels()->Add();
    level->SetListType(type);
    level->SetFormatString(format);
    return list->Index();
  }
  // The marker opens the paragraph and the text joins it through paragraph number -1. The text may
  // be empty when the caller adds its own runs afterwards.
  void AddMarkerPara(Integer list, const UnicodeString& text) {
    auto marker = std::make_unique<TRVMarkerItemInfo>(v->RVData, list, 0, 1, false);
    marker->ParaNo = 0;
    v->AddItem(u"", std::move(marker));
    v->AddNL(text, 0, -1);
  }
  TRVStyle style;
  // Declared after the style it points to, so it is destroyed first.
  std::unique_ptr<TCustomVazeVeda> v;
};

// Expects bare LF: "a\nb" becomes "a\r\nb", but a CR already there would be doubled.
inline std::string Crlf(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}
