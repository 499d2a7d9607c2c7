// The picture side of the device-context API: device-independent bitmaps, icons, palettes and
// metafiles, with their documented records and constants. Implemented over the GDI layer of
// WinGdi.h (qt/GdiDib.cpp, Pictures.cpp, Metafile.cpp).
#pragma once

#include <cstdint>

#include "WinGdi.h"

struct HICON__;
struct HENHMETAFILE__;
using HICON = HICON__*;
using HENHMETAFILE = HENHMETAFILE__*;

// ---- device-independent bitmaps --------------------------------------------------------------

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1, bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth, biHeight;
  WORD biPlanes, biBitCount;
  DWORD biCompression, biSizeImage;
  LONG biXPelsPerMeter, biYPelsPerMeter;
  DWORD biClrUsed, biClrImportant;
};
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// The size in bytes of a packed DIB's header and colour table (0 when the header is not one we
// read, or when headerBytes are fewer than the header claims).
DWORD DibHeaderSize(const BITMAPINFO* info, DWORD headerBytes, UINT usage = DIB_RGB_COLORS);
// The size in bytes of a DIB's pixel data as its header gives it (0 when not valid).
DWORD DibImageSize(const BITMAPINFOHEADER* header);

// A device-dependent bitmap (32-bit) made from DIB bits; nullptr when the header or bits are not
// valid. The DIB readers need the sizes of the header and bits they may read: infoBytes and
// bitsBytes bound every access.
HBITMAP CreateDIBitmapEx(HDC dc, const BITMAPINFO* info, DWORD infoBytes, const void* bits, DWORD bitsBytes,
                         UINT usage);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
// Copies DIB pixels onto a device context; the number of scan lines copied, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop);
int StretchDIBitsEx(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                    DWORD bitsBytes, const BITMAPINFO* info, DWORD infoBytes, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);
// Reads a bitmap's pixels as a bottom-up DIB of 24 or 32 bits (info->bmiHeader gives the size
// and bit count wanted; bits nullptr fills only the header). The number of lines copied.
int GetDIBits(HDC dc, HBITMAP bmp, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// ---- palettes ----------------------------------------------------------------------------------

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
  WORD palVersion, palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
HPALETTE CreatePalette(const LOGPALETTE* lp);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out);
// Selects a logical palette into a context and answers the one it had (nullptr: the default
// palette). The devices here are true-colour: realizing maps no entry and answers 0.
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL forceBackground);
UINT RealizePalette(HDC dc);

// ---- icons -------------------------------------------------------------------------------------

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot, yHotspot;
  HBITMAP hbmMask, hbmColor;
};
// New bitmaps of the icon's colour (32 bits, its alpha bytes as the icon holds them; 0 where it
// has none) and mask (24 bits: white where transparent); the caller deletes them.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
// Draws an icon at its size (w, h 0) or stretched, through its mask and colour.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h, UINT step, HBRUSH flicker, UINT flags);
constexpr UINT DI_MASK = 1, DI_IMAGE = 2, DI_NORMAL = 3;

// ---- enhanced metafiles --------------------------------------------------------------------------

// Object kinds of a recording context and of a metafile (GetObjectType).
constexpr DWORD OBJ_ENHMETADC = 12, OBJ_ENHMETAFILE = 13;

struct RECTL {
  LONG left, top, right, bottom;
};
struct SIZEL {
  LONG cx, cy;
};
struct ENHMETAHEADER {
  DWORD iType, nSize;
  RECTL rclBounds, rclFrame;
  DWORD dSignature, nVersion, nBytes, nRecords;
  WORD nHandles, sReserved;
  DWORD nDescription, offDescription, nPalEntries;
  SIZEL szlDevice, szlMillimeters;
};
struct ENHMETARECORD {
  DWORD iType, nSize;
  DWORD dParm[1];
};
// The table of objects a metafile's records create while it is played.
struct HANDLETABLE {
  HGDIOBJ objectHandle[1];
};

constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;
constexpr DWORD EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
                EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
                EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12,
                EMR_SETBRUSHORGEX = 13, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16,
                EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20,
                EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25,
                EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
                EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36,
                EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40,
                EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46,
                EMR_PIE = 47, EMR_SELECTPALETTE = 48, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_POLYDRAW = 56,
                EMR_SETARCDIRECTION = 57, EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32,
                EMR_ANGLEARC = 41,
                EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
                EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
                EMR_GDICOMMENT = 70, EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73,
                EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76,
                EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81,
                EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
                EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
                EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91,
                EMR_POLYDRAW16 = 92, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94,
                EMR_EXTCREATEPEN = 95, EMR_SETICMMODE = 98, EMR_SMALLTEXTOUT = 108, EMR_ALPHABLEND = 114,
                EMR_SETLAYOUT = 115, EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118;
// Options of EMR_SMALLTEXTOUT: no rectangle follows the scales; the characters are single bytes.
constexpr UINT ETO_NO_RECT = 0x100, ETO_SMALL_CHARS = 0x200;
// Point kinds of EMR_POLYDRAW.
constexpr BYTE PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;

using ENHMFENUMPROC = int (*)(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, void* data);

// Metafile handles hold the metafile's bytes; every reader checks them first (a header that
// claims more than there is, records that run past the end or are shorter than 8 bytes), so a
// handle only ever exists for well-formed data.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
UINT GetEnhMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* out);
UINT GetEnhMetaFileHeader(HENHMETAFILE mf, UINT size, ENHMETAHEADER* out);
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE mf, const WCHAR* fileName);  // fileName must be nullptr
BOOL DeleteEnhMetaFile(HENHMETAFILE mf);
// Calls proc for every record in order; stops when proc returns 0 (the result is then FALSE).
// With a device context, the records are played onto it by PlayEnhMetaFileRecord from the proc;
// rect is where the picture's frame goes.
BOOL EnumEnhMetaFile(HDC dc, HENHMETAFILE mf, ENHMFENUMPROC proc, void* data, const RECT* rect);
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE mf, const RECT* rect);
BOOL PlayEnhMetaFileRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, UINT objects);
// A device context that records what is drawn on it as an enhanced metafile. ref is the device
// the picture is made for (nullptr: the screen): the context answers GetDeviceCaps as it does,
// and its logical units are its pixels. frame is the picture's rectangle in hundredths of a
// millimetre (nullptr: the bounds of what is drawn). description is two strings, each ended by
// a null, and a null after them (or nullptr). fileName must be nullptr: recordings are kept in
// memory.
HDC CreateEnhMetaFileW(HDC ref, const WCHAR* fileName, const RECT* frame, const WCHAR* description);
// Ends a recording: the metafile (the caller deletes it) and the context deleted; nullptr for a
// context that is not recording.
HENHMETAFILE CloseEnhMetaFile(HDC dc);
// A Windows metafile (no placeable header) of the picture, for RTF; the size of the bytes, 0 on
// failure (out nullptr asks for the size). mapMode is MM_ANISOTROPIC as RTF wants.
UINT GetWinMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* out, int mapMode, HDC ref);
// An enhanced metafile from the records of a Windows metafile (no placeable header); mfp gives
// the picture's size in hundredths of a millimetre (nullptr: from the records' extents).
struct METAFILEPICT {
  LONG mm, xExt, yExt;
  void* hMF;
};
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* mfp);
