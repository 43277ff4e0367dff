// Painting a turned quad in memory: its raster resampled bilinearly over a target of 32-bit pixels.
//
// pixman draws a turned picture through its general path at about 12 ns a pixel, so the title's
// swinging sign alone was 5 ms of a core a frame at 1920 x 1080. Vector art is mostly flat colour:
// where the four pixels a sample blends are one colour (worked out once per raster, a bit for each
// block of two by two), a stretch of the target takes that colour at once, and only edges are
// blended, four samples at a time.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "draw_list.h"

namespace lk {

// Whether q is painted by paintTurned: filtered, turned or sheared (not only scaled), from an ARGB32
// raster, under a transform that can be undone.
bool isTurned(const DrawQuad& q);

// Works out what paintTurned keeps with the raster (once per raster; a raster in a draw list never
// changes). Call it on one thread before painting the raster from several.
void prepareTurned(cairo_surface_t* raster);

// Paints q over `area` (device pixels, within the target and q's clip) of a target whose rows of
// 0xAARRGGBB premultiplied pixels (or 0xXXRRGGBB) are `stride` bytes apart. Each pixel comes out the
// same whatever area it is painted in, so a frame drawn again in parts equals the frame drawn whole.
void paintTurned(unsigned char* pixels, int stride, const PixelRect& area, const DrawQuad& q);

// Opaque pixels lying under a turned quad, as a raster placed upright on whole device pixels: device
// pixel (X, Y) is at pixels + (Y - y) * stride + (X - x) * 4.
struct Underlay {
  const unsigned char* pixels;
  int stride;
  int x, y;
};

// Paints `area` (within the target) as `under` with q painted over it, in one pass: what lies under is
// read only where q is not opaque. The same pixels as `under` copied, then paintTurned.
void paintTurnedOver(unsigned char* pixels, int stride, const PixelRect& area, const DrawQuad& q, const Underlay& under);

// One sample: the four premultiplied pixels around it blended by its place between them, x in 1/256
// and y in 1/128 of a pixel (exposed so that the vector and the portable forms can be held equal).
uint32_t blendFour(const uint32_t top[2], const uint32_t bottom[2], uint32_t x256, uint32_t y128);
uint32_t blendFourPortable(const uint32_t top[2], const uint32_t bottom[2], uint32_t x256, uint32_t y128);
// Four samples along a row whose top-left pixels are top[0..3]: sample k at x and y fractions
// (fx + k * stepX) and (fy + k * stepY) in 1/2^32 of a pixel; each as blendFour gives it.
void blendFourAlong(const uint32_t* top, const uint32_t* bottom, uint32_t fx, uint32_t stepX, uint32_t fy, uint32_t stepY,
                    uint32_t out[4]);
// Premultiplied s over d; n pixels under one colour at once, and four pixels of their own (four at a
// time where the vector instructions are), to the same levels.
uint32_t overPortable(uint32_t s, uint32_t d);
void overStretch(uint32_t* to, int n, uint32_t colour);
void overFour(const uint32_t s[4], const uint32_t d[4], uint32_t out[4]);

}  // namespace lk
