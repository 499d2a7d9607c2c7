// The bullet characters that list dialogs offer first.
#pragma once

#include <memory>

#include "Graphics.h"
#include "RVStyleValues.h"

class TBulletCharacter : public TObject {
  RV_DECLARE_CLASS(TBulletCharacter)
 public:
  TBulletCharacter();
  ~TBulletCharacter() override;
  TRVUnicodeString Text;
  TFont* Font() const { return FFont.get(); }
  Integer FontSize = 0;

 private:
  std::unique_ptr<TFont> FFont;
};

constexpr int RVA_DEFAULT_BULLET_COUNT = 6;
// Made at start-up (RVACreateDefaultBullets), freed and cleared at the end.
extern TBulletCharacter* RVADefaultBullets[RVA_DEFAULT_BULLET_COUNT];
void RVACreateDefaultBullets();
void RVAFreeDefaultBullets();
