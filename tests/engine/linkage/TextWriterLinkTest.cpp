// A program that links the engine and runs no start-up routine of its own, as a tool built on the
// engine might: the plain-text writer must still be there, for a viewer's selected text and for
// text written to a stream.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVStyle.h"
#include "VazeVeda.h"

namespace {

TEST(TextWriterLink, SelectedTextAndTextStreamsWithoutStartUp) {
  RVEnsureGuiApplication();
  TRVStyle style;
  TForm form;
  form.SetBounds(0, 0, 400, 300);
  auto* viewer = new RUrozEzad(&form);
  viewer->SetParent(&form);
  viewer->SetBounds(0, 0, 300, 200);
  viewer->SetStyle(&style);
  viewer->AddNL(u"first", 0, 0);
  viewer->AddNL(u"second", 0, 0);
  viewer->Format();
  viewer->SelectAll();
  EXPECT_EQ(viewer->GetSelTextW(), u"first\r\nsecond");

  TMemoryStream ms;
  ASSERT_TRUE(viewer->SaveTextToStreamW(u"", ms, 80, false, false, true));
  const std::u16string bom_text = u"\uFEFFfirst\r\nsecond";
  EXPECT_EQ(ms.Bytes(), std::string(reinterpret_cast<const char*>(bom_text.data()), bom_text.size() * 2));
}

}  // namespace
