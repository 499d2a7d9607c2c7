// The one place where the engine turns values into the bytes of an RVF document and back: raw
// bytes and lines, hexadecimal data, picture and component blocks, strings inside header lines
// and the tokens of such lines. No state is kept here.
//
// Rules: a line ends with CR LF; a string in a header line is UTF-8 with CR and LF as the bytes
// 1 and 2; a string parameter is double-quoted with inner quotes doubled, an empty one the bare
// token 0; hexadecimal data is two upper-case digits per byte (either case is read); a binary
// block is a 4-byte little-endian length and exactly that many bytes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ComponentStream.h"
#include "System.h"

class TStream;
class TCustomMemoryStream;
class TMemoryStream;
class TRVMemoryStream;
class TComponent;
class TGraphic;

using TRVAnsiString = std::string;
using TRVRawByteString = std::string;

// ---------------------------------------------------------------------------------------------
// Writing

void RVFWrite(TStream& stream, const TRVAnsiString& s);
void RVFWriteUnicode(TStream& stream, const UnicodeString& s);  // UTF-16LE, no mark, no line end
void RVFWriteLine(TStream& stream, const TRVAnsiString& s);     // s, then CR LF
// One line of a text item: s is 8-bit text, or UTF-16LE when unicode. NUL characters become
// "?"; UTF-16 written with hex goes as hexadecimal digits, and UTF-16 written raw ends with
// U+2029 (bytes 29 20) instead of CR LF.
void RVFWriteTextLine(TStream& stream, const TRVRawByteString& s, bool unicode, bool hex);
// A 4-byte size, then the whole of source from its start.
void RVWriteStreamWithSize(TCustomMemoryStream& source, TStream& stream);

// ---------------------------------------------------------------------------------------------
// Hexadecimal

TRVAnsiString RVStreamToHex(TCustomMemoryStream& stream);
TRVAnsiString RVRawStrToHex(const TRVRawByteString& s);
// False for an odd length (the stream untouched) or at the first pair that is not two hex
// digits; otherwise the stream holds half the length in bytes, positioned at 0.
bool RVHexToStream(const TRVAnsiString& hex, TCustomMemoryStream& stream);
// Empty for an odd length; a bad pair ends the decoding (the rest stays zero bytes).
TRVRawByteString RVHexToRawStr(const TRVAnsiString& hex);
TRVAnsiString RVUnicodeToHexA(const UnicodeString& s);
UnicodeString RVUnicodeToHexW(const UnicodeString& s);
// Empty when the length is not a multiple of 4; a bad group ends the decoding.
UnicodeString RVHexToUnicode(const TRVAnsiString& hex);
// A new memory stream with the bytes, at position 0.
std::unique_ptr<TRVMemoryStream> RVRawStrToStream(const TRVRawByteString& s);

// ---------------------------------------------------------------------------------------------
// Pictures. The picture classes and their registry live elsewhere; they reach these helpers
// through this interface, which the picture registry installs at start-up.

class TRVPictureStreamer {
 public:
  virtual ~TRVPictureStreamer();
  // The picture's own stream data (what its SaveToStream writes).
  virtual void SavePicture(TGraphic& graphic, TStream& stream) = 0;
  virtual void LoadPicture(TGraphic& graphic, TStream& stream) = 0;
  // A new picture of the type that the data at the stream's position shows, or nullptr when the
  // type is not recognised or cannot be loaded. The caller owns the result.
  virtual TGraphic* CreatePicture(TStream& stream) = 0;
};
void RVSetPictureStreamer(TRVPictureStreamer* streamer);
TRVPictureStreamer* RVGetPictureStreamer();

// Without a streamer, saving writes nothing (as for nil), loading loads nothing and the
// "create" forms give nullptr.
TRVAnsiString RVFSavePictureToHex(TGraphic* graphic);
TRVRawByteString RVFSavePictureToBinary(TGraphic* graphic);
void RVFSavePictureToStream(TStream& stream, TGraphic* graphic);  // a binary block (length 0 for nil)
// Loads even from what decoded before a bad pair; returns whether the hex was well formed.
bool RVFLoadPictureFromHex(const TRVAnsiString& hex, TGraphic* graphic);
TGraphic* RVFCreatePictureFromHex(const TRVAnsiString& hex);
void RVFLoadPictureFromBinary(const TRVRawByteString& data, TGraphic* graphic);
TGraphic* RVFCreatePictureFromBinary(const TRVRawByteString& data);
// Read a binary block; a length that is negative or longer than what the stream holds raises
// EReadError "Stream read error" with the stream left after the length.
void RVFLoadPictureFromStream(TStream& stream, TGraphic* graphic);
TGraphic* RVFCreatePictureFromStream(TStream& stream);

// ---------------------------------------------------------------------------------------------
// Components: the binary component stream ("TPF0" and the component), as hex or binary block.

TRVAnsiString RVFSaveControlToHex(TComponent* component);
void RVFSaveControlToStream(TStream& stream, TComponent* component);
// Reads the component stream into component (or, when it is nil, into a new component of the
// stream's class). With className, component first receives a new component of that registered
// class (owned by nobody; an unknown or disallowed name gives false). The parent goes to
// SetParentComponent before and after reading. Components are created only of registered
// classes that derive from one of allowedClasses (when given). No exception leaves these. Hex
// that does not decode gives false at once, the variable as the class name left it (a component
// made by name is then the caller's). A stream that cannot be read gives false with the variable
// nil: a component created here is freed, one the caller gave stays the caller's.
bool RVFLoadControlFromHex(const TRVAnsiString& hex, TComponent*& component, const UnicodeString& className,
                           const TReader::TReaderError& onError, TComponent* parent,
                           const std::vector<TClass>& allowedClasses = {});
bool RVFLoadControlFromBinary(const TRVRawByteString& data, TComponent*& component, const UnicodeString& className,
                              const TReader::TReaderError& onError, TComponent* parent,
                              const std::vector<TClass>& allowedClasses = {});

// ---------------------------------------------------------------------------------------------
// Strings in header lines

TRVAnsiString RVFEncodeString(const UnicodeString& s);
// Bytes 1 and 2 back to CR and LF, then UTF-8 or the code page.
UnicodeString RVFDecodeString(const TRVAnsiString& s, bool utf8, Cardinal codePage);
UnicodeString RVFDecodeUnicodeString(const TRVAnsiString& s, bool utf8, Cardinal codePage);
TRVAnsiString RVFEncodeLineBreaks(const TRVAnsiString& s);
TRVAnsiString RVFDecodeLineBreaks(const TRVAnsiString& s);
TRVAnsiString RVFFormatStringParam(const UnicodeString& s);

// Style references need the names of the style sheet's styles; the style sheet answers through
// this interface.
class TRVStyleNameSource {
 public:
  virtual ~TRVStyleNameSource();
  virtual Integer TextStyleCount() const = 0;
  virtual UnicodeString TextStyleName(Integer index) const = 0;  // any index (error style outside)
  virtual Integer ParaStyleCount() const = 0;
  virtual UnicodeString ParaStyleName(Integer index) const = 0;
  virtual Cardinal DefCodePage() const = 0;
};

TRVAnsiString RVFFormatTextStyleRef(const TRVStyleNameSource& style, bool useNames, Integer index);
TRVAnsiString RVFFormatParaStyleRef(const TRVStyleNameSource& style, bool useNames, Integer index);
// The paragraph reference of an item header: -1 when the item continues the previous
// paragraph; useStyleNames is the document's rvfoUseStyleNames.
TRVAnsiString RVFFormatItemParaNo(Integer paraNo, const TRVStyleNameSource& style, bool useStyleNames,
                                  bool forceSameAsPrev);

// ---------------------------------------------------------------------------------------------
// Tokens. A cursor points into a NUL-terminated line; every reader moves it past what it took.

// An optional "-" and decimal digits up to NUL or a space (the space is taken too). False with
// the cursor unmoved when no "-" or digit is there; false on any other character after the
// number and on a number outside the 32-bit range.
bool RVFReadIntegerA(const char*& p, Integer& value);
bool RVFReadIntegerW(const Char*& p, Integer& value);
// Bytes up to a space or the end (and the space); true when the token is not empty.
bool RVFReadToken(const char*& p, TRVAnsiString& token);
// At a double quote: the quoted text (doubled quotes made single) and one following space.
TRVAnsiString RVFReadQuotedString(const char*& p);
// A quoted string (when allowQuoted) or a bare token, decoded; the bare token 0 is "".
bool RVFReadStringParam(const char*& p, bool allowQuoted, Cardinal codePage, bool utf8, UnicodeString& value);
// A number, or a quoted style name (nameUsed set) looked up by exact name; an unknown name
// gives index 0.
bool RVFReadTextStyleRef(const TRVStyleNameSource& style, const char*& p, Integer& index, bool& nameUsed, bool utf8);
bool RVFReadParaStyleRef(const TRVStyleNameSource& style, const char*& p, Integer& index, bool& nameUsed, bool utf8);
