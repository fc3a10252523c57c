// One download in a process of its own, so that its wall time and peak memory can be set
// beside curl's: download_once URL OUTPUT [PROXY]. Exit status 0 when downloadfile gave 1.
#include <cstdio>

#include "download.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: download_once URL OUTPUT [PROXY]\n");
    return 2;
  }
  return downloadfile(argc > 3 ? argv[3] : "", "download_once", argv[1], argv[2]) ? 0 : 1;
}
