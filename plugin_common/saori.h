// The SAORI/1.0 request frame shared by the SAORI plug-ins: reading a request text into a
// command name and one parameter, building the answer, and handing blocks over to the host.
// Each plug-in supplies only its table of commands (a dispatch function).
#pragma once
#include <string>

enum class saoristatus { badrequest, nocontent, ok };

// What a command answers. The result lines of a 200 answer are added one by one through
// line(), never written whole: a value is always one line of the answer, whatever a page or
// a server put into it, so no command can hand a host a line it did not mean to.
class saorireply {
 public:
  saoristatus status = saoristatus::badrequest;

  // Appends "name: value" CR LF. Each byte of value below 0x20 (CR, LF, TAB, ...) and 0x7F
  // becomes a space (no Shift_JIS or UTF-8 character holds such a byte), and then each byte
  // that makes no Shift_JIS character and each character of the user-defined area becomes
  // the default character U+30FB, 0x81 0x45 (see sjiswithoutstrays): what Windows would read
  // as a C1 control or a private-use character, and what the builds would read differently.
  // A clean value is kept byte for byte.
  void line(const char *name, const std::string &value);
  // The result lines so far, each ending in CR LF.
  const std::string &lines() const { return m_lines; }
  std::string &&takelines() { return static_cast<std::string &&>(m_lines); }

 private:
  std::string m_lines;
};

// Runs the command named by Argument0 with Argument1 as its parameter and returns true, or
// returns false when the name is not one of the plug-in's commands.
typedef bool (*saoridispatch)(void *instance, const std::string &command,
                              const std::string &argument, saorireply &reply);

// True when a request's Charset value names UTF-8 ("UTF-8" or "UTF8", in any case); every
// other value, as no Charset line, means Shift_JIS.
bool utf8charset(std::string name);

// Finds the first "Argument<n>: " in text and gives the value up to the next CR or the end.
// Returns 1 with out set, or 0 with out untouched.
int getargument(const char *text, int n, std::string &out);

// The whole answer text to one NUL-terminated request text. A request whose Charset line
// reads UTF-8 (or UTF8, in any case) and whose argument values are well-formed UTF-8 has
// them converted to Shift_JIS for the dispatch function, and a 200 answer's lines converted
// back to UTF-8 under "Charset: UTF-8"; a value without a Shift_JIS form gets the 400 answer
// without a dispatch. Every other request is dispatched and answered in Shift_JIS.
std::string saorianswer(const char *text, saoridispatch dispatch, void *instance);

// One request call as a host makes it: takes over the host's block of *len bytes (frees it
// before reading), and returns a new host block whose length is written to *len. Returns null
// with *len = 0 only when memory for the request copy or the answer cannot be had.
char *saorirequest(char *block, long *len, saoridispatch dispatch, void *instance);
