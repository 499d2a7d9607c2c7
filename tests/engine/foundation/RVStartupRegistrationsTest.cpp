/*
 * Checks what the engine sets up once at start-up, its error messages and its list of event
 * handlers. Clipboard formats are registered first and then looked up by id, name and MIME type;
 * visual styles are bound and unbound with no theme library present. Error ids are matched with
 * their texts and with the exceptions raised from them. The handler tests share a fixture whose
 * events append to a list of calls, so the order in which Execute runs them can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RVErrors.h"
#include "RVEventHandlers.h"
#include "RVStartupRegistrations.h"

TEST(RVStartupRegistrations, ClipboardFormatsInTheirOrder) {
  RVRegisterClipboardFormats();
  const TClipboardFormat ids[] = {RVClipboardFormatRVF, RVClipboardFormatRTF, RVClipboardFormatURL,
                                  RVClipboardFormatURLW, RVClipboardFormatHTML};
  const char16_t* names[] = {u"VazeVeda Format", u"Rich Text Format", u"UniformResourceLocator",
                             u"UniformResourceLocatorW", u"HTML Format"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_GE(ids[i], CF_REGISTERED_FIRST);
    EXPECT_EQ(GetClipboardFormatName(ids[i]), UnicodeString(names[i]));
    if (i > 0) { EXPECT_GT(ids[i], ids[i - 1]); }  // registered in this order
  }
  // Registering again (a second start-up in the same process) keeps the same ids.
  const TClipboardFormat rvf = RVClipboardFormatRVF;
  RVRegisterClipboardFormats();
  EXPECT_EQ(RVClipboardFormatRVF, rvf);
  EXPECT_EQ(ClipboardFormatMimeType(RVClipboardFormatRTF), u"text/rtf");
  EXPECT_EQ(ClipboardFormatMimeType(RVClipboardFormatHTML), u"text/html");
}

TEST(RVStartupRegistrations, NoVisualStylesHere) {
  RVBindVisualStyles();
  EXPECT_EQ(RVThemeLibrary, nullptr);
  // The entry points have different function types, so they are cast to plain pointers to share
  // one loop.
  const void* entries[] = {reinterpret_cast<void*>(IsThemeActive),
                           reinterpret_cast<void*>(IsAppThemed),
                           reinterpret_cast<void*>(OpenThemeData),
                           reinterpret_cast<void*>(CloseThemeData),
                           reinterpret_cast<void*>(DrawThemeParentBackground),
                           reinterpret_cast<void*>(DrawThemeText),
                           reinterpret_cast<void*>(DrawThemeEdge),
                           reinterpret_cast<void*>(DrawThemeBackground),
                           reinterpret_cast<void*>(IsThemeBackgroundPartiallyTransparent),
                           reinterpret_cast<void*>(GetThemeRect),
                           reinterpret_cast<void*>(GetThemePartSize)};
  for (const void* e : entries) EXPECT_EQ(e, nullptr);
  // Unbinding has to work as well when binding found nothing.
  RVUnbindVisualStyles();
  EXPECT_EQ(RVThemeLibrary, nullptr);
}

TEST(RVErrors, TheTableAndTheException) {
  EXPECT_EQ(UnicodeString(RVErrorMessage(TRVErrorMessage::rverrNil)), u"Parameter can't be NIL");
  // Spot checks across the table: its order is what the ids stand for.
  struct {
    TRVErrorMessage id;
    int index;
    const char16_t* text;
  } spots[] = {
      {TRVErrorMessage::rverrUnicode, 4, u"Can't perform Unicode operation"},
      {TRVErrorMessage::rverrUndo, 13, u"Undo error"},
      {TRVErrorMessage::rverrNegativeValue, 19, u"Value must not be negative"},
      {TRVErrorMessage::rverrInvalidCaretPosition, 21,
       u"Invalid caret position. Please contact the developer, if you can reproduce this problem"},
      {TRVErrorMessage::rverrVazeVeda, 25, u"VazeVeda Error"},
      {TRVErrorMessage::rverrReadingRVFSubdocument, 28, u"Error in reading RVF subdocument"},
      {TRVErrorMessage::rverrHeaderStyleTemplateModes, 33,
       u"Headers/footers and main document have mismatched values of UseStyleTemplates and/or "
       u"StyleTemplateInsertMode"},
      {TRVErrorMessage::rverrNotImplemented, 36, u"The method is not implemented"},
      {TRVErrorMessage::rverrIntegerIdExpected, 41, u"Integer identifier is expected"},
  };
  for (auto& s : spots) {
    // The numbers pin the order: an entry inserted in the middle shifts the ids after it and fails
    // here.
    EXPECT_EQ(static_cast<int>(s.id), s.index);
    EXPECT_EQ(UnicodeString(RVErrorMessage(s.id)), UnicodeString(s.text));
  }
  EXPECT_EQ(RVErrorMessageCount, 42);
  for (int i = 0; i < RVErrorMessageCount; ++i)
    EXPECT_FALSE(UnicodeString(RVErrorMessage(static_cast<TRVErrorMessage>(i))).empty());
  // An id past the table, which ends at 41, falls back to the general message of entry 25.
  EXPECT_EQ(UnicodeString(RVErrorMessage(static_cast<TRVErrorMessage>(99))), u"VazeVeda Error");

  try {
    RaiseVazeVedaError(TRVErrorMessage::rverrInvalidCheckpointIndex, {7});
    // Reached only if nothing was thrown. FAIL returns from the test instead of throwing, so the
    // handler below cannot swallow it.
    FAIL();
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Invalid checkpoint index - 7");
  }
  try {
    RaiseVazeVedaError(TRVErrorMessage::rverrUnknownDocObjectClass, {u"TFoo"});
    FAIL();
  } catch (const Exception& e) {  // an Exception of the platform's hierarchy
    EXPECT_EQ(e.Message(), u"Unknown collection item class in DocObjects: TFoo");
    // Caught through the base class, the exception still reports the name of its own class.
    EXPECT_STREQ(e.ExceptionClassName(), "EVazeVedaError");
  }
  EXPECT_THROW(RaiseVazeVedaError(TRVErrorMessage::rverrNoMemory), EVazeVedaError);
}

namespace {

struct THandlerFixture : ::testing::Test {
  TRVEventHandlerList List;
  TObject A, B, C, Sender;
  std::vector<std::string> Calls;
  // The event keeps just the pointer to the name, so the name must outlive it; the tests pass
  // string literals.
  TNotifyEvent Record(const char* name) {
    return [this, name](TObject* sender) {
      EXPECT_EQ(sender, &Sender);
      Calls.push_back(name);
    };
  }
};

TEST_F(THandlerFixture, LastRegisteredRunsFirstAndOneItemPerComponent) {
  List.Execute(&Sender);  // empty: nothing to call
  EXPECT_TRUE(Calls.empty());
  List.RegisterHandler(&A, Record("A"));
  List.RegisterHandler(&B, Record("B"));
  List.Execute(&Sender);
  EXPECT_EQ(Calls, (std::vector<std::string>{"B", "A"}));

  List.RegisterHandler(&A, Record("A2"));  // replaces A's event, keeps its place
  EXPECT_EQ(List.Count(), 2);
  // Positions follow the order of registration while Execute starts from the end, so A at position
  // 0 runs last.
  EXPECT_EQ(List.Find(&A), 0);
  EXPECT_EQ(List.Find(&C), -1);
  Calls.clear();
  List.Execute(&Sender);
  EXPECT_EQ(Calls, (std::vector<std::string>{"B", "A2"}));

  List.UnregisterHandler(&C);  // never registered: nothing changes
  EXPECT_EQ(List.Count(), 2);
  List.UnregisterHandler(&B);
  EXPECT_EQ(List.Count(), 1);
  EXPECT_EQ(List.Items(0)->Component, &A);
  EXPECT_THROW(List.Items(5), EListError);
}

TEST_F(THandlerFixture, HandlersThatUnregisterWhileRunning) {
  // A unregisters C (not yet run) and itself; C must not run, B runs once.
  List.RegisterHandler(&A, Record("A"));
  List.RegisterHandler(&B, Record("B"));
  List.RegisterHandler(&C, Record("C"));
  // This replaces C's recorder and keeps its place, so it runs first. It removes its own item and
  // then A, whose turn has not come: A does not run, and B, which moves from position 1 to 0,
  // still runs once. The lambda uses its captured pointer after removing its own item, so Execute
  // must keep the running event alive.
  List.RegisterHandler(&C, [this](TObject*) {
    Calls.push_back("C");
    List.UnregisterHandler(&C);
    List.UnregisterHandler(&A);
  });
  List.Execute(&Sender);
  EXPECT_EQ(Calls, (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(List.Count(), 1);
  EXPECT_EQ(List.Items(0)->Component, &B);
}

TEST_F(THandlerFixture, ReplacingAnItemFreesTheOldOne) {
  List.RegisterHandler(&A, Record("A"));
  // The list owns this item from SetItems on, so the test must not delete it.
  auto* item = new TRVEventHandlerItem;
  item->Component = &B;
  item->Event = Record("B");
  List.SetItems(0, item);  // the replaced item is freed (checked under the sanitizers)
  List.Execute(&Sender);
  EXPECT_EQ(Calls, (std::vector<std::string>{"B"}));
  List.Delete(0);
  EXPECT_EQ(List.Count(), 0);
}

}  // namespace
