// libFuzzer target: any bytes through the picture registry (detection and loading of the kind
// found) and into every picture class directly; what loads is then saved, cloned, drawn (metafiles
// are played), converted to PNG and to a Windows metafile, and thumbnailed, as a document does
// with the pictures it carries.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"
#include "Metafile.h"
#include "Pictures.h"
#include "RVGrHandler.h"
#include "RVThumbMaker.h"

namespace {

void Exercise(TRVGraphicHandler& h, TGraphic* g) {
  if (!g) return;
  TMemoryStream out;
  try {
    g->SaveToStream(&out);
  } catch (const Exception&) {
  }
  std::unique_ptr<TGraphic> copy(h.Clone(g));
  if (g->GetWidth() > 0 && g->GetHeight() > 0 && g->GetWidth() <= 2000 && g->GetHeight() <= 2000) {
    TBitmap target(32, 32);
    target.Canvas()->StretchDraw(TRect(0, 0, 32, 32), g);
    std::unique_ptr<TGraphic> png(h.GraphicToPng(g));
    std::unique_ptr<TBitmap> thumb(RVThumbnailMaker()->MakeThumbnail(g, 7, 5));
  }
  if (auto* m = dynamic_cast<TMetafile*>(g)) {
    std::unique_ptr<TGraphic> b(h.ExtractBitmapFromMetafile(m));
    if (HENHMETAFILE mf = m->GetHandle()) {
      const UINT n = GetWinMetaFileBits(mf, 0, nullptr, MM_ANISOTROPIC, nullptr);
      std::string wmf(n, '\0');
      if (n) GetWinMetaFileBits(mf, n, reinterpret_cast<BYTE*>(wmf.data()), MM_ANISOTROPIC, nullptr);
      METAFILEPICT mfp{MM_ANISOTROPIC, 100, 100, nullptr};
      if (HENHMETAFILE back = SetWinMetaFileBits(n, reinterpret_cast<const BYTE*>(wmf.data()), nullptr, &mfp))
        DeleteEnhMetaFile(back);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TRVGraphicHandler& h = *RVGraphicHandler();
  h.SetDefaultGraphicClass(rvgtGIF, TWICImage::StaticClass());
  {
    TBytesStream s(bytes);
    std::unique_ptr<TGraphic> g(h.LoadFromStream(&s));
    Exercise(h, g.get());
  }
  for (TGraphicClass cls : {TBitmap::StaticClass(), TPngImage::StaticClass(), TJPEGImage::StaticClass(),
                            TIcon::StaticClass(), TWICImage::StaticClass(), TMetafile::StaticClass()}) {
    std::unique_ptr<TGraphic> g(h.CreateGraphic(cls));
    TBytesStream s(bytes);
    try {
      g->LoadFromStream(&s);
    } catch (const Exception&) {
      continue;
    }
    Exercise(h, g.get());
  }
  return 0;
}
