// pluginhost: a command-line host for the plug-ins. It loads a plug-in by path, calls load
// with the plug-in's folder, then either sends SAORI/1.0 requests or makes DICTIONARY/1.0 calls
// (getversion, setdebug, settempfolder, setproxy, consult) in the order given, prints every
// answer byte for byte and its length, and calls unload. Blocks are allocated and freed
// exactly as the real host does: the plug-in frees what it is given, and we free the answers.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "binaryio.h"
#include "dynlib.h"
#include "hostblock.h"
#include "procstats.h"
#include "saori.h"

namespace {

// Printed whole on standard output by --help or -h, which then ends with status 0.
const char kUsage[] =
    "usage: pluginhost [options] PLUGIN [COMMAND [ARGUMENT]]\n"
    "       pluginhost [options] PLUGIN DICTIONARY-CALL...\n"
    "\n"
    "Loads the plug-in PLUGIN (a path, e.g. ./timewell.dll), calls its load with the plug-in's\n"
    "folder, sends the requests or makes the calls below in order, then calls unload.\n"
    "\n"
    "SAORI/1.0 requests (without any, a \"GET Version\" request is sent):\n"
    "  COMMAND [ARGUMENT]  an EXECUTE request: Argument0 is COMMAND, Argument1 is ARGUMENT\n"
    "                      (left out when no ARGUMENT is given)\n"
    "  --request FILE      the exact bytes of FILE as one request; - reads standard input\n"
    "  --get-version       a \"GET Version\" request\n"
    "  --charset NAME      label the COMMAND ARGUMENT request \"Charset: NAME\" instead of\n"
    "                      Shift_JIS (-c NAME is the same); with UTF-8 the words go out\n"
    "                      in UTF-8 as typed (on Windows read from the wide command line),\n"
    "                      with any other name byte for byte. Answers print as they come\n"
    "\n"
    "DICTIONARY/1.0 calls (a plug-in without a request export gets --getversion when no\n"
    "call is given; SAORI requests and dictionary calls do not mix):\n"
    "  --getversion        getversion\n"
    "  --setdebug N        setdebug with the byte N (0-255)\n"
    "  --settempfolder DIR settempfolder with the text DIR\n"
    "  --setproxy TEXT     setproxy with TEXT; an empty TEXT (\"\") is length 0: direct\n"
    "  --no-proxy          setproxy with length -1: the system's proxy settings\n"
    "  --consult TEXT      consult with the bytes of TEXT\n"
    "  --consult-file FILE consult with the exact bytes of FILE; - reads standard input\n"
    "\n"
    "Options:\n"
    "  --folder TEXT       the folder text given to load (default: the plug-in's folder\n"
    "                      with a trailing separator)\n"
    "  --repeat N          send the list of requests (or calls) N times over (default 1)\n"
    "  --quiet             do not print the answers' bytes\n"
    "  --stats             after the first and after the last request (or call), print the\n"
    "                      process's memory (now and at its peak) and handles on standard\n"
    "                      error\n"
    "  --stats-from N      with --stats, the first figures after request N instead of 1, so\n"
    "                      that what the first requests set up once is not counted\n"
    "  --idle SECONDS      stay loaded SECONDS after the last request before unload (with\n"
    "                      --stats, print the figures again afterwards), so that outside\n"
    "                      tools can look at the idle process\n"
    "  --timing            print how long each request or call took on standard error\n"
    "                      (\"pluginhost: request took N ms\")\n"
    "  --linger SECONDS    after unload and freeing the library, stay SECONDS before the\n"
    "                      process ends (what the plug-in left running then runs on\n"
    "                      without its code)\n"
    "  --gate FILE         before each round of --repeat after the first, wait until FILE\n"
    "                      exists (at most 120 s), then remove it: an outside script can\n"
    "                      change a server between two requests of one loaded plug-in\n"
    "  --help              show this text\n"
    "\n"
    "Output: each answer's bytes, unchanged, on standard output; \"pluginhost: answer of N\n"
    "bytes\" on standard error (for setdebug, settempfolder and setproxy \"pluginhost: NAME\n"
    "returned V\"). Exit status 0 when every request or consult got an answer, 1 when a\n"
    "plug-in returned no answer, 2 on a usage error or when the plug-in cannot be loaded.\n";

// The plug-in's load: the folder text in a host block and its length; the plug-in frees the block.
typedef int (*loadfn)(char *, long);

// Stays alive the seconds after the plug-in was unloaded and freed: work the plug-in left
// running (a name lookup it gave up on) then ends in a process without its code.
static void linger(long seconds) {
  // Zero, the default, returns at once.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

// Waits until the file exists (at most 120 s), then removes it.
static void waitgate(const std::string &file) {
  // 1200 polls 100 ms apart make the 120 s; when the file never appears it returns anyway and the
  // round goes ahead.
  for (int i = 0; i < 1200; ++i) {
    if (std::FILE *f = std::fopen(file.c_str(), "rb")) {
      std::fclose(f);
      std::remove(file.c_str());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}
// request takes the request block and its length, and writes the answer's length back through the
// same pointer.
typedef char *(*requestfn)(char *, long *);
typedef int (*unloadfn)();
typedef char *(*getversionfn)(long *);
// setdebug takes the byte itself, not a block.
typedef int (*setdebugfn)(char);
typedef int (*textcallfn)(char *, long);
typedef char *(*consultfn)(char *, long *);

// One DICTIONARY/1.0 call of the command line.
struct dictcall {
  // noproxy stands for setproxy with a null block and length -1, which --no-proxy asks for.
  enum kind { getversion, setdebug, settempfolder, setproxy, noproxy, consult } what;
  // For setdebug the digits as typed, already checked to lie in 0-255; atoi turns them into the
  // byte at call time.
  std::string text;   // the call's text, or the debug byte
};

// Returns 2, the usage-error status, so a caller can return its result directly.
int fail(const std::string &message) {
  std::fprintf(stderr, "pluginhost: %s\n", message.c_str());
  return 2;
}

// "-" reads standard input, which is left open; bytes are appended to out, and errno is left for
// the caller's message.
bool readfile(const char *path, std::string &out) {
  FILE *f = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  if (f != stdin) std::fclose(f);
  return ok;
}

// Each header line ends in CR LF and an empty line ends the request: command "now" alone gives
// "EXECUTE SAORI/1.0", "Sender: pluginhost", "Charset: Shift_JIS", "Argument0: now", then the
// blank line.
std::string executerequest(const std::string &charset, const std::string &command,
                           const std::string *argument) {
  std::string r = "EXECUTE SAORI/1.0\r\nSender: pluginhost\r\nCharset: " + charset + "\r\n";
  r += "Argument0: " + command + "\r\n";
  if (argument) r += "Argument1: " + *argument + "\r\n";
  return r + "\r\n";
}

// Keeps the trailing separator: "plugins/timewell.dll" gives "plugins/", and a path without one
// gives "." and the preferred separator.
std::string folderof(const std::string &path) {
  std::string::size_type slash = path.find_last_of(pathseparators());
  if (slash == std::string::npos) return std::string(".") + pathseparators()[0];
  return path.substr(0, slash + 1);
}

// A host block holding the bytes of text; null when memory runs out.
char *blockof(const std::string &text) {
  // An empty text still asks for a block of size 0; only the copy is skipped.
  char *block = hostalloc(text.size());
  if (block && !text.empty()) std::memcpy(block, text.data(), text.size());
  return block;
}

// --stats: the process's resource use after the first and after the last request or call,
// so that growth per request shows.
struct statistics {
  // done counts every request or call taken; total is set by main before the run, and first comes
  // from --stats-from.
  bool on = false;
  long done = 0, total = 0, idle = 0, first = 1;
  void after() {
    ++done;
    // With --repeat 3 over 2 calls, total is 6 and figures print after 1 and 6; when first equals
    // total they print once, and when first exceeds total only the last figures print.
    if (on && (done == first || done == total))
      std::fprintf(stderr, "pluginhost: after request %ld: %s\n", done, processstats().c_str());
  }
  void rest() const {
    // --idle 0, the default, neither sleeps nor prints again.
    if (idle <= 0) return;
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    if (on) std::fprintf(stderr, "pluginhost: after %ld s idle: %s\n", idle, processstats().c_str());
  }
};

// Prints an answer and frees its block as the host does. Returns 1 when there was no answer
// (the exit status to report), else 0.
int takeanswer(char *answer, long len, bool quiet) {
  // A null answer has no block to free.
  if (!answer) {
    std::fprintf(stderr, "pluginhost: no answer\n");
    return 1;
  }
  // A length of 0 or less writes no bytes, but the length line is printed and the block is freed
  // all the same.
  if (!quiet && len > 0) {
    std::fwrite(answer, 1, static_cast<std::size_t>(len), stdout);
    std::fflush(stdout);
  }
  std::fprintf(stderr, "pluginhost: answer of %ld bytes\n", len);
  hostfree(answer);
  return 0;
}

// --timing: how long a request or call took, from its start to its answer taken.
void printtiming(std::chrono::steady_clock::time_point started) {
  // The steady clock is used so that a change of the system time during the call does not skew the
  // figure.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::fprintf(stderr, "pluginhost: request took %ld ms\n", static_cast<long>(ms.count()));
}

// Makes the dictionary calls in order. Returns the exit status.
int rundictionary(void *lib, const std::vector<dictcall> &calls, long repeat, bool quiet, bool timing,
                  statistics &stats) {
  // All five exports are looked up before any call, so one missing ends the run with status 2
  // before any call is made.
  getversionfn getversion = reinterpret_cast<getversionfn>(dynsym(lib, "getversion"));
  setdebugfn setdebug = reinterpret_cast<setdebugfn>(dynsym(lib, "setdebug"));
  textcallfn settempfolder = reinterpret_cast<textcallfn>(dynsym(lib, "settempfolder"));
  textcallfn setproxy = reinterpret_cast<textcallfn>(dynsym(lib, "setproxy"));
  consultfn consult = reinterpret_cast<consultfn>(dynsym(lib, "consult"));
  const char *missing = !getversion ? "getversion" : !setdebug ? "setdebug"
                      : !settempfolder ? "settempfolder" : !setproxy ? "setproxy"
                      : !consult ? "consult" : nullptr;
  if (missing) {
    std::fprintf(stderr, "pluginhost: the plug-in has no export '%s': not a DICTIONARY plug-in\n", missing);
    return 2;
  }
  int status = 0;
  for (long round = 0; round < repeat; ++round) {
    for (const dictcall &c : calls) {
      // len is both the length handed in and, for getversion and consult, the answer's length
      // written back.
      long len = static_cast<long>(c.text.size());
      char *block = nullptr;
      // Only calls that carry text get a block; setproxy with an empty text passes a null block
      // with length 0, which the usage calls direct.
      if (c.what == dictcall::settempfolder || c.what == dictcall::consult ||
          (c.what == dictcall::setproxy && len > 0)) {
        block = blockof(c.text);
        // Ends the run with status 2; main still unloads the plug-in after this.
        if (!block) return fail("out of memory");
      }
      auto started = std::chrono::steady_clock::now();
      switch (c.what) {
        case dictcall::getversion: {
          char *answer = getversion(&len);
          if (takeanswer(answer, len, quiet)) status = 1;
          break;
        }
        case dictcall::setdebug:
          std::fprintf(stderr, "pluginhost: setdebug returned %d\n",
                       setdebug(static_cast<char>(std::atoi(c.text.c_str()))));
          break;
        case dictcall::settempfolder:
          // The block passes to the plug-in, which frees it, as with setproxy and consult.
          std::fprintf(stderr, "pluginhost: settempfolder returned %d\n", settempfolder(block, len));
          break;
        case dictcall::setproxy:
          std::fprintf(stderr, "pluginhost: setproxy returned %d\n", setproxy(block, len));
          break;
        case dictcall::noproxy:
          std::fprintf(stderr, "pluginhost: setproxy returned %d\n", setproxy(nullptr, -1));
          break;
        case dictcall::consult: {
          char *answer = consult(block, &len);
          if (takeanswer(answer, len, quiet)) status = 1;
          break;
        }
      }
      // Measured after takeanswer, so the time includes writing the answer out.
      if (timing) printtiming(started);
      // Every call counts toward the figures, including setdebug, settempfolder and the setproxy
      // calls.
      stats.after();
    }
  }
  // 1 when any getversion or consult over all rounds gave no answer.
  return status;
}

}  // namespace

// Set first, so that no answer's bytes are rewritten on the way out.
int main(int argc, char **argv) {
  setbinaryoutput();
  std::string plugin, folder, charset = "Shift_JIS";
  // Lets main swap each word for the UTF-8 one at the same place in the wide command line.
  std::vector<int> wordat;   // where each word stands in argv
  bool havefolder = false, quiet = false;
  statistics stats;
  long repeat = 1;
  long lingerseconds = 0;
  bool timing = false;
  std::string gate;
  std::vector<std::string> requests, words;
  std::vector<dictcall> calls;

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the next argument as the option's value; null when the option ends the command
    // line.
    auto value = [&](const char *what) -> const char * {
      if (i + 1 >= argc) return nullptr;
      (void)what;
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--request") {
      const char *file = value("FILE");
      if (!file) return fail("--request needs a file name");
      std::string body;
      if (!readfile(file, body)) return fail(std::string("cannot read ") + file + ": " + std::strerror(errno));
      requests.push_back(body);
    } else if (a == "--charset" || a == "-c") {
      const char *name = value("NAME");
      // A line break would end the Charset header early and change the request.
      if (!name || !*name || std::strpbrk(name, "\r\n"))
        return fail("--charset needs a name without line breaks, e.g. UTF-8");
      charset = name;
    } else if (a == "--get-version") {
      requests.push_back("GET Version SAORI/1.0\r\nSender: pluginhost\r\n\r\n");
    } else if (a == "--getversion") {
      calls.push_back({dictcall::getversion, ""});
    } else if (a == "--setdebug") {
      const char *n = value("N");
      char *end = nullptr;
      // A missing value becomes -1 so that the range check rejects it; *end set rejects trailing
      // characters such as "12x".
      long v = n ? std::strtol(n, &end, 10) : -1;
      if (!n || *end || v < 0 || v > 255) return fail("--setdebug needs a number from 0 to 255");
      // The text is stored, not v; rundictionary converts it again.
      calls.push_back({dictcall::setdebug, n});
    } else if (a == "--settempfolder") {
      const char *d = value("DIR");
      if (!d) return fail("--settempfolder needs a folder");
      calls.push_back({dictcall::settempfolder, d});
    } else if (a == "--setproxy") {
      const char *t = value("TEXT");
      if (!t) return fail("--setproxy needs a text (\"\" for a direct connection)");
      calls.push_back({dictcall::setproxy, t});
    } else if (a == "--no-proxy") {
      calls.push_back({dictcall::noproxy, ""});
    } else if (a == "--consult") {
      const char *t = value("TEXT");
      if (!t) return fail("--consult needs a text");
      calls.push_back({dictcall::consult, t});
    } else if (a == "--consult-file") {
      const char *file = value("FILE");
      if (!file) return fail("--consult-file needs a file name");
      std::string body;
      if (!readfile(file, body)) return fail(std::string("cannot read ") + file + ": " + std::strerror(errno));
      calls.push_back({dictcall::consult, body});
    } else if (a == "--folder") {
      const char *f = value("TEXT");
      if (!f) return fail("--folder needs a text");
      folder = f;
      havefolder = true;
    } else if (a == "--repeat") {
      const char *n = value("N");
      char *end = nullptr;
      // A missing value becomes 0, which the check below turns into an error.
      repeat = n ? std::strtol(n, &end, 10) : 0;
      if (!n || *end || repeat < 1) return fail("--repeat needs a positive number");
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--stats") {
      stats.on = true;
    } else if (a == "--stats-from") {
      const char *n = value("N");
      char *end = nullptr;
      stats.first = n ? std::strtol(n, &end, 10) : 0;
      if (!n || *end || stats.first < 1) return fail("--stats-from needs a positive number");
    } else if (a == "--idle") {
      const char *n = value("SECONDS");
      char *end = nullptr;
      stats.idle = n ? std::strtol(n, &end, 10) : -1;
      if (!n || *end || stats.idle < 0 || stats.idle > 86400)
        return fail("--idle needs a number of seconds from 0 to 86400");
    } else if (a == "--timing") {
      timing = true;
    } else if (a == "--linger") {
      const char *n = value("SECONDS");
      char *end = nullptr;
      lingerseconds = n ? std::strtol(n, &end, 10) : -1;
      if (!n || *end || lingerseconds < 0 || lingerseconds > 3600)
        return fail("--linger needs a number of seconds from 0 to 3600");
    } else if (a == "--gate") {
      const char *f = value("FILE");
      if (!f) return fail("--gate needs a file name");
      gate = f;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return fail("unknown option " + a + " (see --help)");
    } else if (plugin.empty()) {
      plugin = a;
    } else {
      words.push_back(a);
      wordat.push_back(i);
    }
  }
  if (plugin.empty()) return fail("no plug-in given (see --help)");
  if (words.size() > 2) return fail("too many words: give COMMAND and at most one ARGUMENT");
  // Only with a UTF-8 charset are the words taken again from utf8arguments, which holds argc
  // words, so each wordat index is in range.
  if (utf8charset(charset) && !words.empty()) {
    std::vector<std::string> typed = utf8arguments(argc, argv);
    for (std::size_t w = 0; w < words.size(); ++w) words[w] = typed[static_cast<std::size_t>(wordat[w])];
  }
  // Appended after any --request or --get-version, so the EXECUTE request goes last in each round.
  if (!words.empty())
    requests.push_back(executerequest(charset, words[0], words.size() > 1 ? &words[1] : nullptr));
  // Checked before loading, so a mixed command line never loads the plug-in.
  if (!calls.empty() && !requests.empty())
    return fail("SAORI requests and dictionary calls cannot be mixed (see --help)");

  // A bare file name is the file in the current folder, not a search along the library path.
  std::string path = plugin.find_first_of(pathseparators()) == std::string::npos
                         ? std::string(".") + pathseparators()[0] + plugin
                         : plugin;
  std::string why;
  void *lib = dynopen(path.c_str(), &why);
  if (!lib) return fail("cannot load " + plugin + ": " + why);
  loadfn load = reinterpret_cast<loadfn>(dynsym(lib, "load"));
  requestfn request = reinterpret_cast<requestfn>(dynsym(lib, "request"));
  unloadfn unload = reinterpret_cast<unloadfn>(dynsym(lib, "unload"));
  // A plug-in without a request export but with consult is a dictionary plug-in.
  bool dictionary = !calls.empty() || (requests.empty() && !request && dynsym(lib, "consult"));
  // The default request or call is added only once the kind is known.
  if (dictionary && calls.empty()) calls.push_back({dictcall::getversion, ""});
  if (!dictionary && requests.empty())
    requests.push_back("GET Version SAORI/1.0\r\nSender: pluginhost\r\n\r\n");
  // load and unload are needed by both kinds, request only by SAORI; the dictionary exports are
  // checked in rundictionary.
  const char *missing = !load ? "load" : !unload ? "unload" : (!dictionary && !request) ? "request" : nullptr;
  if (missing) {
    dynclose(lib);
    return fail(plugin + " has no export '" + missing + "': not a " +
                (dictionary ? "DICTIONARY" : "SAORI") + " plug-in");
  }

  if (!havefolder) folder = folderof(path);
  // Freed by the plug-in, like every block it is given.
  char *fblock = hostalloc(folder.size());
  if (!fblock) return fail("out of memory");
  std::memcpy(fblock, folder.data(), folder.size());
  // load's return value is not looked at.
  load(fblock, static_cast<long>(folder.size()));

  int status = 0;
  if (dictionary) {
    // Set before the run, so that stats.after can tell the last call, e.g. 3 rounds of 2 calls
    // give 6.
    stats.total = repeat * static_cast<long>(calls.size());
    status = rundictionary(lib, calls, repeat, quiet, timing, stats);
    stats.rest();
    // unload runs while the library is still mapped; only after dynclose does linger start.
    unload();
    dynclose(lib);
    linger(lingerseconds);
    return status;
  }
  stats.total = repeat * static_cast<long>(requests.size());
  for (long round = 0; round < repeat; ++round) {
    // The gate is awaited only before rounds 2 and later, never before the first.
    if (round > 0 && !gate.empty()) waitgate(gate);
    for (const std::string &r : requests) {
      char *block = hostalloc(r.size());
      if (!block) return fail("out of memory");
      std::memcpy(block, r.data(), r.size());
      long len = static_cast<long>(r.size());
      auto started = std::chrono::steady_clock::now();
      // The block passes to the plug-in; len goes in as the request's length and comes back as the
      // answer's.
      char *answer = request(block, &len);
      if (timing) printtiming(started);
      if (takeanswer(answer, len, quiet)) status = 1;
      stats.after();
    }
  }
  // After the last request, so the idle figures follow the ones printed after request total.
  stats.rest();
  unload();
  dynclose(lib);
  linger(lingerseconds);
  return status;
}
