// The thirteen frame sets and the frames and dividers drawn from them.
#include "ui/screen.h"
#include "ui/screen_internal.h"

namespace kelmor {

using screen_detail::PointerHidden;
using screen_detail::write_cell;

// TL, TR, BR, BL, top, bottom, right, left.
const uint8_t kFrameChars[13][8] = {
    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xCD, 0xBA, 0xBA},  // 0 double
    {0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xC4, 0xB3, 0xB3},  // 1 single
    {0xD6, 0xB7, 0xBD, 0xD3, 0xC4, 0xC4, 0xBA, 0xBA},  // 2 double sides
    {0xD5, 0xB8, 0xBE, 0xD4, 0xCD, 0xCD, 0xB3, 0xB3},  // 3 double top and bottom
    {0xD5, 0xB8, 0xD9, 0xC0, 0xCD, 0xC4, 0xB3, 0xB3},  // 4 double top
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 5 blank
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDC, 0xDB, 0xDB},  // 6 solid
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // 7 light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // 8 medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // 9 dark shade
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // 10 full block
    {0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A},  // 11 asterisk
    {0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2D, 0x7C, 0x7C},  // 12 ASCII
};

// Left tee, right tee, top tee, bottom tee.
const uint8_t kFrameTees[13][4] = {
    {0xCC, 0xB9, 0xCB, 0xCA}, {0xC3, 0xB4, 0xC2, 0xC1}, {0xC7, 0xB6, 0xD2, 0xD0},
    {0xC6, 0xB5, 0xD1, 0xCF}, {0xC3, 0xB4, 0xD1, 0xC1}, {0x20, 0x20, 0x20, 0x20},
    {0xDB, 0xDB, 0xDB, 0xDB}, {0xB0, 0xB0, 0xB0, 0xB0}, {0xB1, 0xB1, 0xB1, 0xB1},
    {0xB2, 0xB2, 0xB2, 0xB2}, {0xDB, 0xDB, 0xDB, 0xDB}, {0x2A, 0x2A, 0x2A, 0x2A},
    {0x2B, 0x2B, 0x2B, 0x2B},
};

namespace {

enum { kTopLeft, kTopRight, kBottomRight, kBottomLeft, kTop, kBottom, kRight, kLeft };
enum { kLeftTee, kRightTee, kTopTee, kBottomTee };

// Types outside the table would read past it; they draw as the double frame.
int checked(FrameType type) { return type >= 0 && type <= 12 ? type : 0; }

}  // namespace

void draw_frame(Attribute attr, FrameType type, int top, int left, int bottom, int right) {
  PointerHidden hidden;
  const uint8_t* f = kFrameChars[checked(type)];
  write_cell(top, left, attr, f[kTopLeft]);
  write_cell(bottom, left, attr, f[kBottomLeft]);
  write_cell(top, right, attr, f[kTopRight]);
  write_cell(bottom, right, attr, f[kBottomRight]);
  int first_row = top + 1 < 0 ? 0 : top + 1;
  int last_row = bottom - 1 < screen_detail::rows() ? bottom - 1 : screen_detail::rows() - 1;
  for (int r = first_row; r <= last_row; ++r) {
    write_cell(r, left, attr, f[kLeft]);
    write_cell(r, right, attr, f[kRight]);
  }
  int first_col = left + 1 < 0 ? 0 : left + 1;
  int last_col = right - 1 < screen_detail::cols() ? right - 1 : screen_detail::cols() - 1;
  for (int c = first_col; c <= last_col; ++c) {
    write_cell(top, c, attr, f[kTop]);
    write_cell(bottom, c, attr, f[kBottom]);
  }
}

void draw_divider(Attribute attr, FrameType type, int top, int left, int bottom, int right) {
  PointerHidden hidden;
  int t = checked(type);
  if (top == bottom) {
    write_cell(top, left, attr, kFrameTees[t][kLeftTee]);
    write_cell(top, right, attr, kFrameTees[t][kRightTee]);
    int first_col = left + 1 < 0 ? 0 : left + 1;
    int last_col = right - 1 < screen_detail::cols() ? right - 1 : screen_detail::cols() - 1;
    for (int c = first_col; c <= last_col; ++c) write_cell(top, c, attr, kFrameChars[t][kBottom]);
    return;
  }
  write_cell(top, left, attr, kFrameTees[t][kTopTee]);
  write_cell(bottom, left, attr, kFrameTees[t][kBottomTee]);
  int first_row = top + 1 < 0 ? 0 : top + 1;
  int last_row = bottom - 1 < screen_detail::rows() ? bottom - 1 : screen_detail::rows() - 1;
  for (int r = first_row; r <= last_row; ++r) write_cell(r, left, attr, kFrameChars[t][kLeft]);
}

}  // namespace kelmor
