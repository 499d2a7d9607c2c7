// List styles: level kinds and defaults, marker fonts, equality with pictures compared byte for
// byte, list identifiers, searches, similarity, the component-stream codes and the INI keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Classes.h"
#include "ComponentStream.h"
#include "IniFiles.h"
#include "Picture.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVStyle.h"

namespace {

// One row for each list kind: what its predicates must answer and the name a new level of that
// kind shows.
struct TKindCase {
  TRVListType Kind;
  bool Numbering, VariableWidth, Font;
  const char16_t* DisplayName;
};

TEST(RVListLevel, KindPredicatesOverEveryKind) {
  // The three predicates are not the same question: the image-list counter counts like a numbered
  // kind, yet has neither a variable width nor a font, and the bullets use a font without
  // counting.
  const TKindCase cases[] = {
      {rvlstBullet, false, false, true, u"bullet 0/0/10"},
      {rvlstPicture, false, false, false, u"pic 0/0/10"},
      {rvlstImageList, false, false, false, u"image-list 0/0/10"},
      {rvlstDecimal, true, true, true, u"1,2,3 0/0/10"},
      {rvlstLowerAlpha, true, true, true, u"a,b,c 0/0/10"},
      {rvlstUpperAlpha, true, true, true, u"A,B,C 0/0/10"},
      {rvlstLowerRoman, true, true, true, u"i,ii,iii 0/0/10"},
      {rvlstUpperRoman, true, true, true, u"I,II,III 0/0/10"},
      {rvlstImageListCounter, true, false, false, u"image-list counter 0/0/10"},
      {rvlstUnicodeBullet, false, false, true, u"unicode bullet 0/0/10"},
  };
  TRVListLevelCollection levels(nullptr);
  for (const TKindCase& c : cases) {
    TRVListLevel* l = levels.Add();
    l->SetListType(c.Kind);
    SCOPED_TRACE(UnicodeToUTF8(GetEnumName(EnumInfo<TRVListType>(), c.Kind)));
    EXPECT_EQ(l->HasNumbering(), c.Numbering);
    EXPECT_EQ(l->HasVariableWidth(), c.VariableWidth);
    EXPECT_EQ(l->UsesFont(), c.Font);
    EXPECT_EQ(l->GetDisplayName(), c.DisplayName);
  }
  TRVListLevel* l = levels.GetItem(0);
  l->SetLeftIndent(24);
  l->SetMarkerIndent(-3);
  l->SetFirstIndent(12);
  // The three numbers are the left, marker and first-line indents in that order. The 10 in the
  // table above is the default first-line indent.
  EXPECT_EQ(l->GetDisplayName(), u"bullet 24/-3/12");
}

TEST(RVListLevel, NewLevelDefaultsAndLazyObjects) {
  TRVListLevelCollection levels(nullptr);
  TRVListLevel* l = levels.Add();
  EXPECT_EQ(l->ListType(), rvlstBullet);
  EXPECT_EQ(l->FormatString(), u"\u00B7");
  EXPECT_EQ(l->FormatStringW(), u"");
  EXPECT_EQ(l->LeftIndent(), 0);
  EXPECT_EQ(l->FirstIndent(), 10);
  EXPECT_EQ(l->MarkerIndent(), 0);
  EXPECT_EQ(l->MarkerAlignment(), rvmaLeft);
  EXPECT_EQ(l->StartFrom(), 1);
  EXPECT_EQ(l->ImageIndex(), 0);
  EXPECT_EQ(l->ImageList(), nullptr);
  EXPECT_EQ(l->Options(), (TRVListLevelOptions{rvloContinuous, rvloLevelReset}));
  EXPECT_FALSE(l->HasPicture());

  // Font and picture exist once read; an absent and a default font are equal.
  TRVListLevel* other = levels.Add();
  // FontIfAny only looks, while Font creates the object on first use. Code that must not change a
  // level, such as a comparison, has to use the first form.
  EXPECT_EQ(l->FontIfAny(), nullptr);
  TRVMarkerFont* f = l->Font();
  ASSERT_EQ(l->FontIfAny(), f);
  EXPECT_EQ(f->GetName(), u"Arial");
  EXPECT_EQ(f->GetSize(), 8);
  EXPECT_TRUE(f->IsDefault());
  // Reading the font gave this level an object the other one lacks. Equality must not depend on
  // that, so a default font counts as none.
  EXPECT_TRUE(l->IsSimpleEqual(other));
  f->SetStyle(TFontStyles{fsBold});
  EXPECT_FALSE(l->IsSimpleEqual(other));
  // Assigning null drops the font object, and the level is again as if its font had never been
  // read.
  l->SetFont(nullptr);
  EXPECT_EQ(l->FontIfAny(), nullptr);

  EXPECT_EQ(l->PictureIfAny(), nullptr);
  EXPECT_NE(l->Picture(), nullptr);
  EXPECT_FALSE(l->HasPicture()) << "an empty picture is no picture";
  // The picture object that now exists here but not in the other level must not make them differ
  // either.
  EXPECT_TRUE(l->IsSimpleEqual(other));
}

TEST(RVMarkerFont, DefaultAndEquality) {
  TRVMarkerFont a;
  EXPECT_TRUE(a.IsDefault());
  EXPECT_EQ(a.GetCharset(), DEFAULT_CHARSET);
  EXPECT_EQ(a.GetColor(), clWindowText);
  a.SetName(u"aRIAL");
  EXPECT_TRUE(a.IsDefault()) << "the name is compared without case";
  // Pitch and the letter case of the name do not count, while name, height, style, colour and
  // charset do. Each change is a lambda without captures, so it fits a plain function pointer.
  struct TCase {
    const char* What;
    void (*Change)(TFont&);
    bool Equal;
  } cases[] = {
      {"name in other case", [](TFont& f) { f.SetName(u"ARIAL"); }, true},
      {"pitch", [](TFont& f) { f.SetPitch(fpFixed); }, true},
      {"name", [](TFont& f) { f.SetName(u"Symbol"); }, false},
      {"height", [](TFont& f) { f.SetHeight(-20); }, false},
      {"style", [](TFont& f) { f.SetStyle(TFontStyles{fsItalic}); }, false},
      {"colour", [](TFont& f) { f.SetColor(clRed); }, false},
      {"charset", [](TFont& f) { f.SetCharset(SYMBOL_CHARSET); }, false},
  };
  for (const TCase& c : cases) {
    TRVMarkerFont base, changed;
    c.Change(changed);
    EXPECT_EQ(base.IsEqual(&changed), c.Equal) << c.What;
    // Equality is checked in both directions, so a comparison that treats the two fonts
    // differently would be noticed.
    EXPECT_EQ(changed.IsEqual(&base), c.Equal) << c.What;
  }
  TRVMarkerFont big;
  // The default is Arial at size 8, so one point more is enough to stop being the default.
  big.SetSize(9);
  EXPECT_FALSE(big.IsDefault());
}

TEST(RVListLevel, StartFromCountsOnlyForNumberedKinds) {
  TRVListLevelCollection levels(nullptr);
  TRVListLevel *a = levels.Add(), *b = levels.Add();
  // One level starts from 1, the default, and the other from 5. As bullets they are equal because
  // nothing is counted; once both are decimal the same difference matters.
  b->SetStartFrom(5);
  EXPECT_TRUE(a->IsSimpleEqual(b));
  a->SetListType(rvlstDecimal);
  b->SetListType(rvlstDecimal);
  EXPECT_FALSE(a->IsSimpleEqual(b));
  // Two levels that agree in everything score 5000 + 12 * 100, so the different start value costs
  // one step of 100.
  EXPECT_EQ(a->SimilarityValue(b), 5000 + 11 * 100);
}

// A 4x3 bitmap with one red pixel at x.
std::unique_ptr<TPicture> RedDotPicture(Integer x) {
  auto pic = std::make_unique<TPicture>();
  pic->Bitmap()->SetSize(4, 3);
  pic->Bitmap()->Canvas()->Brush()->SetColor(clWhite);
  pic->Bitmap()->Canvas()->FillRect(TRect(0, 0, 4, 3));
  // Two such pictures with a different x have the same class and size, and only their pixel bytes
  // tell them apart.
  pic->Bitmap()->Canvas()->SetPixel(x, 1, clRed);
  return pic;
}

TEST(RVListInfo, PicturesAreComparedByteForByte) {
  TRVStyle sheet;
  TRVListInfo *a = sheet.ListStyles()->Add(), *b = sheet.ListStyles()->Add();
  // Both lists get one picture level and the same identifier, so only the pictures can make them
  // differ.
  for (TRVListInfo* l : {a, b}) {
    l->Levels()->Add()->SetListType(rvlstPicture);
    l->SetListID(77);
  }
  // The temporary picture is destroyed at the end of this statement, yet the level still has one
  // on the next line: SetPicture copies, and the caller keeps its own object.
  a->Levels()->GetItem(0)->SetPicture(RedDotPicture(1).get());
  EXPECT_TRUE(a->Levels()->GetItem(0)->HasPicture());
  EXPECT_TRUE(a->Levels()->GetItem(0)->Picture()->Graphic()->GetTransparent()) << "an assigned picture is transparent";
  EXPECT_FALSE(a->IsSimpleEqual(b, false, false)) << "only one has a picture";
  b->Levels()->GetItem(0)->SetPicture(RedDotPicture(1).get());
  EXPECT_TRUE(a->IsSimpleEqual(b, false, false));
  b->Levels()->GetItem(0)->SetPicture(RedDotPicture(2).get());
  EXPECT_FALSE(a->IsSimpleEqual(b, false, false)) << "pictures differing in one pixel";
  // Assigning an empty picture frees the level's picture.
  TPicture empty;
  b->Levels()->GetItem(0)->SetPicture(&empty);
  EXPECT_EQ(b->Levels()->GetItem(0)->PictureIfAny(), nullptr);
}

TEST(RVListInfo, ListIdentifiers) {
  TRVStyle sheet;
  TRVListInfos* lists = sheet.ListStyles();
  TRVListInfo* a = lists->Add();
  a->Levels()->Add()->SetListType(rvlstDecimal);
  // Asking for the identifier draws one when there is none yet, so even reading it can change the
  // list. Later calls give the same number.
  EXPECT_NE(a->ListID(), 0);
  EXPECT_EQ(a->ListID(), a->ListID()) << "drawn once";

  TRVListInfo other(nullptr);
  // Assign copies levels and settings but not the identifier, which keeps two lists of one
  // document apart.
  other.Assign(a);
  EXPECT_TRUE(a->IsSimpleEqual(&other, false, true));
  EXPECT_NE(other.ListID(), a->ListID()) << "a copy takes its own identifier";
  EXPECT_FALSE(a->IsSimpleEqualEx(&other, nullptr)) << "identifiers count for merging";
  EXPECT_EQ(lists->FindSuchStyle(&other, false), 0) << "find-or-add ignores identifiers";

  // With this flag set on the collection, Assign takes the identifier over too. It is meant to be
  // on only around a copy that must keep its identity, and fresh, assigned after it is off, gets
  // its own number.
  lists->FVazeVedaAllowAssignListID = true;
  TRVListInfo* copy = lists->Add();
  copy->Assign(a);
  EXPECT_EQ(copy->ListID(), a->ListID());
  lists->FVazeVedaAllowAssignListID = false;
  TRVListInfo* fresh = lists->Add();
  fresh->Assign(a);
  EXPECT_NE(fresh->ListID(), a->ListID());

  // The identifier travels in component streams as "LstID".
  TMemoryStream stream;
  WriteComponentToStream(stream, &sheet);
  EXPECT_NE(stream.Bytes().find("LstID"), std::string::npos);
  // Writing left the position at the end of the stream, so it has to go back to the start before
  // reading.
  stream.SetPosition(0);
  TRVStyle back;
  ReadComponentFromStream(stream, &back);
  ASSERT_EQ(back.ListStyles()->Count(), 3);
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(back.ListStyles()->GetItem(i)->ListID(), lists->GetItem(i)->ListID()) << i;

  // A global switch, turned off again directly after the write and before any check, so that no
  // failure can leave it on for other tests.
  RVNoListIDsInStreams = true;
  TMemoryStream without;
  WriteComponentToStream(without, &sheet);
  RVNoListIDsInStreams = false;
  EXPECT_EQ(without.Bytes().find("LstID"), std::string::npos);
}

TEST(RVListInfo, SearchesAndNumbering) {
  TRVStyle sheet;
  TRVListInfos* lists = sheet.ListStyles();
  TRVListInfo empty(nullptr);
  // With no levels there is none that fails to be numbered, so AllNumbered is true while
  // HasNumbering is false. Callers that mean "is a numbered list" have to ask the second question.
  EXPECT_TRUE(empty.AllNumbered());
  EXPECT_FALSE(empty.HasNumbering());

  TRVListLevelCollection levels(nullptr);
  levels.Add()->SetListType(rvlstUpperRoman);
  levels.Add()->SetListType(rvlstBullet);
  // The last argument decides whether a missing style is added. Without it the search answers -1
  // and leaves the collection as it was.
  EXPECT_EQ(lists->FindStyleWithLevels(&levels, u"Roman", false), -1);
  ASSERT_EQ(lists->FindStyleWithLevels(&levels, u"Roman", true), 0);
  TRVListInfo* added = lists->GetItem(0);
  EXPECT_EQ(added->StyleName(), u"Roman");
  EXPECT_TRUE(added->OneLevelPreview());
  EXPECT_FALSE(added->Standard());
  // One Roman level and one bullet: the style has numbering, but not all of its levels do.
  EXPECT_TRUE(added->HasNumbering());
  EXPECT_FALSE(added->AllNumbered());
  EXPECT_TRUE(added->HasVariableWidth());
  // The search goes by the levels alone. The style named Roman is found under another name, and no
  // second one is added.
  EXPECT_EQ(lists->FindStyleWithLevels(&levels, u"Other", true), 0);

  TRVListInfo probe(nullptr);
  probe.Levels()->Add()->SetListType(rvlstDecimal);
  EXPECT_EQ(lists->FindSuchStyle(&probe, false), -1);
  EXPECT_EQ(lists->FindSuchStyle(&probe, true), 1);
  EXPECT_EQ(lists->Count(), 2);
  // An index past the end raises; it does not return null.
  EXPECT_THROW(lists->GetItem(5), EListError);
}

// The sheet's merge of list styles: equal identifiers are needed to reuse a list, each existing
// numbered list serves one incoming list, and copies keep the incoming identifiers.
TEST(RVListInfo, SheetMergesListStyles) {
  TRVStyle sheet;
  TRVListInfo* existing = sheet.ListStyles()->Add();
  existing->Levels()->Add()->SetListType(rvlstDecimal);
  existing->SetListID(100);
  TRVListInfos incoming(TRVListInfo::StaticClass(), nullptr);
  for (Integer id : {100, 100, 200}) {
    TRVListInfo* l = incoming.Add();
    // Assign comes first, as the copy has an identifier of its own after it; the wanted number is
    // then set explicitly.
    l->Assign(existing);
    l->SetListID(id);
  }
  TRVIntegerList map;
  // The map receives, for each incoming list, the index of the list in the sheet that now stands
  // for it. The first one reuses index 0, and the two others are appended as 1 and 2.
  sheet.ListStyles()->MergeWith(&incoming, rvs_merge_SmartMerge, &map, nullptr, nullptr);
  ASSERT_EQ(map.Count(), 3);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 1) << "a numbered list is reused once";
  EXPECT_EQ(map[2], 2) << "another identifier is another list";
  ASSERT_EQ(sheet.ListStyles()->Count(), 3);
  EXPECT_EQ(sheet.ListStyles()->GetItem(1)->ListID(), 100);
  EXPECT_EQ(sheet.ListStyles()->GetItem(2)->ListID(), 200);
  // Lists added by a merge are not marked as standard styles.
  EXPECT_FALSE(sheet.ListStyles()->GetItem(2)->Standard());

  // In this mode the third incoming list finds index 2, the copy made by the first merge, which
  // shares its levels and the identifier 200.
  sheet.ListStyles()->MergeWith(&incoming, rvs_merge_Map, &map, nullptr, nullptr);
  EXPECT_EQ(map[2], 2) << "the most similar list";
}

TEST(RVListInfo, SimilarityOfStylesOfDifferentLength) {
  TRVListInfo three(nullptr), one(nullptr);
  for (TRVListType k : {rvlstDecimal, rvlstLowerAlpha, rvlstBullet}) three.Levels()->Add()->SetListType(k);
  one.Levels()->Add()->Assign(three.Levels()->GetItem(0));
  // The identifiers are made equal first; the change of 1 further down then shows what that
  // equality alone is worth.
  one.SetListID(three.ListID());
  const Integer level = three.Levels()->GetItem(0)->SimilarityValue(one.Levels()->GetItem(0));
  EXPECT_EQ(level, 5000 + 12 * 100);
  // With a level score of 6200 the total is 50 + 100 + 6200 - 200 = 6150. When the identifiers
  // differ the 50 is lost and 6100 remains, so an equal identifier only breaks ties between lists
  // that are otherwise alike.
  EXPECT_EQ(three.SimilarityValue(&one), 50 + 100 + level - 200);
  one.SetListID(three.ListID() + 1);
  EXPECT_EQ(three.SimilarityValue(&one), 100 + level - 200);
}

TEST(RVListInfo, UnitsAndImageListReferences) {
  TRVStyle sheet;
  TRVListLevel* l = sheet.ListStyles()->Add()->Levels()->Add();
  l->SetLeftIndent(24);
  l->SetFirstIndent(12);
  l->SetMarkerIndent(6);
  // At 96 pixels and 1440 twips to the inch one pixel is 15 twips, so 24, 12 and 6 become 360, 180
  // and 90.
  sheet.ConvertToDifferentUnits(rvstuTwips);
  EXPECT_EQ(l->LeftIndent(), 360);
  EXPECT_EQ(l->FirstIndent(), 180);
  EXPECT_EQ(l->MarkerIndent(), 90);

  TComponent images, others;
  l->SetImageList(&images);
  // Only references to the component passed are cleared; asking for another one leaves the level's
  // image list in place.
  sheet.ListStyles()->RemoveImageListReferences(&others);
  EXPECT_EQ(l->ImageList(), &images);
  sheet.ListStyles()->RemoveImageListReferences(&images);
  EXPECT_EQ(l->ImageList(), nullptr);

  // An image list that goes is dropped by every level of the sheet that used it.
  TRVListLevel* copy = sheet.ListStyles()->Add()->Levels()->Add();
  {
    // gone is destroyed at the closing brace while two levels still point to it. One of them got
    // the reference through Assign, so copying has to arrange for the notice as well, or that
    // level would keep a dangling pointer.
    TComponent gone;
    l->SetImageList(&gone);
    copy->Assign(l);
    EXPECT_EQ(copy->ImageList(), &gone);
  }
  EXPECT_EQ(l->ImageList(), nullptr);
  EXPECT_EQ(copy->ImageList(), nullptr);
}

// Document data that answers image lists by tag, as a document's root events do.
class TImageListSource : public TPersistent, public IRVFImageListSource {
 public:
  // Stands in for a document: it notes the tag it was asked for and returns whatever component the
  // test prepared.
  TComponent* RVFImageListNeeded(Integer ImageListTag) override {
    Asked = ImageListTag;
    return Answer;
  }
  // The value -1 means that no tag has been asked for yet.
  Integer Asked = -1;
  TComponent* Answer = nullptr;
};

TEST(RVListInfo, ComponentStreamCodesAndImageListTags) {
  TRVStyle sheet;
  TRVListInfo* list = sheet.ListStyles()->Add();
  TRVListLevel* l = list->Levels()->Add();
  l->SetListType(rvlstDecimal);
  l->SetFormatString(u"%d.\u2013");
  l->SetFormatStringW(u"\u2022");
  TComponent images;
  images.SetTag(7);
  l->SetImageList(&images);

  TImageListSource writing;
  // With document data set, the level writes the image list's tag, 7, and not a reference to the
  // component. The data is taken off again after the write, so the last write of this test runs
  // without it.
  sheet.ListStyles()->FRVData = &writing;
  TMemoryStream stream;
  WriteComponentToStream(stream, &sheet);
  sheet.ListStyles()->FRVData = nullptr;
  // In the component stream a property is a length byte and its name, then a type byte, here 6 for
  // a short string, a length byte and the text. FormatStringCodeW has 17 letters, hence \x11, and
  // the four UTF-16 units of "%d.–" make 16 digits, hence \x10.
  const std::string bytes = stream.Bytes();
  // The templates as four hexadecimal digits per UTF-16 unit, in 8-bit string values.
  EXPECT_NE(bytes.find(std::string("\x11" "FormatStringCodeW\x06\x10" "00250064002E2013")), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\x11" "FormatStringWCode\x06\x04" "2022")), std::string::npos);
  EXPECT_NE(bytes.find("ILTag"), std::string::npos);
  EXPECT_EQ(bytes.find("ImageList"), std::string::npos) << "inside a document the tag stands for the image list";

  TRVStyle back;
  TImageListSource reading;
  TComponent found;
  reading.Answer = &found;
  // The source has to be in place before reading starts, since the tag is turned into a component
  // while the level is being read.
  back.ListStyles()->FRVData = &reading;
  stream.SetPosition(0);
  ReadComponentFromStream(stream, &back);
  const TRVListLevel* r = back.ListStyles()->GetItem(0)->Levels()->GetItem(0);
  EXPECT_EQ(reading.Asked, 7);
  EXPECT_EQ(r->ImageList(), &found);
  EXPECT_EQ(r->FormatString(), l->FormatString());
  EXPECT_EQ(r->FormatStringW(), l->FormatStringW());

  // The older 8-bit code: hexadecimal pairs of text in the system code page (1252).
  std::string old = bytes;
  const std::string newer = std::string("\x11" "FormatStringCodeW\x06\x10" "00250064002E2013");
  // Name and value carry their own lengths, so the bytes can be replaced by a shorter entry and
  // the rest of the stream still reads. E9, 29 and 96 are é, a closing bracket and an en dash in
  // code page 1252.
  old.replace(old.find(newer), newer.size(), std::string("\x10" "FormatStringCode\x06\x06" "E92996"));
  TBytesStream oldStream(old);
  TRVStyle fromOld;
  fromOld.ListStyles()->FRVData = &reading;
  ReadComponentFromStream(oldStream, &fromOld);
  EXPECT_EQ(fromOld.ListStyles()->GetItem(0)->Levels()->GetItem(0)->FormatString(), u"\u00E9)\u2013");

  // A bullet "·" writes no code at all.
  l->SetFormatString(u"\u00B7");
  TMemoryStream plain;
  WriteComponentToStream(plain, &sheet);
  EXPECT_EQ(plain.Bytes().find("FormatStringCodeW"), std::string::npos);
}

UnicodeString KeyValue(TMemIniFile& ini, const UnicodeString& key) { return ini.ReadString(u"S", key, u"<none>"); }

TEST(RVListInfo, INIKeysAndRoundTrip) {
  TRVStyle sheet;
  TRVListInfos* lists = sheet.ListStyles();
  // Two lists without levels come first, so the third has index 2 and a mistake in the numbering
  // of the keys would show.
  lists->Add();
  lists->Add();
  TRVListInfo* third = lists->Add();
  third->SetStyleName(u"Pictures");
  third->SetListID(4242);
  third->SetOneLevelPreview(true);
  TRVListLevel* l0 = third->Levels()->Add();
  l0->SetListType(rvlstPicture);
  l0->SetPicture(RedDotPicture(3).get());
  // Compared with the default options this set lacks rvloLevelReset and adds legal numbering. The
  // file therefore gets LevelReset0=No but no Continuous key.
  l0->SetOptions(TRVListLevelOptions{rvloContinuous, rvloLegalStyleNumbering});
  TRVListLevel* l1 = third->Levels()->Add();
  l1->SetListType(rvlstUnicodeBullet);
  l1->SetFormatStringW(u"\u25A0");
  l1->Font()->SetName(u"Symbol");
  l1->SetLeftIndent(30);
  l1->SetMarkerAlignment(rvmaCenter);

  TMemIniFile ini(u"");
  lists->SaveToINI(&ini, u"S");
  EXPECT_EQ(KeyValue(ini, u"ListCount"), u"3");
  EXPECT_EQ(KeyValue(ini, u"ListLevelsCount2"), u"2");
  EXPECT_EQ(KeyValue(ini, u"ListStyleName2"), u"Pictures");
  EXPECT_EQ(KeyValue(ini, u"ListListId2"), u"4242");
  EXPECT_EQ(KeyValue(ini, u"List2LvlListType0"), u"1");
  EXPECT_EQ(KeyValue(ini, u"List2LvlGraphicClass0"), u"TBitmap");
  // In the key the 2 is the list, the first 0 the level and the last 0 the piece of the long
  // string, because pictures are stored as hexadecimal text cut into pieces.
  UnicodeString hex = KeyValue(ini, u"List2LvlPicture0_0");
  EXPECT_EQ(hex.substr(0, 4), u"424D") << "the bitmap's own bytes, \"BM\" first";
  EXPECT_EQ(KeyValue(ini, u"List2LvlLevelReset0"), u"No");
  EXPECT_EQ(KeyValue(ini, u"List2LvlContinuous0"), u"<none>") << "defaults are left out";
  EXPECT_EQ(KeyValue(ini, u"List2LvlFormatStringW1"), u"25A0");
  // The height is the default 8 points at 96 dots per inch: 8 * 96 / 72 = 10.67, rounded to 11 and
  // negative for a character height.
  EXPECT_EQ(KeyValue(ini, u"List2LvlFont1"), u"Symbol,-11,,0,clWindowText,1");
  // The font of level 0 was never read, so no font object exists and no key is written.
  EXPECT_EQ(KeyValue(ini, u"List2LvlFont0"), u"<none>");
  EXPECT_EQ(KeyValue(ini, u"List0LevelsCount"), u"<none>");

  TRVStyle back;
  // The list added here must disappear: loading replaces the collection, and three lists are
  // expected, not four.
  back.ListStyles()->Add();
  back.ListStyles()->LoadFromINI(&ini, u"S");
  ASSERT_EQ(back.ListStyles()->Count(), 3);
  const TRVListInfo* r = back.ListStyles()->GetItem(2);
  EXPECT_EQ(r->StyleName(), u"Pictures");
  EXPECT_EQ(r->ListID(), 4242);
  ASSERT_EQ(r->Levels()->Count(), 2);
  EXPECT_TRUE(r->Levels()->GetItem(0)->HasPicture());
  EXPECT_EQ(r->Levels()->GetItem(0)->Options(), TRVListLevelOptions{rvloContinuous}) << "legal numbering is not kept";
  // Legal numbering does not survive the file, so it is taken out of the original before the two
  // lists are compared.
  l0->SetOptions(TRVListLevelOptions{rvloContinuous});
  EXPECT_TRUE(r->IsSimpleEqual(third, false, false));
  // The first list was never given a name, so its name reads back as the default.
  EXPECT_EQ(back.ListStyles()->GetItem(0)->StyleName(), u"List Style");
}

TEST(RVListInfo, DamagedINIValues) {
  TMemIniFile ini(u"");
  // One list with three levels, each damaged in its own way: an unknown kind and graphic class,
  // bytes that are no bitmap, and a code of three digits. Only the last raises; the others fall
  // back to a default or to no picture.
  ini.WriteInteger(u"S", u"ListCount", 1);
  ini.WriteInteger(u"S", u"ListLevelsCount0", 3);
  ini.WriteString(u"S", u"List0LvlListType0", u"99");
  ini.WriteString(u"S", u"List0LvlGraphicClass0", u"TNoSuchGraphic");
  ini.WriteString(u"S", u"List0LvlPicture0_0", u"424D00");
  ini.WriteString(u"S", u"List0LvlGraphicClass1", u"TBitmap");
  ini.WriteString(u"S", u"List0LvlPicture1_0", u"00112233");
  ini.WriteString(u"S", u"List0LvlFormatStringW2", u"25A");
  TRVListInfos lists(TRVListInfo::StaticClass(), nullptr);
  // The message is checked as well as the type, so the exception is caught by hand. FAIL leaves
  // the test at once if nothing is raised.
  try {
    lists.LoadFromINI(&ini, u"S");
    FAIL() << "an odd byte count in FormatStringW is refused";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Can't perform Unicode operation");
  }
  // The levels read before the exception stay in the collection, so a caller that catches it is
  // left with a partly loaded list.
  const TRVListLevelCollection* levels = lists.GetItem(0)->Levels();
  ASSERT_EQ(levels->Count(), 3);
  EXPECT_EQ(levels->GetItem(0)->ListType(), rvlstBullet) << "a kind outside the type reads as the default";
  EXPECT_FALSE(levels->GetItem(0)->HasPicture()) << "an unknown class";
  EXPECT_FALSE(levels->GetItem(1)->HasPicture()) << "bytes that are no bitmap";
}

}  // namespace

namespace {

// The map a smart merge of Incoming into the sheet's list styles gives.
std::vector<Integer> SmartMergeMap(TRVStyle& Sheet, TRVListInfos& Incoming) {
  TRVIntegerList map;
  Sheet.ListStyles()->MergeWith(&Incoming, rvs_merge_SmartMerge, &map, nullptr, nullptr);
  // The map is copied into a vector so that two maps can be compared, and printed on a failure, as
  // a whole.
  std::vector<Integer> got;
  for (Integer i = 0; i < map.Count(); ++i) got.push_back(map[i]);
  return got;
}

// Smart merges of many list styles, among them near twins (one property apart) and exact twins
// (the same identifier): the map and the styles added are those of the plain merge, which for
// each incoming style takes the style at its own index when that fits, else the first that fits
// in the whole collection (copies made by the merge included), a numbered list serving one
// incoming list only.
TEST(RVListInfo, SmartMergeOfManyListsIsThePlainMerge) {
  // The seed is fixed, and the numbers come straight from the generator through a remainder. The
  // standard fixes the output of mt19937 but not that of its distributions, so a failing round can
  // be repeated on any platform.
  std::mt19937 rng(8086);
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  // A list from a few shapes, then perhaps one property changed.
  auto makeList = [&](TRVListInfo* l) {
    const int levels = 1 + pick(2);
    for (int k = 0; k < levels; ++k) {
      TRVListLevel* lv = l->Levels()->Add();
      lv->SetListType(pick(4) == 0 ? rvlstBullet : rvlstDecimal);
      lv->SetStartFrom(1);
      lv->SetLeftIndent(24 * (k + 1));
    }
    // Six identifiers for up to 89 lists make many exact twins, which is where reusing a list once
    // or twice makes a difference.
    l->SetListID(1 + pick(6));
    // Values 0 to 5 each change one property and make a near twin; 6 and 7 leave the list as
    // built.
    switch (pick(8)) {
      case 0: l->Levels()->GetItem(0)->SetStartFrom(2); break;
      case 1: l->Levels()->GetItem(0)->SetFormatString(u"%0:s)"); break;
      case 2: l->Levels()->GetItem(0)->SetMarkerIndent(5); break;
      case 3: l->Levels()->GetItem(0)->SetOptions({rvloContinuous}); break;
      case 4: l->SetOneLevelPreview(true); break;
      case 5: l->Levels()->GetItem(0)->Font()->SetSize(14); break;
      default: break;
    }
  };
  // An assertion that fails leaves the test at once: the switch is reset however it ends.
  struct TNeverMergeReset {
    ~TNeverMergeReset() { RVNeverMergeNumberedLists = false; }
  } neverMergeReset;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // Rounds 9, 19 and so on to 59 run with the switch on, so both settings are checked against
    // the same plain merge.
    RVNeverMergeNumberedLists = round % 10 == 9;
    TRVStyle sheet, plain;
    TRVListInfos incoming(TRVListInfo::StaticClass(), nullptr);
    const int existing = pick(30), coming = 1 + pick(60);
    for (int i = 0; i < existing; ++i) makeList(sheet.ListStyles()->Add());
    for (int i = 0; i < coming; ++i) makeList(incoming.Add());
    // The second sheet must start with the same identifiers. Without the flag each assigned list
    // would draw its own, and no incoming list would match it.
    plain.ListStyles()->FVazeVedaAllowAssignListID = true;
    plain.ListStyles()->Assign(sheet.ListStyles());
    plain.ListStyles()->FVazeVedaAllowAssignListID = false;
    // The plain merge.
    TRVListInfos* p = plain.ListStyles();
    std::vector<Integer> wantMap;
    // The indices of numbered lists that already serve an incoming list. Bullet lists are never
    // entered, so any number of incoming lists can share one.
    std::vector<Integer> used;
    for (Integer i = 0; i < incoming.Count(); ++i) {
      TRVListInfo* s = incoming.GetItem(i);
      auto fits = [&](Integer j) {
        return std::find(used.begin(), used.end(), j) == used.end() && p->GetItem(j)->IsSimpleEqualEx(s, nullptr);
      };
      Integer index = -1;
      // With the switch on, a numbered incoming list skips the search and is always appended, even
      // next to an exact twin.
      if (!(RVNeverMergeNumberedLists && s->HasNumbering())) {
        // The list at the same index has priority over an earlier one that also fits. Count is
        // read again on every pass because copies appended below can serve later incoming lists.
        if (i < p->Count() && fits(i)) index = i;
        for (Integer j = 0; j < p->Count() && index < 0; ++j)
          if (fits(j)) index = j;
      }
      if (index < 0) {
        TRVListInfo* copy = p->Add();
        copy->Assign(s);
        // The flag is off by now, so Assign leaves the copy without the incoming identifier and it
        // has to be set here.
        copy->SetListID(s->ListID());
        index = copy->Index();
      }
      wantMap.push_back(index);
      if (s->HasNumbering()) used.push_back(index);
    }
    EXPECT_EQ(SmartMergeMap(sheet, incoming), wantMap);
    // The loop below indexes both collections, so different counts have to end the test here.
    ASSERT_EQ(sheet.ListStyles()->Count(), p->Count());
    for (Integer j = 0; j < p->Count(); ++j) {
      EXPECT_TRUE(sheet.ListStyles()->GetItem(j)->IsSimpleEqual(p->GetItem(j), false, false)) << j;
      EXPECT_EQ(sheet.ListStyles()->GetItem(j)->ListID(), p->GetItem(j)->ListID()) << j;
    }
    // One failing round is enough to look into; going on would bury it under the failures of later
    // rounds.
    if (HasFailure()) break;
  }
}

// The identifier of a list as it stands: 0 while none is drawn (asking ListID would draw one).
Integer IdAsItStands(const TRVListInfo* List) {
  // The start value -1 is neither "none" nor a drawn identifier, so it would show if MergeLazyId
  // wrote nothing.
  Integer id = -1;
  List->MergeLazyId(id);
  return id;
}

// Smart merge draws an identifier only where a comparison needs one, in the order the
// comparisons come: the incoming list is compared with the lists that may equal it (the same
// levels), each comparison drawing the existing list's identifier and then the incoming one's
// when they have none. A list that no comparison reaches keeps none.
TEST(RVListInfo, SmartMergeDrawsIdentifiersWhereAComparisonNeedsThem) {
  auto level = [](TRVListInfo* l, TRVListType type) {
    TRVListLevel* lv = l->Levels()->Add();
    lv->SetListType(type);
    lv->SetFormatString(u"%0:s.");
  };
  TRVStyle sheet;
  TRVListInfos* lists = sheet.ListStyles();
  level(lists->Add(), rvlstDecimal);    // 0: as the incoming list
  level(lists->Add(), rvlstLowerAlpha);  // 1: other levels
  level(lists->Add(), rvlstDecimal);    // 2: as the incoming list
  TRVListInfos incoming(TRVListInfo::StaticClass(), nullptr);
  level(incoming.Add(), rvlstDecimal);
  // The expected identifiers are found by drawing three numbers from the same generator. The seed
  // is then set again so that the merge meets the same three, and no other draw may come between
  // the reset and the merge.
  RandSeed(7);
  std::vector<Integer> draws;
  for (int i = 0; i < 3; ++i) draws.push_back(RVRandom(2147483647));
  RandSeed(7);
  TRVIntegerList map;
  lists->MergeWith(&incoming, rvs_merge_SmartMerge, &map, nullptr, nullptr);
  ASSERT_EQ(map.Count(), 1);
  // The incoming list equals lists 0 and 2 in its levels, but each freshly drawn identifier
  // differs, so neither fits and a copy is appended at 3.
  EXPECT_EQ(map[0], 3) << "a list of another identifier is another list";
  // The order of the draws is the order of the comparisons: list 0 first, then the incoming list,
  // which keeps its number from then on, and list 2 last.
  EXPECT_EQ(IdAsItStands(lists->GetItem(0)), draws[0]);
  EXPECT_EQ(IdAsItStands(incoming.GetItem(0)), draws[1]);
  EXPECT_EQ(IdAsItStands(lists->GetItem(2)), draws[2]);
  EXPECT_EQ(IdAsItStands(lists->GetItem(1)), 0) << "no comparison reached it";
  EXPECT_EQ(IdAsItStands(lists->GetItem(3)), draws[1]) << "the copy is the incoming list";
}

// Random merges of lists with and without identifiers: the map, the lists appended and every
// identifier drawn (which and in what order) are those of a plain walk that compares each
// incoming list with every list of its merge hash in index order (after the list at its own
// index, which is compared first whatever its levels).
TEST(RVListInfo, SmartMergeOfListsWithoutIdentifiersIsThePlainWalk) {
  std::mt19937 rng(4711);
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  // A list is described by numbers so that it can be built twice. Comparing can draw identifiers
  // and so change the lists, and the plain walk and the merge therefore each need their own set.
  // An Id of 0 means that none is set.
  struct TShape {
    int Kind, Id;
  };
  auto build = [](TRVListInfo* l, const TShape& s) {
    TRVListLevel* lv = l->Levels()->Add();
    // The four kinds give four different levels: 0 is a bullet and 2 a decimal level without
    // indent, 1 is a decimal level and 3 a bullet with an indent of 12.
    lv->SetListType(s.Kind % 3 == 0 ? rvlstBullet : rvlstDecimal);
    lv->SetLeftIndent(12 * (s.Kind % 2));
    if (s.Id) l->SetListID(s.Id);
  };
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE(round);
    std::vector<TShape> existing(size_t(pick(40))), coming(size_t(1 + pick(40)));
    // About one list in three has no identifier, and the others share the numbers 1 to 5, so that
    // matches, mismatches and draws all occur often.
    for (auto* shapes : {&existing, &coming})
      for (TShape& s : *shapes) s = {pick(4), pick(3) == 0 ? 0 : 1 + pick(5)};
    TRVStyle sheet, plain;
    TRVListInfos incoming(TRVListInfo::StaticClass(), nullptr), plainIncoming(TRVListInfo::StaticClass(), nullptr);
    for (const TShape& s : existing) build(sheet.ListStyles()->Add(), s), build(plain.ListStyles()->Add(), s);
    for (const TShape& s : coming) build(incoming.Add(), s), build(plainIncoming.Add(), s);

    // The generator is set to the same seed here and again before the real merge. The identifiers
    // agree only if both make the same draws in the same order.
    RandSeed(unsigned(round));
    TRVListInfos* p = plain.ListStyles();
    std::vector<Integer> wantMap, used;
    for (Integer i = 0; i < plainIncoming.Count(); ++i) {
      TRVListInfo* s = plainIncoming.GetItem(i);
      // The list of used indices is looked at first, because the comparison after it may draw
      // identifiers; swapping the two would add draws the merge does not make.
      auto fits = [&](Integer j) {
        return std::find(used.begin(), used.end(), j) == used.end() && p->GetItem(j)->IsSimpleEqualEx(s, nullptr);
      };
      size_t hash = 0, other = 0;
      s->MergeHash(hash);
      Integer index = -1;
      if (i < p->Count() && fits(i)) index = i;
      // A list with another hash is passed over without a comparison, so it draws nothing. fits
      // stands last in the condition for that reason.
      for (Integer j = 0; j < p->Count() && index < 0; ++j)
        if (p->GetItem(j)->MergeHash(other) && other == hash && fits(j)) index = j;
      if (index < 0) {
        TRVListInfo* copy = p->Add();
        copy->Assign(s);
        // Asking s for its ListID would draw one where it has none. TakeListIdFrom hands the
        // identifier over as it stands, so this step adds no draw of its own.
        copy->TakeListIdFrom(s);
        index = copy->Index();
      }
      wantMap.push_back(index);
      if (s->HasNumbering()) used.push_back(index);
    }
    RandSeed(unsigned(round));
    EXPECT_EQ(SmartMergeMap(sheet, incoming), wantMap);
    ASSERT_EQ(sheet.ListStyles()->Count(), p->Count());
    for (Integer j = 0; j < p->Count(); ++j)
      EXPECT_EQ(IdAsItStands(sheet.ListStyles()->GetItem(j)), IdAsItStands(p->GetItem(j))) << "list " << j;
    // The incoming lists are checked too, since a merge can draw identifiers for them and a wrong
    // order could show up only there.
    for (Integer i = 0; i < incoming.Count(); ++i)
      EXPECT_EQ(IdAsItStands(incoming.GetItem(i)), IdAsItStands(plainIncoming.GetItem(i))) << "incoming " << i;
    if (HasFailure()) break;
  }
}

}  // namespace
