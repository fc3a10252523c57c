// consult: one translation from the host's text to the answer, in a fixed order of steps, so
// that every block and file made on the way is released on every path.
#include <cstdio>
#include <cstring>
#include <new>

#include "hostblock.h"
#include "lexferry.h"
#include "lexplatform.h"

char *lexconsult(const lexbuild &b, lexsettings &s, char *block, long *len) {
  long n = len && *len > 0 ? *len : 0;
  // Without folders there is nowhere to put the work file: no request is sent, no answer.
  if (!len || !s.loaded) {
    hostfree(block);
    if (len) *len = 0;
    return nullptr;
  }

  char *text = hostalloc(static_cast<std::size_t>(n) + 1);
  if (text) {
    if (n > 0) std::memcpy(text, block, static_cast<std::size_t>(n));
    text[n] = '\0';
  }
  hostfree(block);
  *len = 0;
  if (!text) return nullptr;

  char *source = substitute(s.pluginfolder, text);
  if (!source) return nullptr;

  // The work file goes into the temp folder itself where nobody else can write it, and into
  // a folder of the plug-in's own made there otherwise (see ownfile.h): the engine opens the
  // file again by its name, and in a folder others may write someone could rename a file of
  // theirs onto that name in between.
  ownfolder work;
  if (!ownfolderopen(s.tempfolder.c_str(), b.buildname, &work)) {
    hostfree(source);
    return nullptr;
  }
  std::size_t pathlen = work.path.size() + 1 + std::strlen(b.buildname);
  char *workpath = hostalloc(pathlen + 1);
  if (!workpath) {
    ownfolderclose(&work);
    hostfree(source);
    return nullptr;
  }
  std::snprintf(workpath, pathlen + 1, "%s%c%s", work.path.c_str(), kPathSeparator, b.buildname);
  *len = static_cast<long>(pathlen);

  // The engine reads the work file by its name. It is handed over only while the name still
  // holds the file the plug-in wrote, kept open meanwhile (on Windows no one else can then
  // write, rename or remove it); a file put in its place gets no answer.
  char *answer = nullptr;
  ownfileid workid;
  if (translationrequest(b, s, workpath, source, &workid)) {
    if (std::FILE *held = ownfilereopen(workpath, workid, "rb")) {
      answer = enginecall(s, workpath, len, source);
      std::fclose(held);
    }
  }

  // The work file that the debug flag keeps goes where it would be without the folder made:
  // in the temp folder, under the build name.
  if (!s.debug)
    ownfileremove(workpath, workid);
  else if (workid.made)
    ownfolderkeep(&work, b.buildname);
  ownfolderclose(&work);
  hostfree(workpath);
  hostfree(source);
  return answer;
}
