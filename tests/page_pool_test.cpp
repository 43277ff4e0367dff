// Raster pages handed on from a raster freed to the next one made, within what may be kept.
#include <gtest/gtest.h>

#include <cstring>

#include "page_pool.h"
#include "raster_picture.h"
#include "svg_raster.h"

using namespace lk;

namespace {

bool allClear(const void* at, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(at);
  for (size_t i = 0; i < bytes; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

TEST(PagePoolTest, PagesGivenBackAreTakenAgainClearTheRestOfABlockKept) {
  const size_t page = PagePool::pageBytes();
  PagePool pool(64 * page);
  void* a = pool.take(10 * page, false);
  ASSERT_NE(a, nullptr);
  std::memset(a, 0xAB, 10 * page);
  pool.give(a, 10 * page);
  EXPECT_EQ(pool.kept(), 10 * page);
  // A smaller raster gets the front of the block, cleared; the rest stays kept.
  void* b = pool.take(3 * page + 1, false);
  EXPECT_EQ(b, a);
  EXPECT_TRUE(allClear(b, 4 * page));
  EXPECT_EQ(pool.kept(), 6 * page);
  // A larger one than any block kept gets fresh pages.
  void* c = pool.take(20 * page, true);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(allClear(c, 20 * page));
  EXPECT_EQ(pool.reused(), 1u);
  EXPECT_EQ(pool.mapped(), 2u);
  pool.give(b, 3 * page + 1);
  pool.give(c, 20 * page);
  EXPECT_EQ(pool.kept(), 30 * page);
}

TEST(PagePoolTest, NoMoreIsKeptThanAllowed) {
  const size_t page = PagePool::pageBytes();
  PagePool pool(8 * page);
  void* a = pool.take(6 * page, false);
  void* b = pool.take(6 * page, false);
  pool.give(a, 6 * page);
  pool.give(b, 6 * page);  // would be 12 pages: handed back to the system
  EXPECT_EQ(pool.kept(), 6 * page);
  pool.setKeep(0);
  EXPECT_EQ(pool.kept(), 0u);
  EXPECT_EQ(pool.take(0, false), nullptr);
}

TEST(PagePoolTest, ABudgetKeepsFreedRasterPagesWithinItsLimitAndHandsThemOn) {
  auto budget = std::make_shared<RasterBudget>(size_t(8) << 20);
  const std::shared_ptr<PagePool>& pages = budget->pages();
  // A raster kept and freed: its pages wait for the next one, which is clear.
  cairo_surface_t* first = newKeptSurface(500, 500, false, pages);
  ASSERT_NE(first, nullptr);
  unsigned char* at = cairo_image_surface_get_data(first);
  std::memset(at, 0x7F, 4 * 500 * 500);
  cairo_surface_mark_dirty(first);
  cairo_surface_destroy(first);
  EXPECT_GE(pages->kept(), size_t(4 * 500 * 500));
  cairo_surface_t* second = newKeptSurface(400, 400, false, pages);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(cairo_image_surface_get_data(second), at);
  EXPECT_TRUE(allClear(at, 4 * 400 * 400));
  cairo_surface_destroy(second);
  // A smaller limit hands back what no longer fits.
  budget->setLimit(size_t(1) << 20);
  EXPECT_LE(pages->kept(), size_t(1) << 20);
  budget->setLimit(0);
  EXPECT_EQ(pages->kept(), 0u);
}

TEST(PagePoolTest, WhatIsHandedBackToTheSystemIsTheSmallestBlocksFirst) {
  const size_t page = PagePool::pageBytes();
  PagePool pool(64 * page);
  void* small = pool.take(2 * page, false);
  void* large = pool.take(10 * page, false);
  pool.give(small, 2 * page);
  pool.give(large, 10 * page);
  // A raster of a screen can still be made on the large block kept.
  pool.setKeep(10 * page);
  EXPECT_EQ(pool.kept(), 10 * page);
  EXPECT_EQ(pool.take(10 * page, false), large);
  pool.give(large, 10 * page);
}

TEST(PagePoolTest, ABlockALittleTooSmallIsGrownInsteadOfMappingAfresh) {
  const size_t page = PagePool::pageBytes();
  PagePool pool(64 * page);
  auto* a = static_cast<unsigned char*>(pool.take(6 * page, false));
  ASSERT_NE(a, nullptr);
  std::memset(a, 0xCD, 6 * page);
  pool.give(a, 6 * page);
  // A raster a few rows larger: the kept block, grown, and every byte of it clear and writable.
  for (bool prefault : {false, true}) {
    auto* b = static_cast<unsigned char*>(pool.take(8 * page, prefault));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(allClear(b, 8 * page));
    std::memset(b, 0xCD, 8 * page);
    EXPECT_EQ(pool.kept(), 0u);
    pool.give(b, 8 * page);
    EXPECT_EQ(pool.kept(), 8 * page);
  }
  EXPECT_EQ(pool.mapped(), 1u);
  EXPECT_EQ(pool.reused(), 2u);
  // Less than half of what is asked for is not worth growing.
  void* c = pool.take(20 * page, false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(pool.mapped(), 2u);
  EXPECT_EQ(pool.kept(), 8 * page);
  pool.give(c, 20 * page);
}
