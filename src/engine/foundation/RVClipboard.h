// The clipboard routines that copying (the viewer) and pasting (the editor) share: opening the
// clipboard with retries while another program holds it, text in a given format, the link of a
// copied address, the code page of 8-bit clipboard text, and the checks that every block from
// another program passes before anything reads it.
#pragma once

#include <functional>
#include <string>

#include "Clipbrd.h"
#include "RVUni.h"

class TRVMemoryStream;

// Opens the platform clipboard: up to 5 attempts, sleeping 250, 500, 750 and 1000 ms between
// them; the fifth failure, or a failure that is no platform exception, propagates. True when open.
bool RVOpenClipboard();
// How the retries wait (tests replace it so that nothing waits); the default sleeps.
extern std::function<void(Cardinal Milliseconds)> RVClipboardSleep;

// Text of a format: false (Text empty) when the format is absent; the clipboard's open failure
// propagates. UTF-16 reads whole units only (size div 2) and both stop at the first zero.
bool RVGetClipboardUnicodeText(TRVUnicodeString& Text, TClipboardFormat Format);
bool RVGetClipboardAnsiText(TRVAnsiString& Text, TClipboardFormat Format);
// Text with its terminating zero as a new block under Format; EVazeVedaError "No memory" when the
// block cannot be had.
void RVSetClipboardAnsiText(const TRVAnsiString& Text, TClipboardFormat Format);
void RVSetClipboardUnicodeText(const TRVUnicodeString& Text, TClipboardFormat Format);
// The copied address: "UniformResourceLocatorW" as UTF-16, else "UniformResourceLocator" in the
// system code page; false when neither is there.
bool RVGetClipboardURL(TRVUnicodeString& URL);
// The code page of the clipboard's 8-bit text: CF_LOCALE's locale when it is there, else the
// language of the keyboard.
Cardinal RVGetClipboardTextCodePage();

// ---- blocks from other programs, checked
// The RVF of a "VazeVeda Format" block (a 32-bit little-endian count N, then N bytes; the block
// may be longer) into Stream, positioned at 0. False for a block under 4 bytes or whose N runs
// past its end.
bool RVReadRVFClipboardBlock(const std::string& Block, TRVMemoryStream& Stream);
// The name of the first descriptor of a file-group descriptor block (at byte 76, up to 260
// characters, UTF-16 with Wide, else 8-bit in the system code page): read only as far as the block
// holds it and up to its first zero.
TRVUnicodeString RVFileGroupDescriptorName(const std::string& Block, bool Wide);
// The folder of the page an "HTML Format" block came from, by its "SourceURL:" line (UTF-8): a
// local file's folder for a "file://" address, the scheme with the page's folder for a web address;
// empty without the line.
TRVUnicodeString ExtractSourceURLPath(const TRVAnsiString& Text);
// The same for the clipboard's "HTML Format" block; empty when there is none.
TRVUnicodeString GetClipboardHTMLBasePath();
// The bytes of the clipboard's memory block of a format (the clipboard is opened around it);
// false when the format is absent or its block cannot be had.
bool RVGetClipboardBlock(TClipboardFormat Format, std::string& Block);
