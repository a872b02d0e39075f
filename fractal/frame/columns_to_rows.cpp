// Copying whole columns of colour values, given column after column, into a bitmap of opaque pixels
// stored row after row.
#include "fractal/frame/columns_to_rows.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kOpaque = 0xFF000000;
// Pixels turned from columns into rows at once: a square of 4 columns by 4 rows.
constexpr uint32_t kSquare = 4;
// Each column is fetched into the cache this many rows ahead of the rows being copied, a cache line
// (16 rows) at a time. The columns were mostly computed on another processor: fetched only when
// needed, each would wait for its cache line.
constexpr uint32_t kRowsFetchedAhead = 32;
constexpr uint32_t kRowsPerCacheLine = 16;

// Copies the pixels of columns [columnBegin, columnEnd) and rows [rowBegin, rowEnd) one by one: those
// outside whole squares, and elsewhere than on x86-64 the squares too.
void CopyOneByOne(const uint32_t* columns, uint32_t height, uint32_t* firstPixel, size_t pixelsPerRow,
                  uint32_t columnBegin, uint32_t columnEnd, uint32_t rowBegin, uint32_t rowEnd)
{
    for (uint32_t column = columnBegin; column < columnEnd; ++column)
        for (uint32_t row = rowBegin; row < rowEnd; ++row)
            firstPixel[row * pixelsPerRow + column] = kOpaque | columns[size_t(column) * height + row];
}

// Copies the square of 4 columns and 4 rows whose top left pixel is from[0] into to[0]: column i of
// the square starts at from[i * height], row j at to[j * pixelsPerRow].
#if defined(__x86_64__)
void CopySquare(const uint32_t* from, uint32_t height, uint32_t* to, size_t pixelsPerRow)
{
    const __m128i opaque = _mm_set1_epi32(int32_t(kOpaque));
    const auto load = [&](uint32_t column) {
        return _mm_or_si128(opaque, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(column) * height)));
    };
    const __m128i c0 = load(0), c1 = load(1), c2 = load(2), c3 = load(3);
    const __m128i rows01Of01 = _mm_unpacklo_epi32(c0, c1); // r0c0 r0c1 r1c0 r1c1
    const __m128i rows01Of23 = _mm_unpacklo_epi32(c2, c3);
    const __m128i rows23Of01 = _mm_unpackhi_epi32(c0, c1);
    const __m128i rows23Of23 = _mm_unpackhi_epi32(c2, c3);
    const auto store = [&](uint32_t row, __m128i pixels) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + row * pixelsPerRow), pixels);
    };
    store(0, _mm_unpacklo_epi64(rows01Of01, rows01Of23));
    store(1, _mm_unpackhi_epi64(rows01Of01, rows01Of23));
    store(2, _mm_unpacklo_epi64(rows23Of01, rows23Of23));
    store(3, _mm_unpackhi_epi64(rows23Of01, rows23Of23));
}
#else
void CopySquare(const uint32_t* from, uint32_t height, uint32_t* to, size_t pixelsPerRow)
{
    CopyOneByOne(from, height, to, pixelsPerRow, 0, kSquare, 0, kSquare);
}
#endif

} // namespace

void CopyColumnsToRows(const uint32_t* columns, uint32_t count, uint32_t height, uint32_t* firstPixel,
                       size_t pixelsPerRow)
{
    const uint32_t squareColumns = count - count % kSquare;
    const uint32_t squareRows = height - height % kSquare;
    const auto fetchRow = [&](uint32_t row) {
        for (uint32_t column = 0; column < count; ++column)
            __builtin_prefetch(columns + size_t(column) * height + row);
    };
    for (uint32_t row = 0; row < kRowsFetchedAhead && row < height; row += kRowsPerCacheLine)
        fetchRow(row);
    for (uint32_t row = 0; row < squareRows; row += kSquare) {
        if (row % kRowsPerCacheLine == 0 && row + kRowsFetchedAhead < height)
            fetchRow(row + kRowsFetchedAhead);
        for (uint32_t column = 0; column < squareColumns; column += kSquare)
            CopySquare(columns + size_t(column) * height + row, height, firstPixel + row * pixelsPerRow + column,
                       pixelsPerRow);
    }
    CopyOneByOne(columns, height, firstPixel, pixelsPerRow, squareColumns, count, 0, height);
    CopyOneByOne(columns, height, firstPixel, pixelsPerRow, 0, squareColumns, squareRows, height);
}
