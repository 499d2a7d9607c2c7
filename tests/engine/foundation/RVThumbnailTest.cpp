// Thumbnails: which pictures get them, their sizes, the resampling filter on flat, edge and
// one-pixel pictures, and the least-recently-used thumbnail cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "Classes.h"
#include "PictureFixtures.h"
#include "Metafile.h"
#include "Pictures.h"
#include "RVThumbCache.h"
#include "RVThumbMaker.h"

namespace {

std::unique_ptr<TBitmap> Flat(int w, int h, Byte b, Byte g, Byte r) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<Byte*>(bmp->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      row[x * 3] = b;
      row[x * 3 + 1] = g;
      row[x * 3 + 2] = r;
    }
  }
  return bmp;
}

bool AllPixels(TBitmap& bmp, Byte b, Byte g, Byte r) {
  for (int y = 0; y < bmp.GetHeight(); ++y) {
    auto* row = static_cast<const Byte*>(bmp.ScanLine(y));
    for (int x = 0; x < bmp.GetWidth(); ++x)
      if (row[x * 3] != b || row[x * 3 + 1] != g || row[x * 3 + 2] != r) return false;
  }
  return true;
}

TEST(RVThumbnailMaker, WhichPicturesGetThumbnails) {
  TRVThumbnailMaker maker;
  auto bmp = Flat(8, 8, 1, 2, 3);
  EXPECT_TRUE(maker.IsAllowedFor(bmp.get()));
  bmp->SetTransparent(true);
  EXPECT_FALSE(maker.IsAllowedFor(bmp.get()));
  EXPECT_EQ(maker.MakeThumbnail(bmp.get(), 4, 4), nullptr);
  TPngImage png;
  TBytesStream ps(PictureFixture("alpha.png"));
  png.LoadFromStream(&ps);
  EXPECT_EQ(maker.MakeThumbnail(&png, 8, 6), nullptr);  // transparent
  TIcon icon;
  TBytesStream is(PictureFixture("two.ico"));
  icon.LoadFromStream(&is);
  EXPECT_EQ(maker.MakeThumbnail(&icon, 16, 16), nullptr);
  TMetafile mf;
  TBytesStream ms(PictureFixture("shapes.emf"));
  mf.LoadFromStream(&ms);
  EXPECT_EQ(maker.MakeThumbnail(&mf, 20, 15), nullptr);
  TJPEGImage jpg;
  TBytesStream js(PictureFixture("small.jpg"));
  jpg.LoadFromStream(&js);
  std::unique_ptr<TBitmap> t(maker.MakeThumbnail(&jpg, 8, 4));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetPixelFormat(), pf24bit);
  // Its own size, and sizes of 0, give none.
  EXPECT_EQ(maker.MakeThumbnail(&jpg, 16, 8), nullptr);
  EXPECT_EQ(maker.MakeThumbnail(&jpg, 0, 8), nullptr);
  // Disallowing a class takes its pictures out.
  maker.DisallowThumbnailsFor(TJPEGImage::StaticClass());
  EXPECT_FALSE(maker.IsAllowedFor(&jpg));
  maker.AllowThumbnailsFor(TJPEGImage::StaticClass());
  EXPECT_TRUE(maker.IsAllowedFor(&jpg));
}

TEST(RVThumbnailMaker, EveryClassGivesTheThumbnailOfItsPixels) {
  // A JPEG, its 24-bit copy and a 32-bit copy give the same thumbnail.
  TRVThumbnailMaker maker;
  TJPEGImage jpg;
  TBytesStream js(PictureFixture("small.jpg"));
  jpg.LoadFromStream(&js);
  TBitmap b24, b32;
  b24.Assign(&jpg);
  b24.SetPixelFormat(pf24bit);
  b32.Assign(&b24);
  b32.SetPixelFormat(pf32bit);
  std::unique_ptr<TBitmap> a(maker.MakeThumbnail(&jpg, 7, 3)), b(maker.MakeThumbnail(&b24, 7, 3)),
      c(maker.MakeThumbnail(&b32, 7, 3));
  ASSERT_TRUE(a && b && c);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(std::memcmp(a->ScanLine(y), b->ScanLine(y), 21), 0) << y;
    EXPECT_EQ(std::memcmp(a->ScanLine(y), c->ScanLine(y), 21), 0) << y;
  }
  // Making a thumbnail of a bitmap leaves its file bytes as they were.
  TBitmap file;
  TBytesStream bs(PictureFixture("bitmap8.bmp"));
  file.LoadFromStream(&bs);
  std::unique_ptr<TBitmap> t(maker.MakeThumbnail(&file, 10, 8));
  ASSERT_NE(t, nullptr);
  TMemoryStream out;
  file.SaveToStream(&out);
  EXPECT_EQ(out.Bytes(), PictureFixture("bitmap8.bmp"));
}

TEST(RVThumbnailMaker, SizesAreCapped) {
  TRVThumbnailMaker maker;
  Integer w = 6000, h = 3000;
  maker.AdjustThumbnailSize(w, h);
  EXPECT_EQ(w, 3000);
  EXPECT_EQ(h, 1500);
  w = 2999;
  h = 3001;
  maker.AdjustThumbnailSize(w, h);
  EXPECT_EQ(w, 2998);  // 2999 * 3000 / 3001 = 2998.0
  EXPECT_EQ(h, 3000);
  auto bmp = Flat(100, 50, 9, 9, 9);
  std::unique_ptr<TBitmap> t(maker.MakeThumbnail(bmp.get(), 6000, 3000));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetWidth(), 3000);
  EXPECT_EQ(t->GetHeight(), 1500);
  // A picture over the cap is not enlarged past it.
  maker.SetMaxThumbnailSize(40);
  EXPECT_EQ(maker.MakeThumbnail(bmp.get(), 200, 100), nullptr);
}

TEST(RVThumbnailMaker, FlatPicturesStayFlatAtAnySize) {
  TRVThumbnailMaker maker;
  struct Row {
    int SW, SH, TW, TH;
  } rows[] = {
      {8, 8, 20, 20},    // enlarged
      {100, 100, 1, 1},  // to one pixel: the ratio of the sides, not a zero scale
      {1, 1, 10, 10},    // from one pixel: xscale 10, every weight on the pixel
      {1, 7, 10, 3},     {97, 3, 13, 1},  {5, 5, 4, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.SW << "x" << r.SH << " -> " << r.TW << "x" << r.TH);
    auto src = Flat(r.SW, r.SH, 128, 128, 128);
    std::unique_ptr<TBitmap> t(maker.MakeThumbnail(src.get(), r.TW, r.TH));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), r.TW);
    EXPECT_TRUE(AllPixels(*t, 128, 128, 128));
  }
}

TEST(RVThumbnailMaker, FilterShapesEdges) {
  // A black-and-white step keeps its ends and rings a little at the edge, as the cubic does.
  auto src = Flat(20, 1, 0, 0, 0);
  auto* row = static_cast<Byte*>(src->ScanLine(0));
  for (int x = 10; x < 20; ++x) row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = 255;
  auto t = Flat(39, 1, 0, 0, 0);
  RVResampleBitmap(*src, *t);
  auto* out = static_cast<const Byte*>(t->ScanLine(0));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[38 * 3], 255);
  for (int x = 1; x < 39; ++x) EXPECT_GE(out[x * 3] + 8, out[(x - 1) * 3]) << x;  // never falls back much
  // Exactly between the two halves, the value is half.
  EXPECT_NEAR(out[19 * 3], 128, 1);
}

// An owner that counts how often the cache asked it to free its thumbnail.
struct TOwner : TObject, IRVThumbnailOwner {
  int Freed = 0;
  TRVThumbnailCache* Cache = nullptr;
  void FreeThumbnailForCache() override {
    ++Freed;
    // Owners forget themselves when they free a thumbnail; the cache must cope.
    if (Cache) Cache->RemoveThumbnail(this);
  }
};

TEST(RVThumbnailCache, LeastRecentlyUsedOwnerIsEvicted) {
  TRVThumbnailCache cache;
  EXPECT_EQ(cache.MaxCount, 50);
  cache.MaxCount = 2;
  TOwner a, b, c;
  a.Cache = b.Cache = c.Cache = &cache;
  cache.AddThumbnail(&a);
  cache.AddThumbnail(&b);
  cache.AddThumbnail(&b);  // already listed: moves to the end, which it is
  cache.AddThumbnail(&c);
  EXPECT_EQ(a.Freed, 1);
  EXPECT_EQ(b.Freed, 0);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.IndexOf(&a), -1);
  // Re-adding b makes c the oldest.
  cache.AddThumbnail(&b);
  cache.AddThumbnail(&a);
  EXPECT_EQ(c.Freed, 1);
  EXPECT_EQ(b.Freed, 0);
  cache.RemoveThumbnail(&b);
  EXPECT_EQ(cache.Count(), 1);
  // 0 keeps nothing and frees nothing; below 0 does nothing.
  TRVThumbnailCache none;
  none.MaxCount = 0;
  none.AddThumbnail(&a);
  EXPECT_EQ(none.Count(), 0);
  none.MaxCount = -1;
  none.AddThumbnail(&a);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(a.Freed, 1);
}

}  // namespace
