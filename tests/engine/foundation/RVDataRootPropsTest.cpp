/*
 * Checks the objects a document root relies on: its properties, its event hub, the editor's
 * counterparts of both, and the functions that ask a formatted document for layout services. Small
 * fakes take the place of the viewer, its host and the cache maker, and reach the tested objects
 * through interfaces. Much of the checking concerns things made on first use: a test asks whether
 * the object exists, causes it to be made, then expects the same pointer again. The screen
 * resolution override and the cache maker are global, so tests that change them save the old value
 * first and put it back at the end.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Classes.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVGrCache.h"
#include "RVThumbCache.h"
#include "RVDocParams.h"
#include "RVEditRootProps.h"
#include "RVEventHandlers.h"
#include "RVFuncs.h"
#include "RVLayoutServices.h"
#include "RVStyle.h"

namespace {

// A viewer as the root reads it: a style sheet, which events have handlers, maybe a host.
struct TFakeHost : IRVVudizOderEzuvInterface {
  // One switch answers all four questions, so a test can turn the whole host on or off between two
  // checks of the same hub.
  bool answer = false;
  bool IsOnCopyAssigned() override { return answer; }
  bool IsOnReadHyperlinkAssigned() override { return answer; }
  bool IsOnWriteHyperlinkAssigned() override { return answer; }
  bool IsOnReadMergeFieldAssigned() override { return answer; }
};

// Serves both as the TObject owner and as the IRVRootOwner, which is why some tests pass it twice.
// With the default null host, the set of assigned events alone decides the answers.
struct TFakeViewer : TObject, IRVRootOwner {
  TRVStyle style;
  TSet<TRVRootOwnerEvent> assigned;
  IRVVudizOderEzuvInterface* host = nullptr;
  // Returns the address of the member, so the style sheet lives exactly as long as the viewer.
  // Tests compare against this address to see that the root passed the viewer's own sheet on.
  TRVStyle* GetRootOwnerStyle() override { return &style; }
  bool IsRootOwnerEventAssigned(TRVRootOwnerEvent e) override { return assigned.Contains(e); }
  IRVVudizOderEzuvInterface* GetRootOwnerVudizOderEzuvInterface() override { return host; }
};

// Stands for a document data object.
class TFakeDoc : public TPersistent {};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Root properties

TEST(RVDataRootProperties, Defaults) {
  TRVDataRootProperties r(nullptr);
  EXPECT_FALSE(r.UseStyleTemplates);
  EXPECT_EQ(r.StyleTemplateInsertMode, rvstimUseTargetFormatting);
  EXPECT_EQ(r.RVFTextStylesReadMode, rvf_sInsertMerge);
  EXPECT_EQ(r.RVFParaStylesReadMode, rvf_sInsertMerge);
  EXPECT_EQ(r.RVFOptions, (TRVFOptions{rvfoSavePicturesBody, rvfoSaveControlsBody, rvfoSaveBinary,
                                       rvfoSaveDocProperties, rvfoLoadDocProperties, rvfoSaveDocObjects,
                                       rvfoLoadDocObjects}));
  EXPECT_TRUE(r.RVFWarnings.Empty());
  EXPECT_EQ(r.RTFOptions,
            (TRVRTFOptions{rvrtfDuplicateUnicode, rvrtfSaveEMFAsWMF, rvrtfSaveJpegAsJpeg, rvrtfSavePngAsPng}));
  EXPECT_FALSE(r.UseVCLThemes);
  EXPECT_EQ(r.NoteText, u"?");
  // A null result shows that reading the properties has not made the list. The header tests below
  // rely on this to tell a missing list from an empty one.
  EXPECT_EQ(r.GetExtraDocuments(), nullptr);
  EXPECT_FALSE(r.HasHeaderOrFooter());
}

TEST(RVDataRootProperties, DelimitersAreThe35WordSeparatorsInOrder) {
  // The array has no terminating zero, so the string below is built with an explicit length. That
  // length must stay equal to the number of elements: a larger one would read past the end of the
  // array.
  const char16_t expected[] = {u' ',    u'.',    u';',    u',',    u':',    u'(',    u')',    u'{',    u'}',
                               u'"',    u'/',    u'\\',   u'<',    u'>',    u'!',    u'?',    u'[',    u']',
                               0x2018,  0x2019,  0x201C,  0x201D,  u'-',    u'+',    u'*',    u'=',    0x00A0,
                               0x201E,  0x00AB,  0x00BB,  0x2026,  0x200B,  0x2002,  0x2003,  0x2005};
  TRVDataRootProperties r(nullptr);
  // Checked with ASSERT before the contents, so that a wrong count ends the test with a plain
  // number instead of two long strings that are hard to compare.
  ASSERT_EQ(r.Delimiters.size(), 35u);
  EXPECT_EQ(r.Delimiters, UnicodeString(expected, 35));
}

TEST(RVDataRootProperties, HeaderAndFooterSlotsAreRecordedByName) {
  // Ties the two ways of naming a slot together: header or footer plus kind, as the setters take
  // it, and the single enumeration that GetHeaderFooter takes. The name is the key under which the
  // list records the document. The inner loop below walks the enumeration from first page header
  // to normal footer, so it relies on those values being contiguous.
  struct Case {
    bool header;
    TRVHFType kind;
    TRVFullHeaderFooterType slot;
    const char16_t* name;
  } cases[] = {
      {true, rvhftNormal, rvfhftNormalHeader, u"header"},
      {true, rvhftFirstPage, rvfhftFirstPageHeader, u"headerf"},
      {true, rvhftEvenPages, rvfhftEvenPagesHeader, u"headerr"},
      {false, rvhftNormal, rvfhftNormalFooter, u"footer"},
      {false, rvhftFirstPage, rvfhftFirstPageFooter, u"footerf"},
      {false, rvhftEvenPages, rvfhftEvenPagesFooter, u"footerr"},
  };
  for (const auto& c : cases) {
    // A new root for each case keeps an entry left by one slot from hiding a mistake in the next.
    TRVDataRootProperties r(nullptr);
    TFakeDoc doc, doc2;
    auto set = [&](TPersistent* d) { c.header ? r.SetHeader(d, c.kind) : r.SetFooter(d, c.kind); };
    set(&doc);
    EXPECT_EQ(r.GetHeaderFooter(c.slot), &doc) << c.slot;
    EXPECT_TRUE(r.HasHeaderOrFooter());
    // ASSERT, because the lines after it dereference the list and would crash on null.
    ASSERT_NE(r.GetExtraDocuments(), nullptr);
    ASSERT_EQ(r.GetExtraDocuments()->Count(), 1);
    EXPECT_EQ(r.GetExtraDocuments()->Get(0), c.name);
    EXPECT_EQ(r.GetExtraDocuments()->GetObject(0), &doc);
    // Only this slot is set.
    for (Integer s = rvfhftFirstPageHeader; s <= rvfhftNormalFooter; ++s)
      if (s != c.slot) { EXPECT_EQ(r.GetHeaderFooter(static_cast<TRVFullHeaderFooterType>(s)), nullptr) << s; }

    set(&doc2);  // replaced in place
    // Still one entry: setting a slot again swaps the object under the existing name. Appending
    // instead would leave two entries with the same name. The documents are stack objects, so the
    // root has to let go of the first one without freeing it.
    ASSERT_EQ(r.GetExtraDocuments()->Count(), 1);
    EXPECT_EQ(r.GetExtraDocuments()->GetObject(0), &doc2);

    set(nullptr);  // cleared: no entry left
    EXPECT_EQ(r.GetHeaderFooter(c.slot), nullptr);
    EXPECT_FALSE(r.HasHeaderOrFooter());
    // The list itself stays once made and is merely empty, unlike the untouched root below, where
    // the getter still gives null.
    EXPECT_EQ(r.GetExtraDocuments()->Count(), 0);
  }

  // Clearing a slot that was never set does not create the list.
  TRVDataRootProperties r(nullptr);
  // Clearing has to look for the list before making it. Creating one here just to remove nothing
  // would make a fresh root seem to have extra documents.
  r.SetHeader(nullptr, rvhftFirstPage);
  EXPECT_EQ(r.GetExtraDocuments(), nullptr);
}

TEST(RVDataRootProperties, ExtraDocumentsListIsCopied) {
  TRVDataRootProperties r(nullptr);
  TFakeDoc doc;
  TRVStringList other;
  other.AddObject(u"notes", &doc);
  // Copies names and object pointers into the root's own list, so the caller's list may go away or
  // change afterwards. The documents are not cloned: the copied entry still points at the same
  // doc.
  r.SetExtraDocumentsList(&other);
  ASSERT_EQ(r.GetExtraDocuments()->Count(), 1);
  EXPECT_NE(r.GetExtraDocuments(), &other);
  EXPECT_EQ(r.GetExtraDocuments()->GetObject(0), &doc);
  // Null stands for an empty list. The getter used on the next line gives a list that can be asked
  // for its count even then.
  r.SetExtraDocumentsList(nullptr);
  EXPECT_EQ(r.GetExtraDocumentsList()->Count(), 0);
}

TEST(RVDataRootProperties, DocParametersAreMadeOnFirstUse) {
  TFakeViewer viewer;
  TRVDataRootProperties r(nullptr, &viewer);
  // Answering this must not make the parameters, as the next line confirms. Parameters that do not
  // exist count as all default.
  EXPECT_TRUE(r.AreAllDocParametersDefault());
  EXPECT_FALSE(r.IsDocParametersAssigned());
  r.ResetDocParameters();  // nothing to reset: still not made
  EXPECT_FALSE(r.IsDocParametersAssigned());

  TRVDocParameters* p = r.GetDocParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(r.IsDocParametersAssigned());
  EXPECT_TRUE(p->AreAllValuesDefault());
  // The style sheet comes from the viewer at the moment the parameters are made. It gives them the
  // pixels per inch that pixel units need.
  EXPECT_EQ(p->RVStyle(), &viewer.style);
  EXPECT_EQ(r.GetDocParameters(), p);

  p->SetTopMargin(2);
  p->SetAuthor(u"A");
  EXPECT_FALSE(r.AreAllDocParametersDefault());
  // Puts the top margin back from 2 to 1 but leaves the author alone, because a layout reset does
  // not touch the document's texts.
  r.ResetDocParameters();  // the layout only
  EXPECT_EQ(p->TopMargin(), 1);
  EXPECT_EQ(p->Author(), u"A");

  // Has no style sheet of its own. Assigning it must copy the page width of 5 into the existing
  // object and keep both that object's address and its link to the viewer's style.
  TRVDocParameters value;
  value.SetPageWidth(5);
  r.SetDocParameters(&value);
  EXPECT_EQ(r.GetDocParameters(), p);
  EXPECT_EQ(p->PageWidth(), 5);
  EXPECT_EQ(p->RVStyle(), &viewer.style);

  // Null drops the parameters altogether, so the pointer p must not be used after this line. The
  // root then reports defaults again, as it did before first use.
  r.SetDocParameters(nullptr);
  EXPECT_FALSE(r.IsDocParametersAssigned());
  EXPECT_TRUE(r.AreAllDocParametersDefault());

  // An owner that is no viewer gives no style sheet; the parameters still work.
  TRVDataRootProperties plain(nullptr);
  EXPECT_EQ(plain.GetDocParameters()->RVStyle(), nullptr);
  EXPECT_EQ(plain.GetDocParameters()->UnitsPerInch(rvuPixels), 96);
}

TEST(RVDataRootProperties, DocProperties) {
  TRVDataRootProperties r(nullptr);
  // Must do nothing when the list has not been made. The later call, once the list exists, empties
  // it in place, so props stays valid and can still be counted.
  r.ClearDocProperties();  // nothing made yet
  TStringList* props = r.GetDocProperties();
  props->Add(u"Company=Acme");
  EXPECT_EQ(r.GetDocProperties(), props);
  r.ClearDocProperties();
  EXPECT_EQ(props->Count(), 0);
}

TEST(RVDataRootProperties, DocumentPixelsPerInch) {
  TRVDataRootProperties r(nullptr);
  // A positive value is taken as it stands. Zero and negative values, such as the -5 below, fall
  // back to the screen's resolution.
  r.DocumentPixelsPerInch = 144;
  EXPECT_EQ(r.GetRealDocumentPixelsPerInch(), 144);
  r.DocumentPixelsPerInch = 0;
  EXPECT_EQ(r.GetRealDocumentPixelsPerInch(), RVGetScreenPPI(nullptr));
  // The override is global and shared by the whole test program. The checks that follow are
  // EXPECTs, which do not leave the test, so the line that restores it is reached even when one of
  // them fails.
  const Integer saved = RVScreenPPIOverride;
  RVScreenPPIOverride = 120;
  EXPECT_EQ(r.GetRealDocumentPixelsPerInch(), 120);
  r.DocumentPixelsPerInch = -5;
  EXPECT_EQ(r.GetRealDocumentPixelsPerInch(), 120);
  RVScreenPPIOverride = saved;
}

namespace {
// Counts what the picture units would make and free.
struct TCountingCacheMaker : TRVRootCacheMaker {
  // Indexing a std::map with a missing key adds it with the value 0, so a count can be checked
  // before the call has happened at all.
  std::map<std::string, int> calls;
  TRVGraphicCache* CreateGraphicCache() override {
    ++calls["createG"];
    // A plain int serves as a unique address. This works because the root merely passes the
    // pointer around and never looks inside it here. The free method must cast back to int before
    // deleting, so that the type matches the one used with new.
    return reinterpret_cast<TRVGraphicCache*>(new int(1));
  }
  void FreeGraphicCache(TRVGraphicCache* c) override {
    ++calls["freeG"];
    delete reinterpret_cast<int*>(c);
  }
  TRVThumbnailCache* CreateThumbnailCache() override {
    ++calls["createT"];
    return reinterpret_cast<TRVThumbnailCache*>(new int(2));
  }
  void FreeThumbnailCache(TRVThumbnailCache* c) override {
    ++calls["freeT"];
    delete reinterpret_cast<int*>(c);
  }
  void ClearThumbnailCache(TRVThumbnailCache*) override { ++calls["clearT"]; }
};
}  // namespace

TEST(RVDataRootProperties, CachesAreMadeOnFirstUseAndFreedWithTheRoot) {
  TRVRootCacheMaker* saved = RVGetRootCacheMaker();
  {
    // With no maker installed the getters give null, and clearing the thumbnails must cope with
    // the missing cache too.
    RVSetRootCacheMaker(nullptr);
    TRVDataRootProperties r(nullptr);
    EXPECT_EQ(r.GetGraphicCache(), nullptr);
    EXPECT_EQ(r.GetThumbnailCache(), nullptr);
    r.ClearThumbnailCache();
  }
  TCountingCacheMaker maker;
  RVSetRootCacheMaker(&maker);
  {
    // The inner block destroys the root before the counts of freed caches are checked. The maker
    // is declared outside the block because the root calls it from its destructor.
    TRVDataRootProperties r(nullptr);
    r.ClearThumbnailCache();  // no cache yet: nothing to clear
    EXPECT_EQ(maker.calls["clearT"], 0);
    TRVGraphicCache* g = r.GetGraphicCache();
    EXPECT_NE(g, nullptr);
    // The second request returns the same cache, so createG stays at 1 in the check after the
    // block.
    EXPECT_EQ(r.GetGraphicCache(), g);
    EXPECT_NE(r.GetThumbnailCache(), nullptr);
    r.ClearThumbnailCache();
    EXPECT_EQ(maker.calls["clearT"], 1);
  }
  EXPECT_EQ(maker.calls["createG"], 1);
  EXPECT_EQ(maker.calls["freeG"], 1);
  EXPECT_EQ(maker.calls["createT"], 1);
  EXPECT_EQ(maker.calls["freeT"], 1);
  // Later tests expect the default maker, and this one points at a local object that is about to
  // go out of scope.
  RVSetRootCacheMaker(saved);
}

TEST(RVDataRootProperties, RootsHavePlainCachesOfTheDefaultSizesByDefault) {
  // Stops at once if an earlier test left another maker installed. The size checks below would
  // otherwise dereference whatever that maker produced, possibly a null pointer.
  ASSERT_EQ(RVGetRootCacheMaker(), RVDefaultRootCacheMaker());
  TRVDataRootProperties r(nullptr);
  ASSERT_NE(r.GetGraphicCache(), nullptr);
  ASSERT_NE(r.GetThumbnailCache(), nullptr);
  EXPECT_EQ(r.GetGraphicCache()->MaxCount, 100);
  EXPECT_EQ(r.GetThumbnailCache()->MaxCount, 50);
  r.ClearThumbnailCache();
  EXPECT_EQ(r.GetThumbnailCache()->Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Root events

TEST(RVDataRootEvents, HandlerListsExistOnlyWhileHandlersAre) {
  TObject owner;
  TRVDataRootEvents e(&owner);
  TObject a, b;
  std::vector<std::string> calls;
  // Each handler compares the sender with the owner given to the hub and records a question mark
  // if they differ, so the expected letters check both the sender and the order. The list is
  // passed in as a variable that registering may fill, which is how a null list becomes a real
  // one.
  TCustomRVDataEvents::RegisterEventHandler(&a, [&](TObject* s) { calls.push_back(s == &owner ? "a" : "?"); },
                                            e.VScrollHandlers);
  TCustomRVDataEvents::RegisterEventHandler(&b, [&](TObject* s) { calls.push_back(s == &owner ? "b" : "?"); },
                                            e.VScrollHandlers);
  ASSERT_NE(e.VScrollHandlers, nullptr);
  EXPECT_EQ(e.HScrollHandlers, nullptr);
  e.ExecuteAfterVScroll();
  e.ExecuteAfterHScroll();  // no list: nothing
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "a"}));  // last registered first

  // Removing a leaves b behind, so the list stays. Removing b empties it, and the variable goes
  // back to null. Callers can therefore use a null check to ask whether there are handlers at all.
  TCustomRVDataEvents::UnregisterEventHandler(&a, e.VScrollHandlers);
  EXPECT_NE(e.VScrollHandlers, nullptr);
  TCustomRVDataEvents::UnregisterEventHandler(&b, e.VScrollHandlers);
  EXPECT_EQ(e.VScrollHandlers, nullptr);
  TCustomRVDataEvents::UnregisterEventHandler(&b, e.VScrollHandlers);  // no list: fine
  TCustomRVDataEvents::RegisterEventHandler(&a, [](TObject*) {}, e.VScrollHandlers);
  EXPECT_NE(e.VScrollHandlers, nullptr);
}

TEST(RVDataRootEvents, AHandlerMayUnregisterTheLastHandlersWhileTheyRun) {
  TRVDataRootEvents e(nullptr);
  TObject a, b;
  int runs = 0;
  // b runs first and unregisters both: the list is freed while the walk is under way.
  TCustomRVDataEvents::RegisterEventHandler(&a, [&](TObject*) { ++runs; }, e.SaveHandlers);
  TCustomRVDataEvents::RegisterEventHandler(&b,
                                            [&](TObject*) {
                                              // Counted before unregistering, because removing b's
                                              // own entry can destroy the function object that is
                                              // running, together with its captures.
                                              ++runs;
                                              TCustomRVDataEvents::UnregisterEventHandler(&a, e.SaveHandlers);
                                              TCustomRVDataEvents::UnregisterEventHandler(&b, e.SaveHandlers);
                                            },
                                            e.SaveHandlers);
  e.ExecuteSave();
  // The result is 1 because b, registered last, runs first and removes a before its turn comes. A
  // walk that kept going over the freed list would crash or count 2.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(e.SaveHandlers, nullptr);

  // Every list runs with its own Execute.
  std::string order;
  // The same object may be registered in several lists at once, since each list is separate. The
  // letters then show that every Execute call reached its own list and no other.
  TCustomRVDataEvents::RegisterEventHandler(&a, [&](TObject*) { order += "r"; }, e.ResizeHandlers);
  TCustomRVDataEvents::RegisterEventHandler(&a, [&](TObject*) { order += "c"; }, e.ClearHandlers);
  TCustomRVDataEvents::RegisterEventHandler(&a, [&](TObject*) { order += "h"; }, e.HScrollHandlers);
  e.ExecuteResize();
  e.ExecuteClear();
  e.ExecuteAfterHScroll();
  EXPECT_EQ(order, "rch");
}

TEST(RVDataRootEvents, SelectLockAndInsertedControls) {
  TObject owner;
  TRVDataRootEvents e(&owner);
  EXPECT_FALSE(e.IsOnSelectLocked());
  // Locks are counted, not just switched on. Two locks bring the count to 2, the first unlock
  // leaves 1 and still locked, and the second reaches 0.
  e.LockOnSelect();
  e.LockOnSelect();
  EXPECT_TRUE(e.IsOnSelectLocked());
  e.UnlockOnSelect();
  EXPECT_TRUE(e.IsOnSelectLocked());
  e.UnlockOnSelect();
  EXPECT_FALSE(e.IsOnSelectLocked());

  e.DoOnInsertControl(nullptr);  // no handler: nothing
  TObject* sender = nullptr;
  // The hub passes its owner as the sender, not itself. The null control is handed on as it is, so
  // the handler runs even without a control.
  e.OnInsertControl = [&](TObject* s, TControl*) { sender = s; };
  e.DoOnInsertControl(nullptr);
  EXPECT_EQ(sender, &owner);
}

TEST(RVDataRootEvents, AssignedQuestionsAskTheViewerAndItsHost) {
  // Without a root owner there is nobody to ask, so the answers are false and nothing is
  // dereferenced.
  TRVDataRootEvents none(nullptr);
  EXPECT_FALSE(none.IsOnCopyAssigned());
  EXPECT_FALSE(none.IsOnProgressAssigned());

  TFakeViewer viewer;
  TRVDataRootEvents e(&viewer, &viewer);
  // Asks again at every call, so changes to the viewer or host show up at once. The order matters
  // for the expected vectors: the four events the host knows come first, then progress and saving
  // an item.
  auto all = [&]() {
    return std::vector<bool>{e.IsOnCopyAssigned(),       e.IsOnReadHyperlinkAssigned(),
                             e.IsOnWriteHyperlinkAssigned(), e.IsOnReadMergeFieldAssigned(),
                             e.IsOnProgressAssigned(),   e.IsOnSaveItemToFileAssigned()};
  };
  EXPECT_EQ(all(), std::vector<bool>(6, false));
  viewer.assigned = {rvroeCopy, rvroeReadHyperlink, rvroeWriteHyperlink, rvroeReadMergeField, rvroeProgress,
                     rvroeSaveItemToFile};
  EXPECT_EQ(all(), std::vector<bool>(6, true));
  // A host decides the four events it knows of; progress and saving items are the viewer's alone.
  TFakeHost host;
  viewer.host = &host;
  // The viewer still has all six events assigned here, but a host that says no is enough to turn
  // the first four off.
  EXPECT_EQ(all(), (std::vector<bool>{false, false, false, false, true, true}));
  host.answer = true;
  EXPECT_EQ(all(), std::vector<bool>(6, true));
  viewer.assigned = {rvroeWriteHyperlink};
  // The host still says yes to its four questions, yet just the hyperlink writing event, the
  // third, is reported. An event known to the host therefore needs a yes from both the viewer and
  // the host.
  EXPECT_EQ(all(), (std::vector<bool>{false, false, true, false, false, false}));
}

TEST(RVDataRootEvents, AbstractOperationsRaiseOnThePlainHub) {
  // The base hub has no implementation for these operations, so a call raises instead of quietly
  // doing nothing. The arguments are mere placeholders.
  TRVDataRootEvents e(nullptr);
  UnicodeString s1, s2;
  TRVTag tag;
  Integer n = 0;
  bool b = false;
  EXPECT_THROW(e.ExecuteStyleTemplatesChange(), EAbstractError);
  EXPECT_THROW(e.DoCopy(), EAbstractError);
  EXPECT_THROW(e.ReadHyperlink(nullptr, s1, s2, rvlfRTF, n, tag, s1), EAbstractError);
  EXPECT_THROW(e.DoProgress(rvloRVFRead, rvpstgStarting, 0), EAbstractError);
  EXPECT_THROW(e.GetExtraDocXCode(rv_docxs_Settings, nullptr, 0, 0), EAbstractError);
  EXPECT_THROW(e.HTMLSaveImage(nullptr, 0, u"", 0, s1, b), EAbstractError);
  EXPECT_THROW(e.RVFPictureNeeded(u"", nullptr, 0, 0, false), EAbstractError);
}

// ---------------------------------------------------------------------------------------------
// Editor root

TEST(RVEditRoot, PropertiesAndEvents) {
  TRVEditRootProperties p;
  // The value -1 is the starting state, which keeps it distinct from a code of 0.
  EXPECT_EQ(p.AltCode, -1);
  EXPECT_EQ(p.CustomCaretInterval, 0);

  TRVEditRootEvents e;
  EXPECT_FALSE(e.IsCaretMoveLocked());
  e.LockOnCaretMove();
  EXPECT_TRUE(e.IsCaretMoveLocked());
  e.UnlockOnCaretMove();
  EXPECT_FALSE(e.IsCaretMoveLocked());

  TObject a, sender;
  std::string got;
  // Unlike the root's events, the caller names the sender here. Executing with no list made must
  // be harmless.
  e.ExecuteCaretMove(&sender);  // no lists yet
  TCustomRVDataEvents::RegisterEventHandler(&a, [&](TObject* s) { got += s == &sender ? "m" : "?"; },
                                            e.CaretMoveHandlers);
  TCustomRVDataEvents::RegisterEventHandler(&a, [&](TObject* s) { got += s == &sender ? "p" : "?"; },
                                            e.CurParaStyleChangeHandlers);
  TCustomRVDataEvents::RegisterEventHandler(&a, [&](TObject* s) { got += s == &sender ? "t" : "?"; },
                                            e.CurTextStyleChangeHandlers);
  e.ExecuteCaretMove(&sender);
  e.ExecuteCurParaStyleChange(&sender);
  e.ExecuteCurTextStyleChange(&sender);
  EXPECT_EQ(got, "mpt");
  TCustomRVDataEvents::UnregisterEventHandler(&a, e.CaretMoveHandlers);
  EXPECT_EQ(e.CaretMoveHandlers, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Layout services

namespace {
// Gives answers that differ from the neutral ones, so a result shows whether the call got through.
// Calls without a return value leave a note in the list instead.
struct TFakeFormatted : TObject, IRVFormattedData {
  std::vector<std::string> calls;
  Integer GetWidth() override { return 640; }
  TCanvas* GetFormatCanvasEx(TCanvas* def) override { return def; }
  // Adds 10 rather than setting a fixed number, which proves that the caller's variable arrives by
  // reference: 3 becomes 13.
  void DoCurrentTextStyleConversion(Integer& StyleNo, Integer, Integer, Integer, bool) override { StyleNo += 10; }
  bool GetForceFieldHighlight() override { return true; }
  void DoJump(Integer n) override { calls.push_back("jump" + std::to_string(n)); }
  void SetControlHint(const UnicodeString&) override { calls.push_back("hint"); }
  void SetCursor(TCursor) override { calls.push_back("cursor"); }
  bool AllowAnimation() override { return true; }
  TClass GetStandardDrawLineInfoClass(TCustomRVItemInfo*, TParaInfo*) override { return TObject::StaticClass(); }
  TRVFontInfoCache* CreateFontInfoCache(TCanvas*, TCanvas*) override { return nullptr; }
};
}  // namespace

TEST(RVLayoutServices, ADocumentWithoutAViewerGetsTheNeutralAnswers) {
  TObject plain;
  TCanvas* canvas = reinterpret_cast<TCanvas*>(&plain);  // never dereferenced
  Integer style = 3;
  EXPECT_EQ(RVGetFormattedData(&plain), nullptr);
  EXPECT_EQ(RVGetFormattedData(nullptr), nullptr);
  EXPECT_EQ(RVFormattedGetWidth(&plain), 0);
  EXPECT_EQ(RVFormattedGetFormatCanvasEx(&plain, canvas), nullptr);
  RVFormattedDoCurrentTextStyleConversion(&plain, style, 0, 0, 0, false);
  // The style number must come back unchanged when there is no formatted data to convert it.
  EXPECT_EQ(style, 3);
  EXPECT_FALSE(RVFormattedGetForceFieldHighlight(&plain));
  RVFormattedDoJump(&plain, 1);
  RVFormattedSetControlHint(&plain, u"h");
  RVFormattedSetCursor(nullptr, 0);
  EXPECT_FALSE(RVFormattedAllowAnimation(&plain));
  EXPECT_EQ(RVFormattedGetStandardDrawLineInfoClass(&plain, nullptr, nullptr), nullptr);
  EXPECT_EQ(RVFormattedCreateFontInfoCache(&plain, nullptr, nullptr), nullptr);

  TFakeFormatted f;
  // The services take a plain TObject and have to find the interface themselves. It is a second
  // base of the fake, so its address generally differs from the object's, and the next check
  // compares with a proper cast.
  TObject* asData = &f;
  EXPECT_EQ(RVGetFormattedData(asData), static_cast<IRVFormattedData*>(&f));
  EXPECT_EQ(RVFormattedGetWidth(asData), 640);
  EXPECT_EQ(RVFormattedGetFormatCanvasEx(asData, canvas), canvas);
  RVFormattedDoCurrentTextStyleConversion(asData, style, 0, 0, 0, false);
  EXPECT_EQ(style, 13);
  EXPECT_TRUE(RVFormattedGetForceFieldHighlight(asData));
  EXPECT_TRUE(RVFormattedAllowAnimation(asData));
  RVFormattedDoJump(asData, 7);
  RVFormattedSetControlHint(asData, u"h");
  RVFormattedSetCursor(asData, 0);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"jump7", "hint", "cursor"}));
  EXPECT_EQ(RVFormattedGetStandardDrawLineInfoClass(asData, nullptr, nullptr), TObject::StaticClass());
}

TEST(RVLayoutServices, PrinterContextNeverRaises) {
  // Null is an accepted result, as on a machine with no printer, so the test asks only that no
  // exception escapes. A context that was obtained has to be deleted here.
  HDC dc = nullptr;
  EXPECT_NO_THROW(dc = RVCreatePrinterDC());
  if (dc) DeleteDC(dc);
}
