// quavw.ini: the main window's place and size and the edit window's font,
// read and written with the private-profile calls under that bare name.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "main_int.h"

namespace {

const char ini_name[] = "quavw.ini";
char settings_section[] = "Settings,0";
char font_section[] = "Font,0";

// A decimal value of the file within lo..hi, else the default: a value
// that is not all digits, or out of range, never reaches a window or font.
long read_value(const char *section, const char *key, long lo, long hi, long fallback) {
  char text[40];
  GetPrivateProfileStringA(section, key, "", text, sizeof text, ini_name);
  if (!text[0]) return fallback;
  char *end;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (end == text || *end || errno || v < lo || v > hi) return fallback;
  return v;
}

void write_value(const char *section, const char *key, const char *format, long v) {
  char text[24];
  snprintf(text, sizeof text, format, v);
  WritePrivateProfileStringA(section, key, text, ini_name);
}

}  // namespace

void read_window_settings(int *x, int *y, int *width, int *height) {
  long px = read_value(settings_section, "XPos", 0, 32767, CW_USEDEFAULT);
  long py = read_value(settings_section, "YPos", 0, 32767, CW_USEDEFAULT);
  long w = read_value(settings_section, "Width", 1, 32767, CW_USEDEFAULT);
  long h = read_value(settings_section, "Height", 1, 32767, CW_USEDEFAULT);
  if (px == CW_USEDEFAULT || py == CW_USEDEFAULT) px = py = CW_USEDEFAULT;
  if (w == CW_USEDEFAULT || h == CW_USEDEFAULT) w = h = CW_USEDEFAULT;
  if (x) *x = (int)px;
  if (y) *y = (int)py;
  *width = (int)w;
  *height = (int)h;
}

void write_window_settings(int x, int y, int width, int height) {
  write_value(settings_section, "XPos", "%ld", x);
  write_value(settings_section, "YPos", "%ld", y);
  write_value(settings_section, "Width", "%lu", width);
  write_value(settings_section, "Height", "%lu", height);
  WritePrivateProfileStringA(0, 0, 0, ini_name);
}

void read_font_settings(LOGFONTA *lf) {
  memset(lf, 0, sizeof *lf);
  // The face name: 31 characters at most and the NUL.
  GetPrivateProfileStringA(font_section, "Name", "", lf->lfFaceName, 32, ini_name);
  lf->lfFaceName[31] = 0;
  lf->lfHeight = read_value(font_section, "Size", -500, 500, 0);
  lf->lfPitchAndFamily = (BYTE)read_value(font_section, "PitchAndFamily", 0, 255, 0);
  lf->lfCharSet = (BYTE)read_value(font_section, "CharSet", 0, 255, 0);
  lf->lfWeight = read_value(font_section, "Weight", 0, 1000, 0);
  lf->lfOutPrecision = (BYTE)read_value(font_section, "OutPrecision", 0, 255, 0);
  lf->lfClipPrecision = (BYTE)read_value(font_section, "ClipPrecision", 0, 255, 0);
}

void write_font_settings(const LOGFONTA *lf) {
  char face[32];
  snprintf(face, sizeof face, "%s", lf->lfFaceName);
  WritePrivateProfileStringA(font_section, "Name", face, ini_name);
  write_value(font_section, "Size", "%ld", lf->lfHeight);
  write_value(font_section, "PitchAndFamily", "%lu", lf->lfPitchAndFamily);
  write_value(font_section, "OutPrecision", "%lu", lf->lfOutPrecision);
  write_value(font_section, "ClipPrecision", "%lu", lf->lfClipPrecision);
  write_value(font_section, "CharSet", "%lu", lf->lfCharSet);
  write_value(font_section, "Weight", "%lu", lf->lfWeight);
  WritePrivateProfileStringA(0, 0, 0, ini_name);
}

// Only a second instance copies the settings under the next instance's
// sections; on Win32 there is no previous instance.
void copy_instance_settings(void) {
  if (!app.previous) return;
  char digit = settings_section[sizeof settings_section - 2];
  digit = digit == '9' ? '0' : (char)(digit + 1);
  settings_section[sizeof settings_section - 2] = digit;
  font_section[sizeof font_section - 2] = digit;
}
