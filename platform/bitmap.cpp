/*
 * Holds images as 32-bit premultiplied ARGB cairo image surfaces, which the device contexts draw
 * into and which are read and written as PNG through cairo's stream callbacks. A Bitmap owns one
 * surface reference, and moves pass it on, so a moved-from object holds none. A process-wide
 * counter of live surfaces rises when a Bitmap takes a surface and falls when one destroys it.
 * Methods that touch the raw bytes flush the surface first and mark it dirty afterwards, so
 * cairo's pending work and its cached view of the pixels stay consistent with direct memory
 * access.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>

#include <cairo.h>

#include "core/exception.h"

namespace platform {

namespace {
// Number of surfaces currently owned by Bitmaps: raised in the sized constructor and in Adopt,
// lowered only by a destructor that still holds a surface, so moved-from objects are not counted
// twice.
std::atomic<size_t> GLive{0};

// Read cursor over an in-memory PNG; Pos never exceeds Bytes.size(), so the subtraction in ReadPng
// cannot wrap.
struct PngReader {
    std::span<const uint8_t> Bytes;
    size_t Pos = 0;
};

// C callbacks of the PNG codec: nothing may escape them.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) noexcept
{
    auto* r = static_cast<PngReader*>(closure);
    // A request past the end fails the decode instead of reading beyond the buffer.
    if (r->Bytes.size() - r->Pos < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->Bytes.data() + r->Pos, length);
    r->Pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// Sink is borrowed for the duration of one WritePng call; Error keeps the first exception the sink
// threw so it can cross the C boundary.
struct PngWriter {
    const std::function<void(std::span<const uint8_t>)>* Sink;
    std::exception_ptr Error;
};

cairo_status_t WritePngChunk(void* closure, const unsigned char* data, unsigned int length) noexcept
{
    auto* w = static_cast<PngWriter*>(closure);
    // After one failure every later chunk is refused, so the sink is never called again once it
    // has thrown.
    if (w->Error)
        return CAIRO_STATUS_WRITE_ERROR;
    try {
        (*w->Sink)(std::span<const uint8_t>(data, length));
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        w->Error = std::current_exception();
        return CAIRO_STATUS_WRITE_ERROR;
    }
}
} // namespace

size_t LiveBitmapCount() { return GLive.load(); }

// Negative sizes become zero. The new surface is filled byte by byte with 0xFF, which in
// premultiplied ARGB32 is opaque white; a zero-sized surface is left alone.
Bitmap::Bitmap(int width, int height) : FWidth(std::max(0, width)), FHeight(std::max(0, height))
{
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FWidth, FHeight);
    // cairo reports failure through an error surface rather than null; it is released before
    // throwing so nothing leaks and the counter is not raised.
    if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(FSurface);
        FSurface = nullptr;
        throw std::bad_alloc();
    }
    ++GLive;
    if (FWidth > 0 && FHeight > 0) {
        cairo_surface_flush(FSurface);
        std::memset(cairo_image_surface_get_data(FSurface), 0xFF,
                    static_cast<size_t>(cairo_image_surface_get_stride(FSurface)) * static_cast<size_t>(FHeight));
        cairo_surface_mark_dirty(FSurface);
    }
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : FSurface(std::exchange(other.FSurface, nullptr)), FWidth(std::exchange(other.FWidth, 0)),
      FHeight(std::exchange(other.FHeight, 0))
{}

// Swapping hands this object's old surface to `other`, whose destructor releases it.
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    std::swap(FSurface, other.FSurface);
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    return *this;
}

Bitmap::~Bitmap()
{
    if (FSurface) {
        cairo_surface_destroy(FSurface);
        --GLive;
    }
}

// Takes over the caller's reference to an image surface without adding one; the counter rises so
// the destructor's decrement balances.
Bitmap Bitmap::Adopt(cairo_surface_t* surface)
{
    Bitmap b;
    b.FSurface = surface;
    b.FWidth = cairo_image_surface_get_width(surface);
    b.FHeight = cairo_image_surface_get_height(surface);
    ++GLive;
    return b;
}

Bitmap Bitmap::FromPng(std::span<const uint8_t> bytes)
{
    PngReader reader{bytes, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    // A failed decode still returns an error surface, which must be destroyed before raising.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        core::Raise<core::EInvalidOperation>("Invalid PNG image");
    }
    // Decoded images may come back as RGB24 or other formats; painting with the SOURCE operator
    // into a fresh ARGB32 surface gives every Bitmap the same four-byte premultiplied layout that
    // Pixel, Alpha and the device context rely on.
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        // Bring every image to one pixel format.
        cairo_surface_t* conv = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                           cairo_image_surface_get_height(s));
        cairo_t* cr = cairo_create(conv);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = conv;
    }
    return Adopt(s);
}

void Bitmap::WritePng(const std::function<void(std::span<const uint8_t>)>& sink) const
{
    if (!FSurface || Empty())
        core::Raise<core::EInvalidOperation>("Cannot write an empty image");
    PngWriter writer{&sink, nullptr};
    const cairo_status_t st = cairo_surface_write_to_png_stream(FSurface, WritePngChunk, &writer);
    // An exception thrown by the sink wins over cairo's generic write error status, so callers see
    // the real cause.
    if (writer.Error)
        std::rethrow_exception(writer.Error);
    if (st != CAIRO_STATUS_SUCCESS)
        core::Raise<core::EWriteError>("Cannot write PNG image: {}", cairo_status_to_string(st));
}

std::vector<uint8_t> Bitmap::ToPng() const
{
    std::vector<uint8_t> out;
    WritePng([&](std::span<const uint8_t> chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); });
    return out;
}

void Bitmap::SavePng(const std::string& path) const
{
    std::ofstream f(path, std::ios::binary);
    if (!f)
        core::Raise<core::EWriteError>("Cannot create file \"{}\"", path);
    WritePng([&](std::span<const uint8_t> chunk) {
        f.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        if (!f)
            core::Raise<core::EWriteError>("Cannot write file \"{}\"", path);
    });
}

Bitmap Bitmap::Clone() const
{
    Bitmap b(FWidth, FHeight);
    if (FSurface && !Empty()) {
        cairo_t* cr = cairo_create(b.FSurface);
        cairo_set_source_surface(cr, FSurface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return b;
}

// Each target rectangle receives the pixels that lie (dx, dy) away from it, i.e. pixel (x, y)
// takes the value at (x - dx, y - dy). Targets are clipped to the bitmap and to the bitmap shifted
// by (dx, dy), so sources stay inside too. Example: a 100x50 bitmap with dy = 10 gives from = {0,
// 10, 100, 60}; target {0, 0, 100, 50} becomes {0, 10, 100, 50} with source rows 0 to 39.
// sourceBox is the bounding box of all sources.
void Bitmap::MovePixels(const std::vector<TRect>& targets, int dx, int dy)
{
    if (!FSurface || Empty() || (dx == 0 && dy == 0))
        return;
    // Rectangles clipped so that both they and their sources lie inside.
    const TRect whole{0, 0, FWidth, FHeight};
    TRect from = whole;
    OffsetRect(from, dx, dy);
    std::vector<TRect> parts;
    TRect sourceBox{};
    for (const TRect& t : targets) {
        TRect r;
        if (!IntersectRect(r, t, whole) || !IntersectRect(r, r, from))
            continue;
        parts.push_back(r);
        TRect s = r;
        OffsetRect(s, -dx, -dy);
        sourceBox = sourceBox.IsEmpty()
                        ? s
                        : TRect{std::min(sourceBox.Left, s.Left), std::min(sourceBox.Top, s.Top),
                                std::max(sourceBox.Right, s.Right), std::max(sourceBox.Bottom, s.Bottom)};
    }
    if (parts.empty())
        return;
    cairo_surface_flush(FSurface);
    uint8_t* data = cairo_image_surface_get_data(FSurface);
    const ptrdiff_t stride = cairo_image_surface_get_stride(FSurface);
    constexpr ptrdiff_t px = 4;
    if (parts.size() == 1) {
        // One rectangle moves in place, rows taken in the order that never
        // overwrites a row before it is read.
        const TRect& r = parts.front();
        const size_t bytes = static_cast<size_t>(r.Width()) * px;
        for (int i = 0; i < r.Height(); ++i) {
            // With dy > 0 rows are walked bottom-up, otherwise top-down; memmove handles the
            // overlap within a row when only dx is non-zero.
            const int y = dy > 0 ? r.Bottom - 1 - i : r.Top + i;
            std::memmove(data + y * stride + r.Left * px, data + (y - dy) * stride + (r.Left - dx) * px, bytes);
        }
    } else {
        // Several: the sources are read before any is overwritten.
        const size_t rowBytes = static_cast<size_t>(sourceBox.Width()) * px;
        std::vector<uint8_t> copy(rowBytes * static_cast<size_t>(sourceBox.Height()));
        for (int y = sourceBox.Top; y < sourceBox.Bottom; ++y)
            std::memcpy(copy.data() + static_cast<size_t>(y - sourceBox.Top) * rowBytes,
                        data + y * stride + sourceBox.Left * px, rowBytes);
        for (const TRect& r : parts)
            for (int y = r.Top; y < r.Bottom; ++y)
                std::memcpy(data + y * stride + r.Left * px,
                            copy.data() + static_cast<size_t>(y - dy - sourceBox.Top) * rowBytes +
                                static_cast<size_t>(r.Left - dx - sourceBox.Left) * px,
                            static_cast<size_t>(r.Width()) * px);
    }
    for (const TRect& r : parts)
        cairo_surface_mark_dirty_rectangle(FSurface, r.Left, r.Top, r.Width(), r.Height());
}

// The new bitmap starts white and receives the overlapping top-left area of the old one. Example:
// 10x10 resized to 20x5 keeps the 10x5 top strip; the rest is white. The move-assignment swaps, so
// the old surface dies with the local `b`.
void Bitmap::SetSize(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == FWidth && height == FHeight && FSurface)
        return;
    Bitmap b(width, height);
    if (FSurface && !Empty()) {
        cairo_t* cr = cairo_create(b.FSurface);
        cairo_set_source_surface(cr, FSurface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, 0, 0, std::min(width, FWidth), std::min(height, FHeight));
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    *this = std::move(b);
}

// Flushes so the returned bytes include any drawing cairo has not yet written to memory.
const uint8_t* Bitmap::Data() const
{
    if (!FSurface)
        return nullptr;
    cairo_surface_flush(FSurface);
    return cairo_image_surface_get_data(FSurface);
}

int Bitmap::Stride() const { return FSurface ? cairo_image_surface_get_stride(FSurface) : 0; }

// Returns 0xFFFFFFFF outside the image, otherwise a 0x00BBGGRR colour with premultiplication
// undone and rounded. Example: word 0x80400000 has alpha 128 and red 64, giving red (64*255 + 64)
// / 128 = 128. Fully transparent pixels give black.
COLORREF Bitmap::Pixel(int x, int y) const
{
    if (!FSurface || x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return 0xFFFFFFFFu;
    const uint32_t p = reinterpret_cast<const uint32_t*>(Data() + static_cast<size_t>(y) * Stride())[x];
    const uint32_t a = p >> 24;
    auto un = [a](uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
    const uint32_t r = un((p >> 16) & 0xFF), g = un((p >> 8) & 0xFF), b = un(p & 0xFF);
    return r | (g << 8) | (b << 16);
}

uint8_t Bitmap::Alpha(int x, int y) const
{
    if (!FSurface || x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return 0;
    return static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(Data() + static_cast<size_t>(y) * Stride())[x] >> 24);
}

// Compares only Width*4 bytes per row, so stride padding does not count; alpha is compared as
// well.
bool Bitmap::SameContent(const Bitmap& other) const
{
    if (FWidth != other.FWidth || FHeight != other.FHeight)
        return false;
    for (int y = 0; y < FHeight; ++y)
        if (std::memcmp(Data() + static_cast<size_t>(y) * Stride(),
                        other.Data() + static_cast<size_t>(y) * other.Stride(), static_cast<size_t>(FWidth) * 4) != 0)
            return false;
    return true;
}

// Every pixel outside the common area counts as a difference. Example: 10x10 against 8x12 starts
// at 100 + 96 - 2*80 = 36. Inside it a pixel counts once if any colour channel differs by more
// than `tolerance`; alpha is not compared.
size_t Bitmap::CountDifferences(const Bitmap& other, int tolerance) const
{
    const int w = std::min(FWidth, other.FWidth), h = std::min(FHeight, other.FHeight);
    size_t n = static_cast<size_t>(FWidth) * FHeight + static_cast<size_t>(other.FWidth) * other.FHeight -
               2 * static_cast<size_t>(w) * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF a = Pixel(x, y), b = other.Pixel(x, y);
            for (int s = 0; s < 24; s += 8)
                if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > tolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

} // namespace platform
