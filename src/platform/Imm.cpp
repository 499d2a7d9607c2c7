/*
 * Keeps the input method state of each window and reports its changes as WM_IME messages. A
 * context handle is the window handle itself, and ContextOf turns it into the stored state after
 * checking that the window exists. RVImeComposition and RVImeCommit drive the sequence of start,
 * composition and end messages; they store the text before sending, so that a handler can fetch it
 * with ImmGetCompositionStringW. A handler may destroy its window, so the state is looked up again
 * after a message before it is used.
 */
#include "Imm.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "WinUser.h"
#include "WindowInternal.h"

namespace {

struct TImeContext {
  COMPOSITIONFORM Form;
  bool FontSet = false;
  LOGFONTW Font{};
  UnicodeString Composition;  // being typed, not yet the window's text
  UnicodeString Result;       // the last committed string
  bool Composing = false;
};

// One context per window, made on first use; the window layer's thread only.
std::map<HWND, TImeContext>& Contexts() {
  static std::map<HWND, TImeContext> contexts;
  return contexts;
}

// Creates the state on first use, so null means that there is no such window. The pointer stays
// good while other windows are added to the map, but not once RVImeForget has erased this entry.
TImeContext* ContextOf(HIMC imc) {
  HWND wnd = static_cast<HWND>(imc);
  if (!imc || !WindowFromHandle(wnd)) return nullptr;
  return &Contexts()[wnd];
}

LRESULT SendTo(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  return WindowFromHandle(wnd) ? SendMessage(wnd, msg, w, l) : 0;
}

}  // namespace

HIMC ImmGetContext(HWND wnd) { return WindowFromHandle(wnd) ? static_cast<HIMC>(wnd) : nullptr; }

// Nothing is counted or freed here; the state stays until RVImeForget.
BOOL ImmReleaseContext(HWND, HIMC imc) { return imc ? TRUE : FALSE; }

BOOL ImmSetCompositionWindow(HIMC imc, const COMPOSITIONFORM* form) {
  TImeContext* c = ContextOf(imc);
  if (!c || !form) return FALSE;
  c->Form = *form;
  RVHostImeChanged(static_cast<HWND>(imc));
  return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC imc, COMPOSITIONFORM* form) {
  TImeContext* c = ContextOf(imc);
  if (!c || !form) return FALSE;
  *form = c->Form;
  return TRUE;
}

BOOL ImmSetCompositionFontW(HIMC imc, const LOGFONTW* font) {
  TImeContext* c = ContextOf(imc);
  if (!c || !font) return FALSE;
  c->Font = *font;
  c->FontSet = true;
  RVHostImeChanged(static_cast<HWND>(imc));
  return TRUE;
}

BOOL ImmGetCompositionFontW(HIMC imc, LOGFONTW* font) {
  TImeContext* c = ContextOf(imc);
  // Fails until a font has been set, rather than handing out the zeroed structure.
  if (!c || !font || !c->FontSet) return FALSE;
  *font = c->Font;
  return TRUE;
}

LONG ImmGetCompositionStringW(HIMC imc, DWORD index, void* buffer, DWORD size) {
  TImeContext* c = ContextOf(imc);
  if (!c) return -1;
  const UnicodeString* s = index == GCS_RESULTSTR ? &c->Result : index == GCS_COMPSTR ? &c->Composition : nullptr;
  if (!s) return -1;
  const DWORD bytes = static_cast<DWORD>(s->size() * sizeof(char16_t));
  // Without a buffer the answer is the size needed, in bytes and with no terminator.
  if (!buffer || size == 0) return static_cast<LONG>(bytes);
  // Rounds down to whole characters: 3 characters take 6 bytes, and a buffer of 5 receives 4.
  const DWORD n = std::min(bytes, size) / sizeof(char16_t) * sizeof(char16_t);
  std::memcpy(buffer, s->data(), n);
  return static_cast<LONG>(n);
}

BOOL ImmSetCompositionStringW(HIMC imc, DWORD index, const void* comp, DWORD compSize, const void*, DWORD) {
  if (index != SCS_SETSTR || !ContextOf(imc)) return FALSE;
  UnicodeString s;
  // The size is in bytes. A null comp leaves the string empty, which ends a running composition.
  if (comp) s.assign(static_cast<const char16_t*>(comp), compSize / sizeof(char16_t));
  RVImeComposition(static_cast<HWND>(imc), s);
  return TRUE;
}

BOOL ImmNotifyIME(HIMC imc, DWORD action, DWORD index, DWORD) {
  TImeContext* c = ContextOf(imc);
  if (!c || action != NI_COMPOSITIONSTR) return FALSE;
  HWND wnd = static_cast<HWND>(imc);
  if (index == CPS_CANCEL) {
    RVHostImeReset(wnd);
    // The reset may already have ended the composition; the call then does nothing, so no second
    // end message is sent.
    if (ContextOf(imc)) RVImeComposition(wnd, UnicodeString());
    return TRUE;
  }
  if (index != CPS_COMPLETE) return FALSE;
  // The host's input method commits what it shows; one that cannot (or has nothing) leaves the
  // composition to us, and forgets it so that it is not committed twice.
  RVHostImeCommit(wnd);
  // The commit above can change or remove the state, so it is fetched afresh; Composing still
  // being set means the text is left to commit here.
  c = ContextOf(imc);
  if (c && c->Composing) {
    // A copy is needed, because RVImeCommit clears Composition before it stores the text it was
    // given by reference.
    const UnicodeString text = c->Composition;
    RVHostImeReset(wnd);
    RVImeCommit(wnd, text);
  }
  return TRUE;
}

void RVImeComposition(HWND wnd, const UnicodeString& Preedit) {
  TImeContext* c = ContextOf(wnd);
  if (!c) return;
  if (Preedit.empty()) {
    if (!c->Composing) return;
    c->Composition.clear();
    SendTo(wnd, WM_IME_COMPOSITION, 0, 0);
    // Cleared before the end message, so that a handler which asks or starts anew finds no
    // composition running.
    if ((c = ContextOf(wnd))) c->Composing = false;
    SendTo(wnd, WM_IME_ENDCOMPOSITION, 0, 0);
    RVHostImeChanged(wnd);
    return;
  }
  if (!c->Composing) {
    // Set before sending, so that a nested call from the handler does not send a second start
    // message.
    c->Composing = true;
    SendTo(wnd, WM_IME_STARTCOMPOSITION, 0, 0);
    if (!(c = ContextOf(wnd))) return;
  }
  c->Composition = Preedit;
  SendTo(wnd, WM_IME_COMPOSITION, Preedit.back(), GCS_COMPSTR | GCS_CURSORPOS);
  RVHostImeChanged(wnd);
}

void RVImeCommit(HWND wnd, const UnicodeString& Result) {
  TImeContext* c = ContextOf(wnd);
  if (!c) return;
  // Text committed without a preceding composition still gets a start message, so the window sees
  // a full sequence: start, result, end.
  if (!c->Composing) {
    c->Composing = true;
    SendTo(wnd, WM_IME_STARTCOMPOSITION, 0, 0);
    if (!(c = ContextOf(wnd))) return;
  }
  // Emptied first, so that a handler of the result message finds no text still being composed.
  c->Composition.clear();
  c->Result = Result;
  // An empty result sends no composition message, only the end.
  if (!Result.empty()) SendTo(wnd, WM_IME_COMPOSITION, Result.back(), GCS_RESULTSTR);
  if ((c = ContextOf(wnd))) {
    c->Composing = false;
    SendTo(wnd, WM_IME_ENDCOMPOSITION, 0, 0);
  }
  RVHostImeChanged(wnd);
}

bool RVImeComposing(HWND wnd, UnicodeString& Preedit, COMPOSITIONFORM& Form, LOGFONTW* Font) {
  // Uses find, not ContextOf, so that a mere query creates no state.
  auto it = Contexts().find(wnd);
  if (it == Contexts().end() || !WindowFromHandle(wnd)) return false;
  Preedit = it->second.Composition;
  Form = it->second.Form;
  if (Font) {
    // Font is left as the caller had it when none was set; Preedit and Form are filled by then,
    // even if the result is false.
    if (!it->second.FontSet) return it->second.Composing;
    *Font = it->second.Font;
  }
  return it->second.Composing;
}

// Without this, a later window given the same handle value would inherit the old text and font.
void RVImeForget(HWND wnd) { Contexts().erase(wnd); }
