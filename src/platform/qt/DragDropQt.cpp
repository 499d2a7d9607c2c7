// Drag and drop on the desktop: a data object dragged out of a window is offered to every program
// as MIME data rendered only when a target asks for a type; what other programs drop on a
// registered window reaches its target as a data object over the dropped MIME data.
//
// Formats and MIME types: a registered format under its MIME type (Clipbrd: "VazeVeda Format" is
// application/x-vazeveda-format, the same block; "Rich Text Format" text/rtf, also read from
// application/rtf); CF_UNICODETEXT and CF_TEXT text/plain in UTF-8 (read from every type that
// programs put text under: text/plain in the encoding its charset names, UTF-8 without one, and
// UTF8_STRING); a
// bitmap image/png (any image Qt reads when dropped); an enhanced metafile image/x-emf; CF_HDROP
// the local files of text/uri-list.
#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QStringConverter>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "Clipbrd.h"
#include "CodePage.h"
#include "Controls.h"
#include "DCInternal.h"
#include "MimeBridge.h"
#include "Ole2.h"
#include "WinUser.h"
#include "WindowInternal.h"

std::function<DWORD(QMimeData* Data, DWORD OkEffects)> RVDragTestHook;

namespace {

const QString kUtf8Text = QStringLiteral("text/plain;charset=utf-8");
const QString kPlainText = QStringLiteral("text/plain");
const QString kPng = QStringLiteral("image/png");
const QString kEmf = QStringLiteral("image/x-emf");
const QString kUriList = QStringLiteral("text/uri-list");
const QString kWmf = QStringLiteral("image/x-wmf");
const QString kHtml = QStringLiteral("text/html");
const QString kMozUrl = QStringLiteral("text/x-moz-url");
// The X selection's own name for UTF-8 text, which a program may pass on as a MIME type.
const QString kUtf8String = QStringLiteral("UTF8_STRING");
// Where browsers say which page the copied HTML came from.
const QString kSourceUrlTypes[] = {QStringLiteral("text/x-moz-url-priv"), QStringLiteral("chromium/x-source-url")};

// The text of a browser's own MIME types: UTF-16 (little-endian) when it starts with a byte-order
// mark or its second byte is zero, else UTF-8.
QString BrowserText(const QByteArray& b) {
  if (b.size() >= 2 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xFE) {
    QByteArray units = b.mid(2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2);
  }
  if (b.size() >= 2 && b[1] == 0)
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
  return QString::fromUtf8(b);
}

// The address of a dragged or copied link, with its title when the program gave one: the first
// two lines of text/x-moz-url, else the first address of text/uri-list that is no local file.
bool LinkOf(const QMimeData* d, QString& url, QString& title) {
  url.clear();
  title.clear();
  if (d->hasFormat(kMozUrl)) {
    const QStringList lines = BrowserText(d->data(kMozUrl)).split(QLatin1Char('\n'));
    url = lines.value(0).trimmed();
    title = lines.value(1).trimmed();
    if (!url.isEmpty()) return true;
    title.clear();
  }
  if (d->hasFormat(kUriList)) {
    for (const QString& raw : QString::fromUtf8(d->data(kUriList)).split(QLatin1Char('\n'))) {
      const QString line = raw.trimmed();
      if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
      const QUrl u(line);
      if (u.isValid() && !u.scheme().isEmpty() && !u.isLocalFile()) {
        url = line;
        return true;
      }
    }
  }
  return false;
}

QString SourceUrlOf(const QMimeData* d) {
  for (const QString& type : kSourceUrlTypes)
    if (d->hasFormat(type)) {
      const QString url = BrowserText(d->data(type)).section(QLatin1Char('\n'), 0, 0).trimmed();
      if (!url.isEmpty()) return url;
    }
  return QString();
}

// The encoding a type of text gives its bytes in, or none when the type is no text this reads:
// text/plain with or without a charset, the parameter in any case, spacing or quoting and among
// others ("utf8", 'utf-8', "utf-8;format=flowed"), and the X selection's name for UTF-8. Text
// without a charset is UTF-8, as desktop programs write it. (QMimeData::hasText() also answers
// for a list of files, whose addresses are no text the other program offered.)
std::optional<QStringConverter::Encoding> TextTypeEncoding(const QString& type) {
  if (type == kUtf8String) return QStringConverter::Utf8;
  const QStringList parts = type.split(QLatin1Char(';'));
  if (parts.value(0).trimmed().compare(kPlainText, Qt::CaseInsensitive) != 0) return std::nullopt;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const qsizetype eq = parts[i].indexOf(QLatin1Char('='));
    if (eq < 0 || parts[i].left(eq).trimmed().compare(QStringLiteral("charset"), Qt::CaseInsensitive) != 0) continue;
    QString charset = parts[i].mid(eq + 1).trimmed();
    if (charset.size() >= 2 && (charset.front() == QLatin1Char('"') || charset.front() == QLatin1Char('\'')) &&
        charset.back() == charset.front())
      charset = charset.mid(1, charset.size() - 2).trimmed();
    charset = charset.toLower();
    // ASCII is UTF-8's first half.
    if (charset == QStringLiteral("us-ascii") || charset == QStringLiteral("ascii")) return QStringConverter::Utf8;
    if (charset == QStringLiteral("utf8")) return QStringConverter::Utf8;
    return QStringConverter::encodingForName(charset.toLatin1().constData());
  }
  return QStringConverter::Utf8;
}

// The data's text type to read, or empty: the first in UTF-8, else the first of another encoding
// this reads.
QString TextType(const QMimeData* d) {
  QString other;
  for (const QString& m : d->formats())
    if (const auto enc = TextTypeEncoding(m)) {
      if (*enc == QStringConverter::Utf8) return m;
      if (other.isEmpty()) other = m;
    }
  return other;
}

bool HasText(const QMimeData* d) { return !TextType(d).isEmpty(); }

QString TextOf(const QMimeData* d) {
  const QString type = TextType(d);
  if (type.isEmpty()) return QString();
  QStringDecoder decoder(*TextTypeEncoding(type));
  return decoder(d->data(type));
}

TClipboardFormat UrlFormat() { return RegisterClipboardFormat(u"UniformResourceLocator"); }
TClipboardFormat UrlFormatW() { return RegisterClipboardFormat(u"UniformResourceLocatorW"); }
TClipboardFormat DescriptorFormatW() { return RegisterClipboardFormat(u"FileGroupDescriptorW"); }
TClipboardFormat HtmlFormat() { return RegisterClipboardFormat(u"HTML Format"); }
TClipboardFormat RtfFormat() { return RegisterClipboardFormat(u"Rich Text Format"); }

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
UnicodeString FromQString(const QString& s) {
  return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

QByteArray GlobalBytes(HGLOBAL mem) {
  const size_t size = GlobalSize(mem);
  const void* p = GlobalLock(mem);
  QByteArray bytes = p ? QByteArray(static_cast<const char*>(p), static_cast<qsizetype>(size)) : QByteArray();
  if (p) GlobalUnlock(mem);
  return bytes;
}

// The data of one format of a data object, or nothing.
bool GetMedium(IDataObject* obj, CLIPFORMAT cf, DWORD tymed, STGMEDIUM& medium) {
  FORMATETC fe;
  fe.cfFormat = cf;
  fe.tymed = tymed;
  return obj->GetData(&fe, &medium) == S_OK && (medium.tymed & tymed);
}

Qt::DropActions ActionsOf(DWORD effects) {
  Qt::DropActions a;
  if (effects & DROPEFFECT_COPY) a |= Qt::CopyAction;
  if (effects & DROPEFFECT_MOVE) a |= Qt::MoveAction;
  if (effects & DROPEFFECT_LINK) a |= Qt::LinkAction;
  return a;
}

Qt::DropAction ActionOf(DWORD effect) {
  if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

DWORD EffectOf(Qt::DropAction a) {
  switch (a) {
    case Qt::CopyAction: return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction: return DROPEFFECT_MOVE;
    case Qt::LinkAction: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
  }
}

DWORD EffectsOf(Qt::DropActions a) {
  DWORD e = 0;
  if (a & Qt::CopyAction) e |= DROPEFFECT_COPY;
  if (a & Qt::MoveAction) e |= DROPEFFECT_MOVE;
  if (a & Qt::LinkAction) e |= DROPEFFECT_LINK;
  return e;
}

DWORD KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  DWORD k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
  if (mods & Qt::ControlModifier) k |= MK_CONTROL;
  if (mods & Qt::AltModifier) k |= MK_ALT;
  return k;
}

// ---------------------------------------------------------------------------------------------
// A dragged data object as MIME data. It keeps the object referenced while Qt keeps the MIME
// data (possibly beyond the drag); the object itself decides what it still answers then.

class TRVDragMimeData : public QMimeData {
 public:
  explicit TRVDragMimeData(IDataObject* obj) : FObject(obj) {
    FObject->AddRef();
    IEnumFORMATETC* e = nullptr;
    if (FObject->EnumFormatEtc(DATADIR_GET, &e) == S_OK && e) {
      FORMATETC fe;
      ULONG fetched = 0;
      for (int guard = 0; guard < 256 && e->Next(1, &fe, &fetched) == S_OK && fetched == 1; ++guard)
        FFormats.push_back(fe);
      e->Release();
    }
  }
  ~TRVDragMimeData() override { FObject->Release(); }

  QStringList formats() const override {
    QStringList list;
    auto add = [&](const QString& m) {
      if (!m.isEmpty() && !list.contains(m)) list << m;
    };
    for (const FORMATETC& fe : FFormats) {
      switch (fe.cfFormat) {
        case CF_UNICODETEXT:
        case CF_TEXT:
          add(kUtf8Text);
          add(kPlainText);
          break;
        case CF_BITMAP: add(kPng); break;
        case CF_ENHMETAFILE: add(kEmf); break;
        default:
          if (fe.cfFormat >= CF_REGISTERED_FIRST) add(ToQString(ClipboardFormatMimeType(fe.cfFormat)));
      }
    }
    return list;
  }
  bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType) const override {
    const QByteArray bytes = Render(mimeType);
    return bytes.isNull() ? QVariant() : QVariant(bytes);
  }

 private:
  bool Offers(CLIPFORMAT cf) const {
    for (const FORMATETC& fe : FFormats)
      if (fe.cfFormat == cf) return true;
    return false;
  }

  QByteArray Render(const QString& mimeType) const {
    STGMEDIUM m;
    if (mimeType == kUtf8Text || mimeType == kPlainText) {
      if (Offers(CF_UNICODETEXT) && GetMedium(FObject, CF_UNICODETEXT, TYMED_HGLOBAL, m)) {
        QByteArray raw = GlobalBytes(m.hGlobal);
        ReleaseStgMedium(&m);
        QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        if (qsizetype z = s.indexOf(QChar(0)); z >= 0) s.truncate(z);
        return s.toUtf8();
      }
      if (Offers(CF_TEXT) && GetMedium(FObject, CF_TEXT, TYMED_HGLOBAL, m)) {
        QByteArray raw = GlobalBytes(m.hGlobal);
        ReleaseStgMedium(&m);
        if (qsizetype z = raw.indexOf('\0'); z >= 0) raw.truncate(z);
        return ToQString(CodePageToUnicode(raw.toStdString(), RVClipboardTextCodePage())).toUtf8();
      }
      return {};
    }
    if (mimeType == kPng) {
      if (!GetMedium(FObject, CF_BITMAP, TYMED_GDI, m)) return {};
      QByteArray png;
      if (TGdiBitmap* b = BitmapFromHandle(m.hBitmap)) {
        FlushBitmap(b);
        SyncBitmapImage(b);
        if (b->Image) {
          QBuffer buffer(&png);
          buffer.open(QIODevice::WriteOnly);
          OpaqueImageCopy(*b->Image).save(&buffer, "PNG");
        }
      }
      ReleaseStgMedium(&m);
      return png;
    }
    if (mimeType == kEmf) {
      if (!GetMedium(FObject, CF_ENHMETAFILE, TYMED_ENHMF, m)) return {};
      QByteArray emf;
      if (UINT size = GetEnhMetaFileBits(m.hEnhMetaFile, 0, nullptr); size > 0) {
        emf.resize(size);
        GetEnhMetaFileBits(m.hEnhMetaFile, size, reinterpret_cast<BYTE*>(emf.data()));
      }
      ReleaseStgMedium(&m);
      return emf;
    }
    const TClipboardFormat cf = ClipboardFormatFromMimeType(FromQString(mimeType));
    if (cf == 0 || !Offers(static_cast<CLIPFORMAT>(cf)) || !GetMedium(FObject, static_cast<CLIPFORMAT>(cf), TYMED_HGLOBAL, m))
      return {};
    QByteArray raw = GlobalBytes(m.hGlobal);
    ReleaseStgMedium(&m);
    return raw;
  }

  IDataObject* FObject;
  std::vector<FORMATETC> FFormats;
};

// ---------------------------------------------------------------------------------------------
// Dropped MIME data as a data object. The MIME data belongs to Qt and may go once the drop is
// over: the object then offers nothing.

class TRVMimeDataObject : public TInterfacedObject, public IDataObject {
 public:
  explicit TRVMimeDataObject(const QMimeData* data) : FData(const_cast<QMimeData*>(data)) {}
  ULONG AddRef() override { return static_cast<ULONG>(TInterfacedObject::AddRef()); }
  ULONG Release() override { return static_cast<ULONG>(TInterfacedObject::Release()); }

  HRESULT GetData(FORMATETC* fe, STGMEDIUM* medium) override {
    if (!fe || !medium) return E_INVALIDARG;
    *medium = STGMEDIUM();
    HRESULT hr = QueryGetData(fe);
    if (hr != S_OK) return hr;
    const DWORD tymed = TymedOf(fe->cfFormat);
    if (tymed == TYMED_GDI) {
      QImage img = Image();
      RECT part{0, 0, img.width(), img.height()};
      std::string dib = PackedDibOfImage(img, part);
      if (dib.size() < sizeof(BITMAPINFOHEADER)) return DV_E_FORMATETC;
      const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
      const DWORD head = DibHeaderSize(info, static_cast<DWORD>(dib.size()));
      if (head == 0 || head > dib.size()) return DV_E_FORMATETC;
      HBITMAP bmp = CreateDIBitmapEx(nullptr, info, head, dib.data() + head, static_cast<DWORD>(dib.size() - head),
                                     DIB_RGB_COLORS);
      if (!bmp) return DV_E_FORMATETC;
      medium->tymed = TYMED_GDI;
      medium->hBitmap = bmp;
      return S_OK;
    }
    if (tymed == TYMED_ENHMF) {
      const QByteArray emf = FData->data(kEmf);
      HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(emf.size()), reinterpret_cast<const BYTE*>(emf.constData()));
      if (!mf) return DV_E_FORMATETC;
      medium->tymed = TYMED_ENHMF;
      medium->hEnhMetaFile = mf;
      return S_OK;
    }
    const QByteArray bytes = Bytes(fe->cfFormat);
    HGLOBAL mem = RVGlobalFromBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!mem) return E_OUTOFMEMORY;
    medium->tymed = tymed;
    medium->hGlobal = mem;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(FORMATETC* fe) override {
    if (!fe) return E_INVALIDARG;
    if (!Has(fe->cfFormat)) return DV_E_FORMATETC;
    if (fe->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!(fe->tymed & TymedOf(fe->cfFormat))) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override;
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA** out) override {
    if (out) *out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

  // The formats the dropped data can be read as.
  std::vector<CLIPFORMAT> Formats() {
    std::vector<CLIPFORMAT> list;
    if (!FData) return list;
    auto add = [&](TClipboardFormat cf) {
      if (cf && std::find(list.begin(), list.end(), cf) == list.end()) list.push_back(static_cast<CLIPFORMAT>(cf));
    };
    for (const QString& m : FData->formats()) {
      // The engine's own formats are known by their types even before anything registered them.
      if (m == QStringLiteral("text/rtf") || m == QStringLiteral("application/rtf")) add(RtfFormat());
      if (m == QStringLiteral("application/x-vazeveda-format")) add(RegisterClipboardFormat(u"VazeVeda Format"));
      // HTML itself is not offered: only the address of its page, below.
      if (m != kHtml) add(ClipboardFormatFromMimeType(FromQString(m)));
    }
    QString url, title;
    if (LinkOf(FData, url, title)) {
      add(UrlFormatW());
      add(UrlFormat());
      if (!title.isEmpty()) add(DescriptorFormatW());
    }
    if (FData->hasFormat(kHtml) && !SourceUrlOf(FData).isEmpty()) add(HtmlFormat());
    if (HasText(FData)) {
      add(CF_UNICODETEXT);
      add(CF_TEXT);
    }
    if (FData->hasImage() || FData->hasFormat(kPng)) {
      add(CF_BITMAP);
      add(CF_DIB);
    }
    if (FData->hasFormat(kEmf)) add(CF_ENHMETAFILE);
    if (FData->hasFormat(kWmf)) add(CF_METAFILEPICT);
    if (!LocalFiles().isEmpty()) add(CF_HDROP);
    return list;
  }

 private:
  static DWORD TymedOf(CLIPFORMAT cf) {
    switch (cf) {
      case CF_BITMAP: return TYMED_GDI;
      case CF_ENHMETAFILE: return TYMED_ENHMF;
      case CF_METAFILEPICT: return TYMED_MFPICT;
      default: return TYMED_HGLOBAL;
    }
  }
  bool Has(CLIPFORMAT cf) {
    auto list = Formats();
    return std::find(list.begin(), list.end(), cf) != list.end();
  }
  QStringList LocalFiles() {
    QStringList files;
    if (!FData || !FData->hasUrls()) return files;
    for (const QUrl& u : FData->urls())
      if (u.isLocalFile()) files << u.toLocalFile();
    return files;
  }
  QImage Image() {
    QImage img = qvariant_cast<QImage>(FData->imageData());
    if (img.isNull()) img.loadFromData(FData->data(kPng));
    return img;
  }
  QByteArray Bytes(CLIPFORMAT cf) {
    switch (cf) {
      case CF_UNICODETEXT: {
        const QString s = TextOf(FData);
        QByteArray b(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        b.append(2, '\0');
        return b;
      }
      case CF_TEXT: {
        QByteArray b = QByteArray::fromStdString(UnicodeToCodePage(FromQString(TextOf(FData)), RVClipboardTextCodePage()));
        b.append('\0');
        return b;
      }
      case CF_DIB: {
        QImage img = Image();
        RECT part{0, 0, img.width(), img.height()};
        return QByteArray::fromStdString(PackedDibOfImage(img, part));
      }
      case CF_HDROP: {
        // The header (offset of the names, drop point, non-client flag, wide flag), then the
        // names in UTF-16, each ended by a zero, and an empty name.
        QByteArray b(20, '\0');
        const uint32_t offset = 20, wide = 1;
        std::memcpy(b.data(), &offset, 4);
        std::memcpy(b.data() + 16, &wide, 4);
        for (const QString& f : LocalFiles()) {
          b.append(reinterpret_cast<const char*>(f.utf16()), f.size() * 2);
          b.append(2, '\0');
        }
        b.append(2, '\0');
        return b;
      }
      case CF_METAFILEPICT: return FData->data(kWmf);
      default: {
        QString url, title;
        if (cf == UrlFormatW() || cf == UrlFormat() || cf == DescriptorFormatW()) {
          if (!LinkOf(FData, url, title)) return {};
          if (cf == UrlFormatW()) {
            QByteArray b(reinterpret_cast<const char*>(url.utf16()), url.size() * 2);
            b.append(2, '\0');
            return b;
          }
          if (cf == UrlFormat()) {
            QByteArray b = QByteArray::fromStdString(UnicodeToCodePage(FromQString(url), CP_ACP));
            b.append('\0');
            return b;
          }
          // One file descriptor naming an Internet shortcut after the link's title: the count,
          // then the descriptor, whose name (260 units) starts at byte 76 of the block.
          constexpr qsizetype kDescriptor = 592, kName = 76, kNameUnits = 260;
          QByteArray b(4 + kDescriptor, '\0');
          b[0] = 1;
          const QString name = (title + QStringLiteral(".url")).left(kNameUnits - 1);
          std::memcpy(b.data() + kName, name.utf16(), static_cast<size_t>(name.size()) * 2);
          return b;
        }
        if (cf == HtmlFormat()) {
          const QString source = SourceUrlOf(FData);
          if (source.isEmpty()) return {};
          return QByteArray("SourceURL:") + source.toUtf8() + QByteArray("\r\n");
        }
        if (cf == RtfFormat() && !FData->hasFormat(QStringLiteral("text/rtf")))
          return FData->data(QStringLiteral("application/rtf"));
        return FData->data(ToQString(ClipboardFormatMimeType(cf)));
      }
    }
  }

  QPointer<QMimeData> FData;
};

HRESULT TRVMimeDataObject::EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (dir != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> list;
  for (CLIPFORMAT cf : Formats()) {
    FORMATETC fe;
    fe.cfFormat = cf;
    fe.tymed = TymedOf(cf);
    list.push_back(fe);
  }
  *out = RVCreateFormatEnumerator(std::move(list), 0);
  return S_OK;
}

// The data object of the drag over a window now (one drag at a time runs on the desktop).
TRVMimeDataObject* gOver = nullptr;

void DropOver() {
  if (gOver) gOver->Release();
  gOver = nullptr;
}

bool NoDragLoop() {
  const QString p = QGuiApplication::platformName();
  return p == QStringLiteral("offscreen") || p == QStringLiteral("minimal");
}

}  // namespace

HBITMAP RVCopyBitmapHandle(HBITMAP bmp) {
  TGdiBitmap* from = BitmapFromHandle(bmp);
  if (!from) return nullptr;
  FlushBitmap(from);
  SyncBitmapImage(from);
  if (!from->Image) return nullptr;
  auto* copy = new TGdiBitmap();
  copy->BitsPerPixel = from->BitsPerPixel;
  copy->DeviceDependent = from->DeviceDependent;
  copy->Image = std::make_unique<QImage>(from->Image->copy());
  return static_cast<HBITMAP>(RegisterGdiObject(copy));
}

HRESULT RVHostDoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect) {
  *pdwEffect = DROPEFFECT_NONE;
  auto* mime = new TRVDragMimeData(pDataObj);
  DWORD effect = DROPEFFECT_NONE;
  if (RVDragTestHook) {
    effect = RVDragTestHook(mime, dwOKEffects) & dwOKEffects;
    delete mime;
  } else if (!qApp || NoDragLoop()) {
    // No desktop to drag on: the drag ends at once, as if cancelled.
    delete mime;
  } else {
    // Qt's loop plays the source's part: Escape cancels, the release drops.
    pDropSource->GiveFeedback(dwOKEffects);
    QPointer<QDrag> drag = new QDrag(qApp);
    drag->setMimeData(mime);
    const Qt::DropActions actions = ActionsOf(dwOKEffects);
    Qt::DropAction def = actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction;
    effect = EffectOf(drag->exec(actions, def)) & dwOKEffects;
    if (drag) drag->deleteLater();
  }
  *pdwEffect = effect;
  return effect == DROPEFFECT_NONE ? DRAGDROP_S_CANCEL : DRAGDROP_S_DROP;
}

namespace {

// The window's control told of the drag at P (client coordinates), with Accept whether the window
// takes a drop there so far; whether it does after the control's answer.
bool ControlDragOver(HWND wnd, QPoint P, TDragState State, bool Accept) {
  TWindow* w = WindowFromHandle(wnd);
  if (!w || !w->Control) return Accept;
  w->Control->DragOver(gOver, P.x(), P.y(), State, Accept);
  return Accept;
}

}  // namespace

bool RVHostDragEvent(HWND wnd, QWidget* client, QEvent* e) {
  IDropTarget* target = RVRegisteredDropTarget(wnd);
  switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* de = static_cast<QDropEvent*>(e);
      if (!target) {
        de->ignore();
        return true;
      }
      const QPoint g = client->mapToGlobal(de->position().toPoint());
      SetCursorPosFromHost(g.x(), g.y());
      POINTL pt{g.x(), g.y()};
      const DWORD keys = KeyStateOf(de->buttons(), de->modifiers());
      DWORD effect = EffectsOf(de->possibleActions());
      target->AddRef();
      if (e->type() == QEvent::DragEnter) {
        DropOver();
        gOver = new TRVMimeDataObject(de->mimeData());
        gOver->AddRef();
        target->DragEnter(gOver, keys, pt, &effect);
      } else if (e->type() == QEvent::DragMove) {
        target->DragOver(keys, pt, &effect);
      } else {
        if (!gOver) {
          gOver = new TRVMimeDataObject(de->mimeData());
          gOver->AddRef();
        }
        target->Drop(gOver, keys, pt, &effect);
        DropOver();
      }
      target->Release();
      // The control has its say where the drag enters and moves; a drop keeps the target's.
      if (e->type() != QEvent::Drop &&
          !ControlDragOver(wnd, de->position().toPoint(), e->type() == QEvent::DragEnter ? dsDragEnter : dsDragMove,
                           effect != DROPEFFECT_NONE))
        effect = DROPEFFECT_NONE;
      const Qt::DropAction action = ActionOf(effect);
      // An entered drag is accepted as a whole so that moves keep coming; a place that takes
      // nothing shows as such.
      if (e->type() == QEvent::DragEnter) {
        de->setDropAction(action);
        de->accept();
      } else if (action == Qt::IgnoreAction) {
        de->ignore();
      } else {
        de->setDropAction(action);
        de->accept();
      }
      return true;
    }
    case QEvent::DragLeave:
      if (target) {
        target->DragLeave();
        POINT p{0, 0};
        GetCursorPos(&p);
        ControlDragOver(wnd, client->mapFromGlobal(QPoint(p.x, p.y)), dsDragLeave, false);
      }
      DropOver();
      e->accept();
      return true;
    default:
      return false;
  }
}

QMimeData* RVMimeDataOfObject(IDataObject* Object) { return new TRVDragMimeData(Object); }

bool RVIsObjectMimeData(const QMimeData* Data) { return dynamic_cast<const TRVDragMimeData*>(Data) != nullptr; }

IDataObject* RVObjectOfMimeData(const QMimeData* Data) {
  auto* object = new TRVMimeDataObject(Data);
  object->AddRef();
  return object;
}
