// Picture holders and the picture cache: the three states of a holder, least-recently-used
// serialization, sharing, copying, and the stored properties of serialized pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "Classes.h"
#include "PictureFixtures.h"
#include "Picture.h"
#include "Pictures.h"
#include "RVGrCache.h"

namespace {

TBitmap* NewBitmap(int w, int h, TColor c = clRed) {
  auto* b = new TBitmap();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  b->Canvas()->Brush()->SetColor(c);
  b->Canvas()->FillRect(TRect(0, 0, w, h));
  return b;
}

bool Live(TRVGraphicHolder& h) { return h.GetGraphicAsIs() != nullptr; }

}  // namespace

// A bitmap class whose data never reads back.
class TUnreadableBitmap : public TBitmap {
  RV_DECLARE_CLASS(TUnreadableBitmap)
 public:
  void LoadFromStream(TStream*) override { throw EReadError("unreadable"); }
};
RV_IMPLEMENT_CLASS_CREATABLE(TUnreadableBitmap, TBitmap)

namespace {

TEST(RVGraphicCache, LeastRecentlyUsedPictureIsSerialized) {
  TRVGraphicCache cache;
  EXPECT_EQ(cache.MaxCount, 100);
  cache.MaxCount = 3;
  std::vector<std::unique_ptr<TRVGraphicHolder>> h;
  for (int i = 0; i < 4; ++i) {
    h.push_back(std::make_unique<TRVGraphicHolder>(&cache));
    h.back()->SetGraphic(NewBitmap(10 + i, 5));
  }
  EXPECT_FALSE(Live(*h[0]));
  EXPECT_TRUE(h[0]->IsSerialized());
  EXPECT_EQ(h[0]->GetWidth(), 10);  // the stored size
  EXPECT_EQ(h[0]->GetGraphicClass(), TBitmap::StaticClass());
  EXPECT_EQ(cache.Count(), 3);
  // Reading the first again re-creates it and serializes the second.
  TGraphic* g = h[0]->GetGraphic();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetWidth(), 10);
  EXPECT_EQ(static_cast<TBitmap*>(g)->Canvas()->GetPixel(3, 3), clRed);
  EXPECT_FALSE(Live(*h[1]));
  EXPECT_TRUE(Live(*h[2]) && Live(*h[3]));
  // Reading without moving keeps the order: the third is now the oldest.
  h[2]->GetGraphicEx(false);
  h[1]->GetGraphic();
  EXPECT_FALSE(Live(*h[2]));
  // Destroying a holder takes it out of the cache.
  h[3].reset();
  EXPECT_EQ(cache.Count(), 2);
}

TEST(RVGraphicCache, ZeroAndNegativeCountsKeepEverythingLive) {
  for (int max : {0, -1}) {
    SCOPED_TRACE(max);
    TRVGraphicCache cache;
    cache.MaxCount = max;
    TRVGraphicHolder a(&cache), b(&cache), c(&cache), d(&cache);
    for (TRVGraphicHolder* x : {&a, &b, &c, &d}) x->SetGraphic(NewBitmap(3, 3));
    EXPECT_EQ(cache.Count(), 0);
    for (TRVGraphicHolder* x : {&a, &b, &c, &d}) EXPECT_TRUE(Live(*x));
  }
}

TEST(RVGraphicCache, SharedHoldersAreNeverListedNorFree) {
  TRVGraphicCache cache;
  std::unique_ptr<TBitmap> pic(NewBitmap(4, 4));
  {
    TRVGraphicHolder h(&cache);
    h.SetShared(true);
    h.SetGraphic(pic.get());
    EXPECT_EQ(cache.Count(), 0);
    h.DeactivateGraphic(true);
    EXPECT_TRUE(Live(h));
    // A copy of a shared holder shares the very picture.
    TRVGraphicHolder copy(&cache);
    copy.Assign(&h);
    EXPECT_EQ(copy.GetGraphicAsIs(), pic.get());
    EXPECT_EQ(cache.Count(), 0);
  }
  EXPECT_EQ(pic->GetWidth(), 4);  // still alive
  // An own holder that becomes shared leaves the cache; becoming own again joins it.
  TRVGraphicHolder own(&cache);
  own.SetGraphic(NewBitmap(2, 2));
  EXPECT_EQ(cache.Count(), 1);
  own.SetShared(true);
  EXPECT_EQ(cache.Count(), 0);
  own.SetShared(false);
  EXPECT_EQ(cache.Count(), 1);
  delete own.GetGraphicAsIs();
  own.ReplaceGraphic(nullptr);
  EXPECT_EQ(cache.Count(), 0);
}

TEST(RVGraphicHolder, SavedBytesAreTheSameLiveOrSerialized) {
  TRVGraphicCache cache;
  TRVGraphicHolder h(&cache);
  auto* png = new TPngImage();
  TBytesStream in(PictureFixture("alpha.png"));
  png->LoadFromStream(&in);
  h.SetGraphic(png);
  TMemoryStream live, stored;
  h.SaveToStream(live, true);
  h.DeactivateGraphic(true);
  ASSERT_TRUE(h.IsSerialized());
  EXPECT_EQ(cache.Count(), 0);
  h.SaveToStream(stored, true);
  EXPECT_EQ(live.Bytes(), stored.Bytes());
  EXPECT_EQ(live.Bytes().substr(4), PictureFixture("alpha.png"));
  EXPECT_TRUE(h.GetTransparent());  // recorded while serialized
  EXPECT_FALSE(h.SupportsThumbnails());
  EXPECT_EQ(h.SaveToString().substr(0, 8), "89504E47");
  // An empty holder writes a length of 0.
  TRVGraphicHolder empty(&cache);
  TMemoryStream e;
  empty.SaveToStream(e, true);
  EXPECT_EQ(e.Bytes(), std::string(4, '\0'));
  EXPECT_TRUE(empty.IsEmpty());
  // A picture of no size counts as empty.
  TRVGraphicHolder zero(&cache);
  zero.SetGraphic(new TBitmap());
  EXPECT_TRUE(zero.IsEmpty());
}

TEST(RVGraphicHolder, TemporaryAccessLeavesStateAndCacheAlone) {
  TRVGraphicCache cache;
  cache.MaxCount = 3;
  TRVGraphicHolder a(&cache), b(&cache), c(&cache), d(&cache);
  a.SetGraphic(NewBitmap(5, 5));
  a.DeactivateGraphic(true);
  for (TRVGraphicHolder* x : {&b, &c, &d}) x->SetGraphic(NewBitmap(3, 3));
  TGraphic* g = nullptr;
  bool wasActive = true;
  a.GetGraphicTemporary(g, wasActive);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(wasActive);
  EXPECT_EQ(g->GetWidth(), 5);
  EXPECT_EQ(cache.Count(), 3);
  a.FinalizeGetGraphicTemporary(wasActive);
  EXPECT_TRUE(a.IsSerialized());
  for (TRVGraphicHolder* x : {&b, &c, &d}) EXPECT_TRUE(Live(*x));
}

TEST(RVGraphicHolder, SerializationKeepsTransparencySettings) {
  TRVGraphicCache cache;
  TRVGraphicHolder h(&cache);
  TBitmap* b = NewBitmap(6, 6);
  b->SetTransparent(true);
  b->SetTransparentColor(clLime);
  h.SetGraphic(b);
  h.DeactivateGraphic(true);
  EXPECT_EQ(h.GetTransparentMode(), tmFixed);
  EXPECT_EQ(h.GetTransparentColor(), clLime);
  auto* again = dynamic_cast<TBitmap*>(h.GetGraphic());
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->GetTransparent());
  EXPECT_EQ(again->GetTransparentMode(), tmFixed);
  EXPECT_EQ(again->GetTransparentColor(), clLime);
}

TEST(RVGraphicHolder, AssignCopiesEachState) {
  TRVGraphicCache cache;
  TRVGraphicHolder src(&cache);
  src.SetGraphic(NewBitmap(7, 2));
  // From a live picture: a picture of its own, listed.
  TRVGraphicHolder dst(&cache);
  dst.Assign(&src);
  ASSERT_TRUE(Live(dst));
  EXPECT_NE(dst.GetGraphicAsIs(), src.GetGraphicAsIs());
  EXPECT_EQ(dst.GetWidth(), 7);
  EXPECT_EQ(cache.Count(), 2);
  // From a serialized one: serialized too, with its stored properties and thumbnail flag.
  src.DeactivateGraphic(true);
  EXPECT_TRUE(src.SupportsThumbnails());
  TRVGraphicHolder ser(&cache);
  ser.Assign(&src);
  EXPECT_TRUE(ser.IsSerialized());
  EXPECT_TRUE(ser.SupportsThumbnails());
  EXPECT_EQ(ser.GetWidth(), 7);
  EXPECT_EQ(ser.GetGraphic()->GetHeight(), 2);
  // From an empty one: empty, and the old picture has left the cache.
  TRVGraphicHolder none(&cache);
  dst.Assign(&none);
  EXPECT_TRUE(dst.IsEmpty());
  EXPECT_EQ(cache.IndexOf(&dst), -1);
  TRVGraphicHolder x(&cache);
  TPicture notAHolder;
  EXPECT_THROW(x.Assign(&notAHolder), EConvertError);
}

TEST(RVGraphicHolder, PicturesThatCannotBeSerializedStayLiveAndListed) {
  TRVGraphicCache cache;
  cache.MaxCount = 3;
  // A GIF picture that has changed cannot be written again.
  auto* gif = new TWICImage();
  TBytesStream in(PictureFixture("small.gif"));
  gif->LoadFromStream(&in);
  gif->SetImageFormat(wifPng);
  gif->SetImageFormat(wifGif);
  TRVGraphicHolder a(&cache), b(&cache), c(&cache), d(&cache);
  a.SetGraphic(gif);
  b.SetGraphic(NewBitmap(2, 2));
  c.SetGraphic(NewBitmap(2, 2));
  d.SetGraphic(NewBitmap(2, 2));
  EXPECT_TRUE(Live(a));
  EXPECT_GE(cache.IndexOf(&a), 0);
  EXPECT_FALSE(Live(b));
  EXPECT_EQ(cache.IndexOf(&b), -1);
  // Data that the class cannot read raises from the getter, and the bytes stay.
  TRVGraphicHolder bad(&cache);
  bad.SetGraphic(new TUnreadableBitmap());
  static_cast<TBitmap*>(bad.GetGraphicAsIs())->SetSize(3, 3);
  bad.DeactivateGraphic(true);
  ASSERT_TRUE(bad.IsSerialized());
  EXPECT_THROW(bad.GetGraphic(), EReadError);
  EXPECT_TRUE(bad.IsSerialized());
  EXPECT_EQ(bad.GetWidth(), 3);
}

}  // namespace
