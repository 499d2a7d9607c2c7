/*
 * Carries RVF data between memory and its stored form: raw bytes, hexadecimal text,
 * length-prefixed binary blocks, and the strings, numbers and style references of header lines.
 * Writers and readers have to stay in step, because one side undoes the quoting, prefixes and byte
 * exchanges of the other. Pictures pass through a single shared streamer that must be set first;
 * without it they are saved empty and not loaded. Components are written by a TRVWriter and read
 * by a TReader, and an exception during that read becomes a false result. The token readers
 * advance the caller's pointer as they parse.
 */
#include "RVFMisc.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Classes.h"
#include "CodePage.h"
#include "RVClasses.h"
#include "RVCollectionBuilder.h"
#include "SysUtils.h"

namespace {
const char HexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of each byte as a hexadecimal digit, 0xFF for a byte that is none (a table: tables
// in RVF are megabytes of hexadecimal text).
struct THexDigitValues {
  Byte v[256];
  constexpr THexDigitValues() : v() {
    // Every entry starts as "no digit"; the three loops then overwrite the 22 characters that are
    // digits, so this fill has to come first.
    for (int c = 0; c < 256; ++c) v[c] = 0xFF;
    for (int c = '0'; c <= '9'; ++c) v[c] = static_cast<Byte>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) v[c] = static_cast<Byte>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) v[c] = static_cast<Byte>(c - 'a' + 10);
  }
};
constexpr THexDigitValues HexDigitValues;

// Decodes pairs into out (sized by the caller); false at the first bad pair.
bool DecodeHexPairs(const TRVAnsiString& hex, Byte* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(hex.data());
  // An odd last digit would be ignored here, so the callers reject odd lengths before they decode.
  const size_t pairs = hex.size() / 2;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen digits at a time; a block with any other byte is left to the loop below, which
  // stops at the bad pair as before.
  const __m128i zero = _mm_set1_epi8('0' - 1), nine = _mm_set1_epi8('9' + 1);
  const __m128i a = _mm_set1_epi8('a' - 1), f = _mm_set1_epi8('f' + 1), lower = _mm_set1_epi8(0x20);
  for (; i + 8 <= pairs; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    // Setting bit 0x20 turns 'A'..'F' into 'a'..'f', so one range test covers both cases. Digits
    // are tested on the unchanged bytes.
    const __m128i lv = _mm_or_si128(v, lower);
    // Bytes from 0x80 compare as negative and fall outside both ranges.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, zero), _mm_cmplt_epi8(v, nine));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lv, a), _mm_cmplt_epi8(lv, f));
    // The mask has one bit for each of the 16 bytes, and all must be set. The break comes before
    // the store, so nothing of a rejected block reaches out.
    if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF) break;
    // A byte matches at most one of the two masks, so the OR simply picks the digit's or the
    // letter's value. Subtracting 'a' - 10 gives 'a' the value 10.
    const __m128i value = _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
                                       _mm_and_si128(letter, _mm_sub_epi8(lv, _mm_set1_epi8('a' - 10))));
    // Each 16-bit lane holds the high digit in its low byte and the low digit in its high byte.
    const __m128i high = _mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0x00FF)), 4);
    // For the text "4A" the lane holds 4 in its low byte and 10 in its high byte: high becomes
    // 0x40, low 0x0A, and together they make 0x4A. No lane exceeds 255, so the saturating pack
    // below changes nothing.
    const __m128i low = _mm_srli_epi16(value, 8);
    const __m128i bytes = _mm_packus_epi16(_mm_or_si128(high, low), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), bytes);
  }
#endif
  for (; i < pairs; ++i) {
    const Byte hi = HexDigitValues.v[p[2 * i]], lo = HexDigitValues.v[p[2 * i + 1]];
    // Real digits are at most 0x0F, while the table's 0xFF has its upper bits set, so one test on
    // the OR catches a bad character in either place.
    if ((hi | lo) & 0xF0) return false;
    out[i] = static_cast<Byte>((hi << 4) | lo);
  }
  return true;
}

TRVAnsiString BytesToHex(const Byte* data, size_t size) {
  TRVAnsiString s(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    s[2 * i] = HexDigits[data[i] >> 4];
    s[2 * i + 1] = HexDigits[data[i] & 15];
  }
  return s;
}

// Not owned: nothing here deletes it. While it is null, the picture functions skip the streamer
// instead of failing.
TRVPictureStreamer* GPictureStreamer = nullptr;

// A binary block's data: the 4-byte length checked against what the stream holds.
std::unique_ptr<TMemoryStream> ReadBinaryBlock(TStream& stream) {
  int32_t len = 0;
  stream.ReadBuffer(&len, 4);
  // Checked before the buffer is sized, so a damaged length raises a read error rather than a huge
  // allocation or a partial read.
  if (len < 0 || len > stream.Size() - stream.Position()) throw EReadError(RTLConsts::SReadError);
  auto data = std::make_unique<TMemoryStream>();
  data->SetSize(len);
  if (len > 0) stream.ReadBuffer(data->Memory(), len);
  data->SetPosition(0);
  return data;
}

// Writes a 4-byte placeholder, lets write fill the stream, then patches the length in.
template <typename F>
void WriteBinaryBlock(TStream& stream, F&& write) {
  // Needs a stream that can seek back. The start need not be 0, so a block can be written in the
  // middle of a document.
  Int64 start = stream.Position();
  int32_t len = 0;
  stream.WriteBuffer(&len, 4);
  write();
  Int64 end = stream.Position();
  // The length leaves out its own 4 bytes: a block that starts at 100 and ends at 130 stores 26,
  // which is what ReadBinaryBlock expects.
  len = static_cast<int32_t>(end - start - 4);
  stream.Seek(start, soBeginning);
  stream.WriteBuffer(&len, 4);
  // Return to the end, or the next write would overwrite the block's data.
  stream.Seek(end, soBeginning);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Wraps the text in quotes and doubles each quote inside, so a"b becomes "a""b".
// RVFReadQuotedString undoes this. Line breaks are left as they are; RVFFormatStringParam encodes
// them afterwards.
TRVAnsiString QuoteUTF8(const UnicodeString& s) {
  TRVAnsiString q = "\"";
  for (char c : UnicodeToUTF8(s)) {
    q += c;
    if (c == '"') q += '"';
  }
  q += '"';
  return q;
}

// Reads a decimal number that ends at a blank or at the terminating zero, and steps over one
// blank: "12 3" gives 12 and leaves p at the 3. On failure value is not changed; p stays put when
// no number starts there, otherwise it moves to the character that stopped the parse.
template <typename C>
bool ReadIntegerT(const C*& p, Integer& value) {
  const C* q = p;
  bool negative = false;
  if (*q == C('-')) {
    negative = true;
    ++q;
  } else if (!(*q >= C('0') && *q <= C('9'))) {
    return false;
  }
  Int64 v = 0;
  // The negative range reaches one further, so "-2147483648" is accepted and "2147483648" is not.
  // Testing after each digit keeps v far below the Int64 limit however long the text is.
  const Int64 limit = negative ? Int64(2147483648LL) : Int64(2147483647LL);
  while (*q >= C('0') && *q <= C('9')) {
    v = v * 10 + (*q - C('0'));
    if (v > limit) {
      p = q;
      return false;
    }
    ++q;
  }
  if (*q == C(' '))
    ++q;
  else if (*q != C(0)) {
    p = q;
    return false;
  }
  p = q;
  value = static_cast<Integer>(negative ? -v : v);
  return true;
}

// Accepts either form that the style reference writers produce: a bare number, or a quoted name
// looked up in the text or paragraph styles. A number is returned without checking it against the
// style count.
bool ReadStyleRef(const TRVStyleNameSource& style, bool text, const char*& p, Integer& index, bool& nameUsed,
                  bool utf8) {
  nameUsed = !(*p == '-' || IsDigit(*p));
  if (!nameUsed) return RVFReadIntegerA(p, index);
  if (*p != '"') return false;
  UnicodeString name = RVFDecodeString(RVFReadQuotedString(p), utf8, style.DefCodePage());
  Integer count = text ? style.TextStyleCount() : style.ParaStyleCount();
  // A name that matches no style still succeeds and yields style 0. With duplicate names the first
  // match wins.
  index = 0;
  for (Integer i = 0; i < count; ++i)
    if ((text ? style.TextStyleName(i) : style.ParaStyleName(i)) == name) {
      index = i;
      break;
    }
  return true;
}

bool LoadControl(TMemoryStream& data, TComponent*& component, bool createdHere, const TReader::TReaderError& onError,
                 TComponent* parent, const std::vector<TClass>& allowedClasses) {
  try {
    TReader reader(data, 4096);
    reader.OnError = onError;
    reader.AllowedClasses = allowedClasses;
    component = reader.ReadRootComponent(component);
  } catch (...) {
    // Whatever went wrong in the data, the document reader only needs to know that it did.
    if (createdHere) delete component;
    // When the read throws, the assignment above has not happened, so component still holds the
    // pointer passed in. Only an object made by LoadControlFrom is deleted; one supplied by the
    // caller is merely dropped from the variable.
    component = nullptr;
    return false;
  }
  if (parent && component) component->SetParentComponent(parent);
  return true;
}

// Exactly one of raw and hex must be given; raw is dereferenced whenever hex is null. With a class
// name, a new object of that class replaces whatever component held; with an empty name, the
// component passed in goes to the reader as it is.
bool LoadControlFrom(const TRVRawByteString* raw, const TRVAnsiString* hex, TComponent*& component,
                     const UnicodeString& className, const TReader::TReaderError& onError, TComponent* parent,
                     const std::vector<TClass>& allowedClasses) {
  bool createdHere = false;
  if (!className.empty()) {
    TClass cls = GetClass(className);
    // The class must be registered, have a factory and descend from TComponent before anything is
    // created. An empty allowedClasses list sets no further limit; otherwise the class must be, or
    // inherit from, one of those listed.
    bool ok = cls && cls->Factory && cls->InheritsFrom(TComponent::StaticClass());
    if (ok && !allowedClasses.empty())
      ok = std::any_of(allowedClasses.begin(), allowedClasses.end(), [&](TClass a) { return cls->InheritsFrom(a); });
    if (!ok) return false;
    TObject* obj = nullptr;
    try {
      obj = cls->Create(nullptr);
    } catch (...) {
      return false;
    }
    auto* created = dynamic_cast<TComponent*>(obj);
    if (!created) {
      delete obj;
      return false;
    }
    component = created;
    createdHere = true;
  }
  if (component) component->SetParentComponent(parent);
  TMemoryStream data;
  if (hex) {
    // Bad hex data: false at once; a component made by class name stays in the variable.
    if (!RVHexToStream(*hex, data)) return false;
  } else {
    data.WriteString(*raw);
  }
  // Writing left the position at the end; the reader has to start at the first byte.
  data.SetPosition(0);
  return LoadControl(data, component, createdHere, onError, parent, allowedClasses);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void RVFWrite(TStream& stream, const TRVAnsiString& s) {
  if (!s.empty()) stream.WriteBuffer(s.data(), static_cast<Integer>(s.size()));
}

void RVFWriteUnicode(TStream& stream, const UnicodeString& s) {
  if (s.empty()) return;
  // UTF-16LE is how the characters lie in memory on little-endian machines: written as they are.
  if constexpr (std::endian::native == std::endian::little) {
    stream.WriteBuffer(s.data(), static_cast<Integer>(s.size() * sizeof(char16_t)));
    return;
  }
  // Big-endian machines build the low byte first by hand: U+20AC is written as AC 20.
  std::string bytes(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    bytes[2 * i] = static_cast<char>(s[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  RVFWrite(stream, bytes);
}

void RVFWriteLine(TStream& stream, const TRVAnsiString& s) {
  RVFWrite(stream, s);
  stream.WriteBuffer("\r\n", 2);
}

// Writes one line of item text with its terminator. With unicode set, s holds UTF-16LE bytes; hex
// has an effect only together with unicode.
void RVFWriteTextLine(TStream& stream, const TRVRawByteString& s, bool unicode, bool hex) {
  TRVRawByteString text = s;
  if (unicode) {
    // A character counts as zero only if both of its bytes are: 'A' is 41 00 and must stay.
    // Replacing the low byte of 00 00 gives 3F 00, a question mark.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
      if (text[i] == 0 && text[i + 1] == 0) text[i] = '?';
  } else {
    std::replace(text.begin(), text.end(), '\0', '?');
  }
  if (unicode && hex)
    RVFWrite(stream, RVRawStrToHex(text));
  else
    RVFWrite(stream, text);
  // Raw UTF-16 text ends with the bytes 29 20, which are U+2029 (paragraph separator) in
  // little-endian order. Hexadecimal and single-byte text end with an ordinary CR LF.
  if (unicode && !hex)
    stream.WriteBuffer("\x29\x20", 2);
  else
    stream.WriteBuffer("\r\n", 2);
}

// Writes the whole of source, whatever its position, after a 4-byte length. The data goes out in
// pieces of at most 1 MiB, so 2.5 MiB takes three writes.
void RVWriteStreamWithSize(TCustomMemoryStream& source, TStream& stream) {
  int32_t size = static_cast<int32_t>(source.Size());
  stream.WriteBuffer(&size, 4);
  const char* mem = static_cast<const char*>(source.Memory());
  const Int64 chunk = 1 << 20;
  for (Int64 done = 0; done < size; done += chunk)
    stream.WriteBuffer(mem + done, static_cast<Integer>(std::min<Int64>(chunk, size - done)));
}

// ---------------------------------------------------------------------------------------------
// Hexadecimal

TRVAnsiString RVStreamToHex(TCustomMemoryStream& stream) {
  return BytesToHex(static_cast<const Byte*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

TRVAnsiString RVRawStrToHex(const TRVRawByteString& s) {
  return BytesToHex(reinterpret_cast<const Byte*>(s.data()), s.size());
}

// Replaces the stream's content with the decoded bytes and leaves the position at 0. An odd length
// fails before the stream is touched.
bool RVHexToStream(const TRVAnsiString& hex, TCustomMemoryStream& stream) {
  if (hex.size() % 2 != 0) return false;
  stream.SetSize(static_cast<Int64>(hex.size() / 2));
  if (stream.Size() != static_cast<Int64>(hex.size() / 2)) return false;
  // Decoding stops at the first bad pair; clearing first makes the bytes from there on zero rather
  // than undefined.
  if (!hex.empty()) std::memset(stream.Memory(), 0, hex.size() / 2);
  stream.SetPosition(0);
  return DecodeHexPairs(hex, static_cast<Byte*>(stream.Memory()));
}

// An odd length gives an empty string. A bad pair does not: the result keeps its full length, with
// zeros from that pair on.
TRVRawByteString RVHexToRawStr(const TRVAnsiString& hex) {
  if (hex.size() % 2 != 0) return TRVRawByteString();
  TRVRawByteString s(hex.size() / 2, '\0');
  DecodeHexPairs(hex, reinterpret_cast<Byte*>(s.data()));
  return s;
}

// Four digits per UTF-16 unit, highest first, so 'A' becomes "0041". RVRawStrToHex on the same
// text as UTF-16LE bytes would give "4100", so the two forms are not interchangeable.
TRVAnsiString RVUnicodeToHexA(const UnicodeString& s) {
  TRVAnsiString r(s.size() * 4, '0');
  for (size_t i = 0; i < s.size(); ++i)
    for (int k = 0; k < 4; ++k) r[4 * i + k] = HexDigits[(s[i] >> (12 - 4 * k)) & 15];
  return r;
}

UnicodeString RVUnicodeToHexW(const UnicodeString& s) {
  TRVAnsiString a = RVUnicodeToHexA(s);
  return UnicodeString(a.begin(), a.end());
}

// Reverses RVUnicodeToHexA. A bad digit ends the decoding, and its character and those after it
// stay zero in a string of full length.
UnicodeString RVHexToUnicode(const TRVAnsiString& hex) {
  if (hex.size() % 4 != 0) return UnicodeString();
  UnicodeString r(hex.size() / 4, u'\0');
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      int d = HexValue(hex[4 * i + k]);
      if (d < 0) return r;
      v = (v << 4) | static_cast<unsigned>(d);
    }
    r[i] = static_cast<Char>(v);
  }
  return r;
}

std::unique_ptr<TRVMemoryStream> RVRawStrToStream(const TRVRawByteString& s) {
  auto stream = std::make_unique<TRVMemoryStream>();
  stream->WriteString(s);
  stream->SetPosition(0);
  return stream;
}

// ---------------------------------------------------------------------------------------------
// Pictures

TRVPictureStreamer::~TRVPictureStreamer() = default;

// Only the pointer is stored, so the streamer must outlive its use here, or be replaced by null
// first.
void RVSetPictureStreamer(TRVPictureStreamer* streamer) { GPictureStreamer = streamer; }
TRVPictureStreamer* RVGetPictureStreamer() { return GPictureStreamer; }

TRVRawByteString RVFSavePictureToBinary(TGraphic* graphic) {
  if (!graphic || !GPictureStreamer) return TRVRawByteString();
  TMemoryStream data;
  GPictureStreamer->SavePicture(*graphic, data);
  return data.Bytes();
}

TRVAnsiString RVFSavePictureToHex(TGraphic* graphic) { return RVRawStrToHex(RVFSavePictureToBinary(graphic)); }

// Without a graphic or a streamer the block is still written, with length 0, so a reader finds a
// complete block at this place.
void RVFSavePictureToStream(TStream& stream, TGraphic* graphic) {
  WriteBinaryBlock(stream, [&] {
    if (graphic && GPictureStreamer) GPictureStreamer->SavePicture(*graphic, stream);
  });
}

// Unlike RVFCreatePictureFromHex, passes the data to the streamer even when the hexadecimal text
// is bad; the result reports only whether the text decoded.
bool RVFLoadPictureFromHex(const TRVAnsiString& hex, TGraphic* graphic) {
  TMemoryStream data;
  bool ok = RVHexToStream(hex, data);
  data.SetPosition(0);
  if (graphic && GPictureStreamer) GPictureStreamer->LoadPicture(*graphic, data);
  return ok;
}

TGraphic* RVFCreatePictureFromHex(const TRVAnsiString& hex) {
  TMemoryStream data;
  if (!RVHexToStream(hex, data) || !GPictureStreamer) return nullptr;
  data.SetPosition(0);
  return GPictureStreamer->CreatePicture(data);
}

void RVFLoadPictureFromBinary(const TRVRawByteString& data, TGraphic* graphic) {
  if (!graphic || !GPictureStreamer) return;
  auto stream = RVRawStrToStream(data);
  GPictureStreamer->LoadPicture(*graphic, *stream);
}

TGraphic* RVFCreatePictureFromBinary(const TRVRawByteString& data) {
  if (!GPictureStreamer) return nullptr;
  auto stream = RVRawStrToStream(data);
  return GPictureStreamer->CreatePicture(*stream);
}

void RVFLoadPictureFromStream(TStream& stream, TGraphic* graphic) {
  // Read the block even if there is nothing to load it into, so that the stream ends up just
  // behind it.
  auto data = ReadBinaryBlock(stream);
  if (graphic && GPictureStreamer) GPictureStreamer->LoadPicture(*graphic, *data);
}

TGraphic* RVFCreatePictureFromStream(TStream& stream) {
  auto data = ReadBinaryBlock(stream);
  return GPictureStreamer ? GPictureStreamer->CreatePicture(*data) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Components

TRVAnsiString RVFSaveControlToHex(TComponent* component) {
  TMemoryStream data;
  TRVWriter writer(data, 4096);
  writer.IgnoreChildren = false;
  writer.WriteDescendent(component, nullptr);
  return RVStreamToHex(data);
}

void RVFSaveControlToStream(TStream& stream, TComponent* component) {
  WriteBinaryBlock(stream, [&] {
    // The writer is local to the lambda, so it is destroyed before WriteBinaryBlock takes the end
    // position and computes the length.
    TRVWriter writer(stream, 4096);
    writer.IgnoreChildren = false;
    writer.WriteDescendent(component, nullptr);
  });
}

bool RVFLoadControlFromHex(const TRVAnsiString& hex, TComponent*& component, const UnicodeString& className,
                           const TReader::TReaderError& onError, TComponent* parent,
                           const std::vector<TClass>& allowedClasses) {
  return LoadControlFrom(nullptr, &hex, component, className, onError, parent, allowedClasses);
}

bool RVFLoadControlFromBinary(const TRVRawByteString& data, TComponent*& component, const UnicodeString& className,
                              const TReader::TReaderError& onError, TComponent* parent,
                              const std::vector<TClass>& allowedClasses) {
  return LoadControlFrom(&data, nullptr, component, className, onError, parent, allowedClasses);
}

// ---------------------------------------------------------------------------------------------
// Strings in header lines

namespace {
// Each byte is changed at most once, so the result of the first replacement is never tested
// against the second.
TRVAnsiString ExchangeBytes(const TRVAnsiString& s, char from1, char to1, char from2, char to2) {
  TRVAnsiString r = s;
  for (char& c : r) {
    if (c == from1)
      c = to1;
    else if (c == from2)
      c = to2;
  }
  return r;
}
}  // namespace

// A CR or LF inside a string would look like the end of its header line, so they travel as bytes 1
// and 2. UTF-8 text can be treated bytewise because its multi-byte characters use only bytes from
// 0x80.
TRVAnsiString RVFEncodeLineBreaks(const TRVAnsiString& s) { return ExchangeBytes(s, '\r', '\x01', '\n', '\x02'); }

TRVAnsiString RVFDecodeLineBreaks(const TRVAnsiString& s) { return ExchangeBytes(s, '\x01', '\r', '\x02', '\n'); }

TRVAnsiString RVFEncodeString(const UnicodeString& s) { return RVFEncodeLineBreaks(UnicodeToUTF8(s)); }

UnicodeString RVFDecodeString(const TRVAnsiString& s, bool utf8, Cardinal codePage) {
  TRVAnsiString bytes = RVFDecodeLineBreaks(s);
  return utf8 ? UTF8ToUnicode(bytes) : CodePageToUnicode(bytes, codePage);
}

UnicodeString RVFDecodeUnicodeString(const TRVAnsiString& s, bool utf8, Cardinal codePage) {
  return RVFDecodeString(s, utf8, codePage);
}

// The bare 0 stands for the empty string. The text "0" itself is written with quotes, so
// RVFReadStringParam can tell the two apart.
TRVAnsiString RVFFormatStringParam(const UnicodeString& s) {
  if (s.empty()) return "0";
  return RVFEncodeLineBreaks(QuoteUTF8(s));
}

TRVStyleNameSource::~TRVStyleNameSource() = default;

TRVAnsiString RVFFormatTextStyleRef(const TRVStyleNameSource& style, bool useNames, Integer index) {
  // Negative values and MaxInt are not looked up as styles; they are written as numbers even when
  // names are wanted.
  if (useNames && index >= 0 && index != MaxInt) return QuoteUTF8(style.TextStyleName(index));
  return std::to_string(index);
}

TRVAnsiString RVFFormatParaStyleRef(const TRVStyleNameSource& style, bool useNames, Integer index) {
  if (useNames && index >= 0) return QuoteUTF8(style.ParaStyleName(index));
  return std::to_string(index);
}

// The value -1 stands for "same as the previous paragraph"; being negative, it is written as a
// number even with useStyleNames.
TRVAnsiString RVFFormatItemParaNo(Integer paraNo, const TRVStyleNameSource& style, bool useStyleNames,
                                  bool forceSameAsPrev) {
  return RVFFormatParaStyleRef(style, useStyleNames, forceSameAsPrev ? -1 : paraNo);
}

// ---------------------------------------------------------------------------------------------
// Tokens

bool RVFReadIntegerA(const char*& p, Integer& value) { return ReadIntegerT<char>(p, value); }

bool RVFReadIntegerW(const Char*& p, Integer& value) { return ReadIntegerT<Char>(p, value); }

// Takes the characters up to a blank or the end and steps over one blank. At a blank the token is
// empty and the result false, yet p has still moved past it.
bool RVFReadToken(const char*& p, TRVAnsiString& token) {
  const char* start = p;
  while (*p != 0 && *p != ' ') ++p;
  token.assign(start, p);
  if (*p == ' ') ++p;
  return !token.empty();
}

// Reads "a""b" c as a"b and leaves p at the c. Without an opening quote it returns an empty string
// and does not move p; without a closing one it takes everything up to the terminating zero.
TRVAnsiString RVFReadQuotedString(const char*& p) {
  TRVAnsiString s;
  if (*p != '"') return s;
  ++p;
  while (*p != 0) {
    if (*p == '"') {
      if (p[1] == '"') {
        s += '"';
        p += 2;
        continue;
      }
      ++p;
      break;
    }
    s += *p++;
  }
  if (*p == ' ') ++p;
  return s;
}

bool RVFReadStringParam(const char*& p, bool allowQuoted, Cardinal codePage, bool utf8, UnicodeString& value) {
  TRVAnsiString raw;
  if (allowQuoted && *p == '"') {
    raw = RVFReadQuotedString(p);
  } else {
    if (!RVFReadToken(p, raw)) return false;
    // Only an unquoted 0 means empty; a quoted one takes the other branch and is kept as text.
    if (raw == "0") {
      value.clear();
      return true;
    }
  }
  value = RVFDecodeString(raw, utf8, codePage);
  return true;
}

bool RVFReadTextStyleRef(const TRVStyleNameSource& style, const char*& p, Integer& index, bool& nameUsed, bool utf8) {
  return ReadStyleRef(style, true, p, index, nameUsed, utf8);
}

bool RVFReadParaStyleRef(const TRVStyleNameSource& style, const char*& p, Integer& index, bool& nameUsed, bool utf8) {
  return ReadStyleRef(style, false, p, index, nameUsed, utf8);
}
