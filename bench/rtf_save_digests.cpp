// Loads each RTF file named on the command line into a viewer that has no window and prints,
// per file and style mode, an FNV-1a digest and the size of the document saved as RVF, then as RTF
// and as DocX (the package's file times and the RTF's random list numbers left out): two builds that must read and write alike
// print the same lines.
//   rtf_save_digests [--headers] [--keep folder] file.rtf...
// With --keep, the outputs are also written into the folder, named after the file and mode. With
// --headers, the viewer has a header, a first-page header and a footer document on its style
// sheet: the file's headers and footers are read into them and saved with the document.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "Classes.h"
#include "GuiApplication.h"
#include "RVClasses.h"
#include "RVRTFProps.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "SysUtils.h"
#include "VazeVeda.h"

namespace {

std::string_view Bytes(TCustomMemoryStream& s) {
  return {static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())};
}

uint64_t Digest(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The RTF with the numbers of its lists and list templates left out: they are drawn at random.
uint64_t RTFDigest(TCustomMemoryStream& s) {
  const std::string_view rtf = Bytes(s);
  std::string kept;
  kept.reserve(rtf.size());
  for (size_t i = 0; i < rtf.size();) {
    kept += rtf[i++];
    if (kept.back() != '\\') continue;
    for (std::string_view word : {"listtemplateid", "listid"})
      if (rtf.substr(i, word.size()) == word) {
        kept += word;
        i += word.size();
        if (i < rtf.size() && rtf[i] == '-') ++i;
        while (i < rtf.size() && rtf[i] >= '0' && rtf[i] <= '9') ++i;
        break;
      }
  }
  return Digest(kept);
}

// The DocX package with the times of its files cleared: they tell when it was written.
uint64_t PackageDigest(TCustomMemoryStream& s) {
  auto* p = static_cast<unsigned char*>(s.Memory());
  const Int64 n = s.Size();
  for (Int64 i = 0; i + 16 <= n; ++i) {
    if (p[i] != 'P' || p[i + 1] != 'K') continue;
    if (p[i + 2] == 3 && p[i + 3] == 4) std::fill(p + i + 10, p + i + 14, 0);
    if (p[i + 2] == 1 && p[i + 3] == 2) std::fill(p + i + 12, p + i + 16, 0);
  }
  return Digest(Bytes(s));
}

}  // namespace

int main(int argc, char** argv) {
  RVEnsureGuiApplication();
  std::string keep;
  bool headers = false;
  int first = 1;
  if (argc > first && std::string(argv[first]) == "--headers") {
    headers = true;
    ++first;
  }
  if (argc > first + 1 && std::string(argv[first]) == "--keep") {
    keep = argv[first + 1];
    first += 2;
  }
  for (int a = first; a < argc; ++a) {
    const std::string bytes = ReadFileBytes(UTF8ToUnicode(argv[a]));
    for (TRVReaderStyleMode mode : {rvrsUseSpecified, rvrsUseClosest, rvrsAddIfNeeded}) {
      auto style = std::make_unique<TRVStyle>();
      auto viewer = std::make_unique<RUrozEzad>();
      viewer->SetStyle(style.get());
      std::unique_ptr<RUrozEzad> parts[3];
      if (headers) {
        for (auto& part : parts) {
          part = std::make_unique<RUrozEzad>();
          part->SetStyle(style.get());
        }
        viewer->SetHeader(parts[0]->RVData, rvhftNormal);
        viewer->SetHeader(parts[1]->RVData, rvhftFirstPage);
        viewer->SetFooter(parts[2]->RVData, rvhftNormal);
        viewer->SetRTFOptions(viewer->RTFOptions() + TRVRTFOptions{rvrtfSaveHeaderFooter});
      }
      viewer->RTFReadProperties()->SetTextStyleMode(mode);
      viewer->RTFReadProperties()->SetParaStyleMode(mode);
      TBytesStream in(bytes);
      const bool loaded = viewer->LoadRTFFromStream(in);
      TRVMemoryStream rvf, rtf, docx;
      const bool r1 = viewer->SaveRVFToStream(rvf, false);
      const bool r2 = viewer->SaveRTFToStream(rtf, false);
      const bool r3 = viewer->SaveDocXToStream(docx, false);
      std::printf("%s mode %d loaded %d items %d rvf %d %lld %016llx rtf %d %lld %016llx docx %d %lld %016llx window %d\n",
                  argv[a], int(mode), int(loaded), int(viewer->RVData->ItemCount()), int(r1), (long long)rvf.Size(),
                  (unsigned long long)Digest(Bytes(rvf)), int(r2), (long long)rtf.Size(), (unsigned long long)RTFDigest(rtf),
                  int(r3), (long long)docx.Size(), (unsigned long long)PackageDigest(docx), int(viewer->HandleAllocated()));
      std::fflush(stdout);
      if (!keep.empty()) {
        const std::string name = keep + "/" + UnicodeToUTF8(ExtractFileName(UTF8ToUnicode(argv[a]))) + "." +
                                 std::to_string(int(mode));
        rvf.SaveToFile(UTF8ToUnicode(name + ".rvf"));
        rtf.SaveToFile(UTF8ToUnicode(name + ".rtf"));
        docx.SaveToFile(UTF8ToUnicode(name + ".docx"));
      }
      if (headers) {
        viewer->SetHeader(nullptr, rvhftNormal);
        viewer->SetHeader(nullptr, rvhftFirstPage);
        viewer->SetFooter(nullptr, rvhftNormal);
      }
    }
  }
  return 0;
}
