// The downloader that actions use for pictures given by address, supplied by the application
// through a component of its own.
#pragma once

#include "Classes.h"
#include "Persistent.h"

class TRVACustomDownloadInterface : public TComponent {
  RV_DECLARE_CLASS(TRVACustomDownloadInterface)
 public:
  using TComponent::TComponent;
  // Writes the resource at URL into Stream; true on success.
  virtual bool Download(const UnicodeString& URL, TStream* Stream);
};
