// The RTF reader's pictures, objects, fields, bookmarks, notes, headers and footers.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "Classes.h"
#include "Graphics.h"
#include "RVFuncs.h"
#include "RVGrHandler.h"
#include "RVRTFReader.h"
#include "RasterCodecs.h"
#include "SysUtils.h"
#include "WinGdi.h"
#include "WinPictures.h"

// Collects the pictures, objects, fields, notes and headers of an RTF stream and passes them to
// the reader's event handlers. Data bytes and property keywords gather in FPicture or FObject
// until the group ends; EndPicture then builds a graphic from them, and EndObjectData hands the
// object over as it is. A finished field instruction is tried against the known field kinds in
// turn, and flags in the reader state record what it delivered, so that the field's result is not
// delivered as well. Pending text is flushed ahead of a picture, object or note mark to keep the
// document's order. Position tells a handler whether its item opens a paragraph or continues one,
// so it is updated after the call.
RV_IMPLEMENT_CLASS(TRVRTFPicture, TObject)
RV_IMPLEMENT_CLASS(TRVRTFObject, TObject)

TRVRTFPicture::TRVRTFPicture() : FData(std::make_unique<TMemoryStream>()) {}
TRVRTFPicture::~TRVRTFPicture() = default;
TRVRTFObject::TRVRTFObject() : FData(std::make_unique<TMemoryStream>()) {}
TRVRTFObject::~TRVRTFObject() = default;

namespace {

// Picture data are decoded through a block of this size.
constexpr size_t RVRTFPictureBlock = 65536;
// RTF stores a DIB without its file header, so this much room is kept in front of the data and
// filled in by EndPicture.
constexpr size_t RVRTFBitmapFileHeaderSize = 14;

// The comparison is exact, case included; a caller that must accept either case passes the text
// through UpperCase first.
bool RVRTFStartsWith(const UnicodeString& s, std::u16string_view Prefix) {
  return s.size() >= Prefix.size() && std::u16string_view(s).substr(0, Prefix.size()) == Prefix;
}

// Little-endian: the bytes 28 00 00 00 give 40. Bytes past the end count as zero, so a cut header
// yields small numbers instead of a read out of bounds. Size must not exceed 4, the width of the
// result.
uint32_t RVRTFReadLE(const std::string& Bytes, size_t Offset, size_t Size) {
  uint32_t v = 0;
  for (size_t i = 0; i < Size && Offset + i < Bytes.size(); ++i) v |= uint32_t(Byte(Bytes[Offset + i])) << (8 * i);
  return v;
}

// The offset of a bitmap's bits from the start of its file: the file header, the info header and
// the colour table.
uint32_t RVRTFDibBitsOffset(const std::string& Bytes) {
  const size_t h = RVRTFBitmapFileHeaderSize;
  const uint32_t infoSize = RVRTFReadLE(Bytes, h, 4);
  // The sum is kept in 64 bits because infoSize comes from the data and may be near the 32-bit
  // limit. For a 40-byte header with 8 bits a pixel and no colour count it ends as 14 + 40 + 4 *
  // 256 = 1078.
  uint64_t offset = h + uint64_t(infoSize);
  if (infoSize == 12) {  // the old core header: three bytes a colour
    // With 8 bits a pixel the old header gives 14 + 12 + 3 * 256 = 794; above 8 bits there is no
    // colour table to skip.
    const uint32_t bits = RVRTFReadLE(Bytes, h + 10, 2);
    if (bits <= 8) offset += 3 * (uint64_t(1) << bits);
  } else {
    const uint32_t bits = RVRTFReadLE(Bytes, h + 14, 2);
    const uint32_t compression = RVRTFReadLE(Bytes, h + 16, 4);
    const uint32_t used = RVRTFReadLE(Bytes, h + 32, 4);
    // Bit-field bitmaps put three or four colour masks of 4 bytes after a 40-byte header. Larger
    // headers contain the masks themselves, so nothing is added for them.
    if (infoSize == 40 && (compression == 3 || compression == 6)) offset += compression == 3 ? 12 : 16;
    // An explicit colour count wins over the bit depth: 16 colours used at 8 bits a pixel take 64
    // bytes, not 1024.
    if (used > 0 && used <= 256)
      offset += 4 * uint64_t(used);
    else if (bits <= 8)
      offset += 4 * (uint64_t(1) << bits);
  }
  // A damaged header cannot point past the data; the offset stops at their end.
  return static_cast<uint32_t>(std::min<uint64_t>(offset, Bytes.size()));
}

// The text of s after the first occurrence of Key and one more character; npos when absent.
size_t RVRTFAfterSwitch(const UnicodeString& s, std::u16string_view Key) {
  const size_t p = s.find(Key);
  // With the key \s the text "\s 12" gives 3, the index of the 1. When the skipped character is
  // the last one, the result equals s.size(), so a caller must check it before indexing.
  if (p == UnicodeString::npos || p + Key.size() + 1 > s.size()) return UnicodeString::npos;
  return p + Key.size() + 1;
}

// A decimal number of the whole text; false for anything else (or one that does not fit).
bool RVRTFParseInt(const UnicodeString& s, Int64& Value) {
  // Twelve characters at most keep the sum far below the Int64 limit. Value is left untouched when
  // the text is refused.
  if (s.empty() || s.size() > 12) return false;
  size_t i = 0;
  const bool negative = s[0] == u'-';
  if (negative || s[0] == u'+') ++i;
  if (i >= s.size()) return false;
  Int64 v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    v = v * 10 + (s[i] - u'0');
  }
  Value = negative ? -v : v;
  return true;
}

// Accepts digits with at most one point, and neither sign nor exponent. For "10.5" the digits
// before the point build 10, the point sets scale to 1, and the 5 is added as 5 * 0.1. A point
// alone returns false because no digit was seen.
bool RVRTFParseDecimal(const UnicodeString& s, long double& Value) {
  if (s.empty() || s.size() > 24) return false;
  long double v = 0, scale = 0;
  bool digit = false;
  for (char16_t c : s) {
    if (c == u'.' && scale == 0) {
      scale = 1;
    } else if (c >= u'0' && c <= u'9') {
      digit = true;
      if (scale > 0) {
        scale /= 10;
        v += (c - u'0') * scale;
      } else {
        v = v * 10 + (c - u'0');
      }
    } else {
      return false;
    }
  }
  Value = v;
  return digit;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Picture and object data

TRVRTFErrorCode TRVRTFReader::PictureData(Byte b) {
  // Binary data arrive one byte a call and are stored unchanged. The hex branch below instead
  // takes the whole run of digits in a single call.
  if (RTFState().ris == risBin) {
    if (FPicture) FPicture->Data().Write(&b, 1);
    return rtf_ec_OK;
  }
  // Hex data are read on directly from the input up to the first byte that is neither a hex
  // digit nor a blank; that byte goes back to the main loop.
  std::string block;
  // Two digits make a byte, so half of the remaining input is the most that can be decoded; the
  // reservation is held between 16 bytes and one block.
  block.reserve(std::min<size_t>(RVRTFPictureBlock, static_cast<size_t>(std::max<Int64>(BytesLeft() / 2 + 1, 16))));
  const auto writeBlock = [&] {
    if (FPicture && !block.empty()) FPicture->Data().Write(block.data(), static_cast<Integer>(block.size()));
    block.clear();
  };
  bool digitSeen = false;
  Byte c = b;
  for (;;) {
    const Integer d = HexDigitValue(c);
    if (d >= 0) {
      digitSeen = true;
      // The first digit of a pair waits in PicHexVal, the second completes it: "4D" stores 0x40,
      // then appends 0x4D. Both members outlive the call, so a pair may be split between two
      // calls.
      if (PicHexStrt) {
        PicHexVal = static_cast<Byte>(d << 4);
        PicHexStrt = false;
      } else {
        block += static_cast<char>(PicHexVal | d);
        PicHexStrt = true;
        if (block.size() >= RVRTFPictureBlock) writeBlock();
      }
    } else if (c != 13 && c != 10 && c != ' ') {
      writeBlock();
      // A run without a single digit is an error, and its last byte is not put back.
      if (!digitSeen) return rtf_ec_InvalidPicture;
      UnreadChar();
      return rtf_ec_OK;
    }
    // A cut file: the read ends with its groups open, and what was decoded is of no use.
    if (IsEOF()) return rtf_ec_OK;
    c = ReadChar();
  }
}

// Takes one byte a call, unlike PictureData, and treats whatever is not a hex digit as an error,
// blanks included. Without an FObject the digits are still checked and paired, but nothing is
// stored.
TRVRTFErrorCode TRVRTFReader::ObjectData(Byte b) {
  if (RTFState().ris == risBin) {
    if (FObject) FObject->Data().Write(&b, 1);
    return rtf_ec_OK;
  }
  const Integer d = HexDigitValue(b);
  if (d < 0) return rtf_ec_InvalidPicture;
  if (PicHexStrt) {
    PicHexVal = static_cast<Byte>(d << 4);
    PicHexStrt = false;
  } else {
    const Byte v = static_cast<Byte>(PicHexVal | d);
    PicHexStrt = true;
    if (FObject) FObject->Data().Write(&v, 1);
  }
  return rtf_ec_OK;
}

// Applies a picture keyword to the current picture; without one the keyword is ignored.
void TRVRTFReader::PictureProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFPicture* p = FPicture.get();
  if (!p) return;
  switch (Action) {
    case rtf_prop_PicW: p->PicW = Value; break;
    case rtf_prop_PicH: p->PicH = Value; break;
    case rtf_prop_PicScaleX: p->PicScaleX = Value; break;
    case rtf_prop_PicScaleY: p->PicScaleY = Value; break;
    case rtf_prop_PicWGoal: p->PicWGoalTw = Value; break;
    case rtf_prop_PicHGoal: p->PicHGoalTw = Value; break;
    case rtf_prop_WBMWidthBytes: p->FWBMWidthBytes = Value; break;
    case rtf_prop_WBMBitsPixel: p->FWBMBitsPixel = Value; break;
    case rtf_prop_WBMPlanes: p->FWBMPlanes = Value; break;
    case rtf_prop_PicType:
      // The range is checked before the cast to the enumeration; a value outside it keeps the type
      // set before.
      if (Value < rtf_pict_EMF || Value > rtf_pict_DDB) break;
      p->PicType = static_cast<TRVRTFPictureType>(Value);
      if (p->PicType == rtf_pict_DIB) {
        // Room for the bitmap file header, written when the group ends.
        TMemoryStream& data = p->Data();
        if (data.Size() < static_cast<Int64>(RVRTFBitmapFileHeaderSize)) data.SetSize(RVRTFBitmapFileHeaderSize);
        // The first decoded byte thus lands at offset 14, where RVRTFDibBitsOffset looks for the
        // info header. This needs the type keyword to come before the data.
        data.SetPosition(RVRTFBitmapFileHeaderSize);
      }
      break;
    case rtf_prop_WMetafile:
      p->PicType = rtf_pict_WMF;
      // Map modes outside 2 to 8 fall back to MM_TEXT, which LoadPictureData measures in pixels.
      p->FMetafileMapMode = Value >= 2 && Value <= 8 ? Value : MM_TEXT;
      break;
    case rtf_prop_PicBmp: p->MetafileWithBitmap = true; break;
    default: break;
  }
}

void TRVRTFReader::ObjectProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFObject* o = FObject.get();
  if (!o) return;
  switch (Action) {
    case rtf_prop_ObjType:
      // An unknown object type leaves the earlier one in place.
      if (Value >= rtf_obj_Emb && Value <= rtf_obj_OCX) o->ObjType = static_cast<TRVRTFObjectType>(Value);
      break;
    case rtf_prop_ObjW: o->WidthTw = Value; break;
    case rtf_prop_ObjH: o->HeightTw = Value; break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// The end of a picture group

void TRVRTFReader::LoadPictureData(TGraphic*& Graphic) {
  // Needs a current FPicture and a Graphic already created for its type. Graphic is passed by
  // reference because a bitmap extracted from a metafile may replace it; the caller owns whatever
  // it points to afterwards, also when this throws. Empty data leave the graphic as it was
  // created.
  TRVRTFPicture& p = *FPicture;
  TMemoryStream& data = p.Data();
  TRVGraphicHandler* handler = RVGraphicHandler();
  if (data.Size() > 0) {
    switch (p.PicType) {
      case rtf_pict_WMF: {
        if (p.PicW > 0 && p.PicH > 0) {
          // The size is in pixels for MM_TEXT and otherwise in hundredths of a millimetre, 2540 to
          // the inch. At 1440 twips an inch, a width of 2540 gives 1440, and so do 96 pixels at 96
          // per inch. The result is capped at INT_MAX because the factor can exceed 1.
          const long double perInch = p.FMetafileMapMode == MM_TEXT ? (PixelsPerInch > 0 ? PixelsPerInch : 96) : 2540;
          const auto twips = [perInch](Integer v) {
            return static_cast<Integer>(std::min<long double>(Round(static_cast<long double>(v) / perInch * 1440), INT_MAX));
          };
          p.SuggestedWidthTw = twips(p.PicW);
          p.SuggestedHeightTw = twips(p.PicH);
        }
        // Only the isotropic and anisotropic modes carry the picture's size (in hundredths of a
        // millimetre); the others take it from the records.
        const bool sized = p.FMetafileMapMode == MM_ISOTROPIC || p.FMetafileMapMode == MM_ANISOTROPIC;
        METAFILEPICT mfp{p.FMetafileMapMode, sized ? p.PicW : 0, sized ? p.PicH : 0, nullptr};
        HENHMETAFILE h = SetWinMetaFileBits(static_cast<UINT>(data.Size()), static_cast<const BYTE*>(data.Memory()),
                                            nullptr, &mfp);
        if (!h) throw EInvalidGraphic("Invalid metafile");
        handler->SetMetafileHandle(Graphic, h);
        // SetWinMetaFileBits returns an enhanced metafile, so the flag that EndPicture set to
        // false for this type has to change with the handle.
        handler->SetMetafileEnhanced(Graphic, true);
        // A null result from the extraction keeps the metafile; otherwise the bitmap takes its
        // place and the metafile is freed here.
        if (ExtractMetafileBitmaps) {
          if (TGraphic* bitmap = handler->ExtractBitmapFromMetafile(Graphic)) {
            delete Graphic;
            Graphic = bitmap;
          }
        }
        break;
      }
      case rtf_pict_DIB:
        // With the header room alone there is no bitmap to load, and the graphic stays empty.
        if (data.Size() > static_cast<Int64>(RVRTFBitmapFileHeaderSize)) {
          data.SetPosition(0);
          Graphic->LoadFromStream(&data);
        }
        break;
      case rtf_pict_DDB: {
        // The bits must be there for the whole bitmap: rows padded to 16 bits, plane by plane.
        const Int64 w = p.PicW, h = p.PicH, bits = p.FWBMBitsPixel, planes = p.FWBMPlanes;
        if (w < 1 || h < 1 || bits < 1 || bits > 32 || planes < 1 || planes > 8)
          throw EInvalidGraphic("Invalid bitmap");
        CheckPictureSize(w, h);
        // A row of 17 pixels at 1 bit takes (17 + 15) / 16 * 2 = 4 bytes, one of 16 pixels takes
        // 2.
        const Int64 rowBytes = (w * bits + 15) / 16 * 2;
        // CreateBitmap gets a bare pointer without a length, so data that are too short must be
        // refused before the call.
        if (rowBytes * h * planes > data.Size()) throw EInvalidGraphic("Invalid bitmap");
        HBITMAP bmp = CreateBitmap(static_cast<int>(w), static_cast<int>(h), static_cast<UINT>(planes),
                                   static_cast<UINT>(bits), data.Memory());
        if (!bmp) throw EInvalidGraphic("Invalid bitmap");
        handler->SetBitmapHandle(Graphic, bmp, false);
        break;
      }
      default:
        data.SetPosition(0);
        Graphic->LoadFromStream(&data);
        break;
    }
  }
  // A stated goal size overrides the one computed from a metafile, but just when both of its sides
  // are given. It applies to empty data too.
  if (p.PicWGoalTw != 0 && p.PicHGoalTw != 0) {
    p.SuggestedWidthTw = p.PicWGoalTw;
    p.SuggestedHeightTw = p.PicHGoalTw;
  }
}

// Closes a picture group: flushes pending text, builds a graphic for the picture's type, fills it
// through LoadPictureData and offers it to OnNewPicture. If the field has already delivered an
// included file, the group's own picture is dropped. A failure to load returns
// rtf_ec_InvalidPicture, an exception from the handler rtf_ec_Aborted.
TRVRTFErrorCode TRVRTFReader::EndPicture() {
  // A picture is content of its paragraph, as a character is: one that follows a table's last
  // row outside the table ends the table first (else it would begin a row that never ends).
  TRVRTFErrorCode ec = Flush(true, true);
  if (ec != rtf_ec_OK) return ec;
  TRVRTFReaderState& state = RTFState();
  if (!state.FFieldPictureIncluded) {
    if (!FPicture) {
      // A missing picture is an error just for a reader whose pictures are being listened to.
      if (OnNewPicture) return rtf_ec_InvalidPicture;
    } else {
      TRVGraphicHandler* handler = RVGraphicHandler();
      std::unique_ptr<TGraphic> graphic;
      switch (FPicture->PicType) {
        case rtf_pict_EMF:
        case rtf_pict_WMF:
          graphic.reset(handler->CreateGraphicByType(rvgtMetafile));
          if (graphic) handler->SetMetafileEnhanced(graphic.get(), FPicture->PicType == rtf_pict_EMF);
          break;
        case rtf_pict_PNG: graphic.reset(handler->CreateGraphicByType(rvgtPNG)); break;
        case rtf_pict_JPEG: graphic.reset(handler->CreateGraphicByType(rvgtJPEG)); break;
        case rtf_pict_DIB: {
          graphic.reset(handler->CreateGraphicByType(rvgtBitmap));
          TMemoryStream& data = FPicture->Data();
          // Data that are still shorter than the header are padded, so that writing it below stays
          // within the stream's reserved room.
          if (data.Size() < static_cast<Int64>(RVRTFBitmapFileHeaderSize)) data.SetSize(RVRTFBitmapFileHeaderSize);
          std::string bytes = data.Bytes();
          Byte header[RVRTFBitmapFileHeaderSize] = {'B', 'M'};
          const uint32_t size = static_cast<uint32_t>(bytes.size());
          const uint32_t offset = RVRTFDibBitsOffset(bytes);
          // Bytes 2 to 5 hold the file size and bytes 10 to 13 the offset of the bits; 6 to 9 stay
          // zero. The size already counts the header, since its room is part of the stream.
          std::memcpy(header + 2, &size, 4);
          std::memcpy(header + 10, &offset, 4);
          data.SetPosition(0);
          data.Write(header, sizeof header);
          break;
        }
        case rtf_pict_DDB: graphic.reset(handler->CreateGraphicByType(rvgtBitmap)); break;
        // Other types create no graphic, yet the handler is still called with a null one and can
        // use the raw data in FPicture.
        default: break;
      }
      if (graphic) {
        // LoadPictureData needs a plain pointer that it may replace, so ownership leaves the smart
        // pointer for that call and returns to it afterwards.
        TGraphic* g = graphic.release();
        try {
          LoadPictureData(g);
        } catch (...) {
          delete g;
          return rtf_ec_InvalidPicture;
        }
        graphic.reset(g);
        handler->AfterImportGraphic(graphic.get());
      }
      bool inserted = false;
      if (OnNewPicture) {
        try {
          state.ParaProps().Finalize();
          CheckTableNesting(true);
          // Loading has moved the stream's position; the handler gets the raw data from their
          // start.
          FPicture->Data().SetPosition(0);
          // The graphic is the handler's from the call on, also when the handler fails.
          OnNewPicture(this, FPicture.get(), graphic.release(), Position, UnicodeString(), inserted);
        } catch (...) {
          return rtf_ec_Aborted;
        }
        // Updated by pictures marked ShpPict alone, so the outcome for such a picture outlasts a
        // following picture without the mark.
        if (FPicture->ShpPict) ShpPictInserted = inserted;
        if (inserted) Position = rtf_ts_ContinuePara;
      }
      // The handler did not take the group's own picture, so the placeholder kept by
      // IncludePicture is offered in its stead.
      if (!inserted && OnNewPicture && state.FInvalidFieldPicture) {
        try {
          ec = DeliverPlaceholder();
        } catch (...) {
          return rtf_ec_Aborted;
        }
        if (ec != rtf_ec_OK) return ec;
      }
    }
  }
  FPicture.reset();
  state.FInvalidFieldPicture.reset();
  AfterTableRow = false;
  return rtf_ec_OK;
}

// The placeholder of an included file that could not be shown.
TRVRTFErrorCode TRVRTFReader::DeliverPlaceholder() {
  // Needs a placeholder in the state and a handler in OnNewPicture, both checked by EndPicture
  // before the call.
  TRVRTFReaderState& state = RTFState();
  state.ParaProps().Finalize();
  RVGraphicHandler()->AfterImportGraphic(state.FInvalidFieldPicture.get());
  OfferOwnPicture(state.FInvalidFieldPicture, UnicodeString());
  Position = rtf_ts_ContinuePara;
  return rtf_ec_OK;
}

// Ownership differs from EndPicture's own call: the graphic passes to the handler only when it
// reports inserted, and otherwise stays with the caller. The null picture argument means that
// there are no RTF picture data behind it.
void TRVRTFReader::OfferOwnPicture(std::unique_ptr<TGraphic>& Graphic, const UnicodeString& FileName) {
  bool inserted = false;
  try {
    OnNewPicture(this, nullptr, Graphic.get(), Position, FileName, inserted);
  } catch (...) {
    // The handler may have taken the graphic before it failed; releasing it here avoids freeing it
    // twice.
    if (inserted) Graphic.release();
    throw;
  }
  if (inserted) Graphic.release();
}

// Hands the collected object to OnNewObject. Without a handler or an object this just flushes the
// text. Position moves on whether or not the object was inserted, and ObjectInserted keeps the
// answer.
TRVRTFErrorCode TRVRTFReader::EndObjectData() {
  const TRVRTFErrorCode ec = Flush(true, true);
  if (ec != rtf_ec_OK) return ec;
  if (OnNewObject && FObject) {
    bool inserted = false;
    try {
      RTFState().ParaProps().Finalize();
      FObject->Data().SetPosition(0);
      OnNewObject(this, FObject.get(), Position, inserted);
    } catch (...) {
      return rtf_ec_Aborted;
    }
    Position = rtf_ts_ContinuePara;
    ObjectInserted = inserted;
  }
  return rtf_ec_OK;
}

// ---------------------------------------------------------------------------------------------
// Fields

bool TRVRTFReader::IsHyperlinkField(const UnicodeString& FieldCode) {
  // Only the start of the code is compared, in upper case, so the caller has to pass it without
  // leading blanks.
  return RVRTFStartsWith(FieldCode, u"HYPERLINK") || RVRTFStartsWith(FieldCode, u"REF") ||
         RVRTFStartsWith(FieldCode, u"PAGEREF");
}

bool TRVRTFReader::IsMergeField(const UnicodeString& FieldCode) { return RVRTFStartsWith(FieldCode, u"MERGEFIELD"); }

// Finds the first word after a blank that does not begin with a backslash, and returns it without
// its quotes. StartIndex is 1-based and Len counts the quotes: HYPERLINK "a b" \o gives the text a
// b, StartIndex 11 and Len 5. When nothing is found the result is empty and both numbers are 0.
UnicodeString TRVRTFReader::GetFieldCommandValueEx(const UnicodeString& s, Integer& StartIndex, Integer& Len,
                                                   bool IgnorePrefixes) {
  StartIndex = 0;
  Len = 0;
  const size_t n = s.size();
  // i is 1-based: s[i - 1] is the character at i.
  for (size_t i = 2; i <= n; ++i) {
    const char16_t c = s[i - 1];
    if (c != u' ' && c != u'\\' && s[i - 2] == u' ') {
      size_t j = n + 1;
      if (c == u'"') {
        // A quote closes the value only if a blank follows it and no backslash precedes it, so
        // blanks and escaped quotes inside are kept. Without such a quote the value runs to the
        // end of the text.
        for (size_t k = i + 1; k <= n; ++k)
          if (s[k - 1] == u' ' && s[k - 2] == u'"' && k - 1 > i && s[k - 3] != u'\\') {
            j = k;
            break;
          }
      } else {
        for (size_t k = i + 1; k <= n; ++k)
          if (s[k - 1] == u' ') {
            j = k;
            break;
          }
      }
      UnicodeString result = s.substr(i - 1, j - i);
      StartIndex = static_cast<Integer>(i);
      Len = static_cast<Integer>(j - i);
      if (result.size() >= 2 && result[0] == u'"') result = result.substr(1, result.size() - 2);
      return result;
    }
    // When prefixes count, a switch ahead of the value ends the search: TOC \o "1-3" gives an
    // empty text here, but 1-3 with IgnorePrefixes. A doubled backslash or an escaped quote is not
    // taken for a switch.
    if (!IgnorePrefixes && c == u'\\' && i < n && s[i] != u'\\' && s[i] != u'"') return UnicodeString();
  }
  return UnicodeString();
}

UnicodeString TRVRTFReader::GetFieldCommandValue(const UnicodeString& s) {
  Integer start, len;
  return GetFieldCommandValueEx(s, start, len, true);
}

// The common frame of the field events: an exception from the handler becomes rtf_ec_Aborted, and
// FFieldInserted is set only after success. Position changes after Raise because the callbacks
// pass its old value to the handler.
TRVRTFErrorCode TRVRTFReader::RaiseFieldEvent(const std::function<void()>& Raise) {
  try {
    RTFState().ParaProps().Finalize();
    Raise();
  } catch (...) {
    return rtf_ec_Aborted;
  }
  Position = rtf_ts_ContinuePara;
  RTFState().FFieldInserted = true;
  AfterTableRow = false;
  return rtf_ec_OK;
}

// Each step returns rtf_ec_OK for a code that is not its own, so the chain passes on until one
// recognises it. The keywords exclude one another, hence at most one step acts; an error stops the
// chain.
TRVRTFErrorCode TRVRTFReader::EndFieldInstruction() {
  const UnicodeString code = Trim(RTFState().FieldCode);
  TRVRTFErrorCode ec = IncludePicture(code);
  if (ec == rtf_ec_OK) ec = SymbolField(code);
  if (ec == rtf_ec_OK) ec = SeqField(code);
  if (ec == rtf_ec_OK) ec = PageField(code, false);
  if (ec == rtf_ec_OK) ec = PageField(code, true);
  if (ec == rtf_ec_OK) ec = DocPropertyField(code);
  return ec;
}

// Asks OnImportPicture first and turns to the disk when that gives no graphic. The caller owns the
// result. Invalid, set by the handler, marks the graphic as a mere placeholder.
TGraphic* TRVRTFReader::LoadIncludedPicture(const UnicodeString& FileName, bool& Invalid) {
  Invalid = false;
  TGraphic* graphic = nullptr;
  if (OnImportPicture) OnImportPicture(this, FileName, graphic, Invalid);
  if (!graphic) {
    // Only a regular file: a device, a pipe or a folder would block or never end.
    UnicodeString path = FileName;
    // Field codes commonly use Windows separators, while stat and the file loader get forward
    // slashes.
    std::replace(path.begin(), path.end(), u'\\', u'/');
    struct stat st {};
    if (stat(UnicodeToUTF8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    graphic = RVGraphicHandler()->LoadFromFile(path);
  }
  // A graphic without width and height counts as not loaded, so the caller can try another name.
  if (graphic && graphic->GetWidth() == 0 && graphic->GetHeight() == 0) {
    delete graphic;
    graphic = nullptr;
  }
  return graphic;
}

// Delivers the file named by an INCLUDEPICTURE or IMPORT field. A file that cannot be loaded is no
// error: the method returns rtf_ec_OK and the field's own result is used.
TRVRTFErrorCode TRVRTFReader::IncludePicture(const UnicodeString& Code) {
  if (!OnNewPicture) return rtf_ec_OK;
  UnicodeString code = Code;
  if (!code.empty() && code[0] == u'\\') code.erase(0, 1);
  const UnicodeString upper = UpperCase(code);
  if (!RVRTFStartsWith(upper, u"INCLUDEPICTURE") && !RVRTFStartsWith(upper, u"IMPORT")) return rtf_ec_OK;
  UnicodeString name = GetFieldCommandValue(code);
  // Field codes double their backslashes: C:\\pics\\a.png becomes C:\pics\a.png. The search
  // resumes behind the one that is kept, so the four that begin a network path become two.
  for (size_t p = name.find(u"\\\\"); p != UnicodeString::npos; p = name.find(u"\\\\", p + 1)) name.erase(p, 1);
  // Keeps the joined path from having two separators: the base /docs/ and the name \a.png give
  // /docs/a.png.
  if (!BasePath.empty() && (BasePath.back() == u'\\' || BasePath.back() == u'/') && !name.empty() &&
      (name[0] == u'\\' || name[0] == u'/'))
    name.erase(0, 1);
  // A colon marks a drive or a URL scheme, and such a name is not put under BasePath.
  if (name.find(u':') == UnicodeString::npos) name = BasePath + name;
  name = RVFileURLToPath(name);
  std::unique_ptr<TGraphic> graphic;
  bool invalid = false;
  try {
    graphic.reset(LoadIncludedPicture(name, invalid));
    if (!graphic || invalid) {
      // The name may be URL-encoded, so its decoded form gets a second try. It replaces the first
      // result only if it loads; otherwise an earlier placeholder is kept.
      const UnicodeString decoded = RVDecodeURL(name, false);
      if (decoded != name) {
        bool invalid2 = false;
        std::unique_ptr<TGraphic> second(LoadIncludedPicture(decoded, invalid2));
        if (second) {
          graphic = std::move(second);
          invalid = invalid2;
          name = decoded;
        }
      }
    }
  } catch (const std::exception&) {
    return rtf_ec_OK;
  }
  if (!graphic) return rtf_ec_OK;
  TRVRTFReaderState& state = RTFState();
  if (invalid) {
    // The placeholder is held back, because the field's result may still bring a usable picture.
    // EndPicture or EndField offers it later.
    state.FInvalidFieldPicture = std::move(graphic);
    return rtf_ec_OK;
  }
  CheckTableNesting(true);
  state.ParaProps().Finalize();
  RVGraphicHandler()->AfterImportGraphic(graphic.get());
  const UnicodeString ownCode = state.FieldCode;
  const TRVRTFReaderState* outer = SavedStateBut(rdsField, rdsFldInst);
  // During the call the state shows the code of the enclosing field, if there is one, instead of
  // the INCLUDEPICTURE code; the own code is put back afterwards.
  state.FieldCode = outer ? outer->FieldCode : UnicodeString();
  OfferOwnPicture(graphic, name);
  state.FieldCode = ownCode;
  Position = rtf_ts_ContinuePara;
  // Makes EndPicture drop the picture in the field's result, which would show the same file again.
  // EndField clears the flag.
  state.FFieldPictureIncluded = true;
  return rtf_ec_OK;
}

// Outputs the character of a SYMBOL field. SYMBOL 183 \f "Symbol" \s 10 gives character 183 in the
// font Symbol with SizeDouble 20, as sizes are kept in half points.
TRVRTFErrorCode TRVRTFReader::SymbolField(const UnicodeString& Code) {
  if (!RVRTFStartsWith(UpperCase(Code), u"SYMBOL")) return rtf_ec_OK;
  const UnicodeString text = Trim(Code.size() > 7 ? Code.substr(7) : UnicodeString());
  const size_t blank = text.find(u' ');
  // A number with no switch after it is not handled here, and the field's result stands.
  if (blank == UnicodeString::npos) return rtf_ec_OK;
  // A malformed number or size delivers nothing; the rest of the document is still read.
  Int64 number = 0;
  if (!RVRTFParseInt(text.substr(0, blank), number)) return rtf_ec_OK;
  TRVRTFCharProperties& cp = RTFState().CharProps();
  UnicodeString fontName;
  if (text.find(u"\\f") != UnicodeString::npos) {
    const size_t p = RVRTFAfterSwitch(text, u"\\f");
    if (p == UnicodeString::npos || p >= text.size() || text[p] != u'"') return rtf_ec_OK;
    const size_t close = text.find(u'"', p + 1);
    if (close == UnicodeString::npos) return rtf_ec_OK;
    fontName = text.substr(p + 1, close - p - 1);
  }
  // Without an \s switch the current size stays. The limit on points below keeps the doubled value
  // within an Integer.
  Integer sizeDouble = cp.SizeDouble;
  if (const size_t p = RVRTFAfterSwitch(text, u"\\s"); p != UnicodeString::npos) {
    const size_t end = text.find(u' ', p);
    long double points = 0;
    if (!RVRTFParseDecimal(text.substr(p, end == UnicodeString::npos ? UnicodeString::npos : end - p), points) ||
        points > 100000)
      return rtf_ec_OK;
    sizeDouble = static_cast<Integer>(Round(points * 2));
  }
  const Integer oldSize = cp.SizeDouble;
  // Font and size are set for this one character, so the output must be flushed before they are
  // put back below.
  cp.FontName = fontName;
  cp.SizeDouble = sizeDouble;
  TRVRTFErrorCode ec = rtf_ec_OK;
  bool delivered = false;
  if (Code.find(u"\\u") != UnicodeString::npos) {
    if (number >= 0 && number <= 0x10FFFF) {
      // Without a Unicode handler the character goes nowhere, and the result stands for it.
      delivered = static_cast<bool>(OnNewUnicodeText);
      TRVRTFReaderState& state = RTFState();
      const TRTFrds own = state.rds;
      // The current destination is the field instruction; the character belongs to the text around
      // the field, so that destination is borrowed for the output.
      state.rds = SavedDestinationBut(rdsField, rdsFldInst);
      if (number < 0x10000) {
        ec = OutputUnicodeChar(static_cast<Char>(number));
      } else {
        // Characters above 0xFFFF go out as a surrogate pair: 0x1F600 leaves v = 0xF600, which
        // gives 0xD83D and 0xDE00.
        const uint32_t v = static_cast<uint32_t>(number - 0x10000);
        ec = OutputUnicodeChar(static_cast<Char>(0xD800 + (v >> 10)));
        if (ec == rtf_ec_OK) ec = OutputUnicodeChar(static_cast<Char>(0xDC00 + (v & 0x3FF)));
      }
      if (ec == rtf_ec_OK) ec = Flush();
      state.rds = own;
    }
  } else if (number >= 0 && number < 256) {
    delivered = true;
    ec = OutputChar(static_cast<Byte>(number), false, false);
    if (ec == rtf_ec_OK) ec = Flush();
  }
  cp.SizeDouble = oldSize;
  cp.FontName.clear();
  // The field's result shows the same character: it is not delivered a second time.
  if (ec == rtf_ec_OK && delivered) RTFState().FFieldInserted = true;
  return ec;
}

// Reads a SEQ field into a name, a number format and an optional restart. SEQ Figure \* roman \r 5
// gives Figure, lower-case roman, and a reset to 5.
TRVRTFErrorCode TRVRTFReader::SeqField(const UnicodeString& Code) {
  if (!RVRTFStartsWith(UpperCase(Code), u"SEQ")) return rtf_ec_OK;
  Integer start = 0, len = 0;
  const UnicodeString name = GetFieldCommandValueEx(Code, start, len, true);
  UnicodeString rest = Code;
  // The sequence name is cut out first, so that text inside it cannot be mistaken for a switch.
  if (start > 0) rest.erase(static_cast<size_t>(start - 1), static_cast<size_t>(len));
  rest.erase(0, std::min<size_t>(3, rest.size()));
  TRVRTFSeqType type = rtf_seqDecimal;
  static constexpr std::u16string_view names[] = {u"alphabetic", u"ALPHABETIC", u"roman", u"ROMAN"};
  static constexpr TRVRTFSeqType types[] = {rtf_seqLowerAlpha, rtf_seqUpperAlpha, rtf_seqLowerRoman, rtf_seqUpperRoman};
  bool found = false;
  // The format switch is accepted with or without a blank after the asterisk. The names are
  // compared with their case, since it alone separates lower from upper numbering.
  for (std::u16string_view prefix : {std::u16string_view(u"\\* "), std::u16string_view(u"\\*")}) {
    for (size_t i = 0; i < 4 && !found; ++i)
      if (rest.find(UnicodeString(prefix) + UnicodeString(names[i])) != UnicodeString::npos) {
        type = types[i];
        found = true;
      }
    if (found) break;
  }
  bool reset = false;
  Integer startFrom = 0;
  if (const size_t p = rest.find(u"\\r "); p != UnicodeString::npos) {
    size_t q = p + 3;
    Int64 v = 0;
    while (q < rest.size() && rest[q] >= u'0' && rest[q] <= u'9' && v <= INT32_MAX) v = v * 10 + (rest[q++] - u'0');
    // A restart needs at least one digit and a value that fits an Integer. The loop above stops
    // once the value passes that limit, so a long run of digits cannot overflow v.
    if (q > p + 3 && v <= INT32_MAX) {
      reset = true;
      startFrom = static_cast<Integer>(v);
    }
  }
  if (!OnNewSeq) return rtf_ec_OK;
  return RaiseFieldEvent([&] { OnNewSeq(this, Position, name, type, reset, startFrom); });
}

TRVRTFErrorCode TRVRTFReader::PageField(const UnicodeString& Code, bool Count) {
  const UnicodeString upper = UpperCase(Code);
  // PAGEREF also begins with PAGE, but refers to a bookmark and must not count as a page number.
  if (RVRTFStartsWith(upper, u"PAGEREF")) return rtf_ec_OK;
  const std::u16string_view word = Count ? u"NUMPAGES" : u"PAGE";
  if (!RVRTFStartsWith(upper, word)) return rtf_ec_OK;
  // Taken from Code and not from upper, because the case of the format name selects the numbering.
  const UnicodeString rest = Code.substr(word.size());
  static constexpr std::u16string_view names[] = {u"Arabic", u"ArabicDash", u"alphabetic",
                                                  u"ALPHABETIC", u"roman", u"ROMAN"};
  static constexpr TRVRTFPageNumberType types[] = {rtf_pntDecimal, rtf_pntDecimalDash, rtf_pntLowerAlpha,
                                                   rtf_pntUpperAlpha, rtf_pntLowerRoman, rtf_pntUpperRoman};
  TRVRTFPageNumberType type = rtf_pntDefault;
  // From the last name to the first, so that "ArabicDash" is not taken for "Arabic".
  for (Integer i = 5; i >= 0 && type == rtf_pntDefault; --i)
    for (std::u16string_view prefix : {std::u16string_view(u"\\* "), std::u16string_view(u"\\*")})
      if (rest.find(UnicodeString(prefix) + UnicodeString(names[i])) != UnicodeString::npos) {
        type = types[i];
        break;
      }
  auto& event = Count ? OnNewPageCount : OnNewPageNumber;
  if (!event) return rtf_ec_OK;
  return RaiseFieldEvent([&] { event(this, Position, type); });
}

TRVRTFErrorCode TRVRTFReader::DocPropertyField(const UnicodeString& Code) {
  if (!RVRTFStartsWith(UpperCase(Code), u"DOCPROPERTY") || !OnNewPageCount) return rtf_ec_OK;
  // A page count may also be written as the document property Pages; it raises the same event as
  // NUMPAGES, with decimal numbers.
  if (GetFieldCommandValue(Code) != u"Pages") return rtf_ec_OK;
  return RaiseFieldEvent([&] { OnNewPageCount(this, Position, rtf_pntDecimal); });
}

// Ends a field. A placeholder that no picture in the result has used up is offered now, with the
// enclosing field's code in the state, and then the marks of this field are cleared so that the
// next one starts afresh.
TRVRTFErrorCode TRVRTFReader::EndField() {
  TRVRTFReaderState& state = RTFState();
  if (state.FInvalidFieldPicture && OnNewPicture) {
    state.ParaProps().Finalize();
    RVGraphicHandler()->AfterImportGraphic(state.FInvalidFieldPicture.get());
    const TRVRTFReaderState* outer = SavedStateBut(rdsField, rdsFldInst);
    state.FieldCode = outer ? outer->FieldCode : UnicodeString();
    CheckTableNesting(true);
    OfferOwnPicture(state.FInvalidFieldPicture, UnicodeString());
    Position = rtf_ts_ContinuePara;
  }
  state.FieldCode.clear();
  state.FFieldPictureIncluded = false;
  state.FInvalidFieldPicture.reset();
  AfterTableRow = false;
  return rtf_ec_OK;
}

// ---------------------------------------------------------------------------------------------
// Notes, headers and footers

TRVRTFErrorCode TRVRTFReader::FootnoteStart() {
  // Starts a note's text. Notes inside a note, a header or a footer are skipped whole, as are
  // notes without a handler.
  TRVRTFReaderState& state = RTFState();
  if (!OnNote || state.FInNote || state.FHFType != rtf_hf_MainText) {
    state.rds = rdsSkip;
    return rtf_ec_OK;
  }
  // The note's place is content of the paragraph around it, as its mark is below.
  const TRVRTFErrorCode ec = Flush(true, true);
  if (ec != rtf_ec_OK) return ec;
  OnNote(this, rtf_ne_Start, Position);
  // The handler was given the place in the main text; from here on Position describes the note's
  // own text, which opens a new paragraph.
  Position = rtf_ts_NewPara;
  state.rds = rdsNorm;
  state.FieldCode.clear();
  // A note may be anchored in a table cell, but its text starts outside tables, so both the
  // paragraph's table settings and the reader's nesting level are reset.
  state.ParaProps().InTable = false;
  state.ParaProps().NestingLevel = 0;
  state.FInNote = true;
  CurrentNestingLevel = 0;
  return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::NoteKeyword(TRVRTFPropAction Action) {
  if (!OnNote) return rtf_ec_OK;
  if (Action == rtf_prop_EndNote) {
    // Reported only inside a note that FootnoteStart has accepted; elsewhere the keyword has no
    // effect.
    if (RTFState().FInNote) OnNote(this, rtf_ne_EndNote, Position);
    return rtf_ec_OK;
  }
  const TRVRTFErrorCode ec = Flush(true, true);
  if (ec != rtf_ec_OK) return ec;
  // Other actions stand for the note's mark, which is content of the paragraph and needs its final
  // properties before the event.
  RTFState().ParaProps().Finalize();
  OnNote(this, rtf_ne_Character, Position);
  Position = rtf_ts_ContinuePara;
  return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::HeaderFooterStart(TRVRTFHeaderFooterType Kind) {
  TRVRTFReaderState& state = RTFState();
  // One of a kind per reader; and a header or footer inside another would end the outer one
  // when it closes.
  if (FHFRead[Kind] || state.FHFType != rtf_hf_MainText || !OnHeaderFooter) {
    state.rds = rdsSkip;
    return rtf_ec_OK;
  }
  // Text of the main text still pending belongs there, not to the header or footer.
  const TRVRTFErrorCode ec = Flush();
  if (ec != rtf_ec_OK) return ec;
  // Set before the handler is asked, so a kind that it declines is not offered again either.
  FHFRead[Kind] = true;
  bool supported = true;
  OnHeaderFooter(this, Kind, true, supported);
  if (supported) {
    state.FHFType = Kind;
    // One saved copy of the main text's position and nesting level is enough, because the test
    // above keeps headers and footers from nesting.
    FPositionBeforeHF = Position;
    FNestingLevelBeforeHF = CurrentNestingLevel;
    CurrentNestingLevel = 0;
    Position = rtf_ts_NewPara;
  } else {
    state.rds = rdsSkip;
  }
  return rtf_ec_OK;
}
