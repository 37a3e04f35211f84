// Clipboard messages: the quoted, printf-like text of the clipboard
// controllers, parsed once into the text with its escapes resolved and the
// place, length and kind of each of its up to six conversions.
//
// The text is downloaded content: a conversion may only be an int or a
// float one, with flags, a width and a precision, and both numbers are cut to
// the length a message renders into, so no conversion can ask the C library
// for more than that.
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/script/script_local.h"

namespace {

// One conversion as written and as it is kept.
struct FmtConversion {
  int kind;             // ClipboardFmtSpec's result
  int length;           // as written, "%" through the letter
  const char *width;    // its digits (widthLength of them)
  int widthLength;
  int widthValue;       // saturated above kClipboardFmtLimit
  const char *precision;  // its digits after the "."; null without a "."
  int precisionLength;
  int precisionValue;
};

// Digits at p as a value that stops growing past the limit.
const char *ReadCount(const char *p, int *value) {
  *value = 0;
  for (; ScriptIsDigit(*p); p++)
    if (*value <= kClipboardFmtLimit) *value = *value * 10 + (*p - '0');
  return p;
}

void ScanConversion(const char *text, FmtConversion *conv) {
  *conv = FmtConversion{};
  const char *p = text + 1;
  bool flags = false;
  for (; *p == '#' || *p == '+' || *p == '-'; p++) flags = true;
  conv->width = p;
  p = ReadCount(p, &conv->widthValue);
  conv->widthLength = (int)(p - conv->width);
  if (*p == '.') {
    conv->precision = ++p;
    p = ReadCount(p, &conv->precisionValue);
    conv->precisionLength = (int)(p - conv->precision);
  }
  const char letter = *p;
  conv->length = (int)(p - text) + (letter ? 1 : 0);
  if (letter == 'd' || letter == 'i')
    conv->kind = kClipboardParamInt;
  else if (letter && std::strchr("eEfFgG", letter))
    conv->kind = kClipboardParamFloat;
  else if (letter == '%' && !flags && !conv->widthLength && !conv->precision)
    conv->kind = 3;
}

// Writes the conversion as it is kept (out may be null): as written, with a
// width or precision above the limit cut to it. Its length.
int KeptConversion(const char *text, const FmtConversion &conv, char *out) {
  const bool cutWidth = conv.widthValue > kClipboardFmtLimit;
  const bool cutPrecision = conv.precision && conv.precisionValue > kClipboardFmtLimit;
  if (!cutWidth && !cutPrecision) {
    if (out) std::memcpy(out, text, (size_t)conv.length);
    return conv.length;
  }
  const char *p = text;
  std::string built;
  built.append(p, (size_t)(conv.width - p));  // "%" and the flags
  if (cutWidth) {
    if (conv.width[0] == '0') built += '0';  // the zero-padding flag stays
    built += std::to_string(kClipboardFmtLimit);
  } else {
    built.append(conv.width, (size_t)conv.widthLength);
  }
  if (conv.precision) {
    built += '.';
    if (cutPrecision)
      built += std::to_string(kClipboardFmtLimit);
    else
      built.append(conv.precision, (size_t)conv.precisionLength);
  }
  built += text[conv.length - 1];  // the letter
  if (out) std::memcpy(out, built.data(), built.size());
  return (int)built.size();
}

char Escaped(char c) {
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    default: return c;  // \" and \\ are themselves, and so is any other escaped character
  }
}

}  // namespace

int ClipboardFmtSpec(const char *text, int *length) {
  FmtConversion conv;
  ScanConversion(text, &conv);
  if (length) *length = conv.length;
  return conv.kind;
}

ClipboardMsg *ClipboardMsgParse(const char *text) {
  char *error = GameErrorText();
  if (!text || text[0] != '"') {
    TextCopy(error, kErrorTextSize, "Message text not quote-delimited.");
    return nullptr;
  }
  // First pass: the length of the kept text and the conversions' places.
  ClipboardMsg parsed{};
  int length = 0;
  const char *p = text + 1;
  for (;;) {
    if (!*p || (*p == '\\' && !p[1])) {
      TextFormat(error, kErrorTextSize, "Message text not quote-delimited: %s", text);
      return nullptr;
    }
    if (*p == '"') break;
    if (*p == '%') {
      FmtConversion conv;
      ScanConversion(p, &conv);
      if (!conv.kind) {
        TextFormat(error, kErrorTextSize, "Invalid format specifier in %s", text);
        return nullptr;
      }
      if (conv.kind == 3) {
        length++;
        p += 2;
        continue;
      }
      if (parsed.ParamCount == kClipboardMsgParams) {
        TextFormat(error, kErrorTextSize, "More than 6 parameters in %s", text);
        return nullptr;
      }
      const int kept = KeptConversion(p, conv, nullptr);
      parsed.Offsets[parsed.ParamCount] = length;
      parsed.Lengths[parsed.ParamCount] = kept;
      parsed.ParamKinds[parsed.ParamCount] = (uint8_t)conv.kind;
      parsed.ParamCount++;
      length += kept;
      p += conv.length;
      continue;
    }
    length++;
    p += *p == '\\' ? 2 : 1;
  }
  const char *close = p;
  if (close[1]) {
    TextFormat(error, kErrorTextSize, "Trailing non-delimited text detected: %s", text);
    return nullptr;
  }

  ClipboardMsg *msg = (ClipboardMsg *)UtilMalloc(sizeof(ClipboardMsg) + (size_t)length + 1);
  if (!msg) {
    TextCopy(error, kErrorTextSize, "Out of memory error parsing format string.");
    return nullptr;
  }
  *msg = parsed;
  msg->Text = (char *)(msg + 1);
  // Second pass: the text itself, counted as the first pass counted it.
  char *out = msg->Text;
  for (p = text + 1; p < close;) {
    if (*p == '%') {
      FmtConversion conv;
      ScanConversion(p, &conv);
      if (conv.kind == 3) {
        *out++ = '%';
        p += 2;
      } else {
        out += KeptConversion(p, conv, out);
        p += conv.length;
      }
    } else if (*p == '\\') {
      *out++ = Escaped(p[1]);
      p += 2;
    } else {
      *out++ = *p++;
    }
  }
  *out = 0;
  return msg;
}

void ClipboardMsgFree(ClipboardMsg *msg) { std::free(msg); }
