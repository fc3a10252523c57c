// The translation dictionary plug-in below its exports: the settings that live from load to
// unload, the substitution list, the translation request and the bridge to the script engine,
// and consult, which runs them in order. Nothing here depends on which direction is built:
// the build's constants arrive in a lexbuild.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "ownfile.h"

// What distinguishes one build from the other, plus the service's address.
struct lexbuild {
  const char *buildname;   // "lexferry-ja2en": user agent and work file name
  const char *langpair;    // "JA%2CEN": the langpair query value, already encoded
  const char *host;        // the translation service's host (and port, if any)
  const char *clientid;    // the c_id query value
};

// The plug-in's settings. Folders are held without a trailing separator; "loaded" tells
// whether they are set at all.
struct lexsettings {
  bool loaded = false;
  std::string pluginfolder;
  std::string enginefolder;
  std::string tempfolder;
  bool haveproxy = false;   // false: the system's settings
  std::string proxy;        // "" with haveproxy: direct
  int debug = 0;
};

// Settings calls. Texts arrive as n bytes, not terminated. Each may throw std::bad_alloc.
void lexload(lexsettings &s, const char *bytes, std::size_t n);
void lexsettempfolder(lexsettings &s, const char *bytes, std::size_t n);
void lexsetproxy(lexsettings &s, const char *bytes, long n);
void lexunload(lexsettings &s);

// The folder text with one trailing separator removed, if it ends in one. A 0x5C that is the
// second byte of a double-byte character is part of that character, not a separator.
std::string withoutseparator(const std::string &folder);

// The plug-in folder cut after its first "<separator>plugin" that ends a folder name (followed
// by a separator or the end; ASCII case ignored, matched at character boundaries only), or
// the whole folder when it holds none: the plug-in folder itself or one of its parents.
std::string enginefolderof(const std::string &pluginfolder);

// Applies the rules of an open substitution list, line by line, to a growable text buffer
// (a malloc'd block of capacity + 1 bytes; see textutil.h). False, with the rules applied so
// far, when a rule could grow the text beyond 64 MiB: the list is then treated like a memory
// failure (no request is sent).
bool applyrules(std::FILE *list, char *&buffer, int &capacity);

// The substitution step of consult: takes over the terminated text in host block text and
// returns the source text as a host block (the same block when there is no list). Null when
// memory runs out or the list would grow the text too far; text is freed in every case.
char *substitute(const std::string &pluginfolder, char *text);

// The request URL for an already percent-encoded UTF-8 text.
std::string translationurl(const lexbuild &b, const char *encoded);

// The work file's contents for n bytes of result page: the page up to its first zero byte,
// converted from UTF-8 to the ANSI code page, and one zero byte. C1 control characters and
// private-use characters become U+30FB (・) first (see utf8withoutprivate). False when
// memory runs out.
bool convertpage(const char *page, std::size_t n, std::string &out);

// Sends the source text to the service, leaves the converted page in the work file, a new
// file of the plug-in's own whose identity goes to *workid. 1 on success, 0 on failure (see
// consult).
int translationrequest(const lexbuild &b, const lexsettings &s, const char *workpath,
                       const char *source, ownfileid *workid);

// Loads the script engine, checks it and lets it answer; otherwise makes the error answer.
// The two blocks stay the caller's; *len holds the work path's length on entry and the
// answer's length afterwards.
char *enginecall(const lexsettings &s, char *workpath, long *len, char *source);

// consult: the whole request, from the host's block to the answer block (or null).
char *lexconsult(const lexbuild &b, lexsettings &s, char *block, long *len);
