// sjistext: a sample SAORI/1.0 plug-in with text helpers for the Shift_JIS strings of a
// script, and a starting point for plug-ins of your own. It keeps no state and needs no
// network; the whole plug-in is this file and one line of CMake.
//
//   Argument0  Argument1          Result
//   Length     TEXT               the number of characters in TEXT
//   Substring  START,COUNT,TEXT   COUNT characters of TEXT from character START (0 is the
//                                 first); fewer when TEXT ends before
//   FullWidth  TEXT               TEXT with half-width ASCII and katakana made full-width
//
// A double-byte character counts as one character, as a single byte does. TEXT that is not
// Shift_JIS (a lead byte without its second byte), a START or COUNT that is not a decimal
// number below one billion, or an unknown command gets "400 Bad Request".
#include <cstddef>
#include <string>

#include "saoriplugin.h"

namespace {

bool islead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool istrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The byte length of the character at text[i], or 0 when it is a lead byte without a valid
// second byte.
std::size_t charlength(const std::string &text, std::size_t i) {
  if (!islead(static_cast<unsigned char>(text[i]))) return 1;
  if (i + 1 < text.size() && istrail(static_cast<unsigned char>(text[i + 1]))) return 2;
  return 0;
}

// Where character n of the text begins (the text's end when it has fewer) and how many
// characters the text has; false for text that is not Shift_JIS.
bool characters(const std::string &text, std::size_t n, std::size_t &offset, std::size_t &count) {
  offset = text.size();
  count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    if (count == n) offset = i;
    std::size_t len = charlength(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// A decimal number of at most nine digits.
bool number(const std::string &text, std::size_t &value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

// Full-width forms of the ASCII characters from 0x20 (space) to 0x7E, as CP932 codes. The
// double quote and the apostrophe become the JIS closing quotation marks, which every
// Shift_JIS table has.
const unsigned short kFullAscii[0x5F] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B,
    0x8143, 0x817C, 0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262,
    0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x816D,
    0x815F, 0x816E, 0x814F, 0x8151, 0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293,
    0x8294, 0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160};

// Full-width forms of the half-width katakana and marks 0xA1 to 0xDF.
const unsigned short kFullKana[0x3F] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383,
    0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367,
    0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D, 0x838F,
    0x8393, 0x814A, 0x814B};

const unsigned char kVoicedMark = 0xDE, kSemiVoicedMark = 0xDF;

// The full-width code of kana followed by a voiced or semi-voiced mark, or 0 when the pair
// has no single full-width character (the two are then converted one by one).
unsigned short marked(unsigned char kana, unsigned char mark) {
  unsigned short full = kFullKana[kana - 0xA1];
  bool kagyou_to_tagyou = kana >= 0xB6 && kana <= 0xC4;   // カ to ト
  bool hagyou = kana >= 0xCA && kana <= 0xCE;             // ハ to ホ
  if (mark == kVoicedMark) {
    if (kana == 0xB3) return 0x8394;   // ヴ
    if (kagyou_to_tagyou || hagyou) return static_cast<unsigned short>(full + 1);
  } else if (mark == kSemiVoicedMark && hagyou) {
    return static_cast<unsigned short>(full + 2);
  }
  return 0;
}

void appendcode(std::string &out, unsigned short code) {
  out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

// False for text that is not Shift_JIS; double-byte characters and control bytes stay.
bool fullwidth(const std::string &text, std::string &out) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = charlength(text, i);
    if (len == 0) return false;
    if (len == 2) {
      out.append(text, i, 2);
    } else if (c >= 0x20 && c <= 0x7E) {
      appendcode(out, kFullAscii[c - 0x20]);
    } else if (c >= 0xA1 && c <= 0xDF) {
      unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      unsigned short pair = c < kVoicedMark ? marked(c, next) : 0;
      if (pair) {
        appendcode(out, pair);
        ++i;   // the mark is taken with its kana
      } else {
        appendcode(out, kFullKana[c - 0xA1]);
      }
    } else {
      out += static_cast<char>(c);
    }
    i += len;
  }
  return true;
}

// The answer's status stays "400 Bad Request" unless a command sets it.
bool sjistextdispatch(void *, const std::string &command, const std::string &argument,
                      saorireply &reply) {
  std::string result;
  std::size_t offset = 0, count = 0;
  if (command == "Length") {
    if (!characters(argument, 0, offset, count)) return true;
    result = std::to_string(count);
  } else if (command == "Substring") {
    std::size_t comma1 = argument.find(',');
    std::size_t comma2 = comma1 == std::string::npos ? comma1 : argument.find(',', comma1 + 1);
    std::size_t start = 0, length = 0;
    if (comma2 == std::string::npos || !number(argument.substr(0, comma1), start) ||
        !number(argument.substr(comma1 + 1, comma2 - comma1 - 1), length))
      return true;
    std::string text = argument.substr(comma2 + 1);
    std::size_t end = 0;
    if (!characters(text, start, offset, count) || !characters(text, start + length, end, count))
      return true;
    result = text.substr(offset, end - offset);
  } else if (command == "FullWidth") {
    if (!fullwidth(argument, result)) return true;
  } else {
    return false;
  }
  reply.status = saoristatus::ok;
  reply.line("Result", result);
  return true;
}

}  // namespace

SAORI_PLUGIN(sjistext, saorinostate, saorinoload, sjistextdispatch);
